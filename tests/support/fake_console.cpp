/*
 * Plays a script of keys and mouse moves to the program and records what it presents. Key, Type
 * and Move append to one queue, and ReadEvent takes from its front, so events arrive in the order
 * they were scripted. The free functions below read video memory instead, which can differ from
 * shown until the next Present.
 */
#include "support/fake_console.h"

#include <cstdio>
#include <cstring>

#include "base/grid.h"
#include "screen/screen.h"

namespace velomar {

void FakeConsole::Key(KeyCode key) {
  InputEvent e;
  e.kind = InputEvent::Key;
  e.key = key;
  script_.push_back(e);
}

void FakeConsole::Keys(std::initializer_list<KeyCode> keys) {
  for (KeyCode k : keys) Key(k);
}

void FakeConsole::Type(const std::string& text) {
  for (char c : text) Key(static_cast<KeyCode>(c));
}

void FakeConsole::Move(int col, int row) {
  InputEvent e;
  e.kind = InputEvent::MouseMove;
  e.col = col;
  e.row = row;
  script_.push_back(e);
}

// Only differing cells are copied and counted, so cellsSent adds up the changes over all presents,
// and presenting an unchanged screen adds nothing.
void FakeConsole::Present(const CellGrid& cells, int col, int row, CursorShape shape) {
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c)
      if (!(shown[r][c] == cells[r][c])) {
        shown[r][c] = cells[r][c];
        ++cellsSent;
      }
  cursorCol = col;
  cursorRow = row;
  cursorShape = shape;
  ++presents;
}

InputEvent FakeConsole::ReadEvent(int timeoutMs) {
  if (timeoutMs >= 0) ++timedWaits;
  if (script_.empty()) {
    // A timed wait on an empty script returns at once with a default event, as if the time had run
    // out. An untimed one could never end, so it throws instead of hanging the test.
    if (timeoutMs >= 0) return {};
    throw ScriptEnded{};
  }
  InputEvent e = script_.front();
  script_.pop_front();
  return e;
}

bool FakeConsole::ShowImage(const uint8_t* pixels, int width, int height, std::string* reason) {
  if (imageFails) {
    if (reason) *reason = "the terminal cannot show the chart";
    return false;
  }
  ++imagesShown;
  lastImage.assign(pixels, pixels + GridSize(width, height));
  lastImageWidth = width;
  lastImageHeight = height;
  // The next present repaints everything.
  std::memset(shown, 0xff, sizeof shown);
  return true;
}

// Stops at the right edge, so the result can be shorter than length.
std::string TextAt(int col, int row, int length) {
  std::string s;
  for (int c = col; c < col + length && c <= kScreenCols; ++c) s += static_cast<char>(CellAt(c, row).ch);
  return s;
}

std::string RowText(int row) { return TextAt(1, row, kScreenCols); }
int ForeAt(int col, int row) { return CellAt(col, row).attr & 15; }
// The low four bits of an attribute are the text colour and the next four the background: 31 gives
// 15 on 1.
int BackAt(int col, int row) { return (CellAt(col, row).attr >> 4) & 15; }

int FindOnRow(int row, const std::string& text) {
  auto pos = RowText(row).find(text);
  return pos == std::string::npos ? 0 : static_cast<int>(pos) + 1;
}

std::string ScreenDump() {
  std::string s;
  for (int r = 1; r <= kScreenRows; ++r) {
    std::string line = RowText(r);
    for (char& ch : line) {
      unsigned char u = static_cast<unsigned char>(ch);
      // Frame and shading characters lie outside printable ASCII and would garble a failure
      // message.
      if (u < 32 || u > 126) ch = '#';
    }
    char number[8];
    std::snprintf(number, sizeof number, "%2d|", r);
    s += number;
    s += line;
    s += "|\n";
  }
  return s;
}

}  // namespace velomar
