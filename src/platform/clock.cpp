/*
 * Routes date requests through one replaceable pointer, so a clock given to SetClock also changes
 * Today and TodayInWords.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "base/units.h"

namespace velomar {

namespace {

class SystemClock : public Clock {
 public:
  SystemDate Today() override {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The C library counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday};
  }
  void Pause(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

SystemClock systemClock;
Clock* current = &systemClock;

}  // namespace

Clock& TheClock() { return *current; }
// Null restores the system clock; any other clock stays the caller's and must outlive its use.
void SetClock(Clock* clock) { current = clock ? clock : &systemClock; }

DayNumber Today() { return DayNumberOfDate(TheClock().Today()); }
std::string TodayInWords() { return DateInWords(TheClock().Today(), RideDateFormat() == DDMMYY); }

}  // namespace velomar
