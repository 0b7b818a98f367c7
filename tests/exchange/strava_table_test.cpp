/*
 * Feeds small CSV tables, built in memory from one shared header, to the activities reader, and
 * single date strings to the date parser it is paired with. The header repeats Elapsed Time and
 * Distance, so a lookup by name alone would be ambiguous. A row with a bad value comes back with
 * its problem as text, while a table that cannot be split into proper rows throws.
 */
#include "exchange/strava_table.h"

#include <gtest/gtest.h>

namespace velomar {

namespace {

// The columns of a real export, the repeated ones among them, in their order.
const std::string kHeader =
    "Activity ID,Activity Date,Activity Name,Activity Type,Activity Description,Elapsed Time,Distance,"
    "Max Heart Rate,Relative Effort,Commute,Activity Private Note,Activity Gear,Filename,Athlete Weight,"
    "Bike Weight,Elapsed Time,Moving Time,Distance,Max Speed\n";

TEST(StravaActivities, ReadsItsColumnsByNameTheRepeatedOnesByPlace) {
  // The table opens with a UTF-8 byte order mark, which must not become part of the first column's
  // name. Row 101 also puts commas and doubled quotes inside quoted cells, so splitting at bare
  // commas would shift its gear and filename.
  const std::string table =
      "\xEF\xBB\xBF" + kHeader +
      "101,\"Mar 3, 2020, 7:15:00 AM\",\"Commute, home\",Ride,\"Rain, \"\"heavy\"\"\",3700,24.35,,,true,,"
      "\"Canyon, Endurace\",activities/101.fit.gz,,,3700,3600,24350.0,9.1\n"
      "102,\"Mar 4, 2020, 12:05:09 PM\",Trainer,Virtual Ride,,1800,15.1,,,false,,,,,,1800,1750.5,15100.5,\n"
      "103,\"Mar 5, 2020, 12:00:00 AM\",Jog,Run,,1800,5.0,,,false,,,activities/103.gpx,,,1800,1700,5000,\n"
      "\n"
      "104,\"Mar 6, 2020, 6:00:00 PM\",Laps,E-Mountain Bike Ride,\"two\nlines\",60,1,,,false,,,,,,60,,1000\n"
      "105,\"Mar 7, 2020, 6:00:00 PM\",Pool,Swim,,60,1,,,false,,,,,,60,60,1000,\n";
  ASSERT_TRUE(IsStravaActivitiesTable(table));
  const std::vector<StravaActivity> rows = ReadStravaActivities(table);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].row, 2);
  EXPECT_EQ(rows[0].id, "101");
  EXPECT_EQ(rows[0].name, "Commute, home");
  EXPECT_EQ(rows[0].gear, "Canyon, Endurace");
  EXPECT_EQ(rows[0].filename, "activities/101.fit.gz");
  EXPECT_TRUE(rows[0].cycling);
  EXPECT_FALSE(rows[0].startUtc);  // a file's row is read from the file
  // A manual entry: metres from the second Distance, the Moving Time, the UTC date.
  EXPECT_TRUE(rows[1].filename.empty());
  EXPECT_TRUE(rows[1].cycling);
  // The start is an optional, and an empty one equals no number, so this also proves that it was
  // set.
  EXPECT_EQ(rows[1].startUtc, 1583323509.0);  // 2020-03-04 12:05:09 UTC
  EXPECT_EQ(rows[1].metres, 15100.5);
  EXPECT_EQ(rows[1].movingSeconds, 1750.5);
  EXPECT_TRUE(rows[1].problem.empty());
  EXPECT_FALSE(rows[2].cycling);
  EXPECT_EQ(rows[2].sport, "running");
  EXPECT_EQ(rows[3].row, 6);  // the blank line counts as a row of the file
  EXPECT_TRUE(rows[3].cycling);
  EXPECT_EQ(rows[3].startUtc, 1583517600.0);
  // An empty Moving Time is not replaced by the Elapsed Time of 60; the row is kept and carries
  // the reason.
  EXPECT_EQ(rows[3].problem, "the Moving Time \"\" is not a number of seconds");
  EXPECT_EQ(rows[4].sport, "swimming");
}

