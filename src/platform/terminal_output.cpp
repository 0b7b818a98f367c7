#include "platform/terminal_output.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace velomar {

namespace {

constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Rough brightness of the PC colours, for choosing reverse video without colours.
constexpr int kBrightness[16] = {0, 19, 100, 119, 51, 70, 101, 170, 85, 110, 185, 214, 136, 155, 236, 255};

// One escape sequence or control of a capability string.
struct Token {
  std::string_view text;
  bool sgr = false;         // CSI params m: can join other attribute sequences in one
  std::string_view params;  // of an sgr token
};

std::vector<Token> Tokens(std::string_view s) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < s.size()) {
    size_t start = i;
    Token t;
    if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
      i += 2;
      size_t paramsStart = i;
      while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 && static_cast<unsigned char>(s[i]) < 0x40) ++i;
      std::string_view params = s.substr(paramsStart, i - paramsStart);
      if (i < s.size()) ++i;
      t.sgr = s[i - 1] == 'm' && params.find_first_not_of("0123456789;") == std::string_view::npos;
      t.params = params;
    } else if (s[i] == '\x1b') {
      ++i;
      while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 && static_cast<unsigned char>(s[i]) < 0x30) ++i;
      if (i < s.size()) ++i;
    } else {
      ++i;
    }
    t.text = s.substr(start, i - start);
    tokens.push_back(t);
  }
  return tokens;
}

void AppendUtf8(char32_t u, std::string& out) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// A cell as it shows: the glyph after hiding, and its look. Even a blank
// keeps its own foreground and weight: a block cursor on it shows them, and
// so the terminal holds every cell alike whatever came before it.
struct Shown {
  char32_t glyph;
  bool lineDrawing;
  CellLook look;
};

bool SameOnScreen(const Shown& a, const Shown& b) {
  return a.glyph == b.glyph && a.lineDrawing == b.lineDrawing && a.look.fg == b.look.fg && a.look.bg == b.look.bg &&
         a.look.bold == b.look.bold && a.look.reverse == b.look.reverse;
}

class Encoder {
 public:
  Encoder(const TerminalCaps& caps, TerminalState& state, std::string& out)
      : caps_(caps), state_(state), pen_(state.pen), out_(out) {
    for (int a = 0; a < 256; ++a) looks_[a] = LookOfAttribute(static_cast<uint8_t>(a), caps.depth);
  }

  Shown ShownOf(const GlyphCell& cell) const {
    const CellLook& look = looks_[cell.attr];
    if (look.hideText) return {U' ', false, look};
    const bool lineDrawing = (cell.glyph & kLineDrawingGlyph) != 0;
    return {lineDrawing ? cell.glyph & 0xFF : cell.glyph, lineDrawing, look};
  }

  // Clears the window. Around the program's own screen (a larger window)
  // blanks are black, never the terminal's default (a light theme's white),
  // where the terminal erases in the current background; for what follows the
  // program the default stays.
  void Clear(bool blackBackground) {
    const bool black =
        blackBackground && caps_.depth != ColourDepth::None && caps_.backColourErase && !caps_.clear.empty();
    if (black) {
      pen_.attrsKnown = false;  // the reset comes joined to the black
      SetLook(ShownOf(GlyphCell{U' ', 0x00}));
    } else {
      Reset();
    }
    if (caps_.clear.empty()) {
      state_.screen = TerminalState::Screen::Unknown;
      return;
    }
    out_ += Cap(caps_.clear);
    // The line-drawing set, for terminals that must be told where it is.
    out_ += Cap(caps_.enacs);
    SetPen(0, 0);
    // Without colours a plain blank is the terminal's own default; with them
    // an erased cell has no colours of its own, so every cell is sent.
    for (auto& row : state_.shown)
      for (GlyphCell& cell : row) cell = GlyphCell{U' ', 0x07};
    state_.screen = caps_.depth == ColourDepth::None ? TerminalState::Screen::Known : TerminalState::Screen::Cleared;
  }

  void Reset() {
    out_ += JoinedSgr(ResetTokens(), {});
    SetResetPen();
  }

