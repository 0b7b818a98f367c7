/*
 * Pins how dates convert between text, day numbers and day, month and year parts in six formats.
 * Days count from 01/01/1900 as 0, so 12/31/2078, the last day that passes as valid, is 65378.
 * Known pairs come first, then a loop takes the days from 1 to that last one through text and
 * back. The later tests fix which texts are valid, how incomplete text is read, how years are
 * narrowed or widened, and what happens past the valid range.
 */
#include "base/dates.h"

#include <gtest/gtest.h>

namespace velomar {

namespace {

// A pair is checked in both directions, so the text must be exactly what the day prints as,
// leading zeros included. A text that can only be read, such as 1219, does not belong here.
struct TextCase {
  const char* text;
  DateFormat format;
  // 03/01/1900 is 59, right after 02/28/1900 at 58, because 1900 had no February 29.
  DayNumber day;
};

// Texts that read as a known day, both ways.
const TextCase kRoundTrips[] = {
    {"01/01/00", MMDDYY, 36524},  {"12/19/92", MMDDYY, 33955},     {"12/19/1992", MMDDYYYY, 33955},
    {"19/12/92", DDMMYY, 33955},  {"19/12/1992", DDMMYYYY, 33955}, {"02/29/00", MMDDYY, 36583},
    {"03/01/1900", MMDDYYYY, 59}, {"02/28/1900", MMDDYYYY, 58},    {"01/02/1900", MMDDYYYY, 1},
    {"01/31/1900", MMDDYYYY, 30}, {"02/01/1900", MMDDYYYY, 31},    {"12/31/2078", MMDDYYYY, 65378},
    {"12/19/77", MMDDYY, 65001},  {"12/19/78", MMDDYY, 28841},     {"01/01/78", MMDDYY, 28489},
    {"12/31/77", MMDDYY, 65013},  {"03/01/00", MMDDYY, 36584},     {"31/12/2078", DDMMYYYY, 65378},
};

// The two-digit years fix where the century splits: 12/19/77 is 65001, in 2077, while 12/19/78 is
// 28841, in 1978.
TEST(Dates, TextsAndDayNumbersConvertBothWays) {
  for (const auto& c : kRoundTrips) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextToDayNumber(c.text, c.format), c.day);
    EXPECT_EQ(DayNumberToText(c.day, c.format), c.text);
    EXPECT_TRUE(IsValidDate(c.text, c.format));
  }
}

TEST(Dates, OneDayInEveryFormat) {
  // Indexed by the format's value, 1 to 6. The empty entry at 0 keeps index and value equal, so a
  // reordered enum needs these texts moved too.
  const char* expected[7] = {"", "12/19/92", "12/19/1992", "12/92", "12/1992", "19/12/92", "19/12/1992"};
  for (int f = 1; f <= 6; ++f) EXPECT_EQ(DayNumberToText(33955, DateFormat(f)), expected[f]) << f;
  // Month formats read as the first of the month.
  EXPECT_EQ(TextToDayNumber("12/92", MMYY), 33937);
  // December 19 is 33955, so the first is 18 less, 33937. The day of the month is lost, which is
  // why month formats have no place in the round trips.
  EXPECT_EQ(TextToDayNumber("12/1992", MMYYYY), 33937);
}

// Day 0 and negative days keep the slashes and put blanks for the digits. As a result 01/01/1900
// is a valid text, yet its day number does not print as that date.
TEST(Dates, DayZeroIsTheBlankTemplate) {
  const char* blank[7] = {"", "  /  /  ", "  /  /    ", "  /  ", "  /    ", "  /  /  ", "  /  /    "};
  for (int f = 1; f <= 6; ++f) {
    EXPECT_EQ(DayNumberToText(0, DateFormat(f)), blank[f]) << f;
    EXPECT_EQ(DayNumberToText(-5, DateFormat(f)), blank[f]) << f;
  }
}

// Starts at 1 because day 0 prints as blanks. The ASSERT forms stop at the first bad day instead
// of reporting thousands.
TEST(Dates, EveryTypeableDayRoundTripsInEveryFormatWithADay) {
  for (DayNumber day = 1; day <= 65378; ++day) {
    for (DateFormat f : {MMDDYYYY, DDMMYYYY}) {
      const std::string text = DayNumberToText(day, f);
      ASSERT_TRUE(IsValidDate(text, f)) << day << " " << text;
      ASSERT_EQ(TextToDayNumber(text, f), day) << text;
    }
    // Two-digit years lose the century: exact from 1978 to 2077.
    if (day >= 28489 && day <= 65013) {
      // Outside this range the round trip lands in another century: day 1, 01/02/1900, prints as
      // 01/02/00 and reads back as 36525, in 2000.
      const std::string text = DayNumberToText(day, MMDDYY);
      ASSERT_EQ(TextToDayNumber(text, MMDDYY), day) << text;
      ASSERT_EQ(TextToDayNumber(DayNumberToText(day, DDMMYY), DDMMYY), day);
    }
  }
}

