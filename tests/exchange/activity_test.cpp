#include "exchange/activity.h"

#include <gtest/gtest.h>

#include <string>

#include "exchange_files.h"

namespace {

// Real device files. The expected values come from the samples' own decoded
// records (first timestamp, last cumulative distance) and, for the GPX track,
// from an independent geodesic sum over its timed points per segment.
struct DeviceCase {
  const char* file;
  ExchangeFormat format;
  double startUtc;
  double metres;
  double metresTolerance;
  bool distanceFromDevice;
  double seconds;
  bool timeFromDevice;
};

constexpr DeviceCase kDeviceFiles[] = {
    // 2017-06-12 16:09:22 UTC, 459.52 m; the session's timer time within the 61 s of records
    {"samples/garmin-fenix-5-bike.fit", ExchangeFormat::Fit, 1497283762, 459.52, 0.005, true, 60.363, true},
    // 2017-06-12 16:10:15 UTC, 457.12 m; timer time within the 65 s of records
    {"samples/garmin-edge-820-bike.fit", ExchangeFormat::Fit, 1497283815, 457.12, 0.005, true, 64.524, true},
    // 2010-08-05 14:23:59 UTC, eight tracks (one empty); 4239 s in the segments out of 7190 s overall
    {"samples/cerknicko-jezero.gpx", ExchangeFormat::Gpx, 1281018239, 4576.9075, 0.001, false, 4239, false},
};

TEST(ReadActivity, RealDeviceFiles) {
  for (const DeviceCase& c : kDeviceFiles) {
    SCOPED_TRACE(c.file);
    const std::string bytes = ExchangeFile(c.file);
    ASSERT_EQ(DetectFormat(bytes), c.format);
    const Activity a = ReadActivity(bytes, c.format);
    EXPECT_DOUBLE_EQ(a.startUtc, c.startUtc);
    EXPECT_NEAR(a.distanceMetres, c.metres, c.metresTolerance);
    EXPECT_EQ(a.distanceFromDevice, c.distanceFromDevice);
    EXPECT_EQ(a.timeFromDevice, c.timeFromDevice);
    EXPECT_DOUBLE_EQ(a.ridingSeconds, c.seconds);
    EXPECT_GT(a.ridingSeconds, 0);
  }
}

}  // namespace
