// A scripted console for tests: feeds KeyCodes and mouse moves, records what
// the program showed, beeped and drew.
#pragma once
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "base/keys.h"
#include "platform/console.h"

namespace velomar {

// Thrown when the program waits for an event and the script has none left.
struct ScriptEnded {};

class FakeConsole : public Console {
 public:
  explicit FakeConsole(bool colours = true) : colours_(colours) {}

  // The script.
  void Key(KeyCode key);
  void Keys(std::initializer_list<KeyCode> keys);
  void Type(const std::string& text);  // each character as its KeyCode
  void Move(int col, int row);         // the pointer moves over a cell
  size_t Pending() const { return script_.size(); }

  // What the terminal would show now (as presented, not as in video memory).
  CellGrid shown{};
  int cursorCol = 1, cursorRow = 1;
  CursorShape cursorShape = CursorShape::Normal;
  int presents = 0;
  int cellsSent = 0;                       // cells that differed from the previous present
  std::vector<std::pair<int, int>> beeps;  // (hz, ms)
  int imagesShown = 0;
  std::vector<uint8_t> lastImage;
  int lastImageWidth = 0, lastImageHeight = 0;
  bool imageFails = false;  // ShowImage refuses, as a terminal too small would
  int restored = 0;
  int timedWaits = 0;  // ReadEvent calls with a time limit

  // Console
  bool HasColours() const override { return colours_; }
  void Present(const CellGrid& cells, int col, int row, CursorShape shape) override;
  InputEvent ReadEvent(int timeoutMs) override;
  void Beep(int hz, int ms) override { beeps.emplace_back(hz, ms); }
  bool ShowImage(const uint8_t* pixels, int width, int height, std::string* reason) override;
  void Restore() override { ++restored; }

 private:
  bool colours_;
  std::deque<InputEvent> script_;
};

// Reading video memory.
std::string RowText(int row);                      // the 80 characters of a row
std::string TextAt(int col, int row, int length);  // characters from (col, row)
int ForeAt(int col, int row);
int BackAt(int col, int row);
// Finds a text on a row; returns its column or 0.
int FindOnRow(int row, const std::string& text);
// The whole screen as 25 lines, for failure messages.
std::string ScreenDump();

}  // namespace velomar
