// What a recorded file holds for the journal: its rides (cycling, or parts that
// name no sport), one per local date, and the other sports passed over.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "exchange/activity.h"
#include "exchange_files.h"
#include "fit_builder.h"
#include "time_zone.h"

namespace velomar {

namespace {

constexpr double kDay = 86400;
constexpr double kMay1st2020 = 1588291200;  // 00:00 UTC

std::string Text(double utc) {
  const time_t t = static_cast<time_t>(utc);
  struct tm tm;
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// A GPX track of points 0.001 degrees of longitude apart, one every ten
// seconds from `start`.
std::string GpxTrack(const std::string& type, double start, int points) {
  std::string t = "<trk><name>t</name>" + (type.empty() ? "" : "<type>" + type + "</type>") + "<trkseg>";
  for (int i = 0; i < points; ++i) {
    char point[160];
    std::snprintf(point, sizeof point, "<trkpt lat=\"0\" lon=\"%.3f\"><time>%s</time></trkpt>", i * 0.001,
                  Text(start + 10 * i).c_str());
    t += point;
  }
  return t + "</trkseg></trk>\n";
}
std::string Gpx(const std::string& tracks) {
  return "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">" + tracks +
         "</gpx>";
}

// A TCX activity of one lap with the device's totals and two points.
std::string TcxActivity(const std::string& sport, double start, double metres, double seconds) {
  char lap[512];
  std::snprintf(lap, sizeof lap,
                "<Lap StartTime=\"%s\"><TotalTimeSeconds>%g</TotalTimeSeconds><DistanceMeters>%g</DistanceMeters>"
                "<Track><Trackpoint><Time>%s</Time></Trackpoint><Trackpoint><Time>%s</Time></Trackpoint></Track></Lap>",
                Text(start).c_str(), seconds, metres, Text(start).c_str(), Text(start + seconds).c_str());
  return "<Activity" + (sport.empty() ? "" : " Sport=\"" + sport + "\"") + "><Id>" + Text(start) + "</Id>" + lap +
         "</Activity>";
}
std::string Tcx(const std::string& activities) {
  return "<?xml version=\"1.0\"?>\n<TrainingCenterDatabase "
         "xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\"><Activities>" +
         activities + "</Activities></TrainingCenterDatabase>";
}

// FIT: file_id as local 0, records as 1 (timestamp, lat, long), sessions as 2
// (timestamp, start_time, sport, sub-sport, elapsed, timer, distance).
constexpr uint32_t kFitEpoch = 631065600;
constexpr uint8_t kNoSport = 0xFF;
uint32_t FitTime(double utc) { return static_cast<uint32_t>(utc - kFitEpoch); }
FitBuilder FitActivity(uint32_t timeCreated = 0xFFFFFFFF) {
  FitBuilder b;
  b.Define(0, 0, {{0, 1}, {1, 2}, {4, 4}}).Data(0, {4, 1, timeCreated});
  b.Define(1, 20, {{253, 4}, {0, 4}, {1, 4}});
  b.Define(2, 18, {{253, 4}, {2, 4}, {5, 1}, {6, 1}, {7, 4}, {8, 4}, {9, 4}});
  return b;
}
// Records every ten seconds from `start` (a FIT time), then its session.
void FitSession(FitBuilder& b, uint32_t start, int records, uint8_t sport, uint8_t subSport, uint32_t centimetres,
                uint32_t timerMs) {
  for (int i = 0; i < records; ++i)
    b.Data(1, {start + 10u * static_cast<uint32_t>(i), 0, 11930u * static_cast<uint32_t>(i)});
  const uint32_t end = start + 10u * static_cast<uint32_t>(records - 1);
  b.Data(2, {end, start, sport, subSport, (end - start) * 1000, timerMs, centimetres});
}

struct Ride {
  double startUtc, metres, seconds;
};

void ExpectReading(const ActivityReading& reading, const std::vector<Ride>& rides,
                   const std::vector<std::string>& skipped) {
  ASSERT_EQ(reading.rides.size(), rides.size());
  for (size_t k = 0; k < rides.size(); ++k) {
    SCOPED_TRACE("ride " + std::to_string(k));
    EXPECT_DOUBLE_EQ(reading.rides[k].startUtc, rides[k].startUtc);
    EXPECT_NEAR(reading.rides[k].distanceMetres, rides[k].metres, 1e-6);
    EXPECT_DOUBLE_EQ(reading.rides[k].ridingSeconds, rides[k].seconds);
  }
  EXPECT_EQ(reading.skippedSports, skipped);
}

// 0.001 degrees of longitude on the equator (a x 0.001 x pi / 180), and the
// 11,930 semicircles of the FIT records.
constexpr double kStep = 6378137.0 * 0.001 * 3.14159265358979323846 / 180;
constexpr double kFitStep = 6378137.0 * 11930 * 3.14159265358979323846 / 2147483648.0;

TEST(ReadActivities, RidesOnlyByTheSportEachFormatNames) {
  const TimeZone utc("UTC0");
  const double t = kMay1st2020 + 8 * 3600;
  const struct {
    const char* what;
    std::string bytes;
    const char* skipped;  // nullptr: a ride
  } cases[] = {
      {"GPX, no type", Gpx(GpxTrack("", t, 3)), nullptr},
      {"GPX cycling", Gpx(GpxTrack("cycling", t, 3)), nullptr},
      {"GPX road_biking", Gpx(GpxTrack("road_biking", t, 3)), nullptr},
      {"GPX mountain_biking", Gpx(GpxTrack("mountain_biking", t, 3)), nullptr},
      {"GPX gravel_cycling", Gpx(GpxTrack("gravel_cycling", t, 3)), nullptr},
      {"GPX Strava's 1", Gpx(GpxTrack("1", t, 3)), nullptr},
      {"GPX EBikeRide", Gpx(GpxTrack("EBikeRide", t, 3)), nullptr},
      {"GPX Velomobile", Gpx(GpxTrack("Velomobile", t, 3)), nullptr},
      {"GPX running", Gpx(GpxTrack("running", t, 3)), "running"},
      {"GPX Strava's 9", Gpx(GpxTrack("9", t, 3)), "running"},
      {"GPX Run", Gpx(GpxTrack(" Run ", t, 3)), "running"},
      {"GPX trail_running", Gpx(GpxTrack("trail_running", t, 3)), "trail running"},
      {"GPX motorcycling", Gpx(GpxTrack("motorcycling", t, 3)), "motorcycling"},
      {"GPX Strava's 4", Gpx(GpxTrack("4", t, 3)), "type 4"},
      {"GPX, a name cut at 40 bytes", Gpx(GpxTrack("Nordic_walking " + std::string(40, '9'), t, 3)),
       "nordic walking 9999999999999999999999999"},
      {"GPX, a number cut", Gpx(GpxTrack(std::string(40, '3'), t, 3)), "type 33333333333333333333333333333333333"},
      {"TCX Biking", Tcx(TcxActivity("Biking", t, 20, 20)), nullptr},
      {"TCX without a sport", Tcx(TcxActivity("", t, 20, 20)), nullptr},
      {"TCX Running", Tcx(TcxActivity("Running", t, 20, 20)), "running"},
      {"TCX Other", Tcx(TcxActivity("Other", t, 20, 20)), "other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ActivityReading reading = ReadActivities(c.bytes, DetectFormat(c.bytes), false);
    if (c.skipped) {
      ExpectReading(reading, {}, {c.skipped});
      EXPECT_EQ(ReadActivities(c.bytes, DetectFormat(c.bytes), true).rides.size(), 1u);
    } else {
      EXPECT_EQ(reading.rides.size(), 1u);
      EXPECT_TRUE(reading.skippedSports.empty());
    }
  }
  // FIT sessions: sport, sub-sport.
  const struct {
    uint8_t sport, subSport;
    const char* skipped;
  } fit[] = {
      {2, 0, nullptr},    // cycling
      {2, 6, nullptr},    // indoor cycling
      {2, 58, nullptr},   // virtual cycling
      {21, 47, nullptr},  // e-biking, e-mountain bike
      {4, 6, nullptr},    // fitness equipment: an indoor bike
      {10, 5, nullptr},   // training, spin
      {0, 0, nullptr},    // generic
      {kNoSport, kNoSport, nullptr},
      {1, 0, "running"},
      {5, 17, "swimming"},          // lap swimming
      {4, 1, "fitness equipment"},  // a treadmill
      {22, 0, "motorcycling"},
      {99, 0, "sport 99"},
  };
  for (const auto& f : fit) {
    SCOPED_TRACE("FIT sport " + std::to_string(f.sport) + " sub-sport " + std::to_string(f.subSport));
    FitBuilder b = FitActivity();
    FitSession(b, FitTime(t), 3, f.sport, f.subSport, 5000, 20000);
    const ActivityReading reading = ReadActivities(b.File(), ExchangeFormat::Fit, false);
    if (f.skipped)
      ExpectReading(reading, {}, {f.skipped});
    else
      ExpectReading(reading, {{t, 50, 20}}, {});
  }
  // Real files of other sports; taken with every sport as before.
  for (const auto& [file, sport, metres] : {std::tuple{"samples/garmin-fenix-5-walk.fit", "walking", 67.85},
                                            {"samples/developer-types-sample.fit", "running", 6753.99}}) {
    SCOPED_TRACE(file);
    const std::string bytes = ExchangeFile(file);
    ExpectReading(ReadActivities(bytes, ExchangeFormat::Fit, false), {}, {sport});
    const ActivityReading any = ReadActivities(bytes, ExchangeFormat::Fit, true);
    ASSERT_EQ(any.rides.size(), 1u);
    EXPECT_NEAR(any.rides[0].distanceMetres, metres, 1e-9);
  }
}

// A triathlon: swim, transition, bike, transition, run. Only the bike leg is
// the ride, its distance and timer time, dated by its first record.
TEST(ReadActivities, MultisportFitTakesTheCyclingSessions) {
  const TimeZone utc("UTC0");
  const uint32_t t = FitTime(kMay1st2020 + 7 * 3600);
  FitBuilder b = FitActivity();
  FitSession(b, t, 10, 5, 18, 150000, 90000);         // open water swim
  FitSession(b, t + 100, 3, 3, 34, 10000, 20000);     // swim-to-bike transition
  FitSession(b, t + 200, 20, 2, 7, 4000000, 190000);  // road bike
  FitSession(b, t + 400, 3, 3, 32, 10000, 20000);     // bike-to-run transition
  FitSession(b, t + 500, 10, 1, 0, 1000000, 90000);   // run
  const std::string file = b.File();
  ExpectReading(ReadActivities(file, ExchangeFormat::Fit, false), {{kFitEpoch + t + 200.0, 40000, 190}},
                {"swimming", "running"});
  // Every sport but the transitions, which are no activity.
  ExpectReading(ReadActivities(file, ExchangeFormat::Fit, true), {{kFitEpoch + t + 0.0, 51500, 370}}, {});
}

TEST(ReadActivities, MultisportTcxSessionIsRead) {
  const TimeZone utc("UTC0");
  const double t = kMay1st2020 + 7 * 3600;
  const std::string transition = "<Transition StartTime=\"" + Text(t) +
                                 "\"><TotalTimeSeconds>60</TotalTimeSeconds>"
                                 "<DistanceMeters>100</DistanceMeters><Track><Trackpoint><Time>" +
                                 Text(t + 1) +
                                 "</Time></Trackpoint></Track>"
                                 "</Transition>";
  const std::string session = "<MultiSportSession><Id>" + Text(t) + "</Id><FirstSport>" +
                              TcxActivity("Running", t, 5000, 1500) + "</FirstSport><NextSport>" + transition +
                              TcxActivity("Biking", t + 1600, 40000, 4000) + "</NextSport><NextSport>" + transition +
                              TcxActivity("Running", t + 5700, 10000, 3000) + "</NextSport></MultiSportSession>";
  ExpectReading(ReadActivities(Tcx(session), ExchangeFormat::Tcx, false), {{t + 1600, 40000, 4000}}, {"running"});
  ExpectReading(ReadActivities(Tcx(session), ExchangeFormat::Tcx, true), {{t, 55000, 8500}}, {});
}

TEST(ReadActivities, OneRidePerLocalDate) {
  const double morning = kMay1st2020 + 8 * 3600;
  {
    // A device's track log: three days, two tracks on the second; a track
    // that crosses midnight belongs to the day it starts.
    const TimeZone utc("UTC0");
    const std::string log =
        Gpx(GpxTrack("", morning + kDay, 3) + GpxTrack("", morning, 2) + GpxTrack("", morning + kDay + 3600, 4) +
            GpxTrack("", kMay1st2020 + 2 * kDay + 86395, 2));
    ExpectReading(ReadActivities(log, ExchangeFormat::Gpx, false),
                  {{morning, kStep, 10}, {morning + kDay, 5 * kStep, 50}, {kMay1st2020 + 2 * kDay + 86395, kStep, 10}},
                  {});
    EXPECT_THROW(ReadActivity(log, ExchangeFormat::Gpx), ExchangeError);
  }
  {
    // Dated in the local zone: 23:00 UTC is the next morning ten hours east.
    const TimeZone east("XYZ-10");
    const std::string twoTracks =
        Gpx(GpxTrack("", kMay1st2020 + 10 * 3600, 2) + GpxTrack("", kMay1st2020 + 23 * 3600, 2));
    EXPECT_EQ(ReadActivities(twoTracks, ExchangeFormat::Gpx, false).rides.size(), 2u);
    const TimeZone west("XYZ+10");
    EXPECT_EQ(ReadActivities(twoTracks, ExchangeFormat::Gpx, false).rides.size(), 1u);
  }
  const TimeZone utc("UTC0");
  // TCX activities and FIT sessions of two days, each day its own totals;
  // the other sport passed over once for each of its days.
  const std::string tcx =
      Tcx(TcxActivity("Biking", morning + kDay, 3000, 600) + TcxActivity("Running", morning, 1, 1) +
          TcxActivity("Biking", morning, 1000, 300) + TcxActivity("Biking", morning + 60, 500, 100) +
          TcxActivity("Running", morning + 1000, 1, 1));
  ExpectReading(ReadActivities(tcx, ExchangeFormat::Tcx, false), {{morning, 1500, 400}, {morning + kDay, 3000, 600}},
                {"running"});
  FitBuilder b = FitActivity();
  FitSession(b, FitTime(morning), 3, 2, 0, 100000, 20000);
  FitSession(b, FitTime(morning + kDay), 3, 2, 0, 200000, 25000);
  ExpectReading(ReadActivities(b.File(), ExchangeFormat::Fit, false), {{morning, 1000, 20}, {morning + kDay, 2000, 25}},
                {});
}

// Times below 0x10000000 count from the device's power-on: the file's
// timestamp_correlation ties them to the calendar, else a file_id.time_created
// that is a calendar time stands for the first of them.
TEST(ReadActivities, FitDeviceTimeIsDatedThroughTheCalendar) {
  const TimeZone utc("UTC0");
  const uint32_t calendar = FitTime(kMay1st2020 + 9 * 3600);
  const uint32_t power = 5000;  // seconds since power-on at the first record
  const auto records = [&](FitBuilder& b) {
    for (uint32_t i = 0; i < 4; ++i) b.Data(1, {power + 10 * i, 0, 11930 * i});
  };
  // timestamp (calendar, and 0.5 s), fractional timestamp, system timestamp, fractional system timestamp
  FitBuilder correlated = FitActivity();
  correlated.Define(6, 162, {{253, 4}, {0, 2}, {1, 4}, {2, 2}}).Data(6, {calendar, 16384, power - 100, 0});
  records(correlated);
  ExpectReading(ReadActivities(correlated.File(), ExchangeFormat::Fit, false),
                {{kFitEpoch + calendar + 100.5, 3 * kFitStep, 30}}, {});

  FitBuilder created = FitActivity(calendar);
  records(created);
  ExpectReading(ReadActivities(created.File(), ExchangeFormat::Fit, false),
                {{kFitEpoch + calendar + 0.0, 3 * kFitStep, 30}}, {});

  FitBuilder uncorrelated = FitActivity(power - 10);
  records(uncorrelated);
  try {
    ReadActivities(uncorrelated.File(), ExchangeFormat::Fit, false);
    ADD_FAILURE() << "read";
  } catch (const ExchangeError& e) {
    EXPECT_STREQ(e.what(), "the FIT file has no calendar time");
  }
}

// The import reads files on a pool of threads.
TEST(ReadActivities, ReadsOnSeveralThreadsAtOnce) {
  const TimeZone utc("UTC0");
  std::vector<std::string> files;
  for (const char* f : {"samples/garmin-fenix-5-bike.fit", "samples/cerknicko-jezero.gpx",
                        "fixtures/cerknicko-jezero.tcx", "samples/garmin-fenix-5-walk.fit"})
    files.push_back(ExchangeFile(f));
  std::vector<ActivityReading> alone;
  for (const std::string& f : files) alone.push_back(ReadActivities(f, DetectFormat(f), false));
  std::vector<int> differing(4, 0);
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k)
    threads.emplace_back([&, k] {
      for (int round = 0; round < 5; ++round)
        for (size_t i = 0; i < files.size(); ++i) {
          const ActivityReading r =
              ReadActivities(files[(i + static_cast<size_t>(k)) % files.size()],
                             DetectFormat(files[(i + static_cast<size_t>(k)) % files.size()]), false);
          const ActivityReading& expected = alone[(i + static_cast<size_t>(k)) % files.size()];
          const bool same = r.skippedSports == expected.skippedSports && r.rides.size() == expected.rides.size() &&
                            (r.rides.empty() || (r.rides[0].startUtc == expected.rides[0].startUtc &&
                                                 r.rides[0].distanceMetres == expected.rides[0].distanceMetres &&
                                                 r.rides[0].ridingSeconds == expected.rides[0].ridingSeconds));
          differing[static_cast<size_t>(k)] += !same;
        }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(differing, std::vector<int>(4, 0));
}

}  // namespace

}  // namespace velomar
