// How long the ride picker takes to open its first group, and Add Ride to
// store a new ride, with a million rides in memory. Both run the program's
// own code on the scripted console, in a scratch directory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/real6.h"
#include "bench_folder.h"
#include "core/lists.h"
#include "core/ride_picker.h"
#include "core/rides.h"
#include "platform/clock.h"
#include "rides/ride_commands.h"
#include "screen/screen.h"
#include "support/fake_console.h"
#include "widgets/menu_bar.h"
#include "widgets/pick_list.h"
#include "widgets/prompts.h"

namespace velomar {

namespace {

class BenchClock : public Clock {
 public:
  SystemDate Today() override { return {1992, 12, 19, 6}; }
  void Pause(int) override {}
};

FakeConsole console;
BenchClock benchClock;
long ridesMade = 0;

// Every stored ride lies before today, so a new ride is linked in after the
// whole chain has been walked: the slowest place for it.
void MakeRides(long count) {
  if (ridesMade == count) return;
  FreeAllRides();
  for (long n = 0; n < count; ++n) {
    RideRecord* ride = AllocateRide();
    *ride = RideRecord{};
    ride->rideDate = static_cast<DayNumber>(1 + n * 33000 / count);
    ride->miles = DoubleToReal6(12.5);
    ride->hours = 1;
    ride->bike = ride->startLoc = ride->finishLoc = ride->route = ride->weather = ride->user1 = ride->user2 = 1;
    LinkRideAtEnd(ride);
  }
  ridesMade = count;
}

void SetUpProgram() {
  static bool done = false;
  if (done) return;
  done = true;
  SetConsole(&console);
  SetClock(&benchClock);
  InitScreenServices();
  InitMenuBarSettings();
  InitPickListSettings();
  InitPromptSettings();
  std::filesystem::current_path(MakeScratchFolder("velomar-bench"));
  SetListFileNames();
  for (const ListKind kind : kAllLists) {
    AttributeList& list = ListOf(kind);
    list.items[0] = "Item";
    list.items[1] = kAddNewOption;
    list.listCount = 2;
  }
}

void BM_PickRideFirstGroup(benchmark::State& state) {
  SetUpProgram();
  MakeRides(state.range(0));
  for (auto _ : state) {
    console.Key(KeyEnter);  // the first group is built and shown; its first ride is taken
    PickRide();
    benchmark::DoNotOptimize(currentRide);
  }
}

void BM_AddRideSave(benchmark::State& state) {
  SetUpProgram();
  MakeRides(state.range(0));
  for (auto _ : state) {
    // Miles 5, 1 hour, then saVe: the form, the insertion and the whole file written.
    console.Type("m5\rt1\r\rv");
    AddRideCommand();
    state.PauseTiming();
    currentRide = lastRide;
    DeleteCurrentRide();
    state.ResumeTiming();
  }
  state.counters["fileBytes"] = static_cast<double>(std::filesystem::file_size(kRideFileName));
}

void BM_SaveRidesOnly(benchmark::State& state) {
  SetUpProgram();
  MakeRides(state.range(0));
  for (auto _ : state) SaveRides();
}

BENCHMARK(BM_PickRideFirstGroup)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddRideSave)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRidesOnly)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace velomar

using namespace velomar;  // NOLINT: the entry points below are outside the namespace

BENCHMARK_MAIN();
