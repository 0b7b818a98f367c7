// The console: what stands in for the PC's text screen, keyboard, mouse and speaker.
// Everything above this folder sees only this interface; the real terminal's
// console and the tests' scripted fake both implement it.
#pragma once
#include <cstdint>
#include <string>

namespace velomar {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;

// One character cell of the text screen: a code page 437 byte and a PC attribute
// (foreground + 16 * background, colours 0-15).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

using CellGrid = Cell[kScreenRows][kScreenCols];  // [row - 1][col - 1]

enum class CursorShape : uint8_t { Hidden, Normal, Half, Block };

struct InputEvent {
  enum Kind : uint8_t {
    None,       // the wait timed out
    Key,        // key holds a finished KeyCode (keys, mouse buttons, the wheel)
    MouseMove,  // the pointer is now over cell (col, row), 1-based
  };
  Kind kind = None;
  uint8_t key = 0;
  int col = 0;
  int row = 0;
};

class Console {
 public:
  virtual ~Console() = default;

  // True when the terminal shows colours; false selects the monochrome defaults.
  virtual bool HasColours() const = 0;

  // Makes the terminal show `cells` and the cursor. Only what changed since the
  // previous call has to be sent.
  virtual void Present(const CellGrid& cells, int cursorCol, int cursorRow, CursorShape shape) = 0;

  // Waits at most timeoutMs milliseconds (negative: no limit) for one event.
  virtual InputEvent ReadEvent(int timeoutMs) = 0;

  // Refused input. The terminal can only ring its bell; the fake records tone and length.
  virtual void Beep(int hz, int ms) = 0;

  // Shows a finished chart: width * height palette indices 0-15 (PC colours),
  // row by row. It stays until the next Present, which repaints the whole text
  // screen. Returns false with a plain reason when the terminal cannot show it.
  virtual bool ShowImage(const uint8_t* pixels, int width, int height, std::string* reason) = 0;

  // Puts the terminal back as it was found. Safe to call more than once.
  virtual void Restore() = 0;
};

// The console the program runs on; set once by main() or by a test.
Console& TheConsole();
void SetConsole(Console* console);

}  // namespace velomar
