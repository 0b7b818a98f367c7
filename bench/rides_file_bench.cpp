// Loading and saving ride files of 100,000 rides (a few riders' lifetimes) and
// 1,000,000, side by side with reading and writing the same bytes raw (64 KiB
// blocks, as cat reads; the raw write is synced like a save) and with a whole
// run of cat. Counters: the times in ms, the load's ratio to each raw read,
// and the resident memory the loaded chain takes per ride. The benchmark's own
// time column also counts making the file and the processes; the counters do
// not. BM_AllocationFloor times the allocations alone, the part of a load no
// file format changes; BM_InsertNewestRide adds a ride dated after all others
// to the loaded chain.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "core/rides.h"
#include "platform/console.h"
#include "screen/screen.h"

namespace velomar {

namespace {

constexpr long kMillion = 1000000;
constexpr long kLifetimes = 100000;

SilentConsole console;
std::vector<char> expectedBytes;  // the file's bytes, for the save benchmark only
bool keepBytes = false;
std::filesystem::path workDir;
long preparedRides = 0;

// Days of the generated rides: ten a day from day 30000 on.
DayNumber DateOfRide(long i) { return static_cast<DayNumber>(30000 + i / 10); }

void MakeWorkDir() {
  if (!workDir.empty()) return;
  SetConsole(&console);
  InitScreenServices();
  workDir = MakeScratchFolder("velomar-bench");
  std::filesystem::current_path(workDir);
}

// The ride file of `rides` rides, in date order as the program writes it.
void Prepare(long rides, bool withBytes = false) {
  MakeWorkDir();
  if (preparedRides == rides && (!withBytes || !expectedBytes.empty())) return;
  keepBytes = withBytes;
  preparedRides = rides;
  // The bytes stay only as long as the benchmark needs them: held here, their
  // memory would be missing from what the kernel has ready for the loads.
  std::vector<char>& fileBytes = expectedBytes;
  fileBytes.assign(static_cast<size_t>(rides) * kRideFileRecordSize, 0);
  RideRecord ride{};
  ride.miles = DoubleToReal6(12.5);
  ride.hours = 1;
  ride.bike = ride.startLoc = ride.finishLoc = ride.route = ride.weather = ride.user1 = ride.user2 = 1;
  for (long i = 0; i < rides; ++i) {
    ride.rideDate = DateOfRide(i);
    ride.pulse = static_cast<uint8_t>(i);
    EncodeRide(ride, reinterpret_cast<uint8_t*>(fileBytes.data()) + static_cast<size_t>(i) * kRideFileRecordSize);
  }
  std::ofstream(kRideFileName, std::ios::binary)
      .write(fileBytes.data(), static_cast<std::streamsize>(fileBytes.size()));
  if (!keepBytes) std::vector<char>().swap(fileBytes);
  // Freed memory the heap kept would be met by the loads' children, its pages
  // already there and copied on the first write, instead of a fresh heap's.
  malloc_trim(0);
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A whole run of `cat file > /dev/null`, start-up of the process included.
double CatMs(const char* name) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0) _exit(127);
    execlp("cat", "cat", name, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const auto t1 = std::chrono::steady_clock::now();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Ms(t1 - t0) : -1;
}

size_t RawRead(const char* name) {
  const int fd = open(name, O_RDONLY);
  static char block[1 << 16];
  size_t total = 0;
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) total += static_cast<size_t>(n);
  close(fd);
  return total;
}

void RawWrite(const char* name) {
  const std::vector<char>& fileBytes = expectedBytes;
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (size_t done = 0; done < fileBytes.size();) {
    const size_t n = std::min<size_t>(1 << 16, fileBytes.size() - done);
    if (write(fd, fileBytes.data() + done, n) != static_cast<ssize_t>(n)) std::abort();
    done += n;
  }
  fsync(fd);
  close(fd);
}

long ResidentBytes() {
  long pages = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr || std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  if (f) std::fclose(f);
  return resident * sysconf(_SC_PAGESIZE);
}

// The program loads its rides once, at start-up, into a fresh heap. Each load
// runs in a child process of its own so that it meets exactly that heap, page
// faults included, and not the free lists a previous load left behind.
struct LoadFigures {
  double ms, residentPerRide;
  long rides;
};

// Only the allocations: one AllocateRide per ride, linked, no file: the floor
// of any load that keeps one record per ride.
void AllocateOnly() {
  for (long i = 0; i < preparedRides; ++i) {
    RideRecord* r = AllocateRide();
    if (r == nullptr) return;
    LinkRideAtEnd(r);
  }
}

LoadFigures LoadInAFreshProcess(void (*load)() = LoadRides) {
  int result[2];
  if (pipe(result) != 0) std::abort();
  const pid_t child = fork();
  if (child == 0) {
    const long residentBefore = ResidentBytes();
    auto t0 = std::chrono::steady_clock::now();
    load();
    auto t1 = std::chrono::steady_clock::now();
    LoadFigures f{Ms(t1 - t0), double(ResidentBytes() - residentBefore) / double(preparedRides), 0};
    for (RideRecord* r = firstRide; r != nullptr; r = r->nextRide) ++f.rides;
    if (write(result[1], &f, sizeof f) != sizeof f) _exit(1);
    _exit(0);
  }
  LoadFigures f{};
  if (read(result[0], &f, sizeof f) != sizeof f) f.rides = -1;
  close(result[0]);
  close(result[1]);
  waitpid(child, nullptr, 0);
  return f;
}

// Loads in fresh processes only: a load in this process would leave its ride
// memory for the children to inherit, so BM_InsertNewestRide and BM_SaveRides,
// which load here, come last.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Figures are medians, so a load the machine held up now and then is not
// smeared over every run; the slowest load is shown beside them.
void BM_LoadRides(benchmark::State& state) {
  const long rides = state.range(0);
  Prepare(rides);
  std::vector<double> raw, cat, loads;
  LoadFigures f{};
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(RawRead(kRideFileName));
    auto t1 = std::chrono::steady_clock::now();
    raw.push_back(Ms(t1 - t0));
    cat.push_back(CatMs(kRideFileName));
    f = LoadInAFreshProcess();
    if (f.rides != rides) state.SkipWithError("not every ride loaded");
    loads.push_back(f.ms);
  }
  state.counters["raw_read_ms"] = Median(raw);
  state.counters["cat_ms"] = Median(cat);
  state.counters["load_ms"] = Median(loads);
  state.counters["load_per_raw"] = Median(loads) / Median(raw);
  state.counters["load_per_cat"] = Median(loads) / Median(cat);
  state.counters["slowest_load_ms"] = *std::max_element(loads.begin(), loads.end());
  state.counters["rss_bytes_per_ride"] = f.residentPerRide;
}
BENCHMARK(BM_LoadRides)->ArgName("rides")->Arg(kLifetimes)->Iterations(31)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRides)->ArgName("rides")->Arg(kMillion)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_AllocationFloor(benchmark::State& state) {
  const long rides = state.range(0);
  Prepare(rides);
  double ms = 0;
  LoadFigures f{};
  for (auto _ : state) {
    f = LoadInAFreshProcess(AllocateOnly);
    if (f.rides != rides) state.SkipWithError("allocation failed");
    ms += f.ms;
  }
  state.counters["allocate_ms"] = ms / static_cast<double>(state.iterations());
  state.counters["rss_bytes_per_ride"] = f.residentPerRide;
}
BENCHMARK(BM_AllocationFloor)
    ->ArgName("rides")
    ->Arg(kLifetimes)
    ->Arg(kMillion)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Today's ride added to a long journal: the newest ride links in at the end.
