/*
 * Drawing calls change a grid of character cells in memory, and UpdateScreen hands that grid with
 * the cursor to the console. GetEvent and WaitEventOrTime do so before they wait, so callers draw
 * freely and seldom need to present the result themselves. Windows form a stack: opening one saves
 * the cells beneath it and the cursor, and closing restores them, so they must be closed in
 * reverse order. Pointer positions are kept between waits to turn mouse movement into key codes.
 * The text and number helpers at the end hold no state.
 */
#include "screen/screen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "screen/colours.h"

namespace velomar {

// Indexed by row and then column from zero; CellAt does the shift from the one-based coordinates
// used by the drawing functions.
CellGrid videoMemory;
int horizontalMouseSensitivity = 1;

namespace {

// The cursor is only remembered here; the console learns its place and shape at the next
// UpdateScreen.
int cursorCol = 1;
int cursorRow = 1;
CursorShape cursorShape = CursorShape::Normal;

// One level of the window stack: what CloseWindow needs to undo an opening.
struct Window {
  ScreenBlock area;  // the window and its shadow as they were before it opened
  int cursorCol, cursorRow;
  CursorShape cursorShape;
};
constexpr int kWindowDepth = 10;
Window windows[kWindowDepth];
// Number of windows open, and also the index of the next free entry; entries from here up hold
// stale data.
int windowCount = 0;

// Where the pointer stood when the last mouse move was reported (0: not known yet).
int pointerCol = 0;
int pointerRow = 0;
// Where the pointer was last seen, reported or not.
int seenCol = 0;
int seenRow = 0;

bool OnScreen(int col, int row) { return col >= 1 && col <= kScreenCols && row >= 1 && row <= kScreenRows; }

// Drawing functions rely on this check for clipping: a cell outside the screen is dropped, so
// frames and texts may hang over an edge.
void Put(int col, int row, uint8_t ch, uint8_t attr) {
  if (OnScreen(col, row)) CellAt(col, row) = Cell{ch, attr};
}

}  // namespace

// ---- start and end ---------------------------------------------------------

namespace {

// The text mode as found at start-up: blanks in light grey on black, the
// cursor home in its normal shape.
void ClearTextScreen() {
  for (auto& row : videoMemory)
    for (auto& cell : row) cell = Cell{' ', Attr(kLightGrey, kBlack)};
  cursorCol = cursorRow = 1;
  cursorShape = CursorShape::Normal;
}

}  // namespace

// Open windows are forgotten, not closed, since the cleared screen leaves nothing worth restoring.
// The blank grid reaches the console only with the next UpdateScreen.
void InitScreenServices() {
  ClearTextScreen();
  windowCount = 0;
  pointerCol = pointerRow = 0;
  seenCol = seenRow = 0;
  horizontalMouseSensitivity = 1;
}

// The blank screen is presented first, while the console is still in use, and only then is the
// terminal given back.
void RestoreTextScreen() {
  ClearTextScreen();
  UpdateScreen();
  TheConsole().Restore();
}

bool ColourScreen() { return TheConsole().HasColours(); }

// ---- text ------------------------------------------------------------------

void PutText(int col, int row, int fg, int bg, const std::string& text) {
  const uint8_t attr = Attr(fg, bg);
  // The cut is by length, not by end column; whatever still runs past column 80 is dropped cell by
  // cell in Put.
  const int length = std::min<int>(static_cast<int>(text.size()), kScreenCols);
  // The cast to uint8_t keeps codes above 127 positive where char is signed.
  for (int i = 0; i < length; ++i) Put(col + i, row, static_cast<uint8_t>(text[static_cast<size_t>(i)]), attr);
}

void PutCentred(int row, int fg, int bg, const std::string& text) {
  // A text of 10 characters starts at 40 - 5 = 35 and fills columns 35 to 44. From 80 characters
  // on the sum drops below 1, and the text starts at column 1.
  PutText(std::max(1, 40 - static_cast<int>(text.size()) / 2), row, fg, bg, text);
}

void PutBetween(int col1, int col2, int row, int fg, int bg, const std::string& text) {
  const int room = col2 - col1 + 1;
  const int length = static_cast<int>(text.size());
  // Between columns 10 and 20 there is room for 11; a text of 4 starts at 10 + 7 / 2 = 13, the odd
  // blank falling on the right. A text too long for the room starts at col1 and is not cut at
  // col2.
  PutText(length >= room ? col1 : col1 + (room - length) / 2, row, fg, bg, text);
}

// Both corners are included. If an end lies before its start nothing is painted, which FillFrame
// relies on for frames too small to have an inside.
void PaintScreen(int col1, int row1, int col2, int row2, int fg, int bg, uint8_t fillChar) {
  const uint8_t attr = Attr(fg, bg);
  for (int row = row1; row <= row2; ++row)
    for (int col = col1; col <= col2; ++col) Put(col, row, fillChar, attr);
}

void ClearBlock(int col1, int row1, int col2, int row2, int fg, int bg) {
  PaintScreen(col1, row1, col2, row2, fg, bg, ' ');
}

// ---- frames ----------------------------------------------------------------

FrameChars FrameCharsOf(int style) {
  // The values follow the member order of FrameChars: four corners, then across and down. They are
  // box-drawing characters of code page 437.
  switch (style) {
    case kBlankFrame: return {' ', ' ', ' ', ' ', ' ', ' '};
    case kSingleFrame: return {218, 191, 192, 217, 196, 179};
    case kDoubleFrame: return {201, 187, 200, 188, 205, 186};
    case kSingleAcrossDoubleDown: return {214, 183, 211, 189, 196, 186};
    case kDoubleAcrossSingleDown: return {213, 184, 212, 190, 205, 179};
    default: {
      // A style outside 0 to 4 is itself the character to draw, so 42 makes a frame of asterisks.
      // Only the low eight bits count.
      const auto ch = static_cast<uint8_t>(style);
      return {ch, ch, ch, ch, ch, ch};
    }
  }
}

void DrawFrame(int col1, int row1, int col2, int row2, int fg, int bg, int style) {
  const FrameChars f = FrameCharsOf(style);
  const uint8_t attr = Attr(fg, bg);
  // The sides stop short of the corners, which are written separately below.
  for (int col = col1 + 1; col < col2; ++col) {
    Put(col, row1, f.across, attr);
    Put(col, row2, f.across, attr);
  }
  for (int row = row1 + 1; row < row2; ++row) {
    Put(col1, row, f.down, attr);
    Put(col2, row, f.down, attr);
  }
  Put(col1, row1, f.topLeft, attr);
  Put(col2, row1, f.topRight, attr);
  Put(col1, row2, f.bottomLeft, attr);
  Put(col2, row2, f.bottomRight, attr);
}

void FillFrame(int col1, int row1, int col2, int row2, int fg, int bg, int style) {
  DrawFrame(col1, row1, col2, row2, fg, bg, style);
  ClearBlock(col1 + 1, row1 + 1, col2 - 1, row2 - 1, fg, bg);
}

void GrowFrame(int col1, int row1, int col2, int row2, int fg, int bg, int style) {
  // A few steps out from a 4 x 4 box at the centre; keys are not read meanwhile.
  constexpr int kSteps = 4;
  const int midCol = (col1 + col2) / 2;
  const int midRow = (row1 + row2) / 2;
  // The starting box is held inside the final one, so a frame smaller than 4 x 4 does not begin
  // larger than it ends.
  const int startCol1 = std::max(col1, midCol - 1), startCol2 = std::min(col2, midCol + 2);
  const int startRow1 = std::max(row1, midRow - 1), startRow2 = std::min(row2, midRow + 2);
  for (int step = 0; step < kSteps; ++step) {
    // Integer steps towards the final edge: for columns 10 to 30 the box starts at 19 to 22, then
    // goes through 17 to 24, 15 to 26 and 13 to 28.
    auto lerp = [&](int from, int to) { return from + (to - from) * step / kSteps; };
    FillFrame(lerp(startCol1, col1), lerp(startRow1, row1), lerp(startCol2, col2), lerp(startRow2, row2), fg, bg,
              style);
    // Each box must be presented before the pause, or the growth would happen unseen in memory.
    UpdateScreen();
    TheClock().Pause(15);
  }
  // The loop stops one step short, so the full size is drawn here. It is left for the caller's
  // next update to show.
  FillFrame(col1, row1, col2, row2, fg, bg, style);
}

void DrawColumn(int col, int row1, int row2, int fg, int bg, int style) {
  const uint8_t ch = FrameCharsOf(style).down;
  const uint8_t attr = Attr(fg, bg);
  for (int row = row1; row <= row2; ++row) Put(col, row, ch, attr);
}

// ---- windows ---------------------------------------------------------------

namespace {

// Saves what the window will cover, so it must run before anything of the window is drawn. The
// caller passes the frame's corners; room for the shadow is added here.
bool PushWindow(int col1, int row1, int col2, int row2, bool shadow) {
  // Refused before any state changes, so a caller that gets false has nothing to undo and must not
  // call CloseWindow for it.
  if (windowCount >= kWindowDepth) return false;
  Window& w = windows[windowCount++];
  // Must agree with the test in DrawShadow: a shadow drawn but not saved would remain after the
  // window closes.
  const bool hasShadow = shadow && col1 > 1;
  // A shadowed window at (10, 5)-(30, 10) saves (9, 5)-(30, 11). Clipping to the screen keeps the
  // block free of cells that could not be restored anyway.
  SaveBlock(std::max(1, hasShadow ? col1 - 1 : col1), std::max(1, row1), std::min(kScreenCols, col2),
            std::min(kScreenRows, hasShadow ? row2 + 1 : row2), w.area);
  w.cursorCol = cursorCol;
  w.cursorRow = cursorRow;
  w.cursorShape = cursorShape;
  return true;
}

// The shadow falls to the lower left: it starts one row below the top and ends one column before
// the right edge. Character 219 is a solid block, so the foreground grey is what shows.
void DrawShadow(int col1, int row1, int col2, int row2) {
  if (col1 <= 1) return;
  const uint8_t attr = Attr(kDarkGrey, kBlack);
  for (int row = row1 + 1; row <= row2 + 1; ++row) Put(col1 - 1, row, 219, attr);
  for (int col = col1 - 1; col <= col2 - 1; ++col) Put(col, row2 + 1, 219, attr);
}

bool OpenAnyWindow(int col1, int row1, int col2, int row2, int fg, int bg, int style, bool growing) {
  // Styles 5 to 9 carry a shadow, so 7 is the double frame, 2, with one. From 10 on the value is a
  // frame character and passes through unchanged.
  const bool shadow = style >= kWithShadow && style <= kWithShadow + kDoubleAcrossSingleDown;
  const int frameStyle = shadow ? style - kWithShadow : style;
  if (!PushWindow(col1, row1, col2, row2, shadow)) return false;
  if (shadow) DrawShadow(col1, row1, col2, row2);
  if (growing)
    GrowFrame(col1, row1, col2, row2, fg, bg, frameStyle);
  else
    FillFrame(col1, row1, col2, row2, fg, bg, frameStyle);
  return true;
}

}  // namespace

bool OpenWindow(int col1, int row1, int col2, int row2, int fg, int bg, int style) {
  return OpenAnyWindow(col1, row1, col2, row2, fg, bg, style, false);
}

bool OpenGrowingWindow(int col1, int row1, int col2, int row2, int fg, int bg, int style) {
  return OpenAnyWindow(col1, row1, col2, row2, fg, bg, style, true);
}

// Undoes the latest opening; with no window open it does nothing. Whatever was written inside the
// saved area in the meantime is lost, and the change shows at the next UpdateScreen.
void CloseWindow() {
  if (windowCount == 0) return;
  const Window& w = windows[--windowCount];
  // The block is put back whole, with the corners recorded when it was saved, shadow included.
  RestoreBlock(w.area.col1, w.area.row1, w.area.col2, w.area.row2, w.area);
  cursorCol = w.cursorCol;
  cursorRow = w.cursorRow;
  cursorShape = w.cursorShape;
}

int OpenWindowCount() { return windowCount; }

void ShowNotice(int col, int row, int fg, int bg, int style, const std::string& text) {
  const int length = static_cast<int>(text.size());
  // One column each side is for the frame: a text of 28 at column 25 gives a window from 25 to 54,
  // with exactly 28 columns inside.
  const bool opened = OpenWindow(col, row, col + length + 1, row + 2, fg, bg, style);
  // With the stack full the notice is still drawn, but nothing beneath it was saved.
  if (!opened) FillFrame(col, row, col + length + 1, row + 2, fg, bg, style);
  PutText(col + 1, row + 1, fg, bg, text);
  GetEvent();
  // Only a window opened here may be closed; otherwise the pop would remove the caller's window.
  if (opened) CloseWindow();
}

// Keeps its own saved block instead of a window, so it works even when the window stack is full.
KeyCode ShowPrompt(int col, int row, int fg, int bg, const std::string& text) {
  // An empty text gives a last column before the first, so nothing is saved, drawn or restored.
  const int last = std::min(kScreenCols, col + static_cast<int>(text.size()) - 1);
  ScreenBlock under;
  SaveBlock(col, row, last, row, under);
  PutText(col, row, fg, bg, text);
  const KeyCode key = GetEvent();
  RestoreBlock(col, row, last, row, under);
  return key;
}

// ---- saved blocks ----------------------------------------------------------

void SaveBlock(int col1, int row1, int col2, int row2, ScreenBlock& block) {
  block.col1 = col1;
  block.row1 = row1;
  block.col2 = col2;
  block.row2 = row2;
  // A block may be reused; without this the new cells would follow the old ones and every index
  // would be wrong.
  block.cells.clear();
  // Cells are stored row by row. Positions off the screen get a blank entry so that the index sum
  // in RestoreBlock still holds.
  for (int row = row1; row <= row2; ++row)
    for (int col = col1; col <= col2; ++col) block.cells.push_back(OnScreen(col, row) ? CellAt(col, row) : Cell{});
}

void RestoreBlock(int col1, int row1, int col2, int row2, const ScreenBlock& block) {
  // The width is that of the saved block, not of the part asked for. With a block starting at (10,
  // 5) and 10 wide, cell (12, 6) is at 1 * 10 + 2 = 12.
  const int width = block.col2 - block.col1 + 1;
  // Only the overlap of the request and the block is restored, so a request larger than the block
  // cannot read outside it.
  for (int row = std::max(row1, block.row1); row <= std::min(row2, block.row2); ++row)
    for (int col = std::max(col1, block.col1); col <= std::min(col2, block.col2); ++col)
      if (OnScreen(col, row)) {
        const int index = (row - block.row1) * width + (col - block.col1);  // at most 80 x 25
        CellAt(col, row) = block.cells[static_cast<size_t>(index)];
      }
}

int ScreenRows() { return kScreenRows; }

// ---- cursor ----------------------------------------------------------------

void MoveCursor(int col, int row) {
  // Unlike a drawn cell, a cursor position off the screen is moved to the nearest edge and not
  // ignored.
  cursorCol = std::clamp(col, 1, kScreenCols);
  cursorRow = std::clamp(row, 1, kScreenRows);
}

void ReadCursor(int& col, int& row, CursorShape& shape) {
  col = cursorCol;
  row = cursorRow;
  shape = cursorShape;
}

// Like the four shorthands below, this takes effect at the next UpdateScreen.
void SetCursorShape(CursorShape shape) { cursorShape = shape; }
void CursorNormal() { cursorShape = CursorShape::Normal; }
void CursorHalf() { cursorShape = CursorShape::Half; }
void CursorBlock() { cursorShape = CursorShape::Block; }
void CursorHidden() { cursorShape = CursorShape::Hidden; }

// ---- events ----------------------------------------------------------------

void UpdateScreen() { TheConsole().Present(videoMemory, cursorCol, cursorRow, cursorShape); }

namespace {

// A pointer move becomes a relative move once it is a row up or down, or more
// than the sensitivity across; smaller moves within one wait add up until they are.
KeyCode MouseMoveKey(const InputEvent& e) {
  // Noted for every move, reported or not, because the next wait starts measuring here.
  seenCol = e.col;
  seenRow = e.row;
  // Columns count from 1, so 0 can mark an unknown position. The first move sets only the starting
  // point and reports nothing.
  if (pointerCol == 0) {
    pointerCol = e.col;
    pointerRow = e.row;
    return 0;
  }
  KeyCode key = 0;
  // Rows are compared first, so a slanting move counts as up or down. With a sensitivity of 1,
  // going from column 40 to 41 gives nothing and to 42 gives MouseRight.
  if (e.row < pointerRow)
    key = MouseUp;
  else if (e.row > pointerRow)
    key = MouseDown;
  else if (e.col - pointerCol > horizontalMouseSensitivity)
    key = MouseRight;
  else if (pointerCol - e.col > horizontalMouseSensitivity)
    key = MouseLeft;
  // The starting point stays put after a move too small to report; that is how 40 to 41 to 42 adds
  // up to one MouseRight.
  if (key != 0) {
    pointerCol = e.col;
    pointerRow = e.row;
  }
  return key;
}

}  // namespace

KeyCode GetEvent() {
  UpdateScreen();
  // Every wait measures moves from where the pointer stands when it starts, as
  // the PC mouse did from the centre where each call put it: a small move left
  // over from an earlier wait does not count towards this one.
  if (seenCol != 0) {
    pointerCol = seenCol;
    pointerRow = seenRow;
  }
  for (;;) {
    const InputEvent e = TheConsole().ReadEvent(-1);
    if (e.kind == InputEvent::Key) return e.key;
    if (e.kind == InputEvent::MouseMove) {
      // Zero means the move was too small, and the wait goes on.
      if (KeyCode key = MouseMoveKey(e)) return key;
    }
  }
}

void WaitEventOrTime(int ms) {
  using std::chrono::steady_clock;
  UpdateScreen();
  // 500 ms gives 4 steps, about 400 ms in all. Anything under 200 ms gives no steps: the screen is
  // shown and the call returns at once.
  const int steps = ms / 100 - 1;
  for (int step = 0; step < steps; ++step) {
    // Each step has its own deadline, since a mouse event can end a read before the 100 ms are
    // over.
    const auto deadline = steady_clock::now() + std::chrono::milliseconds(100);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now()).count();
      // The time left is held at 0 or more, because a negative value is what GetEvent passes for
      // its open-ended wait.
      const InputEvent e = TheConsole().ReadEvent(static_cast<int>(std::max<long long>(left, 0)));
      if (e.kind == InputEvent::MouseMove) {
        // Not a move for anyone; only where the next wait starts measuring from.
        seenCol = e.col;
        seenRow = e.row;
      }
      // Codes from MouseUp to MouseLeftButton are passed over by this test and the next; those
      // below or above end the wait.
      if (e.kind == InputEvent::Key && e.key < MouseUp) return;  // a key, not a mouse button
      if (e.kind == InputEvent::Key && e.key > MouseLeftButton) return;
      // Checking the time as well keeps a steady stream of mouse events from stretching the step.
      if (e.kind == InputEvent::None || left <= 0) break;
    }
  }
}