// Leap years follow the widened year: 02/29/00 is valid as 2000, while 02/29/1900 is not. Valid
// years run from 1900 to 2078, and month formats need only a good month and year.
TEST(Dates, Validity) {
  const struct {
    const char* text;
    DateFormat format;
    bool valid;
  } cases[] = {
      {"02/29/00", MMDDYY, true},      {"02/29/1900", MMDDYYYY, false},
      {"02/29/04", MMDDYY, true},      {"02/29/03", MMDDYY, false},
      {"02/30/00", MMDDYY, false},     {"02/28/1900", MMDDYYYY, true},
      {"04/31/92", MMDDYY, false},     {"04/30/92", MMDDYY, true},
      {"06/31/92", MMDDYY, false},     {"09/31/92", MMDDYY, false},
      {"11/31/92", MMDDYY, false},     {"12/31/92", MMDDYY, true},
      {"13/01/92", MMDDYY, false},     {"00/10/92", MMDDYY, false},
      {"01/00/92", MMDDYY, false},     {"01/32/92", MMDDYY, false},
      {"12/31/2078", MMDDYYYY, true},  {"01/01/2079", MMDDYYYY, false},
      {"01/01/1899", MMDDYYYY, false}, {"01/01/1100", MMDDYYYY, false},
      {"01/01/0999", MMDDYYYY, false}, {"01/01/1900", MMDDYYYY, true},
      {"31/04/92", DDMMYY, false},     {"29/02/96", DDMMYY, true},
      {"00/92", MMYY, false},          {"13/1992", MMYYYY, false},
      {"02/1900", MMYYYY, true},       {"", MMDDYY, false},
      {"  /  /  ", MMDDYY, false},     {"ab/cd/ef", MMDDYY, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsValidDate(c.text, c.format), c.valid) << c.text << " format " << int(c.format);
}

TEST(Dates, DigitPickingAndYearWidening) {
  EXPECT_EQ(DigitsOnly("12/19/92"), "121992");
  EXPECT_EQ(DigitsOnly("a1 b2-3"), "123");
  EXPECT_EQ(DigitsOnly("//"), "");
  // Years below 78 gain 2000, those from 78 to 999 gain 1900 and later ones stay: 0077 gives 2077,
  // 0999 gives 2899, 1000 stays 1000. The parts are read without a validity check, so an empty
  // text gives day 0 and month 0.
  const struct {
    const char* text;
    DateFormat format;
    int day, month, year;
  } cases[] = {
      {"12/19/92", MMDDYY, 19, 12, 1992},
      {"19/12/92", DDMMYY, 19, 12, 1992},
      {"12/92", MMYY, 1, 12, 1992},
      {"12/0077", MMYYYY, 1, 12, 2077},
      {"12/0078", MMYYYY, 1, 12, 1978},
      {"01/01/0999", MMDDYYYY, 1, 1, 2899},
      {"01/01/1000", MMDDYYYY, 1, 1, 1000},
      {"01/01/00", MMDDYY, 1, 1, 2000},
      {"", MMDDYY, 0, 0, 2000},
      // Missing digits repeat the last digit of the text: 1219 reads as 12/19/99.
      {"1219", MMDDYY, 19, 12, 1999},
      {"1", MMDDYYYY, 11, 11, 1111},
      {"12/1", DDMMYY, 12, 11, 2011},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DayFromText(c.text, c.format), c.day);
    EXPECT_EQ(MonthFromText(c.text, c.format), c.month);
    EXPECT_EQ(YearFromText(c.text, c.format), c.year);
  }
  // Validity is judged on the filled-in digits, so a text without separators or a full year still
  // passes.
  EXPECT_TRUE(IsValidDate("1219", MMDDYY));
}

TEST(Dates, DateTextNarrowsAndWidensYears) {
  // Narrowing does not always leave two digits: 2100 gives 100, so callers cannot count on a fixed
  // width. Four-digit formats widen short years first, 77 to 2077 and 78 to 1978.
  const struct {
    int year;
    DateFormat format;
    const char* text;
  } cases[] = {
      {2005, MMDDYY, "01/02/05"},   {1999, MMDDYY, "01/02/99"},  {1900, MMDDYY, "01/02/00"},
      {1850, MMDDYY, "01/02/50"},   {7, MMDDYY, "01/02/07"},     {77, MMDDYYYY, "01/02/2077"},
      {78, MMDDYYYY, "01/02/1978"}, {2100, MMDDYY, "01/02/100"}, {5, DDMMYYYY, "02/01/2005"},
      {1992, MMYY, "01/92"},        {1992, MMYYYY, "01/1992"},   {2078, DDMMYY, "02/01/78"},
  };
  for (const auto& c : cases) EXPECT_EQ(DateText(2, 1, c.year, c.format), c.text) << c.year;
}

// Printing is wider than validity: 65379 prints as 01/01/2079, which IsValidDate refuses. For the
// largest 32-bit day only some text is required, not a particular one.
TEST(Dates, FarDaysFromACorruptFileDoNotOverflow) {
  EXPECT_FALSE(DayNumberToText(2147483647, MMDDYYYY).empty());
  EXPECT_FALSE(DayNumberToText(65379, MMDDYYYY).empty());
  EXPECT_EQ(DayNumberToText(65379, MMDDYYYY), "01/01/2079");
}

TEST(Dates, FormatNames) {
  const char* names[7] = {"", "MM/DD/YY", "MM/DD/YYYY", "MM/YY", "MM/YYYY", "DD/MM/YY", "DD/MM/YYYY"};
  for (int f = 1; f <= 6; ++f) EXPECT_EQ(DateFormatName(DateFormat(f)), names[f]);
}

}  // namespace

}  // namespace velomar
