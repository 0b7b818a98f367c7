// Turning the console's cells into the bytes a terminal needs to show them.
// A pure function from what the terminal shows now (and how its attributes
// and cursor stand) and what it should show next to the bytes that take it
// there, over the terminal's own capabilities, so every terminal kind can be
// checked without one. It sends only the cells that change, by the shortest
// cursor movement, runs of one glyph repeated (rep) where that is shorter,
// with one combined attribute sequence where the look changes and never a
// reset at the end: the next update starts where this one ended.
#pragma once
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/terminal_caps.h"

namespace velomar {

// How one PC attribute (foreground + 16 * background) is drawn.
struct CellLook {
  int fg = -1, bg = -1;  // terminal colour numbers; -1 with no colours
  bool bold = false;
  bool reverse = false;
  bool hideText = false;  // foreground equal to background: only the background shows
  bool operator==(const CellLook&) const = default;
};
CellLook LookOfAttribute(uint8_t attr, ColourDepth depth);

// The ANSI colour number of a PC colour 0-15 (the PC swaps red with blue and
// cyan with yellow/brown relative to ANSI).
int AnsiColourOfPc(int pcColour);

// A glyph with this bit set is a character of the terminal's line-drawing
// set (the low byte, sent between smacs and rmacs); otherwise it is Unicode.
constexpr char32_t kLineDrawingGlyph = 0x80000000u;

// One cell as the terminal is to show it. Every glyph is one column wide.
struct GlyphCell {
  char32_t glyph = U' ';
  uint8_t attr = 0x07;
  bool operator==(const GlyphCell&) const = default;
};
using GlyphGrid = GlyphCell[kScreenRows][kScreenCols];

enum class CursorLook : int8_t { Unknown = -1, Hidden = 0, Normal = 1, VeryVisible = 2 };

// Where the cursor stands and which attributes are on, as far as the bytes
// sent tell.
struct TerminalPen {
  int row = -1, col = -1;  // 0-based; -1: not known
  // Just written the last column: the cursor stands there, waiting to wrap
  // with the next character (am with xenl).
  bool wrapPending = false;
  bool attrsKnown = false;
  int fg = -1, bg = -1;  // -1: the terminal's default
  bool bold = false, reverse = false, lineDrawing = false;
};

// What the terminal shows and how it stands. A fresh state knows nothing:
// the first update clears the window and paints it.
struct TerminalState {
  enum class Screen : uint8_t {
    Unknown,  // anything may be there
    Cleared,  // blank in the terminal's default colours, which may be any
    Known,    // `shown` is what the terminal shows
  };
  Screen screen = Screen::Unknown;
  GlyphGrid shown{};
  TerminalPen pen;
  CursorLook cursor = CursorLook::Unknown;

  // The terminal may hold anything now (a resize, an image, Ctrl+L).
  void Forget() { *this = TerminalState{}; }
};

// Appends to `out` what makes the terminal show `next` with the cursor at
// (cursorRow, cursorCol), 0-based, in the given look, and brings `state` up to
// date. A terminal that cannot hide its cursor shows a hidden one on the
// screen's last cell, whatever the update.
void EncodeUpdate(const GlyphGrid& next, int cursorRow, int cursorCol, CursorLook cursor, const TerminalCaps& caps,
                  TerminalState& state, std::string& out);

// Appends what clears the whole window to the terminal's default colours
// and leaves the attributes reset and the cursor at the top left. (An update
// of a terminal that knows nothing clears it black itself.)
void EncodeClear(const TerminalCaps& caps, TerminalState& state, std::string& out);

// What follows a glyph to show it n times in all: the description's rep
// with its character taken off. Empty where rep does not begin with it.
std::string RepeatAfterGlyph(const TerminalCaps& caps, int n);

// Appends what resets the attributes (and leaves the line-drawing set), as
// the terminal must be left for whatever runs after the program.
void EncodeAttributeReset(const TerminalCaps& caps, TerminalState& state, std::string& out);

}  // namespace velomar
