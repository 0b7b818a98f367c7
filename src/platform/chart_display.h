// Showing a finished chart (a canvas of PC colour numbers 0-15) on a terminal.
// Pure functions: the console gathers the facts about its terminal, asks which
// output fits, converts the canvas and writes the result itself.
//
// The chart stands in the area of the 80 x 25 text screen, the way the PC's text
// and graphics modes both filled the same monitor: as large as the area allows
// at its own 4:3 shape, centred, on black. Stretched to a window of another
// shape, its circles would turn into ellipses.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velomar {

enum class ChartOutput {
  Kitty,    // the kitty graphics protocol
  Sixel,    // DEC sixels
  Symbols,  // coloured Unicode (or ASCII) symbols, one per text cell
};

// What the console knows about its terminal.
struct TerminalFacts {
  std::string term;          // $TERM
  std::string termProgram;   // $TERM_PROGRAM (terminals that share TERM=xterm-256color)
  std::string vteVersion;    // $VTE_VERSION
  bool inTmux = false;       // $TMUX set: tmux redraws would erase graphics, so never use them
  bool kittyWindow = false;  // $KITTY_WINDOW_ID set
  // The terminal's answer to the primary device attributes query ESC [ c, for
  // example "\x1b[?63;1;2;4;6;9;15;22c" (parameter 4: sixel graphics); empty when
  // not asked or not answered.
  std::string deviceAttributes;
  // Pixel size of the text area that the chart covers (TIOCGWINSZ ws_xpixel and
  // ws_ypixel, scaled from the window's columns and rows to the 80 x 25 area);
  // 0 when the terminal does not say. Graphics are used only when it is known,
  // since an unscaled 640 x 480 image would be cropped.
  int pixelWidth = 0;
  int pixelHeight = 0;
};

// Reads $TERM, $TERM_PROGRAM, $VTE_VERSION, $TMUX and $KITTY_WINDOW_ID; the
// console adds the device attributes and the pixel size.
TerminalFacts TerminalFactsFromEnvironment();

// True when a device attributes answer lists parameter 4 (sixel graphics).
bool DeviceAttributesHaveSixel(const std::string& answer);

// Kitty where the terminal is kitty (or chafa's terminal database says it speaks
// the kitty protocol), sixel where the database or the device attributes say so;
// symbols inside tmux, where the pixel size is unknown, and everywhere else.
ChartOutput ChooseChartOutput(const TerminalFacts& facts);

// Where a picture of width x height stands when scaled to fit an area whole,
// keeping its shape, and centred in it. All zero for a size that is not positive.
struct ChartPlacement {
  int x = 0, y = 0, width = 0, height = 0;
};
ChartPlacement FitChart(int width, int height, int areaWidth, int areaHeight);

// The picture scaled as FitChart places it in an area of areaWidth x
// areaHeight pixels, the rest black (colour 0), row by row.
std::vector<uint8_t> ChartInArea(const uint8_t* pixels, int width, int height, int areaWidth, int areaHeight);

// The escape sequence that draws the chart fitted into pixelWidth x pixelHeight,
// covering cols x rows text cells from the top left cell (put the cursor there
// first; sixels also reset the scrolling margins and go there themselves). For
// Kitty and Sixel only; empty for Symbols or on failure.
std::string ChartToGraphicsSequence(const uint8_t* pixels, int width, int height, ChartOutput output, int cols,
                                    int rows, int pixelWidth, int pixelHeight);

// One text cell of the symbol picture: a UTF-8 character and its colours, both
// as PC colour numbers 0-15 (show them like the text screen's colours) and as RGB
// of the PC palette.
struct SymbolCell {
  std::string utf8;
  uint8_t fg = 7, bg = 0;
  uint8_t fgR = 0, fgG = 0, fgB = 0;
  uint8_t bgR = 0, bgG = 0, bgB = 0;
};

// One symbol as chafa chose it (a character, and its colours as 0xRRGGBB or
// negative for none) brought onto the PC palette: colours to their nearest PC
// colour, a quarter-cell symbol turned round so that the colour that matters is
// the foreground, a blank where both colours are one or the character cannot be
// shown (none, or not ASCII where unicode is false).
SymbolCell ChartSymbolCell(char32_t ch, int fgRgb, int bgRgb, bool unicode);

// The chart as cols x rows symbols, row by row (index = row * cols + col).
// unicode false restricts the symbols to ASCII (a terminal not in a UTF-8 locale).
std::vector<SymbolCell> ChartToSymbols(const uint8_t* pixels, int width, int height, int cols, int rows,
                                       bool unicode = true);

// The PC's 16 colours in RGB (0 black, 1 blue, ... 7 light grey, ... 15 white).
struct PaletteColour {
  uint8_t r, g, b;
};
extern const PaletteColour kPcPalette[16];

}  // namespace velomar
