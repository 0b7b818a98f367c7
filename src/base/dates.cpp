#include "base/dates.h"

#include <cstdio>

namespace velomar {

namespace {

const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

DateFormat Known(DateFormat format) { return format >= MMDDYY && format <= DDMMYYYY ? format : MMDDYY; }

bool TwoDigitYear(DateFormat format) { return format == MMDDYY || format == MMYY || format == DDMMYY; }

// Which digits of a date text hold a part, by format: first and last digit
// position (1-based), 0 when the format has no such part.
struct DigitSpan {
  int first, last;
};
struct FormatDigits {
  DigitSpan day, month, year;
};
const FormatDigits kDigits[7] = {
    {},
    {{3, 4}, {1, 2}, {5, 6}},  // MMDDYY
    {{3, 4}, {1, 2}, {5, 8}},  // MMDDYYYY
    {{0, 0}, {1, 2}, {3, 4}},  // MMYY
    {{0, 0}, {1, 2}, {3, 6}},  // MMYYYY
    {{1, 2}, {3, 4}, {5, 6}},  // DDMMYY
    {{1, 2}, {3, 4}, {5, 8}},  // DDMMYYYY
};

// The digits of a span joined and read as a number. A text shorter than the
// format wants lends its last digit to every missing position, which is how
// a half-typed date field has always been read.
int DigitsValue(const std::string& text, DigitSpan span) {
  const std::string digits = DigitsOnly(text);
  if (digits.empty()) return 0;
  int value = 0;
  for (int pos = span.first; pos <= span.last; ++pos) {
    const size_t i = static_cast<size_t>(pos) <= digits.size() ? static_cast<size_t>(pos - 1) : digits.size() - 1;
    value = value * 10 + (digits[i] - '0');
  }
  return value;
}

std::string TwoDigits(long value) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02ld", value);
  return buf;
}

}  // namespace

std::string DigitsOnly(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  return digits;
}

int16_t DayFromText(const std::string& text, DateFormat format) {
  format = Known(format);
  if (format == MMYY || format == MMYYYY) return 1;
  return static_cast<int16_t>(DigitsValue(text, kDigits[format].day));
}

int16_t MonthFromText(const std::string& text, DateFormat format) {
  format = Known(format);
  return static_cast<int16_t>(DigitsValue(text, kDigits[format].month));
}

int16_t YearFromText(const std::string& text, DateFormat format) {
  format = Known(format);
  int y = DigitsValue(text, kDigits[format].year);
  if (y < 78)
    y += 2000;
  else if (y < 1000)
    y += 1900;
  return static_cast<int16_t>(y);
}

std::string DateText(int day, int month, int year, DateFormat format) {
  format = Known(format);
  long y = year;
  if (TwoDigitYear(format)) {
    if (y >= 2000)
      y -= 2000;
    else if (y >= 1901 && y <= 1999)
      y -= 1900;
    else if (y >= 100 && y <= 1900)
      y %= 100;
  } else if (y < 1900) {
    y += y < 78 ? 2000 : 1900;
  }
  const std::string d = TwoDigits(day), m = TwoDigits(month), yy = TwoDigits(y);
  switch (format) {
    case MMDDYY:
    case MMDDYYYY: return m + "/" + d + "/" + yy;
    case MMYY:
    case MMYYYY: return m + "/" + yy;
    default: return d + "/" + m + "/" + yy;
  }
}

std::string DateFormatName(DateFormat format) {
  switch (Known(format)) {
    case MMDDYY: return "MM/DD/YY";
    case MMDDYYYY: return "MM/DD/YYYY";
    case MMYY: return "MM/YY";
    case MMYYYY: return "MM/YYYY";
    case DDMMYY: return "DD/MM/YY";
    default: return "DD/MM/YYYY";
  }
}

std::string DayNumberToText(DayNumber day, DateFormat format) {
  format = Known(format);
  // Day 0 is the missing date. Negative numbers never come from a typed date;
  // they are shown as missing too rather than as a date before 1900.
  if (day <= 0) {
    std::string blank = DateFormatName(format);
    for (char& c : blank)
      if (c != '/') c = ' ';
    return blank;
  }
  const CalendarDate date = DateOfDayNumber(day);
  return DateText(date.day, date.month, date.year, format);
}

CalendarDate DateOfDayNumber(DayNumber day) {
  if (day <= 58) return day <= 30 ? CalendarDate{1900, 1, day + 1} : CalendarDate{1900, 2, day - 30};
  // Wider than 32 bits so that a corrupt ride date far beyond 2078 cannot overflow.
  const int64_t t = 4 * static_cast<int64_t>(day) - 233;
  int64_t y = t / 1461;
  const int64_t r = ((t % 1461) / 4) * 5 + 2;
  int64_t m = r / 153;
  const int64_t d = (r % 153) / 5 + 1;
  y += 1900;
  if (m < 10) {
    m += 3;
  } else {
    m -= 9;
    y += 1;
  }
  return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

DayNumber TextToDayNumber(const std::string& text, DateFormat format) {
  int32_t d = DayFromText(text, format);
  int32_t m = MonthFromText(text, format);
  int32_t y = YearFromText(text, format);
  // 1900 was no leap year, which the March-based formula below cannot know.
  if (y == 1900 && m <= 2) return m == 2 ? d + 30 : d - 1;
  if (m > 2) {
    m -= 3;
  } else {
    m += 9;
    y -= 1;
  }
  return ((y - 1900) * 1461) / 4 + (153 * m + 2) / 5 + d + 58;
}

bool IsValidDate(const std::string& text, DateFormat format) {
  const int d = DayFromText(text, format);
  const int m = MonthFromText(text, format);
  const int y = YearFromText(text, format);
  if (d < 1 || d > 31 || m < 1 || m > 12) return false;
  if ((y >= 100 && y <= 1899) || y > 2078) return false;
  switch (m) {
    case 4:
    case 6:
    case 9:
    case 11: return d <= 30;
    case 2:
      if (d <= 28) return true;
      return d == 29 && y != 1900 && y != 0 && y % 4 == 0;
    default: return true;
  }
}

DayNumber DayNumberOfDate(const SystemDate& date) {
  // Through the two-digit year, as the PC's date did: exact from 1978 to 2077.
  return TextToDayNumber(DateText(date.day, date.month, date.year, MMDDYY), MMDDYY);
}

std::string DateInWords(const SystemDate& date, bool dayFirst) {
  const std::string weekday = kDayNames[((date.dayOfWeek % 7) + 7) % 7];
  const std::string month = date.month >= 1 && date.month <= 12 ? kMonthNames[date.month - 1] : "";
  const std::string day = std::to_string(date.day), year = std::to_string(date.year);
  if (dayFirst) return weekday + " " + day + " " + month + " " + year;
  return weekday + " " + month + " " + day + ", " + year;
}

}  // namespace velomar
