/*
 * Holds the JSON ride table to a round trip: rides built in memory are written as an export writes
 * them, in miles or km, then read back and compared. Further tests damage a written table one
 * member at a time and check the exact start of the refusal, which names the ride by its number
 * from 1. The last test covers detection, where the keys of the first ride decide whether bytes
 * are a ride table at all. Ride, Awkward and Written supply the input for these tests, so a change
 * to the writer's layout also changes what the refusal cases edit.
 */
#include "exchange/ride_json.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/units.h"
#include "exchange/activity.h"
#include "exchange/texts.h"

namespace velomar {

namespace {

// Builds a row from its values. Texts other than the bike keep their defaults, and so does the row
// number, which a reader fills in.
RideRow Ride(int year, int month, int day, double miles, int hours, int minutes, std::string bike = "",
             std::optional<int> weight = std::nullopt, std::optional<int> pulse = std::nullopt) {
  RideRow r;
  r.year = year, r.month = month, r.day = day, r.miles = miles, r.hours = hours, r.minutes = minutes;
  r.texts[kBikeText] = std::move(bike);
  r.weight = weight, r.pulse = pulse;
  return r;
}

// Rides whose texts hold every byte of the code page (as its glyphs), quotes,
// backslashes and commas, and the ends of every range.
std::vector<RideRow> Awkward() {
  std::vector<RideRow> rides;
  rides.push_back(Ride(2023, 5, 1, 12.5, 1, 5, "Trek 520", 165, 72));
  rides.back().texts[kRouteText] = "Hill, \"the steep one\"";
  rides.back().texts[kUser1Text] = "back\\slash";
  rides.push_back(Ride(1900, 1, 2, 0.1, 0, 59));
  std::string all;
  // Starts at 1, so byte 0 is not in the text. The counter is an int because an 8-bit one could
  // never reach 256.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  rides.push_back(Ride(2078, 12, 31, 99999999, 24, 0, Cp437ToUtf8(all), std::nullopt, 40));
  // Bytes that would be control characters or an escape sequence if written raw. The hex escape
  // \x1B ends at the bracket, which is not a hex digit.
  rides.back().texts[kWeatherText] = Cp437ToUtf8("\x01\x0A\x0D\x1B[31m");
  // 40 km is no round number of miles, so this ride shows whether a distance survives conversion
  // in both units. 999 and 255 are the highest weight and pulse.
  rides.push_back(Ride(2020, 3, 25, MilesFromKm(40), 1, 0, "", 999, 255));
  return rides;
}

// Compares what is stored, not where it came from: the row number is left out, because rides built
// here have none from a file.
void ExpectSameRides(const std::vector<RideRow>& a, const std::vector<RideRow>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a[i].year, b[i].year);
    EXPECT_EQ(a[i].month, b[i].month);
    EXPECT_EQ(a[i].day, b[i].day);
    // Compared as Real6, the stored form, because a distance written in km and divided back may
    // differ from the original double in its last bits.
    EXPECT_EQ(DoubleToReal6(a[i].miles), DoubleToReal6(b[i].miles));
    EXPECT_EQ(a[i].hours, b[i].hours);
    EXPECT_EQ(a[i].minutes, b[i].minutes);
    for (int t = 0; t < kRideTextCount; ++t) EXPECT_EQ(a[i].texts[t], b[i].texts[t]) << t;
    EXPECT_EQ(a[i].weight, b[i].weight);
    EXPECT_EQ(a[i].pulse, b[i].pulse);
  }
}

// Writes a whole table the way an export does. The distance text comes from the Real6 value, so it
// shows what is stored and not the double in the row.
std::string Written(const std::vector<RideRow>& rides, DistanceUnit unit) {
  std::ostringstream out;
  RideJsonWriter writer(out, unit);
  for (const RideRow& r : rides) {
    const Real6 miles = DoubleToReal6(r.miles);
    writer.Add(r, DistanceText(miles, unit));
  }
  // Has to come before out.str(): it completes the array, and without it the text would not be
  // whole JSON.
  writer.Finish();
  return out.str();
}

