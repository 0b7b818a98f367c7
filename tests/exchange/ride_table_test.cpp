/*
 * Tests the CSV ride table in both directions, and the JSON writer's output against an independent
 * parser. The reading tests put hand-written rows after a header and compare either the rides or
 * the start of the refusal, which names the row as a spreadsheet counts it. The writing tests send
 * awkward rides through a writer and read the result back, expecting identical doubles and texts.
 * RideTableReader is also driven directly, since it hands texts over unchecked where ReadRideCsv
 * refuses them. The header constant anchors the reading cases, so changing a column affects nearly
 * every row here.
 */
#include "exchange/ride_table.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "exchange/texts.h"

namespace velomar {

namespace {

const std::string kHeader(kRideTableHeader);

// Builds the expected row. Texts other than the bike are set by the caller, and the row number is
// left at its default.
RideRow Ride(int year, int month, int day, double miles, int hours, int minutes, std::string bike = "",
             std::optional<int> weight = std::nullopt, std::optional<int> pulse = std::nullopt) {
  RideRow r;
  r.year = year, r.month = month, r.day = day, r.miles = miles, r.hours = hours, r.minutes = minutes;
  r.texts[kBikeText] = std::move(bike);
  r.weight = weight, r.pulse = pulse;
  return r;
}

// Miles must match as doubles, bit for bit, so a writer's text has to carry enough digits. The row
// number is not compared; tests that care check it themselves.
void ExpectSameRide(const RideRow& a, const RideRow& b) {
  EXPECT_EQ(a.year, b.year);
  EXPECT_EQ(a.month, b.month);
  EXPECT_EQ(a.day, b.day);
  EXPECT_EQ(a.miles, b.miles);
  EXPECT_EQ(a.hours, b.hours);
  EXPECT_EQ(a.minutes, b.minutes);
  for (int t = 0; t < kRideTextCount; ++t) EXPECT_EQ(a.texts[t], b.texts[t]) << t;
  EXPECT_EQ(a.weight, b.weight);
  EXPECT_EQ(a.pulse, b.pulse);
}

TEST(ReadRideCsv, ReadsWhatSpreadsheetsWrite) {
  // Mixes CRLF and LF, and the last row has no line end at all; each must still give a ride.
  // Doubled quotes inside a quoted field stand for one quote.
  const std::string rows =
      "2023-05-01,Trek 520,12.5,1,5,Home,\"Office, back door\",\"The \"\"long\"\" way\",Sunny,,x,165,72\r\n"
      "\r\n"  // a blank line is no ride
      "1900-01-02,,0.25,0,1,,,,,,,,\n"
      "2078-12-31,Caf\u00E9 \u2592,99999999,24,59,,,,,,,999,255";
  const std::string quotedHeader =
      "\"date\",\"bike\",\"miles\",\"hours\",\"minutes\",\"start\",\"finish\",\"route\","
      "\"weather\",\"user1\",\"user2\",\"weight\",\"pulse\"\r\n";
  // The same rows must read alike after a header with either line end, with a byte order mark, or
  // with its names quoted.
  for (const std::string& prefix : {kHeader + "\r\n", kHeader + "\n", "\xEF\xBB\xBF" + kHeader + "\n", quotedHeader}) {
    const std::vector<RideRow> read = ReadRideCsv(prefix + rows);
    ASSERT_EQ(read.size(), 3u);
    RideRow first = Ride(2023, 5, 1, 12.5, 1, 5, "Trek 520", 165, 72);
    first.texts[kStartText] = "Home";
    first.texts[kFinishText] = "Office, back door";
    first.texts[kRouteText] = "The \"long\" way";
    first.texts[kWeatherText] = "Sunny";
    first.texts[kUser2Text] = "x";
    ExpectSameRide(read[0], first);
    ExpectSameRide(read[1], Ride(1900, 1, 2, 0.25, 0, 1));
    ExpectSameRide(read[2], Ride(2078, 12, 31, 99999999, 24, 59, "Caf\u00E9 \u2592", 999, 255));
    // Rows as a spreadsheet counts them, the blank one too.
    EXPECT_EQ(read[0].row, 2);
    // The header is row 1, the first ride row 2 and the blank line row 3, so the second ride is
    // row 4.
    EXPECT_EQ(read[1].row, 4);
    EXPECT_EQ(read[2].row, 5);
  }
  // A header without a line end is a complete table with no rides.
  EXPECT_TRUE(ReadRideCsv(kHeader).empty());
  EXPECT_TRUE(ReadRideCsv(kHeader + "\n").empty());
}

TEST(ReadRideCsv, NamesTheBadRowAndWhy) {
  // A valid row of 13 fields. Put before a bad row, it moves the expected row number from 2 to 3,
  // which shows that reading got past it.
  const std::string good = "2023-05-01,,12.5,1,5,,,,,,,,\n";
  // Calendar and range are separate refusals: 1900-02-29 is no day, since 1900 was not a leap
  // year, while 1900-01-01 is a day but outside the range. The first bad row is the one named: in
  // the case with a line break inside a quoted bike, the minutes "x" further down go unmentioned.
  // A lone carriage return at the end is no line end, so it becomes part of the pulse field. Bytes
  // that cannot be shown are written as \x and two hex digits.
  const struct {
    std::string rows;
    const char* reason;
  } cases[] = {
      {"2023-5-1,,1,1,0,,,,,,,,\n", "row 2: date \"2023-5-1\" is not a date YYYY-MM-DD"},
      {"05/01/2023,,1,1,0,,,,,,,,\n", "row 2: date \"05/01/2023\" is not a date YYYY-MM-DD"},
      {good + "2021-02-29,,1,1,0,,,,,,,,\n", "row 3: date \"2021-02-29\" is not a day of the calendar"},
      {"1900-02-29,,1,1,0,,,,,,,,\n", "row 2: date \"1900-02-29\" is not a day of the calendar"},
      {"2023-13-01,,1,1,0,,,,,,,,\n", "row 2: date \"2023-13-01\" is not a day of the calendar"},
      {"1900-01-01,,1,1,0,,,,,,,,\n", "row 2: date \"1900-01-01\" is outside 1900-01-02 to 2078-12-31"},
      {"2079-01-01,,1,1,0,,,,,,,,\n", "row 2: date \"2079-01-01\" is outside 1900-01-02 to 2078-12-31"},
      {"2023-05-01,,abc,1,0,,,,,,,,\n", "row 2: miles \"abc\" is not a distance from 0 to 99999999"},
      {"2023-05-01,,-1,1,0,,,,,,,,\n", "row 2: miles \"-1\" is not a distance from 0 to 99999999"},
      {"2023-05-01,,1e3,1,0,,,,,,,,\n", "row 2: miles \"1e3\" is not a distance from 0 to 99999999"},
      {"2023-05-01,,100000000,1,0,,,,,,,,\n", "row 2: miles \"100000000\" is not a distance from 0 to 99999999"},
      {"2023-05-01,,,1,0,,,,,,,,\n", "row 2: miles \"\" is not a distance from 0 to 99999999"},
      {"2023-05-01,,.,1,0,,,,,,,,\n", "row 2: miles \".\" is not a distance from 0 to 99999999"},
      {"2023-05-01,, 5,1,0,,,,,,,,\n", "row 2: miles \" 5\" is not a distance from 0 to 99999999"},
      {"2023-05-01,,1,25,0,,,,,,,,\n", "row 2: hours \"25\" is not a whole number from 0 to 24"},
      {"2023-05-01,,1,1.5,0,,,,,,,,\n", "row 2: hours \"1.5\" is not a whole number from 0 to 24"},
      {"2023-05-01,,1,1,60,,,,,,,,\n", "row 2: minutes \"60\" is not a whole number from 0 to 59"},
      {"2023-05-01,,1,1,,,,,,,,,\n", "row 2: minutes \"\" is not a whole number from 0 to 59"},
      {"2023-05-01,,1,1,0,,,,,,,0,\n", "row 2: weight \"0\" is not a whole number from 1 to 999"},
      {"2023-05-01,,1,1,0,,,,,,,1000,\n", "row 2: weight \"1000\" is not a whole number from 1 to 999"},
      {"2023-05-01,,1,1,0,,,,,,,,256\n", "row 2: pulse \"256\" is not a whole number from 1 to 255"},
      {"2023-05-01,,1,1,0,,,,,,,,99999999999\n", "row 2: pulse \"99999999999\" is not a whole number from 1 to 255"},
      {"2023-05-01,,1,1,0,,,,,,,\n", "row 2: 12 fields where the header has 13"},
      {good + "\n" + "2023-05-01,,1,1,0,,,,,,,,,\n", "row 4: 14 fields where the header has 13"},
      {"2023-05-01,Tr\"ek,1,1,0,,,,,,,,\n", "row 2: a quote inside unquoted field 2"},
      {"2023-05-01,\"Trek\"x,1,1,0,,,,,,,,\n", "row 2: text after the closing quote of field 2"},
      {good + "2023-05-01,\"Trek,1,1,0,,,,,,,,\n", "row 3: a quoted field is not closed"},
      {"2023-05-01,\"Trek\nsecond line\",1,1,0,,,,,,,,\n" + good + "2023-05-01,,1,1,x,,,,,,,,\n",
       "row 2: bike \"Trek\\x0Asecond line\" is not UTF-8 that code page 437 can hold"},
      {"2023-05-01,,1,1,0,,,,10 \u20AC,,,,\n", "row 2: weather \"10 \u20AC\" is not UTF-8 that code page 437 can hold"},
      {"2023-05-01,,1,1,0,,,,,,Caf\xE9,,\n", "row 2: user2 \"Caf\\xE9\" is not UTF-8"},
      {"2023-05-01,,1,1,0,,,,,,,,\r", "row 2: pulse \"\\x0D\" is not a whole number from 1 to 255"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    try {
      ReadRideCsv(kHeader + "\n" + c.rows);
      ADD_FAILURE() << "read";
    } catch (const ExchangeError& e) {
      // Compares the start of the message, so a case can stop early, as the one for user2 does.
      EXPECT_EQ(std::string(e.what()).rfind(c.reason, 0), 0u) << e.what();
    }
  }
}

TEST(ReadRideCsv, RefusesAnotherHeader) {
  // The header must match in full: missing, too short, one column too many, in capitals, or with a
  // quote left open are all refused alike. The elements are spelled as std::string because a
  // braced list in a for loop needs one common type.
  for (const std::string& bytes : {std::string(), std::string("date,bike\n"), kHeader + ",notes\n",
                                   "DATE" + kHeader.substr(4), "\"date" + kHeader.substr(4)}) {
    try {
      ReadRideCsv(bytes);
      ADD_FAILURE() << bytes;
    } catch (const ExchangeError& e) {
      EXPECT_EQ(std::string(e.what()), "row 1: the header is not " + kHeader);
    }
  }
}

TEST(ReadRideCsv, TakesAKmColumnInPlaceOfMiles) {
  const std::string header = "date,bike,km,hours,minutes,start,finish,route,weather,user1,user2,weight,pulse\n";
  EXPECT_TRUE(StartsWithRideTableHeader(header));
  const std::vector<RideRow> read =
      ReadRideCsv(header + "2023-05-01,,16.09344,1,0,,,,,,,,\n2023-05-02,,40,1,0,,,,,,,,\n");
  ASSERT_EQ(read.size(), 2u);
  // The expected value uses the same division, so the doubles must be equal. The next line then
  // checks that the result is stored as exactly 10 miles.
  EXPECT_EQ(read[0].miles, 16.09344 / 1.609344);
  EXPECT_EQ(DoubleToReal6(read[0].miles), DoubleToReal6(10));
  EXPECT_EQ(read[1].miles, 40 / 1.609344);
  // The most miles, written in km as an export writes them, are the most miles.
  EXPECT_EQ(ReadRideCsv(header + "2023-05-01,,160934398.3907,1,0,,,,,,,,\n").at(0).miles, 99999999);
  try {
    ReadRideCsv(header + "2023-05-01,,160934399,1,0,,,,,,,,\n");
    ADD_FAILURE() << "read";
  } catch (const ExchangeError& e) {
    // The limit in the message is in whole km and rounded down, and the column is called km as in
    // the header.
    EXPECT_EQ(std::string(e.what()), "row 2: km \"160934399\" is not a distance from 0 to 160934398");
  }
}

TEST(RideTableReader, GivesRowByRowWithTheTextsLeftToTheCaller) {
  // The empty line after the header counts as row 2, so the first ride is row 3.
  const std::string table = kHeader + "\n\n2023-05-01,Caf\xE9,12.5,1,5,,,,,,,,\n2023-05-02,\"a, b\",1,0,5,,,,,,,,7\n";
  RideTableReader reader(table);
  RideRowView row;
  ASSERT_TRUE(reader.Next(row));
  EXPECT_EQ(row.row, 3);
  EXPECT_EQ(row.texts[kBikeText], "Caf\xE9");  // not UTF-8: the caller refuses it, with this
  // The caller builds the refusal from the row number, the text's index and its raw bytes; the bad
  // byte appears as \xE9.
  EXPECT_EQ(std::string(RideTextRefusal(row.row, kBikeText, row.texts[kBikeText]).what()),
            "row 3: bike \"Caf\\xE9\" is not UTF-8 that code page 437 can hold");
  // The undecodable text before it did not stop the reader, which goes on to the next ride.
  ASSERT_TRUE(reader.Next(row));
  EXPECT_EQ(row.texts[kBikeText], "a, b");
  EXPECT_EQ(row.pulse, 7);
  // False marks the end of the table, not an error.
  EXPECT_FALSE(reader.Next(row));
}

// Rides that are hard to write: quotes, commas and backslashes in texts, both ends of the date
// range, the largest distance, and one text holding the glyph of each code page byte, 0 included.
std::vector<RideRow> Awkward() {
  std::vector<RideRow> rides;
  rides.push_back(Ride(2023, 5, 1, 12.5, 1, 5, "Trek 520", 165, 72));
  rides.back().texts[kRouteText] = "Hill, \"the steep one\"";
  rides.back().texts[kUser1Text] = "back\\slash";
  rides.push_back(Ride(1900, 1, 2, 0.1, 0, 59));
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  rides.push_back(Ride(2078, 12, 31, 99999999, 24, 0, Cp437ToUtf8(all), std::nullopt, 40));
  rides.back().texts[kWeatherText] = Cp437ToUtf8("\x01\x0A\x0D\x1B[31m");  // glyphs, never control bytes
  return rides;
}

TEST(RideCsvWriter, WritesRfc4180ThatReadsBack) {
  std::ostringstream out;
  RideCsvWriter writer(out);
  // The distance is passed as text, and the writer puts it in the row as given; the number in the
  // ride is not formatted again.
  writer.Add(Ride(2023, 5, 1, 12.5, 1, 5, "Trek 520", 165, 72), "12.5");
  RideRow quoted = Ride(1999, 12, 31, 3, 0, 9, "A, \"B\"");
  writer.Add(quoted, "3");
  writer.Finish();
  // Lines end in CRLF. A field is quoted when it holds a comma or a quote, and inner quotes are
  // doubled: A, "B" becomes "A, ""B""". Absent weight and pulse are empty fields.
  EXPECT_EQ(out.str(), kHeader + "\r\n" +
                           "2023-05-01,Trek 520,12.5,1,5,,,,,,,165,72\r\n"
                           "1999-12-31,\"A, \"\"B\"\"\",3,0,9,,,,,,,,\r\n");

  std::ostringstream awkward;
  RideCsvWriter again(awkward);
  const std::vector<RideRow> rides = Awkward();
  // 0.1 has no exact binary form, so the text made from its Real6 value must be one that parses
  // back to the same double.
  for (const RideRow& r : rides) again.Add(r, MilesText(DoubleToReal6(r.miles)));
  again.Finish();
  const std::vector<RideRow> back = ReadRideCsv(awkward.str());
  ASSERT_EQ(back.size(), rides.size());
  for (size_t i = 0; i < rides.size(); ++i) ExpectSameRide(back[i], rides[i]);
}

TEST(RideJsonWriter, WritesAnArrayOfRideObjects) {
  std::ostringstream empty;
  RideJsonWriter none(empty);
  none.Finish();
  // Finishing without a single ride must still leave valid JSON, an empty array.
  EXPECT_EQ(nlohmann::json::parse(empty.str()), nlohmann::json::array());

  std::ostringstream out;
  RideJsonWriter writer(out);
  const std::vector<RideRow> rides = Awkward();
  for (const RideRow& r : rides) writer.Add(r, MilesText(DoubleToReal6(r.miles)));
  writer.Finish();
  const nlohmann::json json = nlohmann::json::parse(out.str());
  ASSERT_TRUE(json.is_array());
  ASSERT_EQ(json.size(), rides.size());
  const char* keys[] = {"date",  "bike",    "miles", "hours", "minutes", "start", "finish",
                        "route", "weather", "user1", "user2", "weight",  "pulse"};
  // Gives, for each text's index, its place in keys, since the numbers stand between the bike and
  // the other texts: text 0 is keys[1], "bike", and text 1 is keys[5], "start".
  const int textKeys[kRideTextCount] = {1, 5, 6, 7, 8, 9, 10};
  for (size_t i = 0; i < rides.size(); ++i) {
    SCOPED_TRACE(i);
    const nlohmann::json& o = json[i];
    // With 13 keys in the object and the 13 expected ones looked up below, no extra key can go
    // unnoticed.
    ASSERT_EQ(o.size(), 13u);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", rides[i].year, rides[i].month, rides[i].day);
    EXPECT_EQ(o.at("date"), date);
    EXPECT_EQ(o.at("miles").get<double>(), rides[i].miles);
    EXPECT_EQ(o.at("hours"), rides[i].hours);
    EXPECT_EQ(o.at("minutes"), rides[i].minutes);
    for (int t = 0; t < kRideTextCount; ++t) EXPECT_EQ(o.at(keys[textKeys[t]]), rides[i].texts[t]) << keys[textKeys[t]];
    if (rides[i].weight)
      EXPECT_EQ(o.at("weight"), *rides[i].weight);
    else
      EXPECT_TRUE(o.at("weight").is_null());
    if (rides[i].pulse)
      EXPECT_EQ(o.at("pulse"), *rides[i].pulse);
    else
      EXPECT_TRUE(o.at("pulse").is_null());
  }
  // Key order as in the table's header.
  EXPECT_EQ(out.str().substr(0, 21), "[\n{\"date\":\"2023-05-01");
}

// Tables longer than the writers' buffer come out whole and in order.
TEST(RideWriters, LongTablesPassThroughTheBuffer) {
  std::ostringstream csv, json;
  {
    RideCsvWriter c(csv);
    RideJsonWriter j(json);
    // The comma makes the CSV writer quote this name in each row, so quoted fields also fall
    // across the buffer's edges.
    RideRow r = Ride(2000, 1, 1, 0, 1, 0, "A bike with a fairly long name, quoted");
    for (int i = 0; i < 20000; ++i) {
      r.miles = i;
      // Days run from 1 to 28 and start over, which keeps each date valid: i = 27 gives 28 and i =
      // 28 gives 1.
      r.day = 1 + i % 28;
      const std::string miles = std::to_string(i);
      c.Add(r, miles);
      j.Add(r, miles);
    }
    c.Finish();
    j.Finish();
  }
  const std::vector<RideRow> back = ReadRideCsv(csv.str());
  ASSERT_EQ(back.size(), 20000u);
  // The miles equal the index, so a lost, repeated or swapped row shows at once. ASSERT stops at
  // the first one and avoids thousands of follow-up failures.
  for (size_t i = 0; i < back.size(); ++i) ASSERT_EQ(back[i].miles, static_cast<double>(i));
  const nlohmann::json parsed = nlohmann::json::parse(json.str());
  ASSERT_EQ(parsed.size(), 20000u);
  // The last ride, number 19999 counted from 0, proves that the end of the buffer was written out
  // too.
  EXPECT_EQ(parsed.back().at("miles"), 19999);
}

}  // namespace

}  // namespace velomar
