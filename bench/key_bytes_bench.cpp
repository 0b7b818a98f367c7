// What one key costs the terminal, for the keys a rider presses most: the
// program's own code runs from the menu bar with scripted keys, and every
// screen it presents goes to the real console on a pseudo-terminal of 80 x 25
// (xterm-256color, UTF-8), whose bytes are counted. Beside each count stands
// the least a terminal needs for the same change, worked out from the cells
// that changed: one cursor addressing per run of changed cells (none where
// the cursor already stands), one combined colour sequence per change of
// colours, and the glyphs' UTF-8 bytes. Beside them, what a full repaint of
// the screen after that key costs (Ctrl+L). Each case runs twice: on a terminal
// that repeats only ASCII glyphs (tmux before 3.5; the console's question at
// start goes unanswered) and on one that repeats any glyph (xterm, VTE, kitty).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/keys.h"
#include "base/real6.h"
#include "bench_folder.h"
#include "core/app.h"
#include "core/lists.h"
#include "core/rides.h"
#include "main_menu.h"
#include "platform/cp437.h"
#include "platform/terminal_output.h"
#include "pty_terminal.h"
#include "screen/screen.h"

namespace velomar {

namespace {

// Keys from a script; every present is kept with the bytes the terminal got for it.
class KeyCostConsole : public Console {
 public:
  struct Shot {
    CellGrid grid;
    int col, row;
    CursorShape shape;
    long bytes;
    size_t keysRead;
  };
  PtyTerminal* pty = nullptr;
  std::vector<KeyCode> keys;
  size_t next = 0;
  std::vector<Shot> shots;