// What the writer writes, in miles or in km, reads back to the same stored
// values and texts, and so does what another tool writes of the same rides.
TEST(ReadRideJson, ReadsWhatExportWritesInMilesAndKm) {
  const std::vector<RideRow> rides = Awkward();
  // The distance key differs between the two passes, miles or km, while the expected rides stay in
  // miles.
  for (const DistanceUnit unit : {DistanceUnit::Miles, DistanceUnit::Km}) {
    const std::string json = Written(rides, unit);
    EXPECT_TRUE(StartsWithRideJson(json));
    EXPECT_EQ(DetectFormat(json), ExchangeFormat::Json);
    ExpectSameRides(ReadRideJsonRows(json), rides);
  }
  // Keys in another order, blanks between, a byte order mark, escapes of any
  // kind, a whole number as a float's text.
  const std::vector<RideRow> read = ReadRideJsonRows(
      "\xEF\xBB\xBF [ {\"pulse\": 72, \"weight\": 165, \"user2\": \"\", \"user1\": \"back\\\\slash\",\n"
      "  \"weather\": \"\", \"route\": \"Hill, \\\"the steep one\\\"\", \"finish\": \"\", \"start\": \"\",\n"
      "  \"minutes\": 5, \"hours\": 1, \"miles\": 12.50, \"bike\": \"Tr\\u0065k 520\", \"date\": \"2023-05-01\"} ]\n");
  ASSERT_EQ(read.size(), 1u);
  ExpectSameRides(read, {rides[0]});
  // Rides are numbered from 1, the number that refusals use.
  EXPECT_EQ(read[0].row, 1);
  EXPECT_TRUE(ReadRideJsonRows("[]").empty());
  EXPECT_TRUE(ReadRideJsonRows(Written({}, DistanceUnit::Km)).empty());
}

TEST(ReadRideJson, NamesTheBadRideAndWhy) {
  // Puts a changed member into a table of one good ride. The key is the part of the change up to
  // its first colon: "miles":-1 finds "miles": and replaces "miles":12.5. A change may hold two
  // members, which is how a doubled or unknown key gets in.
  const auto ride = [](const std::string& change) {
    std::string json = Written({Ride(2023, 5, 1, 12.5, 1, 5, "", 160)}, DistanceUnit::Miles);
    const size_t at = json.find(change.substr(0, change.find(':') + 1));
    if (at != std::string::npos) {
      // The old value ends at the next comma or brace. That works because no value in this ride
      // contains either.
      const size_t end = json.find_first_of(",}", at);
      json.replace(at, end - at, change);
    }
    return json;
  };
  const std::string good = Written({Ride(2023, 5, 1, 12.5, 1, 5)}, DistanceUnit::Miles);
  // In the cases for a second ride, substr(1, size - 4) drops the opening bracket and the last
  // three characters, leaving the first ride's object whole so another item can follow. Byte
  // positions count from 1: in "[]", zero, "x" the zero is byte 3. In the last case \xE9 is byte
  // 31 and opens a longer sequence, so the error falls on byte 32, the quote that cannot continue
  // it. Zero bytes are added with std::string(1, '\0') because a literal would end at them.
  const struct {
    std::string json;
    const char* reason;
  } cases[] = {
      {ride("\"date\":\"2023-02-29\""), "ride 1: date \"2023-02-29\" is not a day of the calendar"},
      {ride("\"date\":\"05/01/23\""), "ride 1: date \"05/01/23\" is not a date YYYY-MM-DD"},
      {ride("\"miles\":-1"), "ride 1: miles \"-1\" is not a distance from 0 to 99999999"},
      {ride("\"miles\":1e3"), "ride 1: miles \"1e3\" is not a distance from 0 to 99999999"},
      {ride("\"miles\":100000000"), "ride 1: miles \"100000000\" is not a distance from 0 to 99999999"},
      {ride("\"miles\":\"12.5\""), "ride 1: miles is not a number"},
      {ride("\"hours\":1.0"), "ride 1: hours \"1.0\" is not a whole number from 0 to 24"},
      {ride("\"minutes\":60"), "ride 1: minutes \"60\" is not a whole number from 0 to 59"},
      {ride("\"weight\":0"), "ride 1: weight \"0\" is not a whole number from 1 to 999"},
      {ride("\"weight\":\"160\""), "ride 1: weight is not a number or null"},
      {ride("\"pulse\":256"), "ride 1: pulse \"256\" is not a whole number from 1 to 255"},
      {ride("\"bike\":null"), "ride 1: bike is not a text"},
      {ride("\"bike\":[\"Trek\"]"), "ride 1: bike is not a text"},
      {ride("\"date\":true"), "ride 1: date is not a text"},
      {ride("\"route\":\"x\",\"route\":\"y\""), "ride 1: \"route\" twice"},
      {ride("\"miles\":1,\"km\":1.6"), "ride 1: both miles and km"},
      {ride("\"user2\":\"\",\"notes\":\"x\""), "ride 1: \"notes\" is not a key of a ride"},
      {ride("\"pulse\":null,\"x\":1"), "ride 1: \"x\" is not a key of a ride"},
      {"[" + good.substr(1, good.size() - 4) + ",\n{\"date\":\"2023-05-02\"}]", "ride 2: no \"bike\""},
      {"[" + good.substr(1, good.size() - 4) + ",7]", "ride 2 is not an object"},
      {"[[]]", "ride 1 is not an object"},
      {"{\"date\":\"2023-05-01\"}", "not a JSON array of rides"},
      {"7", "not a JSON array of rides"},
      {good.substr(0, good.size() / 2), "damaged JSON at byte "},
      {good + ",", "damaged JSON at byte "},
      {"[]" + std::string(1, '\0') + "x", "damaged JSON at byte 3: a zero byte"},
      {good + std::string(1, '\0'), "damaged JSON at byte "},
      {"[{\"date\":\"2023-05-01\",\"bike\":\"\xE9\"}]",
       "damaged JSON at byte 32: syntax error while parsing value - invalid string: ill-formed UTF-8 byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      ReadRideJsonRows(c.json);
      ADD_FAILURE() << "read";
    } catch (const ExchangeError& e) {
      const std::string reason = e.what();
      // Matches the start of the message, so a case may leave out the parser's own wording or the
      // byte number after it.
      EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
      // A refusal has to fit on one line, even when the damaged input contains line breaks.
      EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
    }
  }
  // A text the code page cannot hold is the caller's to refuse; the rows of a
  // whole table are checked.
  try {
    // The JSON escape is decoded first, so the message below shows the euro sign itself.
    ReadRideJsonRows(ride("\"bike\":\"10 \\u20ac\""));
    ADD_FAILURE() << "read";
  } catch (const ExchangeError& e) {
    EXPECT_EQ(std::string(e.what()), "ride 1: bike \"10 \u20AC\" is not UTF-8 that code page 437 can hold");
  }
}

