/*
 * Checks how outside values become a ride the journal can hold, and which ones are turned away
 * with a reason. Device readings (UTC seconds, metres, seconds) and rows of an exported table
 * reach an ImportedRide by two different functions, and both throw RideRefused for what cannot be
 * stored. The rest covers what comes after that: the key that tells a ride already there, the
 * search for an item in a list, and the conversion of a text to the code page. Dates of device
 * rides depend on the process-wide TZ, so those tests hold a TimeZone object while they convert.
 */
#include "cli/import_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "screen/screen.h"

namespace velomar {

namespace {

// Sets TZ for one test and puts the old one back.
class TimeZone {
 public:
  explicit TimeZone(const char* tz) {
    // The value is copied before setenv, which may overwrite the storage getenv points to.
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    // The C library reads TZ again here; without the call a later local time conversion could
    // still use the former zone.
    tzset();
  }
  ~TimeZone() {
    // An unset TZ and an empty one both leave old_ empty, and both end up unset.
    if (old_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", old_.c_str(), 1);
    tzset();
  }

 private:
  std::string old_;
};

// 2017-06-12 02:30:00 UTC
constexpr double kJune12At0230Utc = 1497234600;

TEST(RideFromDeviceValues, RoundsLikeTheRideFormAndDatesInTheLocalZone) {
  const struct {
    const char* tz;
    double startUtc, metres, seconds;
    int year, month, day;
    const char* miles;  // as a rider would type it into the distance prompt
    int hours, minutes;
  } cases[] = {
      {"UTC0", kJune12At0230Utc, 1609.344, 3600, 2017, 6, 12, "1", 1, 0},
      {"UTC0", kJune12At0230Utc, 20000, 3599.4, 2017, 6, 12, "12.43", 1, 0},  // 59.99 min
      {"UTC0", kJune12At0230Utc, 8.05, 90, 2017, 6, 12, "0.01", 0, 2},        // halves round up
      {"UTC0", kJune12At0230Utc, 459.52, 89, 2017, 6, 12, "0.29", 0, 1},
      {"UTC0", kJune12At0230Utc, 160934.4, 89969, 2017, 6, 12, "100", 24, 59},  // the longest time the fields hold
      // The same instant is still the 11th on the American west coast, and a
      // Tokyo evening in UTC is the next morning there.
      {"PST8PDT", kJune12At0230Utc, 1609.344, 3600, 2017, 6, 11, "1", 1, 0},
      {"JST-9", kJune12At0230Utc - 6.5 * 3600, 1609.344, 3600, 2017, 6, 12, "1", 1, 0},
      {"UTC0", 252460800, 1609.344, 60, 1978, 1, 1, "1", 0, 1},       // the first day shown
      {"UTC0", 3408220799.5, 1609.344, 60, 2077, 12, 31, "1", 0, 1},  // the last, sub-seconds kept
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.tz) + " " + std::to_string(k.metres) + " m " + std::to_string(k.seconds) + " s");
    // Made anew for each case and destroyed at the end of the round, so the next case starts from
    // the zone the process had.
    TimeZone zone(k.tz);
    const ImportedRide ride = RideFromDeviceValues(k.startUtc, k.metres, k.seconds);
    EXPECT_EQ(ride.date, DayNumberOfCalendarDate(k.year, k.month, k.day));
    // Compared in the stored form, so a difference in the last bit of the conversion counts as a
    // failure.
    EXPECT_EQ(ride.miles, DoubleToReal6(std::strtod(k.miles, nullptr)));
    EXPECT_EQ(ride.hours, k.hours);
    EXPECT_EQ(ride.minutes, k.minutes);
    EXPECT_EQ(ride.weight, 0);
    EXPECT_EQ(ride.pulse, 0);
    for (int kind = Bike; kind <= User2; ++kind) EXPECT_FALSE(ride.texts[kind]);
  }
}

TEST(RideFromDeviceValues, StoresEveryDistanceAsTheDistancePromptWouldStoreItsText) {
  TimeZone zone("UTC0");
  // Every hundredth up to 2,000 miles, then a sparser walk to the prompt's limit.
  for (long h = 1; h <= 99999999 * 100L; h += h < 200000 ? 1 : 7919 * (h / 200000)) {
    // h counts hundredths of a mile, and the padding keeps two decimals: 105 becomes "1.05", not
    // "1.5".
    const std::string typed = std::to_string(h / 100) + "." + (h % 100 < 10 ? "0" : "") + std::to_string(h % 100);
    const ImportedRide ride =
        RideFromDeviceValues(kJune12At0230Utc, static_cast<double>(h) / 100 * kMetresPerMile, 600);
    // One difference is enough to report; going on could add a failure for each of some hundred
    // thousand distances.
    if (ride.miles != DoubleToReal6(TextToReal(typed))) {
      ADD_FAILURE() << typed << " miles stored differently";
      break;
    }
  }
}

// Several values sit just past ones accepted above: 252460799 is a second before the first day,
// and 89970 s is 1499.5 minutes, which rounds up to 1500. The 0.0 / 0.0 is NaN, which compares
// false with any limit, so a plain "too small or too large" test would let it through.
TEST(RideFromDeviceValues, RefusesWhatTheRideFormCouldNotHold) {
  TimeZone zone("UTC0");
  const struct {
    double startUtc, metres, seconds;
    const char* reasonHas;
  } cases[] = {
      {-2177452800, 5000, 600, "1901"},  // a device without a fix
      {252460799, 5000, 600, "1977"},
      {3408220800, 5000, 600, "2078"},
      {kJune12At0230Utc, 8.0, 600, "0.00 miles"},  // 0.00497 miles
      {kJune12At0230Utc, 0, 600, "0.00 miles"},
      {kJune12At0230Utc, 5000, 29.9, "0 minutes"},
      {kJune12At0230Utc, 5000, 89970, "24 h 59 min"},  // rounds to 25 h 00
      {kJune12At0230Utc, 1.7e15, 600, "99999999"},
      {kJune12At0230Utc, -1, 600, "distance"},
      {kJune12At0230Utc, 0.0 / 0.0, 600, "distance"},
      {kJune12At0230Utc, 5000, -5, "riding time"},
      {1e300, 5000, 600, "date"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.reasonHas);
    try {
      RideFromDeviceValues(k.startUtc, k.metres, k.seconds);
      // Reached only when nothing was thrown. The failure does not end the loop, so the remaining
      // cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const RideRefused& e) {
      EXPECT_NE(e.reason.find(k.reasonHas), std::string::npos) << e.reason;
    }
  }
}

TEST(RideFromExportedValues, KeepsMilesExactlyAndTextsAsItems) {
  const std::string texts[7] = {"Trek 520", "", "Home", "Lakeside loop via the old mill road", "Sunny", "", "Café"};
  const ImportedRide ride = RideFromExportedValues(1996, 2, 29, 12.3456789, 24, 59, texts, 165, 72);
  EXPECT_EQ(ride.date, DayNumberOfCalendarDate(1996, 2, 29));
  // Unlike a device distance, an exported one is not rounded to hundredths.
  EXPECT_EQ(ride.miles, DoubleToReal6(12.3456789));
  EXPECT_EQ(ride.hours, 24);
  EXPECT_EQ(ride.minutes, 59);
  EXPECT_EQ(ride.texts[Bike], "Trek 520");
  EXPECT_FALSE(ride.texts[Start]);  // empty: not defined
  EXPECT_EQ(ride.texts[Route], "Lakeside loop via th");
  EXPECT_EQ(ride.texts[User2], "Caf\x82");  // code page 437
  EXPECT_EQ(ride.weight, 165);
  EXPECT_EQ(ride.pulse, 72);
}

TEST(RideFromExportedValues, RefusesRowsTheJournalCannotHold) {
  const std::string plain[7];
  std::string foreign[7];
  // Attribute kinds count from 1 and this array from 0, hence the minus one.
  foreign[Weather - 1] = "\xE8\x87\xAA\xE8\xBB\xA2";  // no such characters in code page 437
  const struct {
    int year, month, day;
    double miles;
    int hours, minutes;
    // A reference to one of the two arrays above, which must outlive the table.
    const std::string (&texts)[7];
    std::optional<int> weight, pulse;
    const char* reasonHas;
  } cases[] = {
      {1977, 12, 31, 5, 1, 0, plain, {}, {}, "1977"},      {2078, 1, 1, 5, 1, 0, plain, {}, {}, "2078"},
      {1997, 2, 29, 5, 1, 0, plain, {}, {}, "calendar"},   {1997, 13, 1, 5, 1, 0, plain, {}, {}, "calendar"},
      {1997, 1, 1, 0, 1, 0, plain, {}, {}, "miles"},       {1997, 1, 1, 1e9, 1, 0, plain, {}, {}, "miles"},
      {1997, 1, 1, 5, 25, 0, plain, {}, {}, "hours"},      {1997, 1, 1, 5, 1, 60, plain, {}, {}, "minutes"},
      {1997, 1, 1, 5, 0, 0, plain, {}, {}, "riding time"}, {1997, 1, 1, 5, 1, 0, foreign, {}, {}, "character"},
      {1997, 1, 1, 5, 1, 0, plain, 1000, {}, "weight"},    {1997, 1, 1, 5, 1, 0, plain, {}, 256, "pulse"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.reasonHas);
    try {
      RideFromExportedValues(k.year, k.month, k.day, k.miles, k.hours, k.minutes, k.texts, k.weight, k.pulse);
      ADD_FAILURE() << "accepted";
    } catch (const RideRefused& e) {
      EXPECT_NE(e.reason.find(k.reasonHas), std::string::npos) << e.reason;
    }
  }
}

TEST(RideKey, TellsTheSameRideByDateMilesToAHundredthAndTime) {
  ImportedRide a;
  a.date = DayNumberOfCalendarDate(2017, 6, 12);
  a.miles = DoubleToReal6(12.34);
  a.hours = 1;
  a.minutes = 5;
  const struct {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*change)(ImportedRide&);
    bool same;
  } cases[] = {
      {"identical", [](ImportedRide&) {}, true},
      {"miles within the hundredth", [](ImportedRide& r) { r.miles = DoubleToReal6(12.344); }, true},
      {"attributes differ", [](ImportedRide& r) { r.texts[Bike] = "Other"; }, true},
      {"next hundredth", [](ImportedRide& r) { r.miles = DoubleToReal6(12.345); }, false},
      {"a day later", [](ImportedRide& r) { r.date += 1; }, false},
      {"a minute longer", [](ImportedRide& r) { r.minutes = 6; }, false},
      {"an hour longer", [](ImportedRide& r) { r.hours = 2; }, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ImportedRide b = a;
    k.change(b);
    EXPECT_EQ(KeyOf(a) == KeyOf(b), k.same);
    if (k.same) {
      // Equal keys with different hashes would be missed in a hashed lookup. Unequal keys may
      // share a hash, so nothing is asked of them.
      EXPECT_EQ(RideKeyHash{}(KeyOf(a)), RideKeyHash{}(KeyOf(b)));
    }
    // A stored record with the candidate's values is the same ride.
    RideRecord stored{};
    // Stored rides and candidates go through separate KeyOf overloads, which have to agree for a
    // duplicate to be found.
    stored.rideDate = b.date;
    stored.miles = b.miles;
    stored.hours = b.hours;
    stored.minutes = b.minutes;
    EXPECT_EQ(KeyOf(stored) == KeyOf(a), k.same);
  }
}

TEST(ExistingItem, MatchesTheRealItemsByExactText) {
  AttributeList list;
  list.items[0] = "Road";
  list.items[1] = "Blue";
  list.items[2] = kAddNewOption;
  // The count includes the closing entry, so the real items are numbers 1 and 2, and 0 means not
  // found.
  list.listCount = 3;
  EXPECT_EQ(ExistingItem(list, "Blue"), 2);
  EXPECT_EQ(ExistingItem(list, "Road"), 1);
  EXPECT_EQ(ExistingItem(list, "blue"), 0);
  EXPECT_EQ(ExistingItem(list, kAddNewOption), 0);  // the entry is no item
  EXPECT_EQ(ExistingItem(list, ""), 0);
}

// The cut counts characters after conversion, not UTF-8 bytes: "Straße über Köln und" is exactly
// 20. The expected literal is split because a hex escape would swallow a following e or b as
// another digit.
TEST(ItemTextOf, ConvertsToTheCodePageAndCutsToTwentyCharacters) {
  EXPECT_EQ(ItemTextOf("Straße über Köln und Bonn"),
            "Stra\xE1"
            "e \x81"
            "ber K\x94"
            "ln und");
  EXPECT_EQ(ItemTextOf("plain"), "plain");
  EXPECT_FALSE(ItemTextOf("\xF0\x9F\x9A\xB2"));  // a bicycle emoji
  EXPECT_FALSE(ItemTextOf("\xC3"));              // cut UTF-8
}

}  // namespace

}  // namespace velomar