void Beep(int hz, int ms) { TheConsole().Beep(hz, ms); }

// ---- devices ---------------------------------------------------------------

bool HasEgaOrVga() { return TheConsole().HasColours(); }
bool FileExists(const std::string& name) { return PlatformFileExists(name); }
bool PrinterReady() { return ThePrinter().Ready(); }

// ---- strings and numbers ---------------------------------------------------

std::string LeftAlign(const std::string& text, int width, char fill) {
  // A width of 0 or less must stop here: cast to size_t, a negative one would become huge.
  if (width <= 0) return {};
  std::string s = text.substr(0, static_cast<size_t>(width));
  // After the cut the text is at most width long, so this difference cannot go below zero.
  s.append(static_cast<size_t>(width) - s.size(), fill);
  return s;
}

std::string RightAlign(const std::string& text, int width, char fill) {
  if (width <= 0) return {};
  // Too long a text keeps its beginning, not its end: "12345" in a width of 3 gives "123".
  if (static_cast<int>(text.size()) >= width) return text.substr(0, static_cast<size_t>(width));
  return std::string(static_cast<size_t>(width) - text.size(), fill) + text;
}

std::string CentreAlign(const std::string& text, int width, char fill) {
  if (width <= 0) return {};
  if (static_cast<int>(text.size()) >= width) return text.substr(0, static_cast<size_t>(width));
  // An odd blank goes to the right: "abc" in a width of 6 gets one before and two after.
  const size_t before = (static_cast<size_t>(width) - text.size()) / 2;
  std::string s(before, fill);
  s += text;
  s.append(static_cast<size_t>(width) - s.size(), fill);
  return s;
}