void BM_InsertNewestRide(benchmark::State& state) {
  const long rides = state.range(0);
  Prepare(rides);
  LoadRides();
  const DayNumber newest = DateOfRide(rides);
  for (auto _ : state) {
    currentRide = AllocateRide();
    currentRide->rideDate = newest;
    InsertRideByDate();
    if (lastRide != currentRide) state.SkipWithError("the newest ride is not last");
    DeleteCurrentRide();
  }
  FreeAllRides();
}
BENCHMARK(BM_InsertNewestRide)->ArgName("rides")->Arg(kLifetimes)->Arg(kMillion)->Unit(benchmark::kNanosecond);

void BM_SaveRides(benchmark::State& state) {
  Prepare(state.range(0), true);
  const std::vector<char>& fileBytes = expectedBytes;
  LoadRides();
  double raw = 0, ours = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    RawWrite("raw.dat");
    auto t1 = std::chrono::steady_clock::now();
    SaveRides();
    auto t2 = std::chrono::steady_clock::now();
    raw += Ms(t1 - t0);
    ours += Ms(t2 - t1);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["raw_write_ms"] = raw / n;
  state.counters["save_ms"] = ours / n;
  state.counters["save_per_raw"] = ours / raw;
  std::ifstream saved(kRideFileName, std::ios::binary);
  std::vector<char> back(fileBytes.size() + 1);
  saved.read(back.data(), static_cast<std::streamsize>(back.size()));
  if (static_cast<size_t>(saved.gcount()) != fileBytes.size() ||
      !std::equal(fileBytes.begin(), fileBytes.end(), back.begin()))
    state.SkipWithError("the saved file differs from the loaded one");
  std::filesystem::remove("raw.dat");
  FreeAllRides();
}
BENCHMARK(BM_SaveRides)->ArgName("rides")->Arg(kLifetimes)->Arg(kMillion)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace velomar
