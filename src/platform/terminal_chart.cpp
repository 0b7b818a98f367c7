/*
 * Keeps a copy of the chart so it can be drawn again, and turns it into terminal bytes appended to
 * the caller's string. Encode tries an image sequence first and falls back to coloured characters
 * in the text cells. Both paths update the caller's record of the screen, so the next text drawing
 * starts from what is really there.
 */
#include "platform/terminal_chart.h"

#include <cwchar>

#include "base/grid.h"

namespace velomar {

void TerminalChart::Keep(const uint8_t* pixels, int width, int height) {
  image_.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
  width_ = width;
  height_ = height;
  showing_ = true;
}

bool TerminalChart::Encode(const TerminalFacts& facts, const TerminalCaps& caps, bool utf8, TerminalState& shown,
                           std::string& out, std::string* reason) {
  const ChartOutput output = ChooseChartOutput(facts);
  if (output != ChartOutput::Symbols) {
    std::string seq = ChartToGraphicsSequence(image_.data(), width_, height_, output, kScreenCols, kScreenRows,
                                              facts.pixelWidth, facts.pixelHeight);
    // Where no sequence could be made, the symbols stand in.
    if (!seq.empty()) {
      // Cleared only once a sequence exists, so the fallback starts with `out` and `shown`
      // untouched.
      EncodeClear(caps, shown, out);
      // Graphics start at the cursor: the top left cell.
      out += ExpandCap(caps.civis) + (caps.home.empty() ? ExpandCap(caps.cup, 0, 0) : ExpandCap(caps.home)) + seq;
      kittyShown_ = output == ChartOutput::Kitty;
      // What the image covers is not known cell by cell.
      shown.Forget();
      return true;
    }
  }
  return EncodeSymbols(caps, utf8, shown, out, reason);
}

bool TerminalChart::EncodeSymbols(const TerminalCaps& caps, bool utf8, TerminalState& shown, std::string& out,
                                  std::string* reason) {
  std::vector<SymbolCell> cells = ChartToSymbols(image_.data(), width_, height_, kScreenCols, kScreenRows, utf8);
  // A short or empty result would be indexed past its end below; nothing has been appended yet.
  if (cells.size() != static_cast<size_t>(kScreenCols) * kScreenRows) {
    if (reason) *reason = "no graphics output";
    return false;
  }
  static GlyphGrid symbols;
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c) {
      const SymbolCell& cell = cells[GridIndex(c, r, kScreenCols)];
      wchar_t ch = L' ';
      if (!cell.utf8.empty()) {
        std::mbstate_t state{};
        wchar_t w = 0;
        size_t n = std::mbrtowc(&w, cell.utf8.data(), cell.utf8.size(), &state);
        // A wide or zero-width character would shift the rest of the row, so it becomes a blank
        // that keeps its colours.
        if (n != static_cast<size_t>(-1) && n != static_cast<size_t>(-2) && w >= 32 && wcwidth(w) == 1) ch = w;
      }
      // Foreground in the low four bits, background above: 14 on 1 gives 14 + 16 = 30.
      symbols[r][c] = GlyphCell{static_cast<char32_t>(ch), static_cast<uint8_t>((cell.fg & 15) + 16 * (cell.bg & 15))};
    }
  // The symbols are cells like any other: the next Present sends only what differs from them.
  EncodeUpdate(symbols, 0, 0, CursorLook::Hidden, caps, shown, out);
  return true;
}

void TerminalChart::Leave(std::string& out) {
  // Deletes the kitty images; the flag keeps this from terminals that were sent none.
  if (kittyShown_) out += "\x1b_Ga=d\x1b\\";
  kittyShown_ = false;
}

}  // namespace velomar
