/*
 * Builds FIT files in memory, message by message, and checks the totals ReadActivity takes from
 * them or the reason it gives for refusing them. Activity() sets up the usual definitions, the
 * cases chain data messages onto it, often with values from Rec, and File() yields the bytes. A
 * data message is laid out by the latest definition of its local number, so Define has to come
 * before the Data or Compressed calls that use it, and a case may define a number anew to change
 * the layout.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "exchange/activity.h"
#include "fit_builder.h"

namespace velomar {

namespace {

constexpr uint16_t kFileId = 0, kSession = 18, kLap = 19, kRecord = 20;
constexpr uint8_t kTimestamp = 253;
// Marks an unsigned 32-bit field as having no value, so a total or time set to it counts as
// absent, not as a huge number. Positions are signed and use 0x7FFFFFFF instead.
constexpr uint32_t kInvalid = 0xFFFFFFFF;
constexpr double kFitEpoch = 631065600;  // 1989-12-31 00:00 UTC
// With the low five bits zero, compressed offsets are easy to work out: after kT + 30 an offset of
// 31 means kT + 31, and the offset 2 that follows is smaller, so it wraps to kT + 34.
constexpr uint32_t kT = 1000000000;      // a FIT time in 2021, a multiple of 32
// 11930 semicircles of longitude on the equator: a x 11930 x pi / 2^31.
constexpr double kStep = 6378137.0 * 11930 * 3.14159265358979323846 / 2147483648.0;

// An activity's usual messages: file_id as local 0, records as local 1
// (timestamp, lat, long, distance), sessions as 2 and laps as 3 (timestamp, timer, distance).
FitBuilder Activity(uint32_t type = 4) {
  FitBuilder b;
  // Each pair is a field number and its size in bytes, and Data gives the values in the same
  // order. The type must be 4 for the file to be read as an activity.
  b.Define(0, kFileId, {{0, 1}, {1, 2}}).Data(0, {type, 1});
  b.Define(1, kRecord, {{kTimestamp, 4}, {0, 4}, {1, 4}, {5, 4}});
  // Timer times are in milliseconds and distances in centimetres: 4500 and 123456 are read as 4.5
  // s and 1234.56 m.
  b.Define(2, kSession, {{kTimestamp, 4}, {8, 4}, {9, 4}});
  b.Define(3, kLap, {{kTimestamp, 4}, {8, 4}, {9, 4}});
  return b;
}
// A record at kT + seconds, step x 11930 semicircles east, with a distance in centimetres.
std::vector<uint32_t> Rec(uint32_t seconds, uint32_t step, uint32_t centimetres = kInvalid) {
  // The order is that of local type 1 in Activity(), with latitude 0. Step 3 gives 35790
  // semicircles; one step is just under 0.001 degrees. Leaving out centimetres makes a record
  // without a distance.
  return {kT + seconds, 0, step * 11930, centimetres};
}

struct FitCase {
  const char* what;
  std::string bytes;
  double startSeconds;  // after kT
  double metres, seconds;
  bool distanceFromDevice, timeFromDevice;
};

// A session total comes first, then the laps' sum if no lap lacks its part, then the records, and
// distance and time choose separately. With one timer time missing the laps still give 500 + 700
// cm = 12 m, but the time is the records' 30 s. A pause splits the records: 0 to 10 s and 110 to
// 115 s make 15 s and 1 + 1 steps. A lap's timestamp also serves as the base for compressed
// records: after kT + 1 the offset 3 means kT + 3.
TEST(ReadFit, TotalsAndTracks) {
  const FitCase cases[] = {
      {"the session's totals",
       Activity()
           .Data(1, Rec(5, 0))
           .Data(1, Rec(6, 1))
           .Data(1, Rec(9, 2))
           .Data(3, {kT + 9, 4000, 2000})
           .Data(2, {kT + 9, 4500, 123456})
           .File(),
       5, 1234.56, 4.5, true, true},
      {"the session before the records", Activity().Data(2, {kT, 4500, 123456}).Data(1, Rec(5, 0)).File(), 5, 1234.56,
       4.5, true, true},
      {"several laps without a session",
       Activity()
           .Data(1, Rec(0, 0))
           .Data(3, {kT, 1000, 10000})
           .Data(1, Rec(20, 1))
           .Data(3, {kT + 20, 2000, 20050})
           .File(),
       0, 300.5, 3, true, true},
      {"a session without a distance: the laps'",
       Activity().Data(1, Rec(0, 0)).Data(3, {kT, 1000, 10000}).Data(2, {kT, 7000, kInvalid}).File(), 0, 100, 7, true,
       true},
      // One lap without its timer time: the others' sum would be short, so the records' span counts.
      {"a lap without a timer time",
       Activity().Data(1, Rec(0, 0)).Data(3, {kT, 1000, 500}).Data(1, Rec(30, 1)).Data(3, {kT, kInvalid, 700}).File(),
       0, 12, 30, true, false},
      {"records only: the last distance and the span",
       Activity().Data(1, Rec(10, 0, 0)).Data(1, Rec(11, 1, 1500)).Data(1, Rec(70, 2, 98765)).File(), 10, 987.65, 60,
       true, false},
      {"records without distances: the geodesic length",
       Activity().Data(1, Rec(0, 0)).Data(1, Rec(1, 1)).Data(1, Rec(2, 3)).File(), 0, 3 * kStep, 2, false, false},
      {"records without a position count for the time",
       Activity().Data(1, {kT, 0x7FFFFFFF, 0x7FFFFFFF, kInvalid}).Data(1, Rec(4, 0)).Data(1, Rec(8, 1)).File(), 0,
       kStep, 8, false, false},
      // Offsets 31 then 2: the five bits wrap, so the third record is 4 s after the first.
      {"compressed timestamps",
       Activity()
           .Define(1, kRecord, {{0, 4}, {1, 4}})
           .Define(2, kRecord, {{kTimestamp, 4}, {0, 4}, {1, 4}})
           .Data(2, {kT + 30, 0, 0})
           .Compressed(1, 31, {0, 11930})
           .Compressed(1, 2, {0, 23860})
           .File(),
       30, 2 * kStep, 4, false, false},
      {"a compressed record before any timestamp has no time",
       Activity()
           .Define(1, kRecord, {{0, 4}, {1, 4}})
           .Compressed(1, 3, {0, 99999})
           .Data(3, {kT + 1, 1000, 100})
           .Compressed(1, 3, {0, 0})
           .File(),
       3, 1, 1, true, true},
      {"developer fields are skipped",
       Activity()
           .Define(1, kRecord, {{kTimestamp, 4}, {0, 4}, {1, 4}, {5, 4}}, false, {3, 7})
           .Data(1, Rec(0, 0, 0))
           .Data(1, Rec(3, 1, 4242))
           .File(),
       0, 42.42, 3, true, false},
      {"big-endian messages",
       Activity()
           .Define(1, kRecord, {{kTimestamp, 4}, {0, 4}, {1, 4}, {5, 4}}, true)
           .Define(2, kSession, {{8, 4}, {9, 4}}, true)
           .Data(1, Rec(1, 0))
           .Data(2, {61000, 1000000})
           .File(),
       1, 10000, 61, true, true},
      {"a field of another size is not read",
       Activity().Define(4, kRecord, {{kTimestamp, 2}, {kTimestamp, 4}}).Data(4, {0xAAAA, kT + 2}).File(), 2, 0, 0,
       false, false},
      // The timer stopped for 100 s: not riding time, and the 9 steps away and back are no distance.
      {"a timer pause between records",
       Activity()
           .Define(5, 21, {{kTimestamp, 4}, {0, 1}, {1, 1}})
           .Data(1, Rec(0, 0))
           .Data(1, Rec(10, 1))
           .Data(5, {kT + 10, 0, 4})
           .Data(5, {kT + 110, 0, 0})
           .Data(1, Rec(110, 10))
           .Data(1, Rec(115, 11))
           .File(),
       0, 2 * kStep, 15, false, false},
      {"other events change nothing",
       Activity()
           .Define(5, 21, {{kTimestamp, 4}, {0, 1}, {1, 1}})
           .Data(1, Rec(0, 0))
           .Data(5, {kT + 5, 3, 1})
           .Data(5, {kT + 5, 0, 3})
           .Data(1, Rec(10, 1))
           .File(),
       0, kStep, 10, false, false},
      {"a 12-byte header", Activity().Data(1, Rec(0, 0)).Data(1, Rec(1, 2)).File(12), 0, 2 * kStep, 1, false, false},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(DetectFormat(c.bytes), ExchangeFormat::Fit);
    // The qualified name is needed because the builder function Activity in the unnamed namespace
    // hides the type of that name.
    const velomar::Activity a = ReadActivity(c.bytes, ExchangeFormat::Fit);
    // FIT counts seconds from its own epoch, so kT is 631065600 + 1000000000 = 1631065600 in Unix
    // time.
    EXPECT_DOUBLE_EQ(a.startUtc, kFitEpoch + kT + c.startSeconds);
    EXPECT_NEAR(a.distanceMetres, c.metres, 1e-6);
    EXPECT_DOUBLE_EQ(a.ridingSeconds, c.seconds);
    EXPECT_EQ(a.distanceFromDevice, c.distanceFromDevice);
    EXPECT_EQ(a.timeFromDevice, c.timeFromDevice);
  }
}

TEST(ReadFit, Refusals) {
  const std::string good = Activity().Data(1, Rec(0, 0)).Data(2, {kT, 1000, 100}).File();
  std::string badCrc = good;
  // Byte 30 lies behind the 14-byte header, so the header's own CRC still matches and only the one
  // over the file can fail.
  badCrc[30] ^= 0x01;
  std::string badHeaderCrc = good;
  // Bytes 12 and 13 hold the header's CRC. The change upsets the file's CRC as well, so the
  // expected reason also fixes that the header is checked first.
  badHeaderCrc[12] ^= 0x40;
  // A header CRC of 0 means "not computed", which is allowed.
  const std::string noHeaderCrc = Activity().Data(1, Rec(0, 0)).Data(2, {kT, 1000, 100}).File(14, SIZE_MAX, false);
  const std::string partMessage = Activity().Data(1, Rec(0, 0)).Data(1, Rec(1, 1)).File(14, 14 + 21 + 30);
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;  // empty: read
  } cases[] = {
      {"a good file", good, ""},
      {"a header CRC of 0", noHeaderCrc, ""},
      {"a settings file", Activity(2).File(), "the FIT file is a settings file, not an activity"},
      {"a course", Activity(6).Data(1, Rec(0, 0)).File(), "the FIT file is a course, not an activity"},
      {"a monitoring file", Activity(32).File(), "the FIT file is a monitoring file, not an activity"},
      {"an unknown file type", Activity(99).File(), "the FIT file is not an activity (file type 99)"},
      {"a file_id without its type", FitBuilder().Define(0, kFileId, {{1, 2}}).Data(0, {1}).File(),
       "the FIT file is not an activity (file type 255)"},
      {"no file_id", FitBuilder().Define(2, kSession, {{8, 4}}).Data(2, {5}).File(),
       "damaged FIT file: no file_id message"},
      {"a record before the file_id",
       FitBuilder()
           .Define(1, kRecord, {{kTimestamp, 4}})
           .Data(1, {kT})
           .Define(0, kFileId, {{0, 1}})
           .Data(0, {4})
           .File(),
       "damaged FIT file: a record before the file_id message"},
      {"no timed record", Activity().Data(2, {kT, 1000, 100}).Data(1, {kInvalid, 0, 0, 5}).File(),
       "no track point with a time"},
      {"no data at all", FitBuilder().File(), "damaged FIT file: no file_id message"},
      {"a changed byte", badCrc, "damaged FIT file: the CRC does not match"},
      {"a changed header", badHeaderCrc, "damaged FIT file: the header's CRC does not match"},
      {"cut before the CRC", good.substr(0, good.size() - 1), "the FIT file is cut short: "},
      {"cut in a message", good.substr(0, good.size() / 2), "the FIT file is cut short: "},
      {"cut in the header", good.substr(0, 13), "the FIT file is cut short: 13 of "},
      {"a message past the data's end", partMessage, "damaged FIT file: a message runs past the end of the data"},
      {"an undefined local type", Activity().Raw("\x05").File(),
       "damaged FIT file: a data message of an undefined local type 5"},
      {"an unknown architecture", Activity().Raw(std::string("\x41\x00\x02\x14\x00\x00", 6)).File(),
       "damaged FIT file: unknown architecture 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Damaged files must still be recognised as FIT. Even the 13-byte cut keeps the .FIT mark in
    // bytes 8 to 11.
    ASSERT_EQ(DetectFormat(c.bytes), ExchangeFormat::Fit);
    try {
      ReadActivity(c.bytes, ExchangeFormat::Fit);
      // Getting here means the file was read, which is right only for the rows with an empty
      // reason.
      EXPECT_STREQ(c.reason, "");
    } catch (const ExchangeError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.reason, 0), 0u) << e.what();
      // An empty reason is a prefix of any text, so the check above would pass if a good file were
      // refused; this one catches that.
      EXPECT_STRNE(c.reason, "");
    }
  }
}

}  // namespace

}  // namespace velomar
