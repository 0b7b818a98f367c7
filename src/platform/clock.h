// The system date and plain pauses, behind a seam that tests can set.
#pragma once

struct SystemDate {
  int year;       // four digits
  int month;      // 1-12
  int day;        // 1-31
  int dayOfWeek;  // 0 Sunday .. 6 Saturday
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual SystemDate Today() = 0;
  virtual void Pause(int ms) = 0;  // keys are not looked at meanwhile
};

Clock& TheClock();       // the local date of the C library unless a test set another
void SetClock(Clock* clock);
