// The graphics library: a 640 x 480, 16-colour canvas (the VGA's high-resolution
// mode) with the drawing and text operations the charts use, in the manner of the
// PC graphics libraries. Nothing is shown while drawing; the finished canvas is
// handed to the console (Console::ShowImage).
//
// Text metrics:
// - DefaultFont is the 8 x 8 bitmap font; size n draws every font pixel as an
//   n x n block, so a character is 8n x 8n pixels. The user character size does
//   not apply to it.
// - TriplexFont is the Hershey Roman triplex stroke font. Size 4 draws it at its
//   design size, one font unit a pixel: capitals 21 pixels tall (TextHeight, the
//   height of the capitals above the baseline). Size n scales that by n / 4, the
//   user character size further by multX / divX across and multY / divY up, so
//   capitals are 21n/4 * multY/divY pixels tall. "No Matches Found" at size 7
//   (564 pixels) and "Please Wait" at size 9 (441) fit across the screen.
//   Descenders reach below the baseline by about a third of the height.
// - SetTextStyle resets the user character size to 1/1.
// - HorizDir reads left to right; VertDir reads upward (turned a quarter turn
//   anticlockwise). Justification applies to the text's box: for VertDir the
//   horizontal setting places its height (across x) and the vertical setting its
//   length (along y), so LeftText/TopText puts the box's left edge at x and the
//   end of the text at y.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velomar {

// Start-up registration of the driver and the stroked font built into the
// program (false: the program ends with exit code 1 or 2).
bool RegisterGraphicsDriver();
bool RegisterStrokedFont();
// Tests: make the next registrations fail (true) or succeed again (false).
void FailGraphicsRegistration(bool driver, bool font);

// Result codes of InitGraph (0 is success).
enum GraphResult : int {
  grOk = 0,
  grNoInitGraph = -1,
  grNotDetected = -2,
  grFileNotFound = -3,
  grInvalidDriver = -4,
  grNoLoadMem = -5,
  grFontNotFound = -8,
  grInvalidFont = -13,
};

// Detects the adapter and switches to its graphics mode; returns a GraphResult.
int InitGraph();
std::string GraphErrorMessage(int code);
void CloseGraph();
bool GraphicsActive();

int GetMaxX();  // 639
int GetMaxY();  // 479

void ClearDevice();  // all pixels colour 0, current point (0, 0)
void SetColor(int colour);
int GetPixel(int x, int y);  // 0 outside the screen
void Line(int x1, int y1, int x2, int y2);
void MoveTo(int x, int y);
void LineTo(int x, int y);
int GetX();
int GetY();
void Circle(int x, int y, int radius);

enum TextFont : int { DefaultFont = 0, TriplexFont = 1 };
enum TextDirection : int { HorizDir = 0, VertDir = 1 };
enum TextJustify : int { LeftText = 0, CenterText = 1, RightText = 2, BottomText = 0, TopText = 2 };

void SetTextStyle(int font, int direction, int size);
void SetUserCharSize(int multX, int divX, int multY, int divY);
void SetTextJustify(int horiz, int vert);
void OutTextXY(int x, int y, const std::string& text);
int TextWidth(const std::string& text);   // along the text
int TextHeight(const std::string& text);  // across it

// The canvas: GetMaxX() + 1 by GetMaxY() + 1 colour numbers, row by row.
const uint8_t* GraphPixels();
int GraphWidth();
int GraphHeight();

// Every OutTextXY since the last ClearDevice or InitGraph, with the settings it
// was written with: the tests read labels here instead of from pixels.
struct DrawnText {
  std::string text;
  int x, y;
  int colour;
  int font, direction, size;
  int horiz, vert;
  int multX, divX, multY, divY;
};
const std::vector<DrawnText>& DrawnTexts();

}  // namespace velomar
