// A console for benchmarks: keys come from a script, and every present is
// counted in changed cells and, when a pseudo-terminal is attached, in the
// bytes the real terminal console writes for it.
#pragma once
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "pty_terminal.h"
#include "support/fake_console.h"

namespace velomar {

class MeasuringConsole : public Console {
 public:
  PtyTerminal* pty = nullptr;  // none: cells only
  std::deque<KeyCode> script;
  KeyCode keyWhenScriptEnds = KeyEnter;
  std::vector<int> cellsPerPresent;
  std::vector<long> bytesPerPresent;
  // The grid of present number keepPresent (counted from 0) is kept.
  size_t keepPresent = std::numeric_limits<size_t>::max();
  CellGrid kept{};

  bool HasColours() const override { return true; }
  void Present(const CellGrid& grid, int col, int row, CursorShape shape) override {
    if (cellsPerPresent.size() == keepPresent) std::memcpy(kept, grid, sizeof kept);
    const int before = cells_.cellsSent;
    cells_.Present(grid, col, row, shape);
    cellsPerPresent.push_back(cells_.cellsSent - before);
    if (pty != nullptr) {
      const long start = pty->SyncedBytes();
      pty->console->Present(grid, col, row, shape);
      bytesPerPresent.push_back(pty->SyncedBytes() - start);
    }
  }
  InputEvent ReadEvent(int) override {
    InputEvent e;
    e.kind = InputEvent::Key;
    e.key = keyWhenScriptEnds;
    if (!script.empty()) {
      e.key = script.front();
      script.pop_front();
    }
    return e;
  }
  void Beep(int, int) override {}
  bool ShowImage(const uint8_t*, int, int, std::string*) override { return false; }
  void Restore() override {}

 private:
  FakeConsole cells_;
};

}  // namespace velomar
