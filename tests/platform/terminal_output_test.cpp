// The bytes the console sends for its cells, read back by a real terminal
// emulator (libvterm): on the descriptions of every terminal kind Velomar runs
// on, whatever sequence of screens, the terminal ends up showing exactly the
// cells, colours and cursor asked for; and the bytes themselves carry only
// what changed.
#include "support/terminal_emulator.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/terminal_output.h"

namespace velomar {

namespace {

// The description of a terminal type from the system's terminfo database.
TerminalCaps CapsOf(const char* term, ColourDepth depth, int cols = kScreenCols, int rows = kScreenRows) {
  TerminalDescription description;
  std::string error;
  if (!ReadTerminalDescription(term, description, &error)) {
    ADD_FAILURE() << "no terminfo entry for " << term << ": " << error;
    return {};
  }
  TerminalCaps caps = description.caps;
  caps.depth = depth;
  caps.cols = cols;
  caps.rows = rows;
  return caps;
}

// Screens like the program's: a shaded background, then windows, frames,
// highlights, blank fields and typed text changing from one screen to the next.
class ScreenMaker {
 public:
  explicit ScreenMaker(unsigned seed) : random_(seed) {
    for (auto& row : grid_)
      for (GlyphCell& cell : row) cell = GlyphCell{U'▒', 0x17};
  }
  const GlyphGrid& grid() const { return grid_; }

  void Change() {
    const int edits = Pick(1, 4);
    for (int e = 0; e < edits; ++e) {
      const int top = Pick(0, kScreenRows - 1), left = Pick(0, kScreenCols - 1);
      const int height = Pick(1, 6), width = Pick(1, 40);
      const uint8_t attr = static_cast<uint8_t>(Pick(0, 255));
      const int kind = Pick(0, 4);
      for (int r = top; r < std::min(kScreenRows, top + height); ++r)
        for (int c = left; c < std::min(kScreenCols, left + width); ++c)
          grid_[r][c] = GlyphCell{GlyphOfKind(kind), attr};
    }
    // Now and then one cell only, as typing does.
    if (Pick(0, 2) == 0) grid_[Pick(0, kScreenRows - 1)][Pick(0, kScreenCols - 1)].glyph = Letter(U'a');
  }
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  char32_t Letter(char32_t first) { return first + static_cast<char32_t>(Pick(0, 25)); }

