// Sets TZ for one test and puts the old one back: the readers date rides in
// the local time zone.
#pragma once
#include <cstdlib>
#include <ctime>
#include <string>

namespace velomar {

class TimeZone {
 public:
  explicit TimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TimeZone() {
    if (hadOld_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  std::string old_;
  bool hadOld_ = false;
};

}  // namespace velomar