  void Update(const GlyphGrid& next) {
    if (state_.screen == TerminalState::Screen::Unknown) Clear(true);
    const bool known = state_.screen == TerminalState::Screen::Known;
    for (int r = 0; r < kScreenRows && r < caps_.rows; ++r) {
      for (int c = 0; c < kScreenCols && c < caps_.cols;) {
        if (known && SameOnScreen(ShownOf(state_.shown[r][c]), ShownOf(next[r][c]))) {
          ++c;
          continue;
        }
        MoveTo(r, c, next);
        if (int n = EraseRun(r, c, next); n > 0) {
          c += n;
          continue;
        }
        if (int n = RepeatRun(r, c, next, known); n > 0) {
          c += n;
          continue;
        }
        WriteCell(r, c, next[r][c]);
        ++c;
      }
    }
    state_.screen = TerminalState::Screen::Known;
  }

  void PlaceCursor(int row, int col, CursorLook look) {
    if (look == CursorLook::Hidden && !caps_.civis.empty()) {
      if (state_.cursor != CursorLook::Hidden) out_ += Cap(caps_.civis);
      state_.cursor = CursorLook::Hidden;
      return;
    }
    if (look == CursorLook::Hidden) {
      // It shows all the same: always in one place, the screen's last cell,
      // where a full repaint leaves it anyway.
      row = kScreenRows - 1;
      col = kScreenCols - 1;
    }
    row = std::clamp(row, 0, std::min(kScreenRows, caps_.rows) - 1);
    col = std::clamp(col, 0, std::min(kScreenCols, caps_.cols) - 1);
    // Waiting to wrap, the cursor is shown on the cell just written.
    if (!(pen_.wrapPending && pen_.row == row && pen_.col == col && look == CursorLook::Hidden)) {
      out_ += Move(row, col);
      SetPen(row, col);
    }
    if (state_.cursor == look || look == CursorLook::Hidden) {
      state_.cursor = look;
      return;
    }
    const bool wasVisible = state_.cursor == CursorLook::Normal || state_.cursor == CursorLook::VeryVisible;
    if (look == CursorLook::VeryVisible && !caps_.cvvis.empty()) {
      // cvvis alone may only change how the cursor blinks, not show a hidden one.
      if (!wasVisible) out_ += Cap(caps_.cnorm);
      out_ += Cap(caps_.cvvis);
    } else {
      out_ += Cap(caps_.cnorm);
    }
    state_.cursor = look;
  }

 private:
  static std::string Cap(const std::string& cap) { return ExpandCap(cap); }

  // ---- attributes ------------------------------------------------------------

  std::vector<Token> ResetTokens() {
    const std::string rmacs = Cap(caps_.rmacs);
    resetText_ = Cap(caps_.sgr0);
    // A reset leaves the line-drawing set, whether or not the terminal's sgr0 says so.
    if (!rmacs.empty() && resetText_.find(rmacs) == std::string::npos) resetText_ += rmacs;
    std::vector<Token> tokens = Tokens(resetText_);
    // That part is needed only while the set is on.
    if (pen_.attrsKnown && !pen_.lineDrawing && !rmacs.empty())
      std::erase_if(tokens, [&](const Token& t) { return !t.sgr && t.text == rmacs; });
    return tokens;
  }

  void SetResetPen() {
    pen_.attrsKnown = true;
    pen_.fg = pen_.bg = -1;
    pen_.bold = pen_.reverse = pen_.lineDrawing = false;
  }

  // The tokens in order, neighbouring attribute sequences joined into one.
  static std::string JoinedSgr(const std::vector<Token>& first, const std::vector<Token>& then) {
    std::string out, params;
    bool open = false;
    auto add = [&](const Token& t) {
      if (!t.sgr) {
        if (open) out += "\x1b[" + params + "m", params.clear(), open = false;
        out += t.text;
        return;
      }
      if (open) params += ';';
      params += t.params.empty() ? std::string_view("0") : t.params;
      open = true;
    };
    for (const Token& t : first) add(t);
    for (const Token& t : then) add(t);
    if (open) out += "\x1b[" + params + "m";
    return out;
  }

