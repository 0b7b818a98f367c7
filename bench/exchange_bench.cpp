// Reading 1,000 real-size rides (4 hours of one-second points, a pause each
// hour) in each format of other tools, against only reading the same bytes
// from the file; and the ride table: 1,000,000 rides exported as CSV and as
// JSON, 100,000 read back. Times are per ride (per iteration); the export
// also counts the allocations it makes per ride.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/activity.h"
#include "exchange/fit_builder.h"
#include "exchange/ride_table.h"
#include "exchange/texts.h"

// Every allocation of the program, counted. GCC takes the free() of the
// replaced delete for a mismatch with new, which here is malloc() itself.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

std::atomic<long> allocations{0};
void* operator new(size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace velomar {

namespace {

constexpr int kPoints = 4 * 3600;
constexpr int kRidesRead = 1000;
constexpr double kStart = 1700000000;  // 2023-11-14
constexpr uint32_t kFitEpoch = 631065600;

struct Point {
  double utc, latitude, longitude, metres;
  bool newSegment;  // after the hourly five-minute stop
};

std::vector<Point> Ride() {
  std::vector<Point> points;
  double utc = kStart, lat = 46.05, lon = 14.5, metres = 0;
  for (int i = 0; i < kPoints; ++i) {
    const bool stop = i > 0 && i % 3600 == 0;
    utc += stop ? 300 : 1;
    // About 7 m/s on a gently winding road.
    const double heading = 0.7 * std::sin(i / 500.0);
    lat += 6.3e-5 * std::cos(heading);
    lon += 9.0e-5 * std::sin(heading);
    metres += 7;
    points.push_back({utc, lat, lon, metres, stop});
  }
  return points;
}

std::string Time(double utc) {
  const time_t t = static_cast<time_t>(utc);
  struct tm tm;
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

std::string Gpx(const std::vector<Point>& points) {
  std::string g =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
      "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><name>Ride</name><trkseg>\n";
  char line[256];
  for (const Point& p : points) {
    if (p.newSegment) g += "</trkseg><trkseg>\n";
    std::snprintf(line, sizeof line, "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele><time>%s</time></trkpt>\n",
                  p.latitude, p.longitude, 300 + 20 * std::sin(p.metres / 1000), Time(p.utc).c_str());
    g += line;
  }
  return g + "</trkseg></trk>\n</gpx>\n";
}

std::string Tcx(const std::vector<Point>& points) {
  std::string t =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TrainingCenterDatabase "
      "xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">\n<Activities>"
      "<Activity Sport=\"Biking\"><Id>" +
      Time(kStart) + "</Id>\n";
  char line[512];
  for (size_t lap = 0; lap < points.size(); lap += 3600) {
    std::snprintf(
        line, sizeof line,
        "<Lap StartTime=\"%s\"><TotalTimeSeconds>3599</TotalTimeSeconds><DistanceMeters>25193</DistanceMeters>"
        "<Intensity>Active</Intensity><TriggerMethod>Time</TriggerMethod><Track>\n",
        Time(points[lap].utc).c_str());
    t += line;
    for (size_t i = lap; i < lap + 3600 && i < points.size(); ++i) {
      const Point& p = points[i];
      std::snprintf(line, sizeof line,
                    "<Trackpoint><Time>%s</Time><Position><LatitudeDegrees>%.7f</LatitudeDegrees><LongitudeDegrees>"
                    "%.7f</LongitudeDegrees></Position><AltitudeMeters>312.4</AltitudeMeters><DistanceMeters>%.1f"
                    "</DistanceMeters><HeartRateBpm><Value>131</Value></HeartRateBpm><Cadence>84</Cadence>"
                    "</Trackpoint>\n",
                    Time(p.utc).c_str(), p.latitude, p.longitude, p.metres);
      t += line;
    }
    t += "</Track></Lap>\n";
  }
  return t + "</Activity></Activities></TrainingCenterDatabase>\n";
}

std::string Fit(const std::vector<Point>& points) {
  FitBuilder b;
  b.Define(0, 0, {{0, 1}, {1, 2}, {4, 4}}).Data(0, {4, 1, static_cast<uint32_t>(kStart) - kFitEpoch});
  // Records as devices write them: timestamp, position, distance, altitude, heart rate, cadence, speed.
  b.Define(1, 20, {{253, 4}, {0, 4}, {1, 4}, {5, 4}, {2, 2}, {3, 1}, {4, 1}, {6, 2}});
  b.Define(2, 19, {{253, 4}, {8, 4}, {9, 4}});
  const auto semicircles = [](double degrees) {
    return static_cast<uint32_t>(static_cast<int32_t>(std::lround(degrees * 2147483648.0 / 180)));
  };
  for (size_t i = 0; i < points.size(); ++i) {
    const Point& p = points[i];
    const uint32_t t = static_cast<uint32_t>(p.utc) - kFitEpoch;
    if (p.newSegment) b.Data(2, {t - 300, 3599000, 2519300});
    b.Data(1, {t, semicircles(p.latitude), semicircles(p.longitude), static_cast<uint32_t>(p.metres * 100), 3124, 131,
               84, 7000});
  }
  const uint32_t end = static_cast<uint32_t>(points.back().utc) - kFitEpoch;
  b.Data(2, {end, 3599000, 2519300});
  b.Define(3, 18, {{253, 4}, {8, 4}, {9, 4}}).Data(3, {end, 4 * 3599000, 4 * 2519300});
  return b.File();
}

// The three files of one ride, written once into a temporary folder.
const std::filesystem::path& RideFile(ExchangeFormat format) {
  static const std::vector<std::filesystem::path> files = [] {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "velomar-exchange-bench";
    std::filesystem::create_directories(dir);
    const std::vector<Point> ride = Ride();
    std::vector<std::filesystem::path> f;
    for (const auto& [name, bytes] :
         {std::pair{"ride.fit", Fit(ride)}, {"ride.gpx", Gpx(ride)}, {"ride.tcx", Tcx(ride)}}) {
      f.push_back(dir / name);
      std::ofstream(f.back(), std::ios::binary) << bytes;
    }
    return f;
  }();
  return files[format == ExchangeFormat::Fit ? 0 : format == ExchangeFormat::Gpx ? 1 : 2];
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(std::filesystem::file_size(path), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void BM_ReadBytes(benchmark::State& state, ExchangeFormat format) {
  const std::filesystem::path& path = RideFile(format);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string b = ReadBytes(path);
    bytes = b.size();
    benchmark::DoNotOptimize(b.data());
  }
  state.counters["KiB"] = static_cast<double>(bytes) / 1024;
}

void BM_ReadActivity(benchmark::State& state, ExchangeFormat format) {
  const std::filesystem::path& path = RideFile(format);
  Activity a;
  for (auto _ : state) {
    const std::string b = ReadBytes(path);
    a = ReadActivity(b, DetectFormat(b));
    benchmark::DoNotOptimize(a);
  }
  state.counters["km"] = a.distanceMetres / 1000;
  state.counters["h"] = a.ridingSeconds / 3600;
}

BENCHMARK_CAPTURE(BM_ReadBytes, fit, ExchangeFormat::Fit)->Iterations(kRidesRead)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadActivity, fit, ExchangeFormat::Fit)->Iterations(kRidesRead)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadBytes, gpx, ExchangeFormat::Gpx)->Iterations(kRidesRead)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadActivity, gpx, ExchangeFormat::Gpx)->Iterations(kRidesRead)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadBytes, tcx, ExchangeFormat::Tcx)->Iterations(kRidesRead)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadActivity, tcx, ExchangeFormat::Tcx)->Iterations(kRidesRead)->Unit(benchmark::kMillisecond);