 private:
  char32_t GlyphOfKind(int kind) {
    static constexpr char32_t kText[] = U"Velomar ride Data é ═║╔";
    switch (kind) {
      case 0: return U' ';
      case 1: return kText[Pick(0, static_cast<int>(std::size(kText)) - 2)];
      case 2: return kLineDrawingGlyph | U"qxla"[Pick(0, 3)];
      case 3: return U'▒';
      default: return Letter(U'A');
    }
  }
  std::mt19937 random_;
  GlyphGrid grid_;
};

// terminfo's rep names its character in one byte, and terminals repeat no
// other (tmux before 3.5): every repeat follows a byte of ASCII.
void ExpectRepeatsOnlyAscii(const std::string& out, const std::string& where) {
  for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
    const size_t end = out.find_first_not_of("0123456789", at + 2);
    if (end == std::string::npos || end == at + 2 || out[end] != 'b') continue;
    EXPECT_TRUE(at > 0 && static_cast<unsigned char>(out[at - 1]) < 0x80)
        << where << ": a repeat of a glyph beyond ASCII";
  }
}

struct TerminalKind {
  const char* term;
  ColourDepth depth;
  int cols, rows;
  void (*adjust)(TerminalCaps&) = nullptr;  // a description that differs from the one installed
};

TEST(TerminalOutput, EveryTerminalKindShowsExactlyTheCellsAfterEveryUpdate) {
  const TerminalKind kinds[] = {
      {"xterm-256color", ColourDepth::Sixteen, 80, 25},
      {"tmux-256color", ColourDepth::Sixteen, 80, 25},
      {"xterm", ColourDepth::Eight, 80, 25},
      {"linux", ColourDepth::Eight, 80, 25},
      {"vt100", ColourDepth::None, 80, 25},
      {"screen", ColourDepth::Eight, 80, 25},
      {"xterm-256color", ColourDepth::Sixteen, 100, 30},  // a larger window: the screen at its top left
      // A terminal that repeats glyphs beyond ASCII too (xterm, VTE, kitty).
      {"xterm-256color", ColourDepth::Sixteen, 80, 25, [](TerminalCaps& c) { c.repeatsAnyGlyph = true; }},
      {"xterm-256color", ColourDepth::Sixteen, 100, 30, [](TerminalCaps& c) { c.repeatsAnyGlyph = true; }},
      {"linux", ColourDepth::Eight, 90, 27},
      // A reset that does not name the end of the line-drawing set, and a
      // terminal with none of the short moves: only cup.
      {"xterm", ColourDepth::Eight, 80, 25, [](TerminalCaps& c) { c.sgr0 = "\x1b[m"; }},
      // Back to the first column, but no way forward from there except cup.
      {"xterm-256color", ColourDepth::Sixteen, 80, 25, [](TerminalCaps& c) { c.hpa = c.cuf = c.cuf1 = ""; }},
      {"xterm-256color", ColourDepth::Sixteen, 80, 25,
       [](TerminalCaps& c) {
         c.hpa = c.vpa = c.cuf = c.cuf1 = c.cub = c.cub1 = c.cud = c.cud1 = c.cuu = c.cuu1 = c.cr = c.home = "";
       }},
  };
  for (const TerminalKind& kind : kinds) {
    TerminalCaps caps = CapsOf(kind.term, kind.depth, kind.cols, kind.rows);
    if (kind.adjust != nullptr) kind.adjust(caps);
    Emulator emulator(kind.rows, kind.cols);
    TerminalState state;
    ScreenMaker maker(7);
    for (int step = 0; step < 150 && !testing::Test::HasFailure(); ++step) {
      if (step > 0) maker.Change();
      const int row = maker.Pick(0, kScreenRows - 1), col = maker.Pick(0, kScreenCols - 1);
      const auto look = static_cast<CursorLook>(maker.Pick(0, 2));
      std::string out;
      EncodeUpdate(maker.grid(), row, col, look, caps, state, out);
      emulator.Feed(out);
      const std::string where = std::string(kind.term) + " " + std::to_string(kind.cols) + "x" +
                                std::to_string(kind.rows) + " step " + std::to_string(step);
      ExpectShows(emulator, maker.grid(), kind.depth, where);
      if (look != CursorLook::Hidden) {
        EXPECT_TRUE(emulator.CursorVisible()) << where;
        EXPECT_EQ(emulator.Cursor().row, row) << where;
        EXPECT_EQ(emulator.Cursor().col, col) << where;
      } else if (!caps.civis.empty()) {
        EXPECT_FALSE(emulator.CursorVisible()) << where;
      } else {
        // A vt100 cannot hide its cursor: it stands in one place whatever changed.
        EXPECT_EQ(emulator.Cursor().row, kScreenRows - 1) << where;
        EXPECT_EQ(emulator.Cursor().col, kScreenCols - 1) << where;
      }
      if (!caps.repeatsAnyGlyph) ExpectRepeatsOnlyAscii(out, where);
      // Now and then the terminal is garbled and the state forgotten (a
      // resize, Ctrl+L): the next update repaints it whole.
      if (step % 40 == 39) {
        emulator.Feed("\x1b[1;31mgarbage\x1b[5;5H\x1b[44mmore\r\n");
        state.Forget();
      }
    }
  }
}

// The bytes for small changes, where the shortest forms are known. Each case
// starts from a screen of black dots on grey with the cursor at row 11,
// column 21; `before` is sent first, then the change is measured.
TEST(TerminalOutput, SendsOnlyWhatChanged) {
  struct Case {
    const char* what;
    const char* term;
    ColourDepth depth;
    void (*before)(GlyphGrid&);
    void (*change)(GlyphGrid&);
    int cursorRow, cursorCol;
    CursorLook cursor;
    const char* bytes;
    void (*adjust)(TerminalCaps&) = nullptr;  // a description that differs from the one installed
  } cases[] = {
      {"nothing changed", "xterm-256color", ColourDepth::Sixteen, nullptr, [](GlyphGrid&) {}, 10, 20,
       CursorLook::Normal, ""},
      {"a character typed where the cursor stands, in the colours already set", "xterm-256color", ColourDepth::Sixteen,
       nullptr,
       [](GlyphGrid& g) {
         g[10][20] = GlyphCell{U'x', 0x70};
       },
       10, 21, CursorLook::Normal, "x"},
      {"only the foreground changes: the background is not sent again", "xterm-256color", ColourDepth::Sixteen,
       [](GlyphGrid& g) {
         g[10][20] = GlyphCell{U'x', 0x70};
       },
       [](GlyphGrid& g) {
         g[10][20] = GlyphCell{U'x', 0x7E};
       },
       10, 21, CursorLook::Normal, "\b\x1b[93mx"},
      {"bold ends: one reset, joined to the colours that follow", "xterm", ColourDepth::Eight,
       [](GlyphGrid& g) {
         g[10][20] = GlyphCell{U'x', 0x7E};
       },
       [](GlyphGrid& g) {
         g[10][21] = GlyphCell{U'y', 0x70};
       },
       10, 22, CursorLook::Normal, "\x1b[0;30;47my"},
      {"with colours a long blank run is written, as one blank repeated: an erased cell would keep no foreground of "
       "its own; two rows down is two line feeds",
       "xterm-256color", ColourDepth::Sixteen, nullptr,
       [](GlyphGrid& g) {
         for (int c = 10; c < 50; ++c) g[12][c] = GlyphCell{U' ', 0x10};
       },
       10, 20, CursorLook::Normal, "\n\n\x1b[10D\x1b[44m \x1b[39b\x1b[11;21H"},
      {"without colours a blank run to the end of the row is erased", "vt100", ColourDepth::None, nullptr,
       [](GlyphGrid& g) {
         for (int c = 10; c < 80; ++c) g[12][c] = GlyphCell{U' ', 0x07};
       },
       10, 20, CursorLook::Normal, "\n\n\x1b[10D\x1b[0m\x1b[K\x1b[11;21H"},
      {"the background changes, the foreground already set is not sent again (no rep in this description)",
       "tmux-256color", ColourDepth::Sixteen, nullptr,
       [](GlyphGrid& g) {
         for (int c = 10; c < 20; ++c) g[12][c] = GlyphCell{U' ', 0x10};
       },
       10, 20, CursorLook::Normal, "\n\n\x1b[10D\x1b[44m          \x1b[2A"},
      {"a row of the background where the terminal repeats any glyph: the glyph and a repeat to the last column",
       "xterm-256color", ColourDepth::Sixteen, nullptr,
       [](GlyphGrid& g) {
         for (GlyphCell& cell : g[12]) cell = GlyphCell{U'▒', 0x17};
       },
       10, 20, CursorLook::Normal, "\n\n\r\x1b[37;44m▒\x1b[79b\x1b[11;21H",
       [](TerminalCaps& c) { c.repeatsAnyGlyph = true; }},
      {"from the last column to the start of the next row: CR LF", "xterm-256color", ColourDepth::Sixteen, nullptr,
       [](GlyphGrid& g) {
         g[12][79] = g[13][0] = GlyphCell{U'x', 0x70};
       },
       10, 20, CursorLook::Normal, "\n\n\x1b[59Cx\r\nx\x1b[11;21H"},
      {"a cursor the terminal cannot hide stands on the last cell", "vt100", ColourDepth::None, nullptr,
       [](GlyphGrid&) {}, 3, 3, CursorLook::Hidden, "\x1b[25;80H"},
      {"two changes close together: the cells between are sent again instead of a move", "xterm-256color",
       ColourDepth::Sixteen, nullptr,
       [](GlyphGrid& g) {
         g[10][24] = GlyphCell{U'a', 0x70};
         g[10][26] = GlyphCell{U'b', 0x70};
       },
       10, 27, CursorLook::Normal, "....a.b"},
      {"without colours a change of colours that shows the same is not sent", "vt100", ColourDepth::None, nullptr,
       [](GlyphGrid& g) {
         g[10][20] = GlyphCell{U'.', 0x71};  // black or blue on grey: both reverse video
       },
       10, 20, CursorLook::Normal, ""},
      {"the cursor hidden", "xterm-256color", ColourDepth::Sixteen, nullptr, [](GlyphGrid&) {}, 3, 3,
       CursorLook::Hidden, "\x1b[?25l"},
  };
  for (const Case& c : cases) {
    TerminalCaps caps = CapsOf(c.term, c.depth);
    if (c.adjust != nullptr) c.adjust(caps);
    GlyphGrid grid;
    for (auto& row : grid)
      for (GlyphCell& cell : row) cell = GlyphCell{U'.', 0x70};
    TerminalState state;
    std::string out;
    EncodeUpdate(grid, 10, 20, CursorLook::Normal, caps, state, out);
    if (c.before != nullptr) {
      c.before(grid);
      EncodeUpdate(grid, 10, 21, CursorLook::Normal, caps, state, out);
    }
    Emulator emulator(kScreenRows, kScreenCols);
    emulator.Feed(out);
    out.clear();
    c.change(grid);
    EncodeUpdate(grid, c.cursorRow, c.cursorCol, c.cursor, caps, state, out);
    EXPECT_EQ(out, c.bytes) << c.what;
    emulator.Feed(out);
    ExpectShows(emulator, grid, c.depth, c.what);
  }
}

TEST(TerminalOutput, AFreshTerminalIsResetAndClearedBlack) {
  const TerminalCaps caps = CapsOf("xterm-256color", ColourDepth::Sixteen);
  GlyphGrid grid{};
  TerminalState state;
  std::string out;
  EncodeUpdate(grid, 0, 0, CursorLook::Hidden, caps, state, out);
  // Black, never the terminal's default, where erasing keeps the background.
  EXPECT_EQ(out.rfind("\x1b(B\x1b[0;30;40m\x1b[H\x1b[2J", 0), 0u) << testing::PrintToString(out.substr(0, 20));
}

TEST(TerminalOutput, NoUpdateEndsWithAResetAndTheRestoreLeavesOneOnlyWhenNeeded) {
  for (const TerminalKind& kind :
       {TerminalKind{"xterm-256color", ColourDepth::Sixteen, 80, 25}, TerminalKind{"linux", ColourDepth::Eight, 80, 25},
        TerminalKind{"vt100", ColourDepth::None, 80, 25}}) {
    const TerminalCaps caps = CapsOf(kind.term, kind.depth);
    Emulator emulator(kind.rows, kind.cols);
    TerminalState state;
    // The last cell sent is dark on light: colours, or reverse video without them.
    GlyphGrid grid;
    for (auto& row : grid)
      for (GlyphCell& cell : row) cell = GlyphCell{U'x', 0x70};
    std::string out;
    EncodeUpdate(grid, 0, 0, CursorLook::Hidden, caps, state, out);
    emulator.Feed(out);
    EXPECT_FALSE(emulator.PenIsReset()) << kind.term << ": the colours stay set for the next update";
    out.clear();
    EncodeAttributeReset(caps, state, out);
    emulator.Feed(out);
    EXPECT_TRUE(emulator.PenIsReset()) << kind.term;
    out.clear();
    EncodeAttributeReset(caps, state, out);
    EXPECT_EQ(out, "") << kind.term << ": already reset";
  }
}

TEST(TerminalOutput, CapabilitiesLoseTheirPaddingAndTakeTheirParameters) {
  EXPECT_EQ(ExpandCap("\x1b[%i%p1%d;%p2%dH$<5>", 4, 9), "\x1b[5;10H");
  EXPECT_EQ(ExpandCap("\x1b[1m$<2>"), "\x1b[1m");
  EXPECT_EQ(ExpandCap("$<2/>\x1b[m$<3*>"), "\x1b[m");
  EXPECT_EQ(ExpandCap(""), "");
}

TEST(Colours, PcColoursAreTheTerminalsOwnAnsiColours) {
  // PC: 0 black 1 blue 2 green 3 cyan 4 red 5 magenta 6 brown 7 grey, +8 bright.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(AnsiColourOfPc(pc), expected[pc]) << pc;

  CellLook whiteOnBlue = LookOfAttribute(15 + 16 * 1, ColourDepth::Sixteen);
  EXPECT_EQ(whiteOnBlue, (CellLook{15, 4, false, false, false}));
  // Eight colours: a bright foreground is the base colour in bold.
  EXPECT_EQ(LookOfAttribute(14 + 16 * 4, ColourDepth::Eight), (CellLook{3, 1, true, false, false}));
  EXPECT_EQ(LookOfAttribute(9 + 16 * 12, ColourDepth::Eight), (CellLook{4, 1, true, false, false}));
  // Same colour on same colour shows only the background.
  EXPECT_TRUE(LookOfAttribute(0x11, ColourDepth::Sixteen).hideText);
  EXPECT_FALSE(LookOfAttribute(0x11, ColourDepth::Eight).bold);
}

TEST(Colours, WithoutColoursDarkOnLightAndColouredBackgroundsAreReverse) {
  struct Case {
    int fg, bg;
    bool reverse, bold, hide;
  } cases[] = {
      {7, 0, false, false, false},                             // normal text
      {15, 0, false, true, false},                             // bright
      {0, 7, true, false, false},                              // the monochrome highlight
      {0, 3, true, false, false},                              // a colour menu's highlight, black on cyan
      {3, 0, false, false, false},                             // cyan text
      {14, 0, false, true, false},                             // yellow hot letter
      {15, 1, false, true, false},                             // the standard screen, white on blue
      {4, 7, true, false, false},                              // red on light grey notices
      {15, 4, true, false, false},                             // white on red: a missing value in the ride form
      {15, 2, true, false, false},                             // white on green, white on magenta: opening windows
      {15, 5, true, false, false}, {7, 7, true, false, true},  // a light grey area with nothing on it
  };
  for (const Case& c : cases) {
    CellLook look = LookOfAttribute(static_cast<uint8_t>(c.fg + 16 * c.bg), ColourDepth::None);
    EXPECT_EQ(look.reverse, c.reverse) << c.fg << " on " << c.bg;
    EXPECT_EQ(look.bold, c.bold) << c.fg << " on " << c.bg;
    EXPECT_EQ(look.hideText, c.hide) << c.fg << " on " << c.bg;
    EXPECT_EQ(look.fg, -1);
  }
}

}  // namespace

}  // namespace velomar
