// The commands on real-size data, each beside the plain I/O it cannot avoid:
// - import of 1,000 rides of 4 hours of 1-second points each (14,401 points,
//   GPX measured on the ellipsoid, TCX with the device's totals) into an empty
//   folder, beside reading the same files' bytes;
// - export of 1,000,000 rides (CSV and JSON, to a file) beside writing the same
//   number of bytes, and summary of them beside reading the ride file.
// Counters: per_ride, the time of one ride in ms (import) or ns (export,
// summary) whatever unit the column shows, and MB, the bytes read or written.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "cli/commands.h"
#include "core/lists.h"
#include "core/rides.h"
#include "platform/host.h"

namespace velomar {

namespace {

namespace fs = std::filesystem;

// Builds GPX, TCX and journal files once in a scratch folder, then times the import, export and
// summary commands on them next to bare reads and writes of the same bytes. Each benchmark calls
// Prepare before its timed loop, so the first to run does the setup outside the measurement and
// the others find the globals filled. The command lines name no journal folder; the current
// directory is set for the commands instead. The exports leave their file sizes in exportedBytes
// for the raw writes, so the registration order at the end matters.
constexpr int kFiles = 1000;
// The extra point closes the ride: the last one lies exactly 14,400 seconds after the first, which
// is the TotalTimeSeconds of the TCX lap.
constexpr int kPointsPerRide = 4 * 3600 + 1;
constexpr long kJournalRides = 1000000;

fs::path benchDir;
std::vector<std::string> gpxFiles, tcxFiles;
std::FILE* devNull = nullptr;

std::string Utc(time_t t) {
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
  return text;
}

// A ride a day from 2020-01-01, one point a second going round a loop near 46 N.
void WriteRide(const fs::path& path, int index, bool tcx) {
  // Ride 0 starts at 08:00 UTC on 2020-01-01 and ride 999 at the same hour on 2022-09-26, so no
  // two rides share a start time.
  const time_t start = 1577865600 + static_cast<time_t>(index) * 86400;
  std::string text;
  // This only spares reallocations: a GPX point takes about 99 characters, while a TCX point takes
  // about 213 and makes the string grow further.
  text.reserve(kPointsPerRide * 140);
  if (tcx) {
    text +=
        "<?xml version=\"1.0\"?>\n<TrainingCenterDatabase xmlns=\"http://www.garmin.com/xmlschemas/"
        "TrainingCenterDatabase/v2\"><Activities><Activity Sport=\"Biking\"><Id>" +
        Utc(start) + "</Id><Lap StartTime=\"" + Utc(start) +
        "\"><TotalTimeSeconds>14400</TotalTimeSeconds><DistanceMeters>" + std::to_string(100000 + index) +
        "</DistanceMeters><Track>\n";
  } else {
    text +=
        "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
        "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
  }
  char point[256];
  for (int i = 0; i < kPointsPerRide; ++i) {
    // Over 14,400 steps the angle gains 6.283 radians, one full turn, so a ride ends almost where
    // it began. The index term shifts each file's start by 0.0001 radian, which keeps the
    // coordinates of different files from being the same.
    const double a = i * 0.00043633 + index * 1e-4;  // about 7 m a second round a 16 km circle
    // The longitude swing is the larger because a degree of longitude at 46 N is only about 0.69
    // of a degree of latitude; both radii come to about 2.5 km.
    const double lat = 46 + 0.0225 * std::sin(a), lon = 14 + 0.0325 * std::cos(a);
    if (tcx)
      std::snprintf(point, sizeof point,
                    "<Trackpoint><Time>%s</Time><Position><LatitudeDegrees>%.7f</LatitudeDegrees><LongitudeDegrees>"
                    "%.7f</LongitudeDegrees></Position><DistanceMeters>%.1f</DistanceMeters></Trackpoint>\n",
                    Utc(start + i).c_str(), lat, lon, i * 6.95);
    else
      std::snprintf(point, sizeof point, "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>312.4</ele><time>%s</time></trkpt>\n",
                    lat, lon, Utc(start + i).c_str());
    text += point;
  }
  text += tcx ? "</Track></Lap></Activity></Activities></TrainingCenterDatabase>\n" : "</trkseg></trk></gpx>\n";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the function returns.
  std::ofstream(path, std::ios::binary) << text;
}

// A non-empty benchDir doubles as the mark that everything below has been made, so further calls
// cost nothing and the file lists are not filled twice.
void Prepare() {
  if (!benchDir.empty()) return;
  // Local time is UTC from here on, so a conversion to local time in this process gives the same
  // result on whatever machine runs it.
  setenv("TZ", "UTC0", 1);
  tzset();
  benchDir = MakeScratchFolder("velomar-cli-bench");
  fs::create_directories(benchDir / "rides");
  for (int i = 0; i < kFiles; ++i) {
    gpxFiles.push_back((benchDir / "rides" / ("ride" + std::to_string(i) + ".gpx")).string());
    tcxFiles.push_back((benchDir / "rides" / ("ride" + std::to_string(i) + ".tcx")).string());
    WriteRide(gpxFiles.back(), i, false);
    WriteRide(tcxFiles.back(), i, true);
  }
  devNull = std::fopen("/dev/null", "w");

  // A journal of a million rides, three bikes and some weather.
  const fs::path journal = benchDir / "journal";
  fs::create_directories(journal);
  std::ofstream(journal / "Bike.VM", std::ios::binary) << "Road\r\nGravel\r\nCity bike\r\nAdd New Option\r\n";
  std::ofstream(journal / "Weather.VM", std::ios::binary) << "Sunny\r\nRain, wind\r\nAdd New Option\r\n";
  // The whole journal is laid out in memory at its final size, so ride i can be encoded straight
  // into its slot at i * kRideFileRecordSize and the file written in one go.
  std::string bytes(kJournalRides * kRideFileRecordSize, '\0');
  RideRecord ride{};
  for (long i = 0; i < kJournalRides; ++i) {
    // Sixty rides share a day, so the dates run from 28000 to 44666. Ride 4321, for example, gets
    // day 28072, 8.21 miles, 1 hour and 1 minute. The first ride of each day has 0 hours and 0
    // minutes, since 60 is a multiple of both divisors.
    ride.rideDate = static_cast<DayNumber>(28000 + i / 60);
    ride.miles = DoubleToReal6(5 + (i % 4000) / 100.0);
    ride.hours = static_cast<uint8_t>(i % 3);
    ride.minutes = static_cast<uint8_t>(i % 60);
    // Bike runs from 1 to 4 and weather below from 1 to 3, as many values as their list files have
    // lines, counting the closing Add New Option.
    ride.bike = static_cast<uint8_t>(1 + i % 4);
    ride.startLoc = ride.finishLoc = ride.route = ride.user1 = ride.user2 = 1;
    ride.weather = static_cast<uint8_t>(1 + i % 3);
    ride.weight = static_cast<int16_t>(i % 7 == 0 ? 160 : 0);
    EncodeRide(ride, reinterpret_cast<uint8_t*>(bytes.data()) + i * kRideFileRecordSize);
  }
  std::ofstream(journal / "Velomar.dat", std::ios::binary) << bytes;
  for (const char* name : {"Starts.VM", "Finishes.VM", "Routes.VM", "User1.VM", "User2.VM"})
    std::ofstream(journal / name, std::ios::binary) << "Add New Option\r\n";
}

// Leaves the folder before deleting it, since an earlier iteration made it the current directory,
// and ends inside the new one, where the import is to work. The path must be absolute, because the
// current directory changes along the way.
void EmptyFolder(const fs::path& folder) {
  fs::current_path(benchDir);
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::current_path(folder);
}

long TotalBytes(const std::vector<std::string>& files) {
  long total = 0;
  for (const std::string& f : files) total += static_cast<long>(fs::file_size(f));
  return total;
}

// The list arrives by reference and may still be empty at the call; Prepare fills it, so it must
// run before the names are copied into the command line. Emptying the folder and the rides in
// memory happens with the clock paused, so each iteration starts from nothing at no charge.
void Import(benchmark::State& state, const std::vector<std::string>& files) {
  Prepare();
  CommandLine line;
  line.command = Command::Import;
  line.files = line.paths = files;
  for (auto _ : state) {
    state.PauseTiming();
    EmptyFolder(benchDir / "import");
    FreeAllRides();
    state.ResumeTiming();
    if (ImportCommand(line, {devNull, devNull, false}) != 0) state.SkipWithError("import refused a file");
  }
  // The inverted rate is the time of one iteration divided by this value. With 1,000 files the
  // value is 1, so an iteration of 5 seconds shows as 5, the milliseconds of one ride.
  state.counters["per_ride"] =
      benchmark::Counter(kFiles / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["MB"] = static_cast<double>(TotalBytes(files)) / 1e6;
}

void BM_ImportGpx(benchmark::State& state) { Import(state, gpxFiles); }
void BM_ImportTcx(benchmark::State& state) { Import(state, tcxFiles); }

void Read(benchmark::State& state, const std::vector<std::string>& files) {
  Prepare();
  for (auto _ : state)
    for (const std::string& f : files) benchmark::DoNotOptimize(ReadRegularFile(f));
  state.counters["per_ride"] =
      benchmark::Counter(kFiles / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["MB"] = static_cast<double>(TotalBytes(files)) / 1e6;
}
void BM_ReadGpxBytes(benchmark::State& state) { Read(state, gpxFiles); }
void BM_ReadTcxBytes(benchmark::State& state) { Read(state, tcxFiles); }

// Index 0 holds the CSV size and 1 the JSON size. Both stay 0 until the matching export has run,
// and a raw write run without it writes no bytes.
long exportedBytes[2];

void Export(benchmark::State& state, const char* format) {
  Prepare();
  CommandLine line;
  line.command = Command::Export;
  line.format = format;
  // An absolute path outside the journal folder, because the current directory is about to become
  // the journal.
  line.output = (benchDir / (std::string("export.") + format)).string();
  fs::current_path(benchDir / "journal");
  for (auto _ : state)
    if (ExportCommand(line, {devNull, devNull, false}) != 0) state.SkipWithError("export failed");
  exportedBytes[line.format == "json"] = static_cast<long>(fs::file_size(*line.output));
  // The value is 0.001, so an iteration of 2 seconds shows as 2000, the nanoseconds of one ride.
  state.counters["per_ride"] = benchmark::Counter(
      kJournalRides * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["MB"] = static_cast<double>(exportedBytes[line.format == "json"]) / 1e6;
}
void BM_ExportCsv(benchmark::State& state) { Export(state, "csv"); }
void BM_ExportJson(benchmark::State& state) { Export(state, "json"); }

// The same number of bytes as the export, written and synced as a replaced file is.
void WriteBytes(benchmark::State& state, int json) {
  Prepare();
  const std::string block(1 << 16, 'x');
  const std::string path = (benchDir / "raw.out").string();
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The count drops by a full block even for the last, shorter piece, and going below zero ends
    // the loop. For 100,000 bytes it writes 65,536, then 34,464, and stops at -31,072.
    for (long left = exportedBytes[json]; left > 0; left -= static_cast<long>(block.size()))
      if (write(fd, block.data(), std::min<size_t>(block.size(), static_cast<size_t>(left))) < 0) std::abort();
    // Inside the timed loop, so that reaching the disk is part of the measured work and not just
    // filling the page cache.
    fsync(fd);
    close(fd);
  }
  state.counters["per_ride"] = benchmark::Counter(
      kJournalRides * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["MB"] = static_cast<double>(exportedBytes[json]) / 1e6;
}
void BM_WriteCsvBytes(benchmark::State& state) { WriteBytes(state, 0); }
void BM_WriteJsonBytes(benchmark::State& state) { WriteBytes(state, 1); }

void BM_Summary(benchmark::State& state) {
  Prepare();
  CommandLine line;
  line.command = Command::Summary;
  line.format = "text";
  line.grouping = state.range(0) == 0 ? SummaryGrouping::Month : SummaryGrouping::List;
  fs::current_path(benchDir / "journal");
  for (auto _ : state)
    if (SummaryCommand(line, {devNull, devNull, false}) != 0) state.SkipWithError("summary failed");
  state.counters["per_ride"] = benchmark::Counter(
      kJournalRides * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReadRideFileBytes(benchmark::State& state) {
  Prepare();
  const std::string path = (benchDir / "journal" / "Velomar.dat").string();
  for (auto _ : state) benchmark::DoNotOptimize(ReadRegularFile(path));
  state.counters["per_ride"] = benchmark::Counter(
      kJournalRides * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ReadGpxBytes)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImportGpx)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadTcxBytes)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImportTcx)->Unit(benchmark::kMillisecond)->Iterations(1);
// Each export must stay ahead of the raw write of its format, as benchmarks run in the order of
// registration and the write takes its byte count from the export.
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteCsvBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportJson)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteJsonBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Summary)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadRideFileBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace velomar
