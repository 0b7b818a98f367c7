// Reading 1,000 real-size rides (4 hours of one-second points, a pause each
// hour) in each format of other tools, against only reading the same bytes
// from the file (times per ride, and per point as "point"); and the ride
// table: 1,000,000 rides exported as CSV and as JSON, 100,000 read back. The
// export also counts the allocations it makes per ride.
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
#include "exchange/ride_builder.h"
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
constexpr double kStart = 1700000000;  // 2023-11-14 22:13:20 UTC

// The three files of one ride, written once into a temporary folder.
const std::filesystem::path& RideFile(ExchangeFormat format) {
  static const std::vector<std::filesystem::path> files = [] {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "velomar-exchange-bench";
    std::filesystem::create_directories(dir);
    const std::vector<RidePoint> ride = WindingRide(kStart, kPoints);
    std::vector<std::filesystem::path> f;
    for (const auto& [name, bytes] :
         {std::pair{"ride.fit", FitOf(ride)}, {"ride.gpx", GpxOf(ride)}, {"ride.tcx", TcxOf(ride)}}) {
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

// The time of one iteration shown per point of the ride.
benchmark::Counter PerPoint() {
  return benchmark::Counter(kPoints, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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
  state.counters["point"] = PerPoint();
}

// The bytes handed over, as the import reads a file; or lent, so that the
// XML readers parse a copy of their own.
void BM_ReadActivities(benchmark::State& state, ExchangeFormat format, bool handedOver) {
  const std::filesystem::path& path = RideFile(format);
  Activity a;
  for (auto _ : state) {
    std::string b = ReadBytes(path);
    const ExchangeFormat f = DetectFormat(b);
    const ActivityReading reading =
        handedOver ? ReadActivities(std::move(b), f, false) : ReadActivities(std::string_view(b), f, false);
    if (reading.rides.size() != 1) state.SkipWithError("not one ride");
    a = reading.rides.front();
    benchmark::DoNotOptimize(a);
  }
  state.counters["point"] = PerPoint();
  state.counters["km"] = a.distanceMetres / 1000;
  state.counters["h"] = a.ridingSeconds / 3600;
}

BENCHMARK_CAPTURE(BM_ReadBytes, fit, ExchangeFormat::Fit)->Iterations(kRidesRead)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadActivities, fit, ExchangeFormat::Fit, true)
    ->Iterations(kRidesRead)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadBytes, gpx, ExchangeFormat::Gpx)->Iterations(kRidesRead)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadActivities, gpx, ExchangeFormat::Gpx, true)
    ->Iterations(kRidesRead)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadActivities, gpx_lent, ExchangeFormat::Gpx, false)
    ->Iterations(kRidesRead)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadBytes, tcx, ExchangeFormat::Tcx)->Iterations(kRidesRead)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadActivities, tcx, ExchangeFormat::Tcx, true)
    ->Iterations(kRidesRead)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadActivities, tcx_lent, ExchangeFormat::Tcx, false)
    ->Iterations(kRidesRead)
    ->Unit(benchmark::kMillisecond);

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
