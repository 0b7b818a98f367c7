// What the menu bar costs the terminal and the processor. With the program's own
// menu and the colours it sets at start-up: the cells one highlight move changes
// and the bytes the real console writes for it to a pseudo-terminal of 80 x 25
// (a move on the bar, and one inside an open pull-down); then the processor time
// per key over long runs of arrow keys, on the terminal and on the tests' fake
// console, so the menu's own work shows apart from what curses spends writing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/app.h"
#include "main_menu.h"
#include "measuring_console.h"
#include "screen/screen.h"
#include "support/fake_console.h"
#include "widgets/menu_bar.h"

namespace velomar {

namespace {

// The screen services and the menu settings as StartUp leaves them. StartUp
// itself is not called: it also shows the opening screen and reads the files.
void SetUpAsAtStartUp() {
  InitScreenServices();
  InitMenuBarSettings();
  SetProgramMenuColours();
}

// ---- one move, counted -----------------------------------------------------

// The main loop runs one pass: its background, the bar at pick 1 with nothing
// open, the keys; the last Esc leaves and the pass ends.
bool EndAfterOnePass(const MenuChoice&) { return false; }

struct MoveCase {
  std::deque<KeyCode> keys;
  size_t movePresent;  // the present that shows the move
  int col, row;        // a cell the move highlights
  uint8_t ch;          // 0: any character
  uint8_t (*attr)();   // its colour afterwards
};

uint8_t BarHighlight() { return Attr(menuHiFore, menuBarHiBack); }
uint8_t SubHighlight() { return Attr(menuHiFore, menuSubHiBack); }

// Bar: " Velomar " starts at column 4 of row 2, " ride Data " at column 15.
// Pull-down: the first one's items from row 4, their highlight from column 3.
MoveCase BarMove() { return {{KeyRight, KeyEsc}, 1, 15, 2, 0, BarHighlight}; }
MoveCase PullDownMove() { return {{KeyDown, KeyDown, KeyEsc, KeyEsc}, 2, 3, 5, 16, SubHighlight}; }

void MeasureMove(benchmark::State& state, MoveCase (*make)()) {
  PtyTerminal pty;
  if (!pty.Open()) {
    state.SkipWithError(pty.error.c_str());
    return;
  }
  MeasuringConsole console;
  console.pty = &pty;
  console.keyWhenScriptEnds = KeyEsc;  // leaves the bar should a script fall short
  SetConsole(&console);
  SetUpAsAtStartUp();
  std::vector<long> bytes;
  std::vector<int> cells;
  MoveCase move = make();
  for (auto _ : state) {
    move = make();
    console.cellsPerPresent.clear();
    console.bytesPerPresent.clear();
    console.script = move.keys;
    console.keepPresent = move.movePresent;
    RunMainLoop(kMainMenu, EndAfterOnePass);
    bytes.push_back(console.bytesPerPresent.at(move.movePresent));
    cells.push_back(console.cellsPerPresent.at(move.movePresent));
  }
  const Cell& lit = console.kept[move.row - 1][move.col - 1];
  if (lit.attr != move.attr() || (move.ch != 0 && lit.ch != move.ch)) {
    state.SkipWithError("the move did not highlight where expected");
  } else {
    // The first pass paints the whole screen; every later one is alike.
    state.counters["bytesPerMove"] = static_cast<double>(bytes.back());
    state.counters["cellsPerMove"] = cells.back();
    state.counters["bytesPerCell"] = static_cast<double>(bytes.back()) / cells.back();
  }
  SetConsole(nullptr);
}

void BM_MenuBarMoveTerminal(benchmark::State& state) { MeasureMove(state, BarMove); }
void BM_MenuBarPullDownMoveTerminal(benchmark::State& state) { MeasureMove(state, PullDownMove); }

// ---- processor time per key --------------------------------------------------

// Hands every present on to the console under test; keys come from a script.
class ScriptedConsole : public Console {
 public:
  Console* target = nullptr;
  const std::vector<KeyCode>* keys = nullptr;
  size_t next = 0;

  bool HasColours() const override { return target->HasColours(); }
  void Present(const CellGrid& grid, int col, int row, CursorShape shape) override {
    target->Present(grid, col, row, shape);
  }
  InputEvent ReadEvent(int) override {
    InputEvent e;
    e.kind = InputEvent::Key;
    e.key = next < keys->size() ? (*keys)[next++] : KeyEsc;
    return e;
  }
  void Beep(int, int) override {}
  bool ShowImage(const uint8_t*, int, int, std::string*) override { return false; }
  void Restore() override {}
};

enum Sequence { OnBar, InPullDowns, Mixed };

void AddBarMoves(std::vector<KeyCode>& keys, int rounds) {
  // Round and round the five main picks, wrapping at both ends.
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < 7; ++k) keys.push_back(KeyRight);
    for (int k = 0; k < 3; ++k) keys.push_back(KeyLeft);
  }
}