std::string IntToText(long value) { return std::to_string(value); }

// The value is scaled to a whole number of its last decimal place, and the digits are then split
// by integer arithmetic. With two decimals 0.125 becomes 12.5, rounds to 13 and prints as 0.13.
std::string RealToText(double value, int decimals) {
  decimals = std::clamp(decimals, 0, 11);
  // Scaling a double by a small power of ten is exact in long double, so a true
  // half rounds away from zero, as the reports have always shown it.
  long double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const long double scaled = std::round(static_cast<long double>(value) * scale);
  // The limit stays below the largest long long, so the cast further down cannot overflow. Written
  // as a negation, the test also sends NaN this way, since comparisons with NaN are false.
  if (!(std::fabs(scaled) < 9.0e18L)) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
  }
  long long units = static_cast<long long>(scaled);
  // The sign is printed separately because the whole part may be 0: -0.5 with two decimals is -50
  // units, and 50 / 100 alone would lose the minus. A value that rounds to zero prints without
  // one.
  const bool negative = units < 0;
  if (negative) units = -units;
  char buffer[48];
  long long divisor = 1;
  for (int i = 0; i < decimals; ++i) divisor *= 10;
  // The remainder is padded with zeros to the number of decimals: 305 units print as 3 and 05, not
  // as 3 and 5.
  if (decimals > 0)
    std::snprintf(buffer, sizeof buffer, "%s%lld.%0*lld", negative ? "-" : "", units / divisor, decimals,
                  units % divisor);
  else
    std::snprintf(buffer, sizeof buffer, "%s%lld", negative ? "-" : "", units);
  return buffer;
}

