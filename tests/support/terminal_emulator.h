// A real terminal emulator (libvterm) for tests: fed the bytes the console
// sends, it shows what a terminal would, cell by cell.
#pragma once
#include <vterm.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/terminal_output.h"

namespace velomar {

// A terminal emulator with a screen of its own, fed the bytes sent.
class Emulator {
 public:
  // Starts libvterm in UTF-8 mode with the alternate screen enabled. The callbacks go in before
  // the reset, so that cursor changes the reset reports reach cursorVisible_ as well.
  Emulator(int rows, int cols) : rows_(rows), cols_(cols), vt_(vterm_new(rows, cols)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // Static because libvterm keeps the pointer to this table instead of copying it. One table
    // serves every emulator, and the user pointer tells them apart.
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks c{};
      c.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Emulator*>(user)->cursorVisible_ = val->boolean != 0;
        return 1;
      };
      return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  // A copy would free the same VTerm twice, and the callbacks hold this object's address, so the
  // emulator must stay where it was built.
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  struct Seen {
    char32_t glyph;
    int fg, bg;  // -1: the default colour
    bool bold, reverse;
  };
  // An erased cell holds character 0 and is reported as a space, so cleared cells and cells
  // written blank look alike. Palette colours come back as their index, the default as -1 and
  // direct RGB as -2, which matches neither.
  Seen At(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
    auto index = [](const VTermColor& c, bool foreground) {
      if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
      return VTERM_COLOR_IS_INDEXED(&c) ? static_cast<int>(c.indexed.idx) : -2;
    };
    return {cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]), index(cell.fg, true),
            index(cell.bg, false), cell.attrs.bold != 0, cell.attrs.reverse != 0};
  }
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  bool CursorVisible() const { return cursorVisible_; }
  // Looks at the pen that the next text would take, not at cells already drawn. Attributes other
  // than bold, reverse and the two colours are not examined.
  bool PenIsReset() const {
    VTermState* state = vterm_obtain_state(vt_);
    VTermValue bold{}, reverse{}, fg{}, bg{};
    vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &bold);
    vterm_state_get_penattr(state, VTERM_ATTR_REVERSE, &reverse);
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &fg);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &bg);
    return !bold.boolean && !reverse.boolean && VTERM_COLOR_IS_DEFAULT_FG(&fg.color) &&
           VTERM_COLOR_IS_DEFAULT_BG(&bg.color);
  }
  int rows() const { return rows_; }
  int cols() const { return cols_; }

 private:
  int rows_, cols_;
  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
  bool cursorVisible_ = true;
};

// What the line-drawing characters used here look like on the emulator.
inline char32_t LineDrawingShown(char32_t ch) {
  switch (ch) {
    case 'q': return U'─';
    case 'x': return U'│';
    case 'l': return U'┌';
    case 'a': return U'▒';
  }
  // Other letters come back unchanged and are then compared as plain characters.
  return ch;
}

// Every cell of the 80 x 25 screen as the grid asks; the cells beyond it untouched.
inline void ExpectShows(const Emulator& emulator, const GlyphGrid& grid, ColourDepth depth, const std::string& where) {
  int wrong = 0;
  // Both loops watch the count, so one call reports at most five cells and a wholly wrong screen
  // does not flood the log.
  for (int r = 0; r < emulator.rows() && wrong < 5; ++r)
    for (int c = 0; c < emulator.cols() && wrong < 5; ++c) {
      const Emulator::Seen seen = emulator.At(r, c);
      // The emulator may be larger than the grid. These cells must not index it and are only
      // checked for being blank.
      if (r >= kScreenRows || c >= kScreenCols) {
        // Blank as cleared: black, or the terminal's default.
        if (seen.glyph != U' ' || (seen.bg != -1 && seen.bg != 0) || seen.reverse) {
          ADD_FAILURE() << where << ": cell " << r << "," << c << " beyond the screen was written";
          ++wrong;
        }
        continue;
      }
      const GlyphCell& cell = grid[r][c];
      const CellLook look = LookOfAttribute(cell.attr, depth);
      // A marked glyph carries its line-drawing letter in the low byte: 'q' is expected to appear
      // as U+2500, whereas an unmarked glyph is compared as it stands.
      char32_t glyph = cell.glyph & kLineDrawingGlyph ? LineDrawingShown(cell.glyph & 0xFF) : cell.glyph;
      if (look.hideText) glyph = U' ';
      // Blanks too: a block cursor shows their foreground.
      const bool ok = seen.glyph == glyph && seen.reverse == look.reverse && seen.bg == look.bg && seen.fg == look.fg &&
                      seen.bold == look.bold;
      if (!ok) {
        ADD_FAILURE() << where << ": cell " << r << "," << c << " shows U+" << std::hex << int(seen.glyph) << std::dec
                      << " fg " << seen.fg << " bg " << seen.bg << (seen.bold ? " bold" : "")
                      << (seen.reverse ? " reverse" : "") << "; wanted U+" << std::hex << int(glyph) << std::dec
                      << " fg " << look.fg << " bg " << look.bg << (look.bold ? " bold" : "")
                      << (look.reverse ? " reverse" : "");
        ++wrong;
      }
    }
}

}  // namespace velomar