void AddPullDownMoves(std::vector<KeyCode>& keys, int rounds) {
  // Up and down the items, wrapping, and across to the neighbouring pull-downs.
  static const KeyCode kRound[] = {KeyDown, KeyDown, KeyDown,  KeyDown, KeyUp,   KeyRight, KeyDown,
                                   KeyUp,   KeyUp,   KeyRight, KeyDown, KeyLeft, KeyUp,    KeyRight};
  for (int r = 0; r < rounds; ++r) keys.insert(keys.end(), std::begin(kRound), std::end(kRound));
}

// No choice is made; Esc closes the open pull-down, then leaves the bar.
std::vector<KeyCode> KeySequence(Sequence kind) {
  std::vector<KeyCode> keys;
  if (kind != InPullDowns) AddBarMoves(keys, 100);
  if (kind != OnBar) {
    keys.push_back(KeyDown);  // opens the pull-down under the highlight
    AddPullDownMoves(keys, 70);
    keys.push_back(KeyEsc);
  }
  keys.push_back(KeyEsc);
  return keys;
}

void MenuKeys(benchmark::State& state, Console* target) {
  const auto keys = KeySequence(static_cast<Sequence>(state.range(0)));
  ScriptedConsole console;
  console.target = target;
  console.keys = &keys;
  SetConsole(&console);
  SetUpAsAtStartUp();
  // The main loop's settings and a standard background under the bar.
  static MenuDefinition definition;
  FillMainMenu(definition, kMainMenu);
  menuRestoreScreen = true;
  menuEscLeaves = false;
  ShowStandardScreen();
  MenuChoice choice;
  for (auto _ : state) {
    console.next = 0;
    choice = MenuChoice{};
    MenuBar(definition, choice);
    benchmark::DoNotOptimize(choice);
  }
  if (console.next != keys.size() || choice.mainPick != 0)
    state.SkipWithError("the keys did not leave the bar unchosen");
  const auto perPass = static_cast<double>(keys.size());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
  state.counters["keys"] = perPass;
  // Seconds of processor time per key (the rate is taken over the CPU time).
  state.counters["cpuPerKey"] =
      benchmark::Counter(perPass, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  SetConsole(nullptr);
}

void BM_MenuBarKeysFake(benchmark::State& state) {
  FakeConsole fake;
  MenuKeys(state, &fake);
}

// Nothing shown at all: what the menu and the screen services spend alone. This
// is not what a key costs a rider (no terminal is written), only the part of it
// the menu's own logic takes.
class DiscardingConsole : public Console {
 public:
  bool HasColours() const override { return true; }
  void Present(const CellGrid& grid, int, int, CursorShape) override { benchmark::DoNotOptimize(grid); }
  InputEvent ReadEvent(int) override { return {}; }
  void Beep(int, int) override {}
  bool ShowImage(const uint8_t*, int, int, std::string*) override { return false; }
  void Restore() override {}
};

void BM_MenuBarKeysNoOutput(benchmark::State& state) {
  DiscardingConsole none;
  MenuKeys(state, &none);
  state.SetLabel("the menu logic alone");
}

void BM_MenuBarKeysTerminal(benchmark::State& state) {
  PtyTerminal pty;
  if (!pty.Open()) {
    state.SkipWithError(pty.error.c_str());
    return;
  }
  const long before = pty.SyncedBytes();
  MenuKeys(state, pty.console.get());
  const long sent = pty.SyncedBytes() - before;
  const auto keys = static_cast<double>(KeySequence(static_cast<Sequence>(state.range(0))).size());
  state.counters["bytesPerKey"] = static_cast<double>(sent) / (keys * static_cast<double>(state.iterations()));
}

// Each present waits for the reader to count its bytes, so the time here is not the point.
BENCHMARK(BM_MenuBarMoveTerminal)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuBarPullDownMoveTerminal)->Iterations(5)->Unit(benchmark::kMillisecond);
// Process CPU time: on the terminal it includes the thread that drains the pty.
BENCHMARK(BM_MenuBarKeysNoOutput)
    ->ArgName("seq")
    ->Arg(OnBar)
    ->Arg(InPullDowns)
    ->Arg(Mixed)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuBarKeysFake)
    ->ArgName("seq")
    ->Arg(OnBar)
    ->Arg(InPullDowns)
    ->Arg(Mixed)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuBarKeysTerminal)
    ->ArgName("seq")
    ->Arg(OnBar)
    ->Arg(InPullDowns)
    ->Arg(Mixed)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace velomar

using namespace velomar;  // NOLINT: the entry points below are outside the namespace

BENCHMARK_MAIN();
