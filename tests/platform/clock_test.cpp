#include "platform/clock.h"

#include <gtest/gtest.h>

#include "base/units.h"
#include "support/fixtures.h"

namespace velomar {

namespace {

class TodayTest : public ScreenTest {};

TEST_F(TodayTest, SystemDateThroughTheClock) {
  EXPECT_EQ(Today(), 33955);
  EXPECT_EQ(TodayInWords(), "Saturday December 19, 1992");
  const struct {
    SystemDate date;
    DayNumber today;
    const char* words;
  } cases[] = {
      {{2000, 1, 1, 6}, 36524, "Saturday January 1, 2000"},
      {{1978, 1, 1, 0}, 28489, "Sunday January 1, 1978"},
      {{2077, 12, 31, 5}, 65013, "Friday December 31, 2077"},
      {{2024, 2, 29, 4}, 45349, "Thursday February 29, 2024"},
      // Through two-digit years 2078 comes back as 1978.
      {{2078, 3, 1, 2}, 28548, "Tuesday March 1, 2078"},
  };
  for (const auto& c : cases) {
    clock.date = c.date;
    EXPECT_EQ(Today(), c.today) << c.words;
    EXPECT_EQ(TodayInWords(), c.words);
  }
}

// Where dates are read day first, the words put the day first too; the day
// number is the same.
TEST_F(TodayTest, DayFirstInWordsWhereDatesAreDayFirst) {
  displaySettings.dates = DateOrder::Dmy;
  EXPECT_EQ(Today(), 33955);
  EXPECT_EQ(TodayInWords(), "Saturday 19 December 1992");
  clock.date = {2020, 3, 25, 3};
  EXPECT_EQ(TodayInWords(), "Wednesday 25 March 2020");
}

}  // namespace

}  // namespace velomar
