// The one error of the exchange formats: a file that cannot be taken, with the
// reason in one line. The caller puts the file's name in front of it.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

namespace velomar {

class ExchangeError : public std::runtime_error {
 public:
  explicit ExchangeError(const std::string& reason) : std::runtime_error(reason) {}
};

// A file of a format Velomar reads that is no activity at all (a FIT file of
// settings, courses, monitoring..., a TCX file of courses): found inside an archive or a folder it
// is passed over as a file of no known format is, not refused.
class NotAnActivity : public ExchangeError {
 public:
  explicit NotAnActivity(const std::string& reason) : ExchangeError(reason) {}
};

// A value of a file as a reason shows it: in quotes, on one line (control
// bytes, quotes and backslashes escaped), cut after 40 bytes at a whole character.
std::string QuoteForMessage(std::string_view value);

}  // namespace velomar