// All or nothing: one character that is not a digit makes the result 0, so "12a" gives 0 and not
// 12. Callers cannot tell that from a real zero.
long TextToLong(const std::string& text) {
  if (text.empty()) return 0;
  size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  // A sign without digits is no number.
  if (i == text.size()) return 0;
  long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    // Tested before the next digit is added. Where long has 64 bits, 1000000000009 is the largest
    // value that gets through, and a longer number gives 0.
    if (value > 100000000000L) return 0;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

long TextToInt(const std::string& text) { return TextToLong(text); }

bool IsNumberText(const std::string& text) {
  // Nothing but these (no blanks, hexadecimal or infinities) is a number here.
  size_t i = 0;
  const size_t n = text.size();
  // Moves past a run of digits and returns how many there were, possibly none.
  auto digits = [&] {
    const size_t start = i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
  };
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < n && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // Digits on either side of the point will do, so "5." and ".5" pass while "." alone fails.
  if (mantissa == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    // An exponent sign needs digits after it: "1e" and "1e+" are refused.
    if (digits() == 0) return false;
  }
  // Anything left over, a trailing blank included, makes the text invalid.
  return i == n;
}

double TextToReal(const std::string& text) {
  // The check comes first because strtod by itself would take leading blanks, hexadecimal and
  // "inf", and would stop quietly at the first bad character.
  if (!IsNumberText(text)) return 0;
  const double value = std::strtod(text.c_str(), nullptr);
  // A well-formed number may still be too large: "1e999" becomes infinity in strtod and is
  // returned as 0.
  return std::isfinite(value) ? value : 0;
}

char HotLetter(const std::string& text) {
  // Lower-case letters are skipped, so "eXit" gives X.
  for (char c : text)
    if (c >= 'A' && c <= 'Z') return c;
  return 0;
}

}  // namespace velomar
