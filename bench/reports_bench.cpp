// How long the paper part of the Mileage and All reports takes for a million
// marked rides, sent to a printer that only counts the bytes, and how much
// memory the process needed: the report keeps nothing per ride, so the peak
// stays that of the ride chain itself.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "base/real6.h"
#include "core/lists.h"
#include "core/rides.h"
#include "platform/clock.h"
#include "platform/printer.h"
#include "reports/text_reports.h"

namespace velomar {

namespace {

class BenchClock : public Clock {
 public:
  SystemDate Today() override { return {1992, 12, 19, 6}; }
  void Pause(int) override {}
};

class NullPrinter : public Printer {
 public:
  long long bytes = 0;
  bool Ready() override { return true; }
  void BeginJob(const std::string&) override {}
  void Write(const std::string& text) override { bytes += static_cast<long long>(text.size()); }
  void EndJob() override {}
};

BenchClock benchClock;
NullPrinter nullPrinter;
long ridesMade = 0;

double PeakRssMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kilobytes
}

void SetList(ListKind kind, const char* value) {
  AttributeList& list = ListOf(kind);
  list.items[0] = value;
  list.items[1] = kAddNewOption;
  list.listCount = 2;
}

void MakeMarkedRides(long count) {
  if (ridesMade == count) return;
  FreeAllRides();
  const char* values[] = {"", "Cannondale Touring", "Home", "Lake Shore Park", "River Road", "Sunny", "Solo", "Flat"};
  for (const ListKind kind : kAllLists) SetList(kind, values[kind]);
  for (long n = 0; n < count; ++n) {
    RideRecord* ride = AllocateRide();
    *ride = RideRecord{};
    ride->rideDate = static_cast<DayNumber>(1 + n * 33000 / count);
    ride->miles = DoubleToReal6(12.34 + static_cast<double>(n % 7));
    ride->hours = 1;
    ride->minutes = static_cast<uint8_t>(n % 60);
    ride->bike = ride->startLoc = ride->finishLoc = ride->route = ride->weather = ride->user1 = ride->user2 = 1;
    ride->weight = 165;
    ride->pulse = 60;
    ride->reportMark = 1;
    LinkRideAtEnd(ride);
  }
  reportFrom = firstRide;
  reportTo = lastRide;
  ridesMade = count;
}

void PaperReport(benchmark::State& state, const char* kind) {
  SetClock(&benchClock);
  SetPrinter(&nullPrinter);
  MakeMarkedRides(state.range(0));
  const double peakWithChain = PeakRssMegabytes();
  for (auto _ : state) {
    nullPrinter.bytes = 0;
    PrintTextReport(kind);
    benchmark::DoNotOptimize(nullPrinter.bytes);
  }
  state.counters["rides"] = static_cast<double>(state.range(0));
  state.counters["MB_sent"] = static_cast<double>(nullPrinter.bytes) / (1024.0 * 1024.0);
  state.counters["peak_MB"] = PeakRssMegabytes();
  state.counters["peak_growth_MB"] = PeakRssMegabytes() - peakWithChain;
  SetPrinter(nullptr);
  SetClock(nullptr);
}

void BM_MileageOnPaper(benchmark::State& state) { PaperReport(state, "Mileage"); }
void BM_AllOnPaper(benchmark::State& state) { PaperReport(state, "All"); }

BENCHMARK(BM_MileageOnPaper)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllOnPaper)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace velomar

using namespace velomar;  // NOLINT: the entry points below are outside the namespace

BENCHMARK_MAIN();