// Bytes that go nowhere, counted.
class CountingBuffer : public std::streambuf {
 public:
  size_t count = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    count += static_cast<size_t>(n);
    return n;
  }
  int overflow(int c) override {
    ++count;
    return c;
  }
};

// Rides as an export builds them: stored bytes in, one reused row out.
struct StoredRide {
  int year, month, day;
  Real6 miles;
  int hours, minutes;
  std::string cp437[kRideTextCount];
  int weight, pulse;
};

std::vector<StoredRide> StoredRides(int count) {
  const char* bikes[] = {"Trek 520", "Caf\x82 Racer", "Brompton, folding", "MTB \"Old\""};
  const char* routes[] = {"Lake loop", "Col du Gal\x82", "", "River \xB1 path"};
  std::vector<StoredRide> rides(count);
  for (int i = 0; i < count; ++i) {
    StoredRide& r = rides[i];
    r.year = 1990 + i / 20000 % 80, r.month = 1 + i % 12, r.day = 1 + i % 28;
    r.miles = DoubleToReal6((i % 9000) / 100.0 + 3);
    r.hours = i % 5, r.minutes = i % 60;
    r.cp437[kBikeText] = bikes[i % 4];
    r.cp437[kStartText] = "Home";
    r.cp437[kRouteText] = routes[i % 4];
    r.cp437[kWeatherText] = i % 3 ? "Sunny" : "Rain";
    r.weight = i % 7 ? 150 + i % 30 : 0;
    r.pulse = i % 5 ? 60 + i % 40 : 0;
  }
  return rides;
}

template <typename Writer>
void BM_Export(benchmark::State& state) {
  const std::vector<StoredRide> rides = StoredRides(static_cast<int>(state.range(0)));
  CountingBuffer buffer;
  long allocated = 0;
  for (auto _ : state) {
    const long before = allocations;
    buffer.count = 0;
    std::ostream out(&buffer);
    Writer writer(out);
    RideRow row;
    for (const StoredRide& r : rides) {
      row.year = r.year, row.month = r.month, row.day = r.day, row.hours = r.hours, row.minutes = r.minutes;
      for (int t = 0; t < kRideTextCount; ++t) {
        row.texts[t].clear();
        AppendCp437AsUtf8(r.cp437[t], row.texts[t]);
      }
      row.weight = r.weight ? std::optional(r.weight) : std::nullopt;
      row.pulse = r.pulse ? std::optional(r.pulse) : std::nullopt;
      writer.Add(row, MilesText(r.miles));
    }
    writer.Finish();
    allocated += allocations - before;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  state.counters["allocs/ride"] =
      static_cast<double>(allocated) / static_cast<double>(state.iterations() * state.range(0));
  state.counters["MiB"] = static_cast<double>(buffer.count) / (1 << 20);
}

BENCHMARK_TEMPLATE(BM_Export, RideCsvWriter)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Export, RideJsonWriter)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ReadRideCsv(benchmark::State& state) {
  const std::vector<StoredRide> rides = StoredRides(static_cast<int>(state.range(0)));
  std::ostringstream csv;
  {
    RideCsvWriter writer(csv);
    RideRow row;
    for (const StoredRide& r : rides) {
      row.year = r.year, row.month = r.month, row.day = r.day, row.hours = r.hours, row.minutes = r.minutes;
      for (int t = 0; t < kRideTextCount; ++t) row.texts[t] = Cp437ToUtf8(r.cp437[t]);
      writer.Add(row, MilesText(r.miles));
    }
    writer.Finish();
  }
  const std::string bytes = csv.str();
  for (auto _ : state) benchmark::DoNotOptimize(ReadRideCsv(bytes).size());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ReadRideCsv)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace velomar
