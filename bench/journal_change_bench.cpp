// What saving the ride file and a list as one change costs beside saving them
// one after the other (two synced files and two renames either way; the change
// adds its intent record: one more small synced file, a rename and an unlink),
// and what a reader's load costs beside the menu program's (two looks at the
// files' state, around the same reading).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_folder.h"
#include "core/journal.h"
#include "platform/console.h"
#include "screen/screen.h"

namespace velomar {

namespace {

SilentConsole console;
std::filesystem::path workDir;

// A journal of `rides` rides and a Bike list of 20 items, on the disk of the temporary folder.
void Prepare(long rides) {
  if (workDir.empty()) {
    SetConsole(&console);
    InitScreenServices();
    workDir = MakeScratchFolder("velomar-bench");
    std::filesystem::current_path(workDir);
    SetListFileNames();
  }
  FreeAllRides();
  for (long i = 0; i < rides; ++i) {
    RideRecord* ride = AllocateRide();
    ride->rideDate = static_cast<DayNumber>(30000 + i / 10);
    ride->miles = DoubleToReal6(12.5);
    ride->hours = 1;
    ride->bike = static_cast<uint8_t>(1 + i % 20);
    LinkRideAtEnd(ride);
  }
  AttributeList& bike = ListOf(Bike);
  for (int i = 0; i < 20; ++i) bike.items[i] = "Bike " + std::to_string(i);
  bike.items[20] = kAddNewOption;
  bike.listCount = 21;
  SaveListsAndRides({Bike});
}

void BM_SavedOneAfterTheOther(benchmark::State& state) {
  Prepare(state.range(0));
  for (auto _ : state) {
    SaveList(listFileNames[Bike], ListOf(Bike).items, ListOf(Bike).listCount);
    SaveRides();
  }
}
BENCHMARK(BM_SavedOneAfterTheOther)->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SavedAsOneChange(benchmark::State& state) {
  Prepare(state.range(0));
  for (auto _ : state) SaveListsAndRides({Bike});
}
BENCHMARK(BM_SavedAsOneChange)->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_LoadedByTheMenuProgram(benchmark::State& state) {
  Prepare(state.range(0));
  for (auto _ : state) LoadJournal(JournalAccess::Writer, nullptr);
}
BENCHMARK(BM_LoadedByTheMenuProgram)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_LoadedByAReader(benchmark::State& state) {
  Prepare(state.range(0));
  for (auto _ : state) LoadJournal(JournalAccess::Reader, nullptr);
}
BENCHMARK(BM_LoadedByAReader)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace velomar