  // Brings the attributes to what `want` needs, changing only what differs.
  // Bold and reverse have no sequence of their own to end them: that takes
  // the reset, joined to the sequences that follow it.
  void SetLook(const Shown& want) {
    const bool needBold = want.look.bold;
    const bool reset = !pen_.attrsKnown || (pen_.bold && !needBold) || (pen_.reverse && !want.look.reverse);
    std::vector<Token> resetTokens;
    if (reset) {
      resetTokens = ResetTokens();
      SetResetPen();
    }
    std::string parts;
    if (needBold && !pen_.bold) parts += Cap(caps_.bold), pen_.bold = true;
    if (want.look.reverse && !pen_.reverse) parts += Cap(caps_.rev), pen_.reverse = true;
    if (caps_.depth != ColourDepth::None) {
      if (pen_.fg != want.look.fg) parts += ExpandCap(caps_.setaf, want.look.fg), pen_.fg = want.look.fg;
      if (pen_.bg != want.look.bg) parts += ExpandCap(caps_.setab, want.look.bg), pen_.bg = want.look.bg;
    }
    if (want.lineDrawing != pen_.lineDrawing) {
      parts += Cap(want.lineDrawing ? caps_.smacs : caps_.rmacs);
      pen_.lineDrawing = want.lineDrawing;
    }
    if (!reset && parts.empty()) return;
    out_ += JoinedSgr(resetTokens, Tokens(parts));
  }

  // ---- cursor movement -------------------------------------------------------

  // The shortest way from the cursor to (row, col); absolute when the cursor
  // is not known (at start, or after the last column where terminals disagree).
  std::string Move(int row, int col) const {
    if (pen_.row == row && pen_.col == col && !pen_.wrapPending) return {};
    std::string best = row == 0 && col == 0 && !caps_.home.empty() ? Cap(caps_.home) : ExpandCap(caps_.cup, row, col);
    if (pen_.row < 0 || pen_.col < 0) return best;
    std::string vertical;
    if (row != pen_.row) {
      vertical = Vertical(row);
      if (vertical.empty() || vertical.size() >= best.size()) return best;
    }
    const std::string fromFirst = col == 0 ? std::string() : Steps(caps_.cuf, caps_.cuf1, col);
    const bool byReturn = !caps_.cr.empty() && (col == 0 || !fromFirst.empty());
    if (pen_.wrapPending) {
      // Waiting to wrap, every terminal takes a carriage return or an
      // absolute column alike; only then the row (CR LF to the next one).
      if (byReturn && Cap(caps_.cr).size() + vertical.size() + fromFirst.size() < best.size())
        best = Cap(caps_.cr) + vertical + fromFirst;
      if (const std::string hpa = ExpandCap(caps_.hpa, col); !hpa.empty() && hpa.size() + vertical.size() < best.size())
        best = hpa + vertical;
      return best;
    }
    std::vector<std::string> ways;
    if (col == pen_.col) {
      ways.push_back({});
    } else {
      ways.push_back(col > pen_.col ? Steps(caps_.cuf, caps_.cuf1, col - pen_.col)
                                    : Steps(caps_.cub, caps_.cub1, pen_.col - col));
      ways.push_back(ExpandCap(caps_.hpa, col));
      if (byReturn) ways.push_back(Cap(caps_.cr) + fromFirst);
    }
    for (const std::string& way : ways) {
      if (way.empty() && col != pen_.col) continue;
      if (vertical.size() + way.size() < best.size()) best = vertical + way;
    }
    return best;
  }

  // Empty when the terminal has no relative way to that row.
  std::string Vertical(int row) const {
    // A line feed is a move down only where the tty sends it as it is (no
    // onlcr making it CR LF); never below the screen, so it never scrolls.
    const std::string down1 = Cap(caps_.cud1) == "\n" && !caps_.rawLineFeed ? std::string() : caps_.cud1;
    std::string best =
        row > pen_.row ? Steps(caps_.cud, down1, row - pen_.row) : Steps(caps_.cuu, caps_.cuu1, pen_.row - row);
    std::string absolute = ExpandCap(caps_.vpa, row);
    if (!absolute.empty() && (best.empty() || absolute.size() < best.size())) best = absolute;
    return best;
  }

  // n steps by the parametrised capability or by repeating the single step.
  static std::string Steps(const std::string& many, const std::string& one, int n) {
    std::string byMany = ExpandCap(many, n);
    std::string byOne;
    if (!one.empty() && n <= 8) {
      const std::string step = Cap(one);
      for (int i = 0; i < n; ++i) byOne += step;
    }
    if (byMany.empty()) return byOne;
    if (byOne.empty()) return byMany;
    return byOne.size() < byMany.size() ? byOne : byMany;
  }