  bool HasColours() const override { return true; }
  void Present(const CellGrid& grid, int col, int row, CursorShape shape) override {
    Shot& shot = shots.emplace_back();
    std::memcpy(shot.grid, grid, sizeof shot.grid);
    shot.col = col;
    shot.row = row;
    shot.shape = shape;
    shot.keysRead = next;
    const long start = pty->SyncedBytes();
    pty->console->Present(grid, col, row, shape);
    shot.bytes = pty->SyncedBytes() - start;
  }
  InputEvent ReadEvent(int) override {
    InputEvent e;
    e.kind = InputEvent::Key;
    if (next < keys.size()) {
      e.key = keys[next++];
      return e;
    }
    // Past the script Esc leaves whatever is open; a screen that never ends is a broken script.
    if (++next > keys.size() + 50) {
      std::fprintf(stderr, "the key script did not end the command\n");
      std::abort();
    }
    e.key = KeyEsc;
    return e;
  }
  void Beep(int, int) override {}
  bool ShowImage(const uint8_t*, int, int, std::string*) override { return false; }
  void Restore() override {}
};

// Runs the command chosen on the bar, as the program does, and ends the loop.
bool RunOneCommand(const MenuChoice& choice) {
  if (const MenuCommand* command = ChosenCommand(kMainMenu, choice); command != nullptr && command->run != nullptr)
    command->run();
  return false;
}

// A scratch folder with a Bike list of 200 entries, the other lists, and 60
// rides in memory, then the program's own start-up (without its opening screen).
void SetUpProgram(KeyCostConsole& console) {
  static bool done = false;
  SetConsole(&console);
  if (done) return;
  done = true;
  std::filesystem::current_path(MakeScratchFolder("velomar-keys"));
  {
    std::ofstream bikes("Bike.VM", std::ios::binary);
    for (int n = 1; n <= 199; ++n) {
      char line[16];
      std::snprintf(line, sizeof line, "Bike %03d\r\n", n);
      bikes << line;
    }
    bikes << "Add New Option\r\n";
  }
  for (const char* name : {"Starts", "Finishes", "Routes", "Weather", "User1", "User2"})
    std::ofstream(std::string(name) + ".VM", std::ios::binary) << "Somewhere\r\nAdd New Option\r\n";
  StartUp([] {});  // no opening screen
  for (int n = 0; n < 60; ++n) {
    RideRecord* ride = AllocateRide();
    *ride = RideRecord{};
    ride->rideDate = static_cast<DayNumber>(33700 + n);
    ride->miles = DoubleToReal6(12.5);
    ride->hours = 1;
    ride->bike = ride->startLoc = ride->finishLoc = ride->route = ride->weather = ride->user1 = ride->user2 = 1;
    LinkRideAtEnd(ride);
  }
}

bool ShowsText(const CellGrid& grid, const std::string& text) {
  for (const auto& row : grid) {
    std::string line;
    for (const Cell& cell : row) line += static_cast<char>(cell.ch);
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

int Utf8Length(char32_t u) { return u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4; }

struct Least {
  long bytes = 0;
  int cells = 0;
};

// The least for the change from `before` to `after` on a sixteen-colour
// terminal; a blank shows only its background.
Least LeastBytes(const KeyCostConsole::Shot& before, const CellGrid& after) {
  auto blank = [](const Cell& c) { return c.ch == ' ' || (c.attr & 15) == (c.attr >> 4); };
  auto same = [&](const Cell& a, const Cell& b) {
    if (blank(a) || blank(b)) return blank(a) && blank(b) && (a.attr >> 4) == (b.attr >> 4);
    return a == b;
  };
  auto sgr = [](uint8_t attr) {
    const int fg = AnsiColourOfPc(attr & 15), bg = AnsiColourOfPc(attr >> 4);
    return std::to_string(fg < 8 ? 30 + fg : 90 + fg - 8).size() +
           std::to_string(bg < 8 ? 40 + bg : 100 + bg - 8).size() + 4;
  };
  Least least;
  int curRow = before.shape == CursorShape::Hidden ? -1 : before.row - 1;
  int curCol = before.shape == CursorShape::Hidden ? -1 : before.col - 1;
  int look = -1;
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols;) {
      if (same(before.grid[r][c], after[r][c])) {
        ++c;
        continue;
      }
      if (r != curRow || c != curCol)
        least.bytes += static_cast<long>(("\x1b[" + std::to_string(r + 1) + ";" + std::to_string(c + 1) + "H").size());
      for (; c < kScreenCols && !same(before.grid[r][c], after[r][c]); ++c) {
        const Cell& cell = after[r][c];
        const bool changesLook = blank(cell) ? look < 0 || (look >> 4) != (cell.attr >> 4) : look != cell.attr;
        if (changesLook) least.bytes += static_cast<long>(sgr(cell.attr)), look = cell.attr;
        least.bytes += Utf8Length(Cp437ToUnicode(cell.ch));
        ++least.cells;
      }
      curRow = r;
      curCol = c;
    }
  return least;
}

struct KeyCase {
  std::vector<KeyCode> keys;  // from the bar, nothing open
  int measured;               // the key counted; -1: the first after which "Bike 001" has scrolled away
};

std::vector<KeyCode> ToBikeList(std::vector<KeyCode> then) {
  std::vector<KeyCode> keys = {KeyEnd, KeyDown, KeyEnter};  // Lists, its pull-down, Bike
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

const KeyCase kMenuBarMove{{KeyRight, KeyEsc}, 0};
const KeyCase kPullDownMove{{KeyDown, KeyDown, KeyEsc, KeyEsc}, 1};
const KeyCase kOptionMenuMove{{KeyRight, KeyDown, KeyEnter, KeyDown, 'Q'}, 3};  // Add Ride, then Quit
// Edit Ride's picker; the ride picked, Quit leaves its form.
const KeyCase kRidePickerMove{{KeyRight, KeyDown, KeyDown, KeyEnter, KeyDown, KeyEnter, 'Q'}, 4};
const KeyCase kBikeListMove{ToBikeList({KeyDown, KeyEsc}), 3};
const KeyCase kBikeListScroll{ToBikeList(std::vector<KeyCode>(30, KeyDown)), -1};
// The first bike retyped: its text emptied (Alt+D), one letter typed, then
// Esc leaves the prompt and N keeps the item.
const KeyCase kTypeInPrompt{ToBikeList({KeyEnter, KeyAltD, 'x', KeyEsc, 'N'}), 5};

// The bytes of a full repaint of `shot`, as Ctrl+L asks for it.
long RepaintBytes(PtyTerminal& pty, const KeyCostConsole::Shot& shot) {
  pty.console->Present(shot.grid, shot.col, shot.row, shot.shape);
  const long start = pty.SyncedBytes();
  pty.Type("\x0c");
  pty.console->ReadEvent(100);
  return pty.SyncedBytes() - start;
}

void BM_KeyBytes(benchmark::State& state, const KeyCase& keyCase, bool repeatsAnyGlyph) {
  setenv("LC_ALL", "C.UTF-8", 1);
  PtyTerminal pty;
  if (!pty.Open()) {
    state.SkipWithError(pty.error.c_str());
    return;
  }
  if (repeatsAnyGlyph) pty.AnswerRepeatsAnyGlyph();
  KeyCostConsole console;
  console.pty = &pty;
  SetUpProgram(console);
  long bytes = 0, repaint = 0;
  Least least;
  for (auto _ : state) {
    console.keys = keyCase.keys;
    console.next = 0;
    console.shots.clear();
    mainMenuChoice = MenuChoice{};
    RunMainLoop(kMainMenu, RunOneCommand);
    // The presents made while key k was the last one read show its change.
    size_t key = 0;
    for (;; ++key) {
      if (key >= console.keys.size()) {
        state.SkipWithError("the measured key never came");
        return;
      }
      if (keyCase.measured >= 0 && static_cast<int>(key) == keyCase.measured) break;
      if (keyCase.measured < 0 && key >= 3) {
        const KeyCostConsole::Shot* last = nullptr;
        for (const auto& shot : console.shots)
          if (shot.keysRead == key + 1) last = &shot;
        if (last != nullptr && !ShowsText(last->grid, "Bike 001")) break;
      }
    }
    const KeyCostConsole::Shot* before = nullptr;
    const KeyCostConsole::Shot* after = nullptr;
    bytes = 0;
    for (const auto& shot : console.shots) {
      if (shot.keysRead <= key) before = &shot;
      if (shot.keysRead == key + 1) after = &shot, bytes += shot.bytes;
    }
    if (before == nullptr || after == nullptr) {
      state.SkipWithError("no screen before or after the key");
      return;
    }
    least = LeastBytes(*before, after->grid);
    repaint = RepaintBytes(pty, *after);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["repaint"] = static_cast<double>(repaint);
  state.counters["least"] = static_cast<double>(least.bytes);
  state.counters["cellsChanged"] = least.cells;
  state.counters["overLeast"] = least.bytes > 0 ? static_cast<double>(bytes) / static_cast<double>(least.bytes) : 0;
  SetConsole(nullptr);
}

// Each present waits for the terminal to have counted its bytes: the times here are not the point.
#define VELOMAR_KEY_BYTES(name, keyCase)                               \
  BENCHMARK_CAPTURE(BM_KeyBytes, name, keyCase, false)->Iterations(3); \
  BENCHMARK_CAPTURE(BM_KeyBytes, name##_any_glyph_repeated, keyCase, true)->Iterations(3)
VELOMAR_KEY_BYTES(menu_bar_move, kMenuBarMove);
VELOMAR_KEY_BYTES(pull_down_move, kPullDownMove);
VELOMAR_KEY_BYTES(option_menu_move_ride_form, kOptionMenuMove);
VELOMAR_KEY_BYTES(ride_picker_move_inside, kRidePickerMove);
VELOMAR_KEY_BYTES(bike_list_200_move_inside, kBikeListMove);
VELOMAR_KEY_BYTES(bike_list_scroll_one_row, kBikeListScroll);
VELOMAR_KEY_BYTES(typing_one_character, kTypeInPrompt);

}  // namespace

}  // namespace velomar

using namespace velomar;  // NOLINT: the entry points below are outside the namespace

BENCHMARK_MAIN();
