// Screen services: the 80 x 25 text screen kept in memory ("video memory"),
// windows and frames, events, and the string and number helpers everything
// above relies on. Columns 1-80, rows 1-25; attribute = fg + 16 * bg.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/keys.h"
#include "platform/console.h"

namespace velomar {

// ---- start and end -------------------------------------------------------
// Binds the screen to the console, clears video memory, notes the cursor.
void InitScreenServices();
// Puts the text screen back as found at start-up (the console restores the terminal).
void RestoreTextScreen();

// True on a colour screen; false selects the widgets' monochrome defaults.
bool ColourScreen();

// The cells as the program last wrote them. Tests read them; widgets may too.
extern CellGrid videoMemory;
inline Cell& CellAt(int col, int row) { return videoMemory[row - 1][col - 1]; }
inline uint8_t Attr(int fg, int bg) { return static_cast<uint8_t>((fg & 15) + 16 * (bg & 15)); }

// ---- text ------------------------------------------------------------------
// Texts are code page 437 bytes; they are cut at column 80.
void PutText(int col, int row, int fg, int bg, const std::string& text);
void PutCentred(int row, int fg, int bg, const std::string& text);  // from 40 - length div 2
void PutBetween(int col1, int col2, int row, int fg, int bg, const std::string& text);
void ClearBlock(int col1, int row1, int col2, int row2, int fg, int bg);
void PaintScreen(int col1, int row1, int col2, int row2, int fg, int bg, uint8_t fillChar);

// ---- frames and windows ----------------------------------------------------
// Frame styles; any other value draws that character all round.
constexpr int kBlankFrame = 0;
constexpr int kSingleFrame = 1;
constexpr int kDoubleFrame = 2;
constexpr int kSingleAcrossDoubleDown = 3;
constexpr int kDoubleAcrossSingleDown = 4;
void DrawFrame(int col1, int row1, int col2, int row2, int fg, int bg, int style);
void FillFrame(int col1, int row1, int col2, int row2, int fg, int bg, int style);
void GrowFrame(int col1, int row1, int col2, int row2, int fg, int bg, int style);
void DrawColumn(int col, int row1, int row2, int fg, int bg, int style);
// The frame characters of a style (0-4), for widgets that draw junctions.
struct FrameChars {
  uint8_t topLeft, topRight, bottomLeft, bottomRight, across, down;
};
FrameChars FrameCharsOf(int style);

// Window styles 0-4 are the frame styles, 5-9 the same with a shadow
// (character 219, dark grey on black) one column left and one row below, unless at column 1.
constexpr int kWithShadow = 5;  // added to a frame style
// The stack is 10 deep; a push beyond that is refused and returns false.
bool OpenWindow(int col1, int row1, int col2, int row2, int fg, int bg, int style);
bool OpenGrowingWindow(int col1, int row1, int col2, int row2, int fg, int bg, int style);
void CloseWindow();  // pops: area, cursor position and shape come back
int OpenWindowCount();

// Framed window (col, row)-(col + length + 1, row + 2) with the text inside;
// waits for one event of GetEvent and closes.
void ShowNotice(int col, int row, int fg, int bg, int style, const std::string& text);
// The text shown over one row until the next event, which is returned; the row is restored.
KeyCode ShowPrompt(int col, int row, int fg, int bg, const std::string& text);

// ---- saved blocks ----------------------------------------------------------
struct ScreenBlock {
  int col1 = 0, row1 = 0, col2 = 0, row2 = 0;
  std::vector<Cell> cells;
};
void SaveBlock(int col1, int row1, int col2, int row2, ScreenBlock& block);
// Puts back the part (col1, row1)-(col2, row2) of a saved block, taken from the same positions.
void RestoreBlock(int col1, int row1, int col2, int row2, const ScreenBlock& block);
int ScreenRows();  // 25

// ---- cursor ----------------------------------------------------------------
void MoveCursor(int col, int row);
void ReadCursor(int& col, int& row, CursorShape& shape);
void SetCursorShape(CursorShape shape);
void CursorNormal();
void CursorHalf();
void CursorBlock();
void CursorHidden();

// ---- events ----------------------------------------------------------------
// Shows the screen, then waits for one key or mouse event. Mouse moves count
// from where the pointer stood when the wait began: a row up or down gives
// MouseUp or MouseDown, more than horizontalMouseSensitivity columns MouseLeft
// or MouseRight.
KeyCode GetEvent();
extern int horizontalMouseSensitivity;  // 1 until a menu sets its own
// Waits at most ms div 100 - 1 steps of 100 ms; a key ends it early and is consumed.
// Mouse events do not end it.
void WaitEventOrTime(int ms);
// Shows the screen now (GetEvent does this itself before it waits).
void UpdateScreen();
// Sounds the speaker: refused input.
void Beep(int hz, int ms);

// ---- devices ---------------------------------------------------------------
bool HasEgaOrVga();  // a terminal with colours
bool FileExists(const std::string& name);
bool PrinterReady();

// ---- strings and numbers ---------------------------------------------------
// Each gives exactly `width` characters; a longer text is cut to its first `width`.
std::string LeftAlign(const std::string& text, int width, char fill = ' ');
std::string RightAlign(const std::string& text, int width, char fill = ' ');
std::string CentreAlign(const std::string& text, int width, char fill = ' ');
std::string IntToText(long value);
// Rounded to `decimals` places, no leading blanks, a minus sign when negative.
std::string RealToText(double value, int decimals);
long TextToInt(const std::string& text);     // 0 if empty or invalid
long TextToLong(const std::string& text);    // 0 if empty or invalid
double TextToReal(const std::string& text);  // 0 if empty or invalid
// A number as TextToReal reads it: optional sign, digits with an optional
// point, optional exponent.
bool IsNumberText(const std::string& text);

// The first capital letter A-Z of a text, or 0 when it has none.
char HotLetter(const std::string& text);

}  // namespace velomar
