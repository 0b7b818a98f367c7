// What the terminal's terminfo description says, read once at start from the
// system's database (libtinfo): the strings the encoder draws with, and the
// ones the console takes and gives back the terminal with and reads its keys
// by. The one place that asks terminfo anything.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"

namespace velomar {

// How the terminal shows the PC's colours.
enum class ColourDepth : uint8_t {
  None,     // no colours: bold, reverse video and blanks stand in
  Eight,    // 8 ANSI colours; bright foregrounds become bold
  Sixteen,  // the 16 ANSI colours
};

// What the encoder draws with: the description's strings (parameters in
// terminfo's notation, padding allowed) and flags, and the window size.
struct TerminalCaps {
  ColourDepth depth = ColourDepth::None;
  int cols = kScreenCols, rows = kScreenRows;
  bool autoMargins = true;       // am: writing the last column wraps
  bool wrapGlitch = true;        // xenl: ...only when the next character comes
  bool backColourErase = false;  // bce: erased cells take the current background
  // Not in the description: how the console set up the tty, and what the
  // terminal itself showed it can do.
  bool rawLineFeed = true;       // "\n" reaches the terminal as it is (onlcr off)
  bool repeatsAnyGlyph = false;  // rep repeats glyphs beyond ASCII too
  std::string cup, home, hpa, vpa, cuf, cuf1, cub, cub1, cud, cud1, cuu, cuu1, cr;
  std::string clear, el, ech, rep;
  std::string sgr0, bold, rev, setaf, setab, smacs, rmacs, enacs;
  std::string civis, cnorm, cvvis, smam, rmam;
};

// What the console needs beyond drawing.
struct TerminalModes {
  std::string smcup, rmcup;                      // the alternate screen
  std::string smkx, rmkx;                        // the keypad's application mode
  std::string csr;                               // the scrolling region
  std::string rmir;                              // insert mode off
  std::string bel, flash;                        // the bell, or a flash where there is none
  std::string setCursorStyle, resetCursorStyle;  // Ss, Se
  std::string cursorReport;                      // u7: asks where the cursor stands
  bool mouse = false;                            // kmous: the terminal sends mouse reports
  int namedRows = 0, namedCols = 0;              // the description's size; 0 where it names none
  // acsc: the character that draws each VT100 line-drawing letter between
  // smacs and rmacs; 0 where the terminal has none for it.
  char lineDrawing[128] = {};
  // Key sequences the description names, with the KeyCode each stands for.
  std::vector<std::pair<std::string, uint8_t>> keys;
};

struct TerminalDescription {
  TerminalCaps caps;
  TerminalModes modes;
};

// Reads the description of terminal type `term`; no terminal is touched.
// False with a plain reason where the type is unknown or cannot move the
// cursor (dumb and printing terminals).
bool ReadTerminalDescription(const char* term, TerminalDescription& description, std::string* error);

// A capability with its parameters filled in and its padding removed.
std::string ExpandCap(const std::string& cap, int p1 = 0, int p2 = 0);

}  // namespace velomar
