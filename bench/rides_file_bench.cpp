// Loading and saving a ride file of 1,000,000 rides, side by side with
// reading and writing the same bytes raw (64 KiB blocks; the raw write is
// synced like a save). Counters: both times in ms, their ratio, and the
// resident memory the loaded chain takes per ride. BM_AllocationFloor
// times the million allocations alone, the part of a load no file format changes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/rides.h"
#include "platform/console.h"
#include "screen/screen.h"

namespace {

constexpr long kRides = 1000000;

class SilentConsole : public Console {
 public:
  bool HasColours() const override { return true; }
  void Present(const CellGrid&, int, int, CursorShape) override {}
  InputEvent ReadEvent(int) override { return {InputEvent::Key, 13, 0, 0}; }
  void Beep(int, int) override {}
  bool ShowImage(const uint8_t*, int, int, std::string*) override { return false; }
  void Restore() override {}
};

SilentConsole console;
std::vector<char> fileBytes;
std::filesystem::path workDir;

void Prepare() {
  if (!workDir.empty()) return;
  SetConsole(&console);
  InitScreenServices();
  // On the disk the temporary folder is on, as a rider's files would be.
  std::string templ = (std::filesystem::temp_directory_path() / "velomar-bench-XXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) std::abort();
  workDir = templ;
  std::filesystem::current_path(workDir);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(workDir, ec);
  });
  fileBytes.resize(kRides * kRideFileRecordSize);
  RideRecord ride{};
  ride.miles = DoubleToReal6(12.5);
  ride.hours = 1;
  ride.bike = ride.startLoc = ride.finishLoc = ride.route = ride.weather = ride.user1 = ride.user2 = 1;
  for (long i = 0; i < kRides; ++i) {
    ride.rideDate = static_cast<DayNumber>(30000 + i / 10);
    ride.pulse = static_cast<uint8_t>(i);
    EncodeRide(ride, reinterpret_cast<uint8_t*>(fileBytes.data()) + i * kRideFileRecordSize);
  }
  std::ofstream(kRideFileName, std::ios::binary).write(fileBytes.data(), static_cast<std::streamsize>(fileBytes.size()));
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

size_t RawRead(const char* name) {
  const int fd = open(name, O_RDONLY);
  static char block[1 << 16];
  size_t total = 0;
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) total += static_cast<size_t>(n);
  close(fd);
  return total;
}

void RawWrite(const char* name) {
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
  for (long i = 0; i < kRides; ++i) {
    RideRecord* r = AllocateRide();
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
    LoadFigures f{Ms(t1 - t0), double(ResidentBytes() - residentBefore) / kRides, 0};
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

void BM_LoadRides(benchmark::State& state) {
  Prepare();
  double raw = 0, ours = 0;
  LoadFigures f{};
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(RawRead(kRideFileName));
    auto t1 = std::chrono::steady_clock::now();
    raw += Ms(t1 - t0);
    f = LoadInAFreshProcess();
    if (f.rides != kRides) state.SkipWithError("not every ride loaded");
    ours += f.ms;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["raw_read_ms"] = raw / n;
  state.counters["load_ms"] = ours / n;
  state.counters["load_per_raw"] = ours / raw;
  state.counters["rss_bytes_per_ride"] = f.residentPerRide;
}
BENCHMARK(BM_LoadRides)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_AllocationFloor(benchmark::State& state) {
  Prepare();
  double ms = 0;
  for (auto _ : state) {
    const LoadFigures f = LoadInAFreshProcess(AllocateOnly);
    if (f.rides != kRides) state.SkipWithError("allocation failed");
    ms += f.ms;
  }
  state.counters["allocate_ms"] = ms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AllocationFloor)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SaveRides(benchmark::State& state) {
  Prepare();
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
BENCHMARK(BM_SaveRides)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