  // Goes to (row, col): by the shortest move, or by sending again the
  // unchanged cells between when that costs no more.
  void MoveTo(int row, int col, const GlyphGrid& next) {
    const std::string move = Move(row, col);
    if (move.empty()) return;
    if (pen_.row == row && !pen_.wrapPending && pen_.col >= 0 && pen_.col < col &&
        col - pen_.col <= static_cast<int>(move.size())) {
      // Rewriting a cell with what it shows leaves the screen as it is, so
      // only the pen needs putting back when the move wins.
      const TerminalPen saved = pen_;
      std::string bridge;
      Encoder probe(caps_, state_, bridge);
      for (int c = pen_.col; c < col && bridge.size() <= move.size(); ++c) probe.WriteCell(row, c, next[row][c]);
      if (pen_.row == row && pen_.col == col && !pen_.wrapPending && bridge.size() <= move.size()) {
        out_ += bridge;
        return;
      }
      pen_ = saved;
    }
    out_ += move;
    SetPen(row, col);
  }

  void SetPen(int row, int col) {
    pen_.row = row;
    pen_.col = col;
    pen_.wrapPending = false;
  }

  // ---- cells -----------------------------------------------------------------

  void WriteCell(int row, int col, const GlyphCell& cell) {
    const Shown want = ShownOf(cell);
    const bool scrollsAtCorner = ScrollsAt(row, col);
    state_.shown[row][col] = cell;
    // Writing there would scroll the whole window up.
    if (scrollsAtCorner && (caps_.rmam.empty() || caps_.smam.empty())) return;
    SetLook(want);
    if (scrollsAtCorner) out_ += Cap(caps_.rmam);
    AppendUtf8(want.glyph, out_);
    if (scrollsAtCorner) out_ += Cap(caps_.smam);
    Written(row, col, scrollsAtCorner);
  }

  // Writing the window's bottom right cell scrolls it (am without xenl).
  bool ScrollsAt(int row, int col) const {
    return col == caps_.cols - 1 && row == caps_.rows - 1 && caps_.autoMargins && !caps_.wrapGlitch;
  }

  // Where the cursor stands after writing up to (row, col), with the margins
  // as the description has them or switched off for that cell.
  void Written(int row, int col, bool marginsOff) {
    if (col < caps_.cols - 1 || !caps_.autoMargins) {
      SetPen(row, std::min(col + 1, caps_.cols - 1));
    } else if (caps_.wrapGlitch && !marginsOff) {
      SetPen(row, col);
      pen_.wrapPending = true;
    } else {
      // Wrapped at once, or not: terminals disagree, so the next move is absolute.
      pen_.row = pen_.col = -1;
      pen_.wrapPending = false;
    }
  }

  // With the cursor at (row, col): a run of one glyph in one look sent as the
  // glyph and a repeat of it, when that is shorter than writing the cells of
  // the run that change (so never more than the cells alone would cost).
  // Returns the cells done. terminfo's rep names its character in one byte;
  // other glyphs only where the terminal was seen repeating them.
  int RepeatRun(int row, int col, const GlyphGrid& next, bool known) {
    if (caps_.rep.empty()) return 0;
    const Shown want = ShownOf(next[row][col]);
    if (want.glyph >= 0x80 && !caps_.repeatsAnyGlyph) return 0;
    const int width = std::min(kScreenCols, caps_.cols);
    // The run ends with its last cell that changes.
    int end = col, changed = 0;
    for (int c = col; c < width && !ScrollsAt(row, c) && SameOnScreen(ShownOf(next[row][c]), want); ++c) {
      if (!known || !SameOnScreen(ShownOf(state_.shown[row][c]), want)) {
        ++changed;
        end = c + 1;
      }
    }
    // libvterm (the tests' emulator; vim and neovim build their terminals on
    // it) takes a repeat that stops just short of the last column for one
    // that filled it, and would wrap the next character there: such a run
    // stops a cell earlier.
    if (end == caps_.cols - 1) --end, --changed;
    const int n = end - col;
    if (n < 2) return 0;
    const std::string repeat = RepeatAfterGlyph(caps_, n);
    std::string glyph;
    AppendUtf8(want.glyph, glyph);
    if (repeat.empty() || glyph.size() + repeat.size() >= glyph.size() * static_cast<size_t>(changed)) return 0;
    SetLook(want);
    out_ += glyph;
    out_ += repeat;
    for (int c = col; c < end; ++c) state_.shown[row][c] = next[row][c];
    Written(row, end - 1, false);
    return n;
  }