TEST(StravaActivities, KnowsEveryTypeOfTheBikeAndNamesTheOthers) {
  const struct {
    const char* type;
    bool cycling;
    const char* sport;
  } cases[] = {
      {"Ride", true, "cycling"},
      {"Virtual Ride", true, "cycling"},
      {"E-Bike Ride", true, "cycling"},
      {"Mountain Bike Ride", true, "cycling"},
      {"E-Mountain Bike Ride", true, "cycling"},
      {"Gravel Ride", true, "cycling"},
      {"Handcycle", true, "cycling"},
      {"Velomobile", true, "cycling"},
      {"VirtualRide", true, "cycling"},
      {"Walk", false, "walking"},
      {"Alpine Ski", false, "alpine skiing"},
      {"Yoga", false, "yoga"},
      {"", false, "untyped"},
  };
  for (const auto& c : cases) {
    // Each row stops after the fourth of the header's 19 columns, so a row cut short after its
    // type must still be read.
    const std::string table = kHeader + "1,\"Mar 3, 2020, 7:15:00 AM\",x," + c.type + "\n";
    const std::vector<StravaActivity> rows = ReadStravaActivities(table);
    ASSERT_EQ(rows.size(), 1u) << c.type;
    EXPECT_EQ(rows[0].cycling, c.cycling) << c.type;
    EXPECT_EQ(rows[0].sport, c.sport) << c.type;
  }
}

TEST(StravaActivities, RefusesATableItCannotRead) {
  // In turn: a quote that never closes, a row of three cells that ends before Activity Type, and a
  // row of 20 cells under 19 columns.
  for (const std::string rows :
       {"1,\"Mar 3, 2020,x,Ride\n", "1,2,3\n", "1,2,3,Ride,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\n"})
    EXPECT_THROW(ReadStravaActivities(kHeader + rows), ExchangeError) << rows;
  EXPECT_FALSE(IsStravaActivitiesTable("Activity ID,Activity Date\n"));
  EXPECT_FALSE(IsStravaActivitiesTable("date,bike,miles"));
}

TEST(ParseStravaDate, ReadsTheExportsEnglishDatesInUtc) {
  // The day begins at 1583193600, so 7:15 AM adds 26100 seconds and gives 1583219700. 12 AM adds
  // nothing and 12:30 PM adds 45000, which catches a parser that adds twelve hours to every PM.
  const struct {
    const char* text;
    double utc;  // 0: not a date
  } cases[] = {
      {"Mar 3, 2020, 7:15:00 AM", 1583219700},
      {"Mar 3, 2020, 12:00:00 AM", 1583193600},  // midnight
      {"Mar 3, 2020, 12:30:00 PM", 1583238600},  // half past noon
      {"Dec 31, 1999, 11:59:59 PM", 946684799},
      {"Mar 3, 2020, 7:15:00\xE2\x80\xAF"
       "AM",
       1583219700},  // the narrow no-break space of newer exports
      {"Sep 1, 2021, 1:02:03 PM", 1630501323},
      {"Sept 1, 2021, 1:02:03 PM", 1630501323},
      {"Mar 3, 2020, 19:15:00", 1583262900},  // a 24-hour clock
      {"Feb 29, 2021, 7:15:00 AM", 0},
      {"Mar 3, 2020, 13:15:00 PM", 0},
      {"Mar 3, 2020", 0},
      {"2020-03-03 07:15:00", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    const std::optional<double> utc = ParseStravaDate(c.text);
    // Zero marks a refusal here, so the table cannot hold 1 January 1970 at midnight as a valid
    // date.
    if (c.utc == 0)
      EXPECT_FALSE(utc) << c.text;
    else
      EXPECT_EQ(utc, c.utc) << c.text;
  }
}

}  // namespace

}  // namespace velomar
