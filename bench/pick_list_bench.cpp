// What a pick list of 200 items costs when its highlight moves inside the shown
// rows: cells changed on the screen, bytes the real console writes to a
// terminal (a pseudo-terminal of 80 x 25 read back by a thread), and time.
// A scrolling move (PgDn, a full redraw) is measured beside it for comparison.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "measuring_console.h"
#include "screen/screen.h"
#include "support/fake_console.h"
#include "widgets/pick_list.h"

namespace velomar {

namespace {

std::vector<std::string> DateItems() {
  // As the ride picker fills its table: dates, then its two group lines.
  std::vector<std::string> items;
  for (int n = 1; n <= 198; ++n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%02d", 1 + n % 12, 1 + n % 28, 80 + n / 20);
    items.push_back(text);
  }
  items.push_back("Earlier Rides");
  items.push_back("Later Rides");
  return items;
}

void SetUpList() {
  InitScreenServices();
  InitPickListSettings();
  // The ride picker's settings: columns 50-67 from row 2, 21 rows.
  pickColumn = 50;
  pickRow = 2;
  pickWidth = 12;
  pickRows = 21;
  pickFrameFore = 15;
}

constexpr int kMoves = 40;  // Down, Up, Down, ... within the shown rows

// The presents after the first (the box) are one per move.
void QueueMoves(MeasuringConsole& console) {
  for (int m = 0; m < kMoves; ++m) console.script.push_back(m % 2 == 0 ? KeyDown : KeyUp);
  console.script.push_back(KeyEnter);
}

double Average(const std::vector<int>& v, size_t from) {
  double sum = 0;
  for (size_t i = from; i < v.size(); ++i) sum += v[i];
  return v.size() > from ? sum / static_cast<double>(v.size() - from) : 0;
}

void BM_PickListHighlightMove(benchmark::State& state) {
  MeasuringConsole console;
  SetConsole(&console);
  SetUpList();
  const auto items = DateItems();
  for (auto _ : state) {
    console.cellsPerPresent.clear();
    QueueMoves(console);
    ShowPickList(items.data(), 20, static_cast<int>(items.size()));
    benchmark::DoNotOptimize(pickChoice);
  }
  state.SetItemsProcessed(state.iterations() * kMoves);
  state.counters["cellsPerMove"] = Average(console.cellsPerPresent, 1);
  state.counters["rowCells"] = pickWidth + 4;
  SetConsole(nullptr);
}

void MeasureOnTerminal(benchmark::State& state, KeyCode move) {
  PtyTerminal pty;
  if (!pty.Open()) {
    state.SkipWithError(pty.error.c_str());
    return;
  }
  MeasuringConsole console;
  console.pty = &pty;
  SetConsole(&console);
  SetUpList();
  const auto items = DateItems();
  std::vector<long> bytes;
  std::vector<int> cells;
  for (auto _ : state) {
    console.cellsPerPresent.clear();
    console.bytesPerPresent.clear();
    // The list starts afresh on every call; the box then one move.
    console.script = {move, KeyEnter};
    ShowPickList(items.data(), 20, static_cast<int>(items.size()));
    bytes.push_back(console.bytesPerPresent.at(1));
    cells.push_back(console.cellsPerPresent.at(1));
  }
  // The first call paints the whole screen; every later one is alike.
  state.counters["bytesPerMove"] = static_cast<double>(bytes.back());
  state.counters["cellsPerMove"] = cells.back();
  state.counters["rowCells"] = pickWidth + 4;
  SetConsole(nullptr);
}

void BM_PickListHighlightMoveTerminal(benchmark::State& state) { MeasureOnTerminal(state, KeyDown); }
void BM_PickListScrollTerminal(benchmark::State& state) { MeasureOnTerminal(state, KeyPgDn); }

BENCHMARK(BM_PickListHighlightMove)->Unit(benchmark::kMicrosecond);
// Each present waits for the terminal's bytes to settle, so the time here is not the point.
BENCHMARK(BM_PickListHighlightMoveTerminal)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickListScrollTerminal)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace velomar

using namespace velomar;  // NOLINT: the entry points below are outside the namespace

BENCHMARK_MAIN();