  // With the cursor at (row, col): a run of blanks erased in one sequence
  // when that is shorter than writing them. Returns the cells done. Only
  // without colours is an erased cell just what the blank is (no colours, no
  // weight); with colours the terminal would keep a cell of its own default
  // foreground, unlike the written one.
  int EraseRun(int row, int col, const GlyphGrid& next) {
    if (caps_.depth != ColourDepth::None) return 0;
    auto plainBlank = [&](const GlyphCell& cell) {
      const Shown s = ShownOf(cell);
      return s.glyph == U' ' && !s.look.reverse && !s.look.bold;
    };
    if (!plainBlank(next[row][col])) return 0;
    const int width = std::min(kScreenCols, caps_.cols);
    int n = 1;
    while (col + n < width && plainBlank(next[row][col + n])) ++n;
    const bool toRowEnd = col + n == width;
    std::string erase;
    size_t cost = static_cast<size_t>(n);  // writing the blanks
    // To the end of the row only when the window is just as wide: el would
    // erase what lies beyond the 80 columns.
    if (toRowEnd && caps_.cols == kScreenCols && !caps_.el.empty() && Cap(caps_.el).size() < cost) {
      erase = Cap(caps_.el);
      cost = erase.size();
    }
    if (std::string e = ExpandCap(caps_.ech, n); !e.empty()) {
      // After ech the cursor has not moved; what follows the run starts with a move.
      const size_t total = e.size() + (toRowEnd ? 0 : Move(row, col + n).size());
      if (total < cost) erase = e;
    }
    if (erase.empty()) return 0;
    SetLook(ShownOf(next[row][col]));
    out_ += erase;
    for (int c = col; c < col + n; ++c) state_.shown[row][c] = next[row][c];
    return n;
  }

  const TerminalCaps& caps_;
  TerminalState& state_;
  TerminalPen& pen_;
  std::string& out_;
  CellLook looks_[256];
  std::string resetText_;
};

}  // namespace

std::string RepeatAfterGlyph(const TerminalCaps& caps, int n) {
  const std::string a = ExpandCap(caps.rep, 'a', n), b = ExpandCap(caps.rep, 'b', n);
  if (a.size() < 2 || a[0] != 'a' || b.empty() || b[0] != 'b' || a.compare(1, std::string::npos, b, 1) != 0) return {};
  return a.substr(1);
}

int AnsiColourOfPc(int pc) { return kPcToAnsi[pc & 7] + (pc & 8); }

CellLook LookOfAttribute(uint8_t attr, ColourDepth depth) {
  int fg = attr & 15;
  int bg = (attr >> 4) & 15;
  CellLook look;
  look.hideText = fg == bg;
  switch (depth) {
    case ColourDepth::Sixteen:
      look.fg = AnsiColourOfPc(fg);
      look.bg = AnsiColourOfPc(bg);
      break;
    case ColourDepth::Eight:
      look.fg = AnsiColourOfPc(fg & 7);
      look.bg = AnsiColourOfPc(bg & 7);
      look.bold = (fg & 8) != 0;
      break;
    case ColourDepth::None:
      // Light on dark reads as normal text, dark on light as reverse video, the
      // way the monochrome adapter showed its attributes. Black and blue are the
      // plain backgrounds; the other colours mark what must stand out (red
      // notices and the ride form's missing values), so they show reversed too.
      look.reverse = kBrightness[bg] > kBrightness[fg] || (bg != 0 && bg != 1 && bg != 8);
      look.bold = !look.reverse && fg >= 9;
      break;
  }
  if (look.hideText) look.bold = false;
  return look;
}

void EncodeUpdate(const GlyphGrid& next, int cursorRow, int cursorCol, CursorLook cursor, const TerminalCaps& caps,
                  TerminalState& state, std::string& out) {
  Encoder encoder(caps, state, out);
  encoder.Update(next);
  encoder.PlaceCursor(cursorRow, cursorCol, cursor);
}

void EncodeClear(const TerminalCaps& caps, TerminalState& state, std::string& out) {
  Encoder encoder(caps, state, out);
  encoder.Clear(false);
}

void EncodeAttributeReset(const TerminalCaps& caps, TerminalState& state, std::string& out) {
  const TerminalPen& pen = state.pen;
  if (pen.attrsKnown && pen.fg < 0 && pen.bg < 0 && !pen.bold && !pen.reverse && !pen.lineDrawing) return;
  Encoder encoder(caps, state, out);
  encoder.Reset();
}

}  // namespace velomar
