// Calendar dates: day numbers since 1 January 1900 (day 0, which also stands
// for a missing date) and the short date texts the rider types and reads.
#pragma once
#include <cstdint>
#include <string>

namespace velomar {

using DayNumber = int32_t;

enum DateFormat : uint8_t {
  MMDDYY = 1,
  MMDDYYYY = 2,
  MMYY = 3,
  MMYYYY = 4,
  DDMMYY = 5,
  DDMMYYYY = 6,
};

std::string DayNumberToText(DayNumber day, DateFormat format);
// The calendar date of a day number above 0.
struct CalendarDate {
  int year, month, day;
};
CalendarDate DateOfDayNumber(DayNumber day);
DayNumber TextToDayNumber(const std::string& text, DateFormat format);
bool IsValidDate(const std::string& text, DateFormat format);

// A calendar date as the system gives it.
struct SystemDate {
  int year;       // four digits
  int month;      // 1-12
  int day;        // 1-31
  int dayOfWeek;  // 0 Sunday .. 6 Saturday
};
DayNumber DayNumberOfDate(const SystemDate& date);
// "Saturday December 19, 1992"; with the day first "Saturday 19 December 1992".
std::string DateInWords(const SystemDate& date, bool dayFirst = false);

std::string DigitsOnly(const std::string& text);
int16_t DayFromText(const std::string& text, DateFormat format);
int16_t MonthFromText(const std::string& text, DateFormat format);
int16_t YearFromText(const std::string& text, DateFormat format);
std::string DateText(int day, int month, int year, DateFormat format);

// "MM/DD/YY" ... "DD/MM/YYYY": the name of a format in messages.
std::string DateFormatName(DateFormat format);

}  // namespace velomar
