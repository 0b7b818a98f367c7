// Import of what riders bring from elsewhere, each beside the plain reading it
// cannot avoid:
// - a ride service's bulk export of 1,000 activities (a zip of gzip FIT, GPX
//   and TCX files, 3 hours of one-second points each, and its activities
//   table) into an empty folder, on every core and on one, beside reading the
//   archive's bytes and beside unpacking every member;
// - an exported ride table of 1,000,000 rows into an empty folder, beside
//   reading the file's bytes.
// Counters: per_ride in ms (the export) or ns (the table), and cpu_per_wall,
// the process's CPU time over the wall time (how many cores were at work).
#include <benchmark/benchmark.h>
#include <zip.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_folder.h"
#include "cli/commands.h"
#include "core/rides.h"
#include "exchange/archive.h"
#include "exchange/fit_builder.h"
#include "platform/host.h"

namespace velomar {

namespace {

namespace fs = std::filesystem;

// Makes an activity archive and a ride table, then times their import on a chosen number of
// threads beside plain reading and unpacking. Every benchmark calls Prepare first; it fills the
// shared paths once per process, while the archive itself stays in the temporary folder and is
// reused by later runs. Import is the common timed part: it clears the folder and the rides in
// memory with the clock paused, then samples processor and wall time around the command alone.
constexpr int kActivities = 1000;
// With both ends counted the last point comes 10,800 seconds after the first, the duration that
// the TCX lap, the FIT totals and the activities table also give.
constexpr int kPoints = 3 * 3600 + 1;
constexpr long kTableRows = 1000000;
// Unix time of 1989-12-31 00:00 UTC, from which FIT counts its seconds. The first ride's start
// thus becomes 1577865600 - 631065600 = 946800000.
constexpr uint32_t kFitEpoch = 631065600;

fs::path benchDir;
std::FILE* devNull = nullptr;

std::string Utc(time_t t) {
  char text[32];
  std::tm tm{};
  gmtime_r(&t, &tm);  // the export is made on every core
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// One point a second round a loop near 46 N, about 7 m a second.
void PointAt(int index, int i, double& lat, double& lon) {
  // Over 10,800 steps the angle gains 4.712 radians, three quarters of a turn, so these rides end
  // away from their start. The index term gives each activity slightly different coordinates.
  const double a = i * 0.00043633 + index * 1e-4;
  lat = 46 + 0.0225 * std::sin(a);
  lon = 14 + 0.0325 * std::cos(a);
}

std::string GpxRide(int index, time_t start) {
  std::string text =
      "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
      "<trk><type>cycling</type><trkseg>\n";
  char point[256];
  for (int i = 0; i < kPoints; ++i) {
    double lat, lon;
    PointAt(index, i, lat, lon);
    std::snprintf(point, sizeof point, "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>312.4</ele><time>%s</time></trkpt>\n",
                  lat, lon, Utc(start + i).c_str());
    text += point;
  }
  return text + "</trkseg></trk></gpx>\n";
}

std::string TcxRide(int index, time_t start) {
  std::string text =
      "<?xml version=\"1.0\"?>\n<TrainingCenterDatabase xmlns=\"http://www.garmin.com/xmlschemas/"
      "TrainingCenterDatabase/v2\"><Activities><Activity Sport=\"Biking\"><Id>" +
      Utc(start) + "</Id><Lap StartTime=\"" + Utc(start) + "\"><TotalTimeSeconds>" + std::to_string(kPoints - 1) +
      "</TotalTimeSeconds><DistanceMeters>75000</DistanceMeters><Track>\n";
  // A point with altitude and heart rate runs to about 300 characters; the 256 that suffice for
  // GPX would cut it short and break the XML.
  char point[512];
  for (int i = 0; i < kPoints; ++i) {
    double lat, lon;
    PointAt(index, i, lat, lon);
    std::snprintf(point, sizeof point,
                  "<Trackpoint><Time>%s</Time><Position><LatitudeDegrees>%.7f</LatitudeDegrees><LongitudeDegrees>"
                  "%.7f</LongitudeDegrees></Position><AltitudeMeters>312.4</AltitudeMeters><DistanceMeters>%.1f"
                  "</DistanceMeters><HeartRateBpm><Value>131</Value></HeartRateBpm></Trackpoint>\n",
                  Utc(start + i).c_str(), lat, lon, i * 6.95);
    text += point;
  }
  return text + "</Track></Lap></Activity></Activities></TrainingCenterDatabase>\n";
}

// Each Data call must list its values in the order and number of the fields given to Define for
// the same local message, since the values carry no field numbers of their own.
std::string FitRide(int index, time_t start) {
  FitBuilder b;
  const auto t0 = static_cast<uint32_t>(start) - kFitEpoch;
  b.Define(0, 0, {{0, 1}, {1, 2}, {4, 4}}).Data(0, {4, 1, t0});
  b.Define(1, 20, {{253, 4}, {0, 4}, {1, 4}, {5, 4}, {2, 2}, {3, 1}, {4, 1}, {6, 2}});
  const auto semicircles = [](double degrees) {
    // FIT stores angles as signed 32-bit parts of a half circle: 46 degrees becomes 548801377.
    // Going through int32_t keeps the bit pattern of a negative angle, whereas converting a
    // negative double straight to unsigned is undefined.
    return static_cast<uint32_t>(static_cast<int32_t>(std::lround(degrees * 2147483648.0 / 180)));
  };
  for (int i = 0; i < kPoints; ++i) {
    double lat, lon;
    PointAt(index, i, lat, lon);
    // Distance is in hundredths of a metre, so 695 a second matches the 6.95 m of the TCX points.
    b.Data(1, {t0 + static_cast<uint32_t>(i), semicircles(lat), semicircles(lon), static_cast<uint32_t>(i * 695), 3124,
               131, 84, 7000});
  }
  const uint32_t end = t0 + kPoints - 1;
  // The totals come after the points and carry the last point's time: 10,800,000 thousandths of a
  // second and 7,506,000 hundredths of a metre, or 75,060 m.
  b.Define(2, 18, {{253, 4}, {5, 1}, {8, 4}, {9, 4}}).Data(2, {end, 2, (kPoints - 1) * 1000, (kPoints - 1) * 695});
  return b.File();
}

std::string Gzip(const std::string& bytes) {
  // compressBound allows for the smaller zlib wrapper; the 64 spare bytes cover the longer gzip
  // header and trailer, so a single deflate call with Z_FINISH has room for everything.
  uLongf size = compressBound(static_cast<uLong>(bytes.size())) + 64;
  std::string out(size, '\0');
  z_stream z{};
  // Adding 16 to the window bits asks zlib for a gzip wrapper instead of its own.
  deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

fs::path exportZip, tableCsv;
long archiveMembersBytes = 0;

// The export is made once and kept beside the others' scratch folders between runs.
void PrepareExport() {
  exportZip = fs::temp_directory_path() / "velomar-import-bench-export.zip";
  // An archive from an earlier run is taken as it is. After a change to the ride makers, the table
  // or kActivities, the old file has to be deleted before the change shows.
  if (fs::exists(exportZip)) return;
  // Sized before the threads start and not resized while they run, so each thread can fill its own
  // elements without a lock.
  std::vector<std::string> members(kActivities);
  // Elapsed Time and Distance each appear twice, and the two distances differ in unit: the rows
  // hold 75.0 in the first and 75000.0 in the second. Names alone therefore don't identify a
  // column.
  std::string table =
      "Activity ID,Activity Date,Activity Name,Activity Type,Activity Description,Elapsed Time,Distance,"
      "Max Heart Rate,Relative Effort,Commute,Activity Private Note,Activity Gear,Filename,Athlete Weight,"
      "Bike Weight,Elapsed Time,Moving Time,Distance\n";
  std::vector<std::string> names(kActivities);
  std::vector<std::thread> makers;
  const int cores = UsableCores();
  for (int t = 0; t < cores; ++t)
    makers.emplace_back([&, t] {
      // Striding by the number of threads gives each index to exactly one of them: with 4 cores,
      // thread 1 makes rides 1, 5, 9 and so on.
      for (int i = t; i < kActivities; i += cores) {
        const time_t start = 1577865600 + static_cast<time_t>(i) * 86400;  // a ride a day from 2020-01-01
        const int kind = i % 3;
        names[static_cast<size_t>(i)] = "activities/" + std::to_string(1000 + i) +
                                        (kind == 0   ? ".fit.gz"
                                         : kind == 1 ? ".gpx.gz"
                                                     : ".tcx.gz");
        members[static_cast<size_t>(i)] = Gzip(kind == 0   ? FitRide(i, start)
                                               : kind == 1 ? GpxRide(i, start)
                                                           : TcxRide(i, start));
      }
    });
  // The names and members may be read only after this, when no thread is writing them.
  for (std::thread& t : makers) t.join();
  for (int i = 0; i < kActivities; ++i)
    table += std::to_string(1000 + i) + ",\"Jan 1, 2020, 8:00:00 AM\",Ride,Ride,,10800,75.0,,,false,,Road," +
             names[static_cast<size_t>(i)] + ",,,10800,10800,75000.0\n";
  // Built under another name in the same folder and renamed when complete, so an interrupted run
  // leaves no half-written archive for the exists check above to accept.
  const fs::path partial = exportZip.string() + ".part";
  int error = 0;
  zip_t* zip = zip_open(partial.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  // The final 0 leaves the buffer with the caller. libzip reads it only in zip_close, so the table
  // and the members must stay alive and unchanged until then.
  zip_file_add(zip, "activities.csv", zip_source_buffer(zip, table.data(), table.size(), 0), 0);
  for (int i = 0; i < kActivities; ++i) {
    const std::string& m = members[static_cast<size_t>(i)];
    const zip_int64_t at =
        zip_file_add(zip, names[static_cast<size_t>(i)].c_str(), zip_source_buffer(zip, m.data(), m.size(), 0), 0);
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(at), ZIP_CM_STORE,
                             0);  // already packed, as the service leaves them
  }
  if (zip_close(zip) != 0) std::abort();
  fs::rename(partial, exportZip);
}

void Prepare() {
  if (!benchDir.empty()) return;
  // Changing the environment is not thread-safe, so this stands before PrepareExport starts its
  // threads.
  setenv("TZ", "UTC0", 1);
  tzset();
  benchDir = MakeScratchFolder("velomar-import-bench");
  devNull = std::fopen("/dev/null", "w");
  PrepareExport();
  // A ride table as export writes it, three bikes, some weather and weights.
  tableCsv = benchDir / "rides.csv";
  std::ofstream out(tableCsv, std::ios::binary);
  out << "date,bike,miles,hours,minutes,start,finish,route,weather,user1,user2,weight,pulse\r\n";
  // Every fourth row has no bike and every third no weather. The weather with a comma carries its
  // own quotes, because the row is printed without any escaping.
  static const char* const kBikes[] = {"Road", "Gravel", "City bike", ""};
  static const char* const kWeather[] = {"Sunny", "\"Rain, wind\"", ""};
  char row[160], date[16];
  for (long i = 0; i < kTableRows; ++i) {
    const time_t day = 315532800 + static_cast<time_t>(i / 60) * 86400;  // 60 rides a day from 1980-01-01
    std::strftime(date, sizeof date, "%Y-%m-%d", std::gmtime(&day));
    // Row 4321 comes out as 1980-03-13, Gravel, 8.21 miles, 1 hour and 15 minutes, with rain and
    // no weight. Minutes run from 1 to 59, so no row has a zero duration.
    std::snprintf(row, sizeof row, "%s,%s,%.2f,%ld,%ld,,,,%s,,,%s,\r\n", date, kBikes[i % 4],
                  5 + static_cast<double>(i % 4000) / 100, i % 3, 1 + i % 59, kWeather[i % 3], i % 7 == 0 ? "160" : "");
    out << row;
  }
}

void EmptyFolder(const fs::path& folder) {
  // The folder about to be removed may be the current directory, so the process steps out of it
  // first.
  fs::current_path(benchDir);
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::current_path(folder);
}

// Adds up the processor time of all threads, so it can advance faster than the wall clock.
double ProcessSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double WallSeconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The unit sets the scale of per_ride: 1000 gives milliseconds and 1e9 nanoseconds. A million rows
// in 2 seconds give 2 / 0.001 = 2000 ns a ride.
void Import(benchmark::State& state, const fs::path& file, double rides, double unit) {
  CommandLine line;
  line.command = Command::Import;
  line.files = line.paths = {file.string()};
  line.threads = static_cast<int>(state.range(0));
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EmptyFolder(benchDir / "import");
    FreeAllRides();
    state.ResumeTiming();
    const double cpu0 = ProcessSeconds(), wall0 = WallSeconds();
    if (ImportCommand(line, {devNull, devNull, false}) != 0) state.SkipWithError("import refused something");
    cpu += ProcessSeconds() - cpu0;
    wall += WallSeconds() - wall0;
  }
  state.counters["per_ride"] =
      benchmark::Counter(rides / unit, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // An import that uses 12 seconds of processor time in 3 seconds of wall time shows 4 here.
  state.counters["cpu_per_wall"] = cpu / wall;
  state.counters["threads"] = static_cast<double>(line.threads);
}

void BM_ImportExport(benchmark::State& state) {
  Prepare();
  Import(state, exportZip, kActivities, 1000);
}

void BM_ReadExportBytes(benchmark::State& state) {
  Prepare();
  for (auto _ : state) benchmark::DoNotOptimize(ReadRegularFile(exportZip.string()));
  state.counters["per_ride"] = benchmark::Counter(
      kActivities / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["MB"] = static_cast<double>(fs::file_size(exportZip)) / 1e6;
}

// Every member read and unpacked, on one thread.
void BM_UnpackExport(benchmark::State& state) {
  Prepare();
  // The archive is loaded before the loop, so the timing covers unpacking but not the disk.
  const std::string bytes = ReadRegularFile(exportZip.string());
  for (auto _ : state) {
    ZipArchive zip(bytes);
    long total = 0;
    for (const ZipArchive::Member& m : zip.MembersByName()) {
      const std::string member = zip.Read(m.index);
      // The activities table is no gzip file and is counted as it comes out of the zip; the rides
      // need the second unpacking.
      total +=
          static_cast<long>(ContainerKindOf(member) == ContainerKind::Gzip ? Gunzip(member).size() : member.size());
    }
    archiveMembersBytes = total;
  }
  state.counters["per_ride"] = benchmark::Counter(
      kActivities / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["MB_unpacked"] = static_cast<double>(archiveMembersBytes) / 1e6;
}

void BM_ImportTable(benchmark::State& state) {
  Prepare();
  Import(state, tableCsv, kTableRows, 1e9);
  state.counters["MB"] = static_cast<double>(fs::file_size(tableCsv)) / 1e6;
}

void BM_ReadTableBytes(benchmark::State& state) {
  Prepare();
  for (auto _ : state) benchmark::DoNotOptimize(ReadRegularFile(tableCsv.string()));
  state.counters["per_ride"] =
      benchmark::Counter(kTableRows / 1e9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ReadExportBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnpackExport)->Unit(benchmark::kMillisecond)->Iterations(1);
// Wall time is what counts here: the default clock follows only the main thread and would miss
// work done in others. On a single usable core both arguments are 1.
BENCHMARK(BM_ImportExport)->Arg(UsableCores())->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ReadTableBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportTable)->Arg(UsableCores())->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace velomar