// A ride table is told by its first ride's keys, as a CSV table by its
// header; other tools' JSON (a takeout holds many) is no ride table.
TEST(StartsWithRideJson, ByTheFirstRidesKeys) {
  const std::string json = Written(Awkward(), DistanceUnit::Miles);
  // The first ride's object must be complete, but what follows may be cut off: find('}') + 5 keeps
  // the brace and four more characters. The values are not judged, as the date "x" shows. The key
  // set is: km may stand for miles, but a missing key means this is no ride table. An empty array
  // counts as a table with no rides.
  const struct {
    const char* what;
    std::string bytes;
    bool table;
  } cases[] = {
      {"an export", json, true},
      {"its first ride only", json.substr(0, json.find('}') + 5), true},
      {"cut inside its first ride", json.substr(0, 60), false},
      {"an export of no ride", "[]\n", true},
      {"an empty array with blanks", " [ \r\n ] ", true},
      {"keys in another order",
       "[{\"pulse\":null,\"weight\":null,\"user2\":\"\",\"user1\":\"\",\"weather\":\"\","
       "\"route\":\"\",\"finish\":\"\",\"start\":\"\",\"minutes\":5,\"hours\":1,\"km\":2,"
       "\"bike\":\"\",\"date\":\"x\"}",
       true},
      {"a key short", "[{\"date\":\"2023-05-01\",\"bike\":\"\",\"miles\":1}]", false},
      {"another tool's list", "[{\"activityId\":1,\"startTimeLocal\":\"2020-01-01\"}]", false},
      {"an object", "{\"date\":\"2023-05-01\"}", false},
      {"numbers", "[1,2,3]", false},
      {"arrays in arrays", "[[[[[[[[[[[[[[[[[[[[", false},
      {"an empty object in an array", "[{}]", false},
      {"not JSON", "[date,bike", false},
      {"nothing", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StartsWithRideJson(c.bytes), c.table) << c.what;
    // Detection must agree with the check above it, and none of the rejected inputs may pass for
    // another format.
    EXPECT_EQ(DetectFormat(c.bytes), c.table ? ExchangeFormat::Json : ExchangeFormat::Unknown) << c.what;
  }
  // A byte order mark and blanks are allowed around the brackets, anything else after them is not.
  EXPECT_TRUE(IsEmptyJsonArray("\xEF\xBB\xBF[ ]\n"));
  EXPECT_FALSE(IsEmptyJsonArray("[] x"));
  EXPECT_FALSE(IsEmptyJsonArray(json));
}

}  // namespace

}  // namespace velomar
