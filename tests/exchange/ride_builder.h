// Real-size recorded rides in each format, for the benchmarks and for the
// tests that hold the readers to the values they gave before: one-second
// points on a gently winding road, with a five-minute stop every hour.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "fit_builder.h"

namespace velomar {

struct RidePoint {
  double utc, latitude, longitude, metres;
  bool afterStop;  // the first point after the hourly stop
};

inline std::vector<RidePoint> WindingRide(double startUtc, int points = 4 * 3600) {
  std::vector<RidePoint> ride;
  double utc = startUtc, lat = 46.05, lon = 14.5, metres = 0;
  for (int i = 0; i < points; ++i) {
    const bool stop = i > 0 && i % 3600 == 0;
    utc += stop ? 300 : 1;
    // About 7 m/s.
    const double heading = 0.7 * std::sin(i / 500.0);
    lat += 6.3e-5 * std::cos(heading);
    lon += 9.0e-5 * std::sin(heading);
    metres += 7;
    ride.push_back({utc, lat, lon, metres, stop});
  }
  return ride;
}

inline std::string XmlTime(double utc) {
  const time_t t = static_cast<time_t>(utc);
  struct tm tm;
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// One track, a new segment after each stop; or a track for each hour.
inline std::string GpxOf(const std::vector<RidePoint>& points, bool trackPerHour = false) {
  std::string g =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
      "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><name>Ride</name><trkseg>\n";
  char line[256];
  for (const RidePoint& p : points) {
    if (p.afterStop) g += trackPerHour ? "</trkseg></trk>\n<trk><name>Ride</name><trkseg>\n" : "</trkseg><trkseg>\n";
    std::snprintf(line, sizeof line, "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele><time>%s</time></trkpt>\n",
                  p.latitude, p.longitude, 300 + 20 * std::sin(p.metres / 1000), XmlTime(p.utc).c_str());
    g += line;
  }
  return g + "</trkseg></trk>\n</gpx>\n";
}

// A lap for each hour, with the device's totals or without them.
inline std::string TcxOf(const std::vector<RidePoint>& points, bool lapTotals = true) {
  std::string t =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TrainingCenterDatabase "
      "xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">\n<Activities>"
      "<Activity Sport=\"Biking\"><Id>" +
      XmlTime(points.front().utc - 1) + "</Id>\n";
  char line[512];
  for (size_t lap = 0; lap < points.size(); lap += 3600) {
    std::snprintf(line, sizeof line,
                  "<Lap StartTime=\"%s\">%s<Intensity>Active</Intensity><TriggerMethod>Time</TriggerMethod><Track>\n",
                  XmlTime(points[lap].utc).c_str(),
                  lapTotals ? "<TotalTimeSeconds>3599</TotalTimeSeconds><DistanceMeters>25193</DistanceMeters>" : "");
    t += line;
    for (size_t i = lap; i < lap + 3600 && i < points.size(); ++i) {
      const RidePoint& p = points[i];
      std::snprintf(line, sizeof line,
                    "<Trackpoint><Time>%s</Time><Position><LatitudeDegrees>%.7f</LatitudeDegrees><LongitudeDegrees>"
                    "%.7f</LongitudeDegrees></Position><AltitudeMeters>312.4</AltitudeMeters><DistanceMeters>%.1f"
                    "</DistanceMeters><HeartRateBpm><Value>131</Value></HeartRateBpm><Cadence>84</Cadence>"
                    "</Trackpoint>\n",
                    XmlTime(p.utc).c_str(), p.latitude, p.longitude, p.metres);
      t += line;
    }
    t += "</Track></Lap>\n";
  }
  return t + "</Activity></Activities></TrainingCenterDatabase>\n";
}

// Records as devices write them, a lap for each hour and the session at the
// end; or bare records with the timer's stop and start at each stop, so the
// length is the track's.
inline std::string FitOf(const std::vector<RidePoint>& points, bool totals = true) {
  constexpr uint32_t kFitEpoch = 631065600;
  FitBuilder b;
  b.Define(0, 0, {{0, 1}, {1, 2}, {4, 4}}).Data(0, {4, 1, static_cast<uint32_t>(points.front().utc) - 1 - kFitEpoch});
  // Timestamp, position, distance, altitude, heart rate, cadence, speed.
  b.Define(1, 20, {{253, 4}, {0, 4}, {1, 4}, {5, 4}, {2, 2}, {3, 1}, {4, 1}, {6, 2}});
  b.Define(2, 19, {{253, 4}, {8, 4}, {9, 4}});
  if (!totals) b.Define(4, 20, {{253, 4}, {0, 4}, {1, 4}, {2, 2}}).Define(5, 21, {{253, 4}, {0, 1}, {1, 1}});
  const auto semicircles = [](double degrees) {
    return static_cast<uint32_t>(static_cast<int32_t>(std::lround(degrees * 2147483648.0 / 180)));
  };
  for (const RidePoint& p : points) {
    const uint32_t t = static_cast<uint32_t>(p.utc) - kFitEpoch;
    if (p.afterStop && totals) b.Data(2, {t - 300, 3599000, 2519300});
    if (p.afterStop && !totals) b.Data(5, {t - 300, 0, 4}).Data(5, {t, 0, 0});
    if (totals)
      b.Data(1, {t, semicircles(p.latitude), semicircles(p.longitude), static_cast<uint32_t>(p.metres * 100), 3124, 131,
                 84, 7000});
    else
      b.Data(4, {t, semicircles(p.latitude), semicircles(p.longitude), 3124});
  }
  if (totals) {
    const uint32_t end = static_cast<uint32_t>(points.back().utc) - kFitEpoch;
    b.Data(2, {end, 3599000, 2519300});
    b.Define(3, 18, {{253, 4}, {8, 4}, {9, 4}}).Data(3, {end, 4 * 3599000, 4 * 2519300});
  }
  return b.File();
}

}  // namespace velomar
