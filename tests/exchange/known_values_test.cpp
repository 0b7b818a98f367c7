// Every committed recorded file, and real-size rides of each format, read to
// the values the readers gave before they were rewritten for speed: start,
// metres and seconds to the last bit (printed with 17 significant digits),
// and the same refusals.
#include <gtest/gtest.h>

#include <string>

#include "exchange/activity.h"
#include "exchange/fit_activity.h"
#include "exchange_files.h"
#include "ride_builder.h"
#include "time_zone.h"

namespace velomar {

namespace {

// How a file is read: by its bytes, or as its fuzz target reads it.
enum class As { Detected, FitTarget, Gpx, Tcx };

// The expected outcome of one reading. With a refusal set, the numbers and flags are placeholders
// that a correct reading never reaches.
struct Known {
  const char* file;  // under tests/exchange
  As as;
  double startUtc, metres, seconds;
  bool distanceFromDevice, timeFromDevice;
  const char* refusal = nullptr;  // instead of the values
};

// Seventeen significant digits identify a double exactly, so the literals can be compared without
// a tolerance. The two flags are independent: two_laps.tcx takes its time from the device but not
// its distance. Any change to a row means the readers' results have changed.
constexpr Known kKnown[] = {
    {"fixtures/cerknicko-jezero-1.1.gpx", As::Detected, 1281018239, 4576.9074841889105, 4239, false, false},
    {"fixtures/cerknicko-jezero-course.fit", As::Detected, 0, 0, 0, false, false,
     "the FIT file is a course, not an activity"},
    {"fixtures/cerknicko-jezero-course.tcx", As::Detected, 0, 0, 0, false, false,
     "the TCX file is a course, not an activity"},
    {"fixtures/cerknicko-jezero.tcx", As::Detected, 1281018239, 4580.1399999999994, 4239, true, true},
    {"samples/garmin-edge-820-bike.fit", As::Detected, 1497283815, 457.12, 64.524000000000001, true, true},
    {"samples/garmin-fenix-5-bike.fit", As::Detected, 1497283762, 459.51999999999998, 60.363, true, true},
    {"samples/cerknicko-jezero.gpx", As::Detected, 1281018239, 4576.9074841889105, 4239, false, false},
    {"samples/developer-types-sample.fit", As::Detected, 1484672807, 6753.9899999999998, 3424, true, true},
    {"samples/garmin-fenix-5-walk.fit", As::Detected, 1497191571, 67.849999999999994, 45.378999999999998, true, true},
    {"../fuzz/corpus/fit_activity/cerknicko-jezero-course.fit", As::FitTarget, 0, 0, 0, false, false,
     "the FIT file is a course, not an activity"},
    {"../fuzz/corpus/fit_activity/garmin-edge-820-bike.fit", As::FitTarget, 1497283815, 457.12, 64.524000000000001,
     true, true},
    {"../fuzz/corpus/fit_activity/garmin-fenix-5-bike.fit", As::FitTarget, 1497283762, 459.51999999999998, 60.363, true,
     true},
    {"../fuzz/corpus/fit_activity/messages-garmin-edge-820-bike", As::FitTarget, 1497283815, 457.12, 64.524000000000001,
     true, true},
    {"../fuzz/corpus/fit_activity/messages-garmin-fenix-5-bike", As::FitTarget, 1497283762, 459.51999999999998, 60.363,
     true, true},
    {"../fuzz/corpus/fit_activity/messages-handmade", As::FitTarget, 1631065630, 1234.5599999999999, 4.5, true, true},
    {"../fuzz/corpus/gpx_activity/cerknicko-jezero-1.1.gpx", As::Gpx, 1281018239, 4576.9074841889105, 4239, false,
     false},
    {"../fuzz/corpus/gpx_activity/cerknicko-jezero.gpx", As::Gpx, 1281018239, 4576.9074841889105, 4239, false, false},
    {"../fuzz/corpus/gpx_activity/two_segments.gpx", As::Gpx, 1577836800, 55287.264070210651, 10.25, false, false},
    {"../fuzz/corpus/tcx_activity/cerknicko-jezero.tcx", As::Tcx, 1281018239, 4580.1399999999994, 4239, true, true},
    {"../fuzz/corpus/tcx_activity/two_laps.tcx", As::Tcx, 1577833220.5, 0, 660, false, true},
};

// The FIT fuzz target wraps inputs that start with an odd byte into a file
// with the right header, size and CRCs.
std::string AsFitTargetReads(const std::string& input) {
  // A whole FIT file starts with its header size, 14 or 12, both even, so it passes through
  // unchanged. An odd first byte is a marker and is dropped before the rest is wrapped.
  if (input.empty() || !(input[0] & 1)) return input;
  const std::string messages = input.substr(1);
  std::string f = std::string("\x0E\x20\x08\x08", 4);
  // The data size counts the messages alone, without header or CRCs, least significant byte first.
  for (int k = 0; k < 4; ++k) f.push_back(static_cast<char>(messages.size() >> (8 * k)));
  f += ".FIT";
  // Taken while f holds just the 12 bytes before the header's own CRC; appending anything first
  // would change it.
  const uint16_t headerCrc = FitCrc(f);
  f.push_back(static_cast<char>(headerCrc & 0xFF));
  f.push_back(static_cast<char>(headerCrc >> 8));
  f += messages;
  // The closing CRC runs over the 14 header bytes and the messages, so it has to come after both.
  const uint16_t crc = FitCrc(f);
  f.push_back(static_cast<char>(crc & 0xFF));
  f.push_back(static_cast<char>(crc >> 8));
  return f;
}

// Passes in one of two ways: the reading succeeds and matches, or it throws ExchangeError with
// exactly the expected text. It returns void because the ASSERT macros leave the function with a
// plain return.
void ExpectKnown(const std::string& bytes, ExchangeFormat format, const Known& k) {
  try {
    const ActivityReading reading = ReadActivities(bytes, format, true);
    // Stops here unless there is exactly one ride, since rides[0] is read below.
    ASSERT_EQ(reading.rides.size(), 1u);
    EXPECT_TRUE(reading.skippedSports.empty());
    const Activity& a = reading.rides[0];
    // EXPECT_EQ compares doubles exactly; a near comparison would let a change in the last bit
    // through.
    EXPECT_EQ(a.startUtc, k.startUtc);
    EXPECT_EQ(a.distanceMetres, k.metres);
    EXPECT_EQ(a.ridingSeconds, k.seconds);
    EXPECT_EQ(a.distanceFromDevice, k.distanceFromDevice);
    EXPECT_EQ(a.timeFromDevice, k.timeFromDevice);
    // Reached when nothing was thrown, so a row that expects a refusal fails here.
    EXPECT_EQ(k.refusal, nullptr) << "read";
  } catch (const ExchangeError& e) {
    // An unexpected refusal fails with its own message shown, and the null pointer does not reach
    // the string comparison.
    ASSERT_NE(k.refusal, nullptr) << e.what();
    EXPECT_STREQ(e.what(), k.refusal);
  }
}

TEST(KnownValues, EveryCommittedFile) {
  // A named object, so it lives until the test ends; an unnamed one would be destroyed at the
  // semicolon.
  const TimeZone utc("UTC0");
  for (const Known& k : kKnown) {
    SCOPED_TRACE(k.file);
    const std::string bytes = ExchangeFile(k.file);
    switch (k.as) {
      case As::Detected: ExpectKnown(bytes, DetectFormat(bytes), k); break;
      // The format is given, not detected, for the fuzz target rows, and the bytes are wrapped
      // first where their marker asks for it.
      case As::FitTarget: ExpectKnown(AsFitTargetReads(bytes), ExchangeFormat::Fit, k); break;
      case As::Gpx: ExpectKnown(bytes, ExchangeFormat::Gpx, k); break;
      case As::Tcx: ExpectKnown(bytes, ExchangeFormat::Tcx, k); break;
    }
  }
}

// Four hours of one-second points, 14,400 geodesic steps where the device
// gave no totals; the first ride crosses midnight, the second does not.
TEST(KnownValues, RealSizeRides) {
  const TimeZone utc("UTC0");
  // The rides start at 22:13:20 and 08:00 UTC and share their coordinates, as WindingRide derives
  // those from the point's index alone.
  const std::vector<RidePoint> overMidnight = WindingRide(1700000000), morning = WindingRide(1700035200);
  // The first point comes one second after the given start, hence 1700000001. The TCX Id and the
  // first FIT message hold a time one second earlier, so a start taken from there would fail. Each
  // of the four hours has 3600 points and 3599 one-second steps: 4 × 3599 = 14396 s, with the 300
  // s stops left out. Device totals are 4 × 25193 = 100772 m. Without them the length comes from
  // positions, which FIT rounds to semicircles and the XML formats to seven decimals.
  const struct {
    const char* what;
    std::string bytes;
    Known known;
  } cases[] = {
      {"GPX, a segment an hour",
       GpxOf(overMidnight),
       {"", As::Detected, 1700000001, 100549.2640376004, 14396, false, false}},
      {"GPX, a track an hour",
       GpxOf(morning, true),
       {"", As::Detected, 1700035201, 100549.2640376004, 14396, false, false}},
      {"TCX with lap totals", TcxOf(overMidnight), {"", As::Detected, 1700000001, 100772, 14396, true, true}},
      {"TCX without lap totals",
       TcxOf(morning, false),
       {"", As::Detected, 1700035201, 100549.2640376004, 14396, false, false}},
      {"FIT with a session", FitOf(overMidnight), {"", As::Detected, 1700000001, 100772, 14396, true, true}},
      {"FIT of records and timer stops",
       FitOf(morning, false),
       {"", As::Detected, 1700035201, 100549.23390701828, 14396, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // These rows leave the refusal null, so any ExchangeError is a failure. The file name is empty
    // because ExpectKnown does not use it.
    ExpectKnown(c.bytes, DetectFormat(c.bytes), c.known);
  }
}

}  // namespace

}  // namespace velomar
