// The system date and plain pauses, behind a seam that tests can set.
#pragma once
#include <string>

#include "base/dates.h"

namespace velomar {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual SystemDate Today() = 0;
  virtual void Pause(int ms) = 0;  // keys are not looked at meanwhile
};

Clock& TheClock();  // the local date of the C library unless a test set another
void SetClock(Clock* clock);

// The system date as a day number (through its two-digit year, so exact from
// 1978 to 2077) and in words for the printed report heading, the day first
// where the rider reads dates day first.
DayNumber Today();
std::string TodayInWords();

}  // namespace velomar
