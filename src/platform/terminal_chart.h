// The chart on show in the console: kept until the next Present (and shown
// again after a resize or Ctrl+L), drawn as kitty or sixel graphics where the
// terminal has them, else as coloured symbols in the text cells. Only the
// console includes this.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/chart_display.h"
#include "platform/terminal_output.h"

namespace velomar {

class TerminalChart {
 public:
  // Keeps width * height PC colours, row by row, as the chart on show.
  void Keep(const uint8_t* pixels, int width, int height);
  // The text screen covers it again.
  void Drop() { showing_ = false; }
  bool showing() const { return showing_; }

  // Appends what shows the chart over the 80 x 25 area of a terminal whose
  // cells are `shown`, brought up to date. False with a plain reason where
  // it cannot be shown.
  bool Encode(const TerminalFacts& facts, const TerminalCaps& caps, bool utf8, TerminalState& shown, std::string& out,
              std::string* reason);

  // Appends what takes away an image the terminal keeps apart from its
  // cells (kitty's stays until deleted).
  void Leave(std::string& out);

 private:
  bool EncodeSymbols(const TerminalCaps& caps, bool utf8, TerminalState& shown, std::string& out, std::string* reason);

  std::vector<uint8_t> image_;
  int width_ = 0, height_ = 0;
  bool showing_ = false;
  bool kittyShown_ = false;
};

}  // namespace velomar
