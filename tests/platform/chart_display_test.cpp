// Choosing how a chart reaches the terminal, and the conversions themselves.
#include "platform/chart_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/grid.h"

namespace velomar {

namespace {

constexpr int kW = 640, kH = 480;

TEST(ChartDisplayTest, OutputFollowsTheTerminal) {
  struct Case {
    const char* term;
    bool tmux, kitty;
    const char* attributes;
    int pixelWidth;
    ChartOutput expected;
  };
  const char* sixelXterm = "\x1b[?63;1;2;4;6;9;15;22c";
  const Case cases[] = {
      {"xterm-kitty", false, false, "", 800, ChartOutput::Kitty},
      {"xterm-256color", false, true, "", 800, ChartOutput::Kitty},  // kitty under another name
      {"xterm-kitty", true, true, "", 800, ChartOutput::Symbols},    // tmux redraws erase graphics
      {"xterm", false, false, sixelXterm, 484, ChartOutput::Sixel},
      {"xterm", true, false, sixelXterm, 484, ChartOutput::Symbols},
      {"xterm", false, false, sixelXterm, 0, ChartOutput::Symbols},  // size unknown: would be cropped
      {"xterm-256color", false, false, "\x1b[?62;22c", 484, ChartOutput::Symbols},
      {"xterm-256color", false, false, "", 484, ChartOutput::Symbols},
      {"foot", false, false, "", 800, ChartOutput::Sixel},  // chafa's database knows it
      {"linux", false, false, "", 800, ChartOutput::Symbols},
      {"", false, false, "", 0, ChartOutput::Symbols},
  };
  for (const Case& c : cases) {
    TerminalFacts facts;
    facts.term = c.term;
    facts.inTmux = c.tmux;
    facts.kittyWindow = c.kitty;
    facts.deviceAttributes = c.attributes;
    facts.pixelWidth = c.pixelWidth;
    facts.pixelHeight = c.pixelWidth * 2 / 3;
    EXPECT_EQ(ChooseChartOutput(facts), c.expected)
        << c.term << " tmux " << c.tmux << " kitty " << c.kitty << " pixels " << c.pixelWidth;
  }
}

TEST(ChartDisplayTest, DeviceAttributesListSixels) {
  EXPECT_TRUE(DeviceAttributesHaveSixel("\x1b[?63;1;2;4;6;9;15;22c"));
  EXPECT_TRUE(DeviceAttributesHaveSixel("\x1b[?4c"));
  EXPECT_TRUE(DeviceAttributesHaveSixel("junk\x1b[?62;4c"));
  EXPECT_FALSE(DeviceAttributesHaveSixel("\x1b[?62;14;44c"));  // 14 and 44 are not 4
  EXPECT_FALSE(DeviceAttributesHaveSixel("\x1b[?1;2c"));
  EXPECT_FALSE(DeviceAttributesHaveSixel("\x1b[?63;4"));  // cut short
  EXPECT_FALSE(DeviceAttributesHaveSixel(""));
}

// A black canvas with a one-pixel grey line across at y and a red block in the
// top left quarter of the screen.
std::vector<uint8_t> Picture(int lineY) {
  std::vector<uint8_t> p(GridSize(kW, kH), 0);
  for (int x = 0; x < kW; ++x) p[GridIndex(x, lineY, kW)] = 7;
  for (int y = 0; y < kH / 2; ++y)
    for (int x = 0; x < kW / 2; ++x) p[GridIndex(x, y, kW)] = 4;
  return p;
}

TEST(ChartDisplayTest, SymbolsKeepOnePixelLinesAndTheColours) {
  // Any row of a cell: the line must still show on that row of cells.
  for (int lineY : {300, 301, 303, 305, 307, 310, 316, 318}) {
    std::vector<uint8_t> p = Picture(lineY);
    std::vector<SymbolCell> cells = ChartToSymbols(p.data(), kW, kH, 80, 25);
    ASSERT_EQ(cells.size(), 80u * 25u);
    // The half-cell row whose stretch of the picture holds the line.
    int half = 0;
    while ((half + 1) * kH / 50 <= lineY) ++half;
    const int row = half / 2;
    for (int col = 0; col < 80; col += 7) {
      const SymbolCell& c = cells[GridIndex(col, row, 80)];
      EXPECT_EQ(c.fg, 7) << lineY << " col " << col;
      EXPECT_EQ(c.bg, 0) << lineY << " col " << col;
      EXPECT_TRUE(c.utf8 == "\u2580" || c.utf8 == "\u2584") << lineY << " col " << col << " " << c.utf8;
      EXPECT_EQ(c.fgR, 0xAA);
    }
    // The red quarter: full cells of colour 4; the black: blanks.
    const SymbolCell& red = cells[3 * 80 + 10];
    EXPECT_TRUE((red.utf8 == "\u2588" && red.fg == 4) || (red.utf8 == " " && red.bg == 4)) << red.utf8;
    const SymbolCell& black = cells[20 * 80 + 70];
    EXPECT_EQ(black.utf8, " ");
    EXPECT_EQ(black.bg, 0);
  }
}

TEST(ChartDisplayTest, AsciiSymbolsForTerminalsWithoutUnicode) {
  std::vector<uint8_t> p = Picture(300);
  std::vector<SymbolCell> cells = ChartToSymbols(p.data(), kW, kH, 80, 25, false);
  ASSERT_EQ(cells.size(), 80u * 25u);
  int marked = 0;
  for (const SymbolCell& c : cells) {
    ASSERT_EQ(c.utf8.size(), 1u);
    EXPECT_GE(c.utf8[0], 32);
    EXPECT_LT(c.utf8[0], 127);
    if (c.fg == 7 && c.utf8 != " ") ++marked;
  }
  EXPECT_GE(marked, 40);  // the line
}

TEST(ChartDisplayTest, SymbolCellsComeOntoThePalette) {
  struct Case {
    const char* what;
    char32_t ch;
    int fgRgb, bgRgb;
    bool unicode;
    const char* utf8;
    uint8_t fg, bg;
  };
  const Case cases[] = {
      {"upper half, red foreground", U'\u2580', 0xAA0000, 0x000000, true, "\u2580", 4, 0},
      {"upper half on red turns round", U'\u2580', 0x000000, 0xAA0000, true, "\u2584", 4, 0},
      {"three quarters on grey turn round", U'\u259B', 0x0000AA, 0xAAAAAA, true, "\u2597", 7, 1},
      {"a letter is never turned round", U'A', 0x000000, 0xAA0000, true, "A", 0, 4},
      {"nearest palette colours", U'\u2588', 0x5050F0, 0x101010, true, "\u2588", 9, 0},
      {"one colour twice is a blank", U'\u2588', 0xAB0101, 0xAA0000, true, " ", 4, 4},
      {"no colour is black", U'#', -1, -1, true, " ", 0, 0},
      {"no character is a blank", 0, 0xAAAAAA, 0x000000, true, " ", 7, 0},
      {"ASCII only: no block symbols", U'\u2580', 0x000000, 0xAA0000, false, " ", 0, 4},
      {"ASCII only: letters stay", U'#', 0xFFFFFF, 0x000000, false, "#", 15, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SymbolCell cell = ChartSymbolCell(c.ch, c.fgRgb, c.bgRgb, c.unicode);
    EXPECT_EQ(cell.utf8, c.utf8);
    EXPECT_EQ(cell.fg, c.fg);
    EXPECT_EQ(cell.bg, c.bg);
    EXPECT_EQ(cell.fgR, kPcPalette[c.fg].r);
    EXPECT_EQ(cell.fgG, kPcPalette[c.fg].g);
    EXPECT_EQ(cell.bgB, kPcPalette[c.bg].b);
  }
}

TEST(ChartDisplayTest, BadSizesGiveNothing) {
  std::vector<uint8_t> p(GridSize(kW, kH), 0);
  EXPECT_TRUE(ChartToSymbols(nullptr, kW, kH, 80, 25).empty());
  EXPECT_TRUE(ChartToSymbols(p.data(), kW, kH, 0, 25).empty());
  EXPECT_TRUE(ChartToGraphicsSequence(p.data(), kW, kH, ChartOutput::Sixel, 80, 25, 0, 0).empty());
  EXPECT_TRUE(ChartToGraphicsSequence(p.data(), kW, kH, ChartOutput::Symbols, 80, 25, 480, 325).empty());
}

TEST(ChartDisplayTest, SixelSequenceIsScaledToTheWindow) {
  std::vector<uint8_t> p = Picture(300);
  const std::string seq = ChartToGraphicsSequence(p.data(), kW, kH, ChartOutput::Sixel, 80, 25, 480, 325);
  ASSERT_GT(seq.size(), 100u);
  // Margins reset (xterm clips sixels to them), in sixel display mode so that a
  // chart the height of the window does not scroll it.
  ASSERT_EQ(seq.substr(0, 9), "\x1b[r\x1b[?80h");
  ASSERT_EQ(seq.substr(seq.size() - 6), "\x1b[?80l");
  const std::string image = seq.substr(9, seq.size() - 15);
  EXPECT_EQ(image.substr(0, 2), "\x1bP");
  EXPECT_EQ(image.substr(image.size() - 2), "\x1b\\");
  // Raster attributes: aspect 1:1, then the width and height in pixels (chafa
  // rounds the height down to whole sixel bands).
  const size_t raster = seq.find("\"1;1;480;");
  ASSERT_NE(raster, std::string::npos);
  const int height = std::stoi(seq.substr(raster + 9));
  EXPECT_LE(height, 325);
  EXPECT_GT(height, 315);
  for (char c : image.substr(2, image.size() - 4)) {
    const auto ch = static_cast<unsigned char>(c);
    EXPECT_TRUE(ch >= 32 && ch < 127) << int(ch);
  }
}

// The chart keeps its 4:3 shape in an area of any other shape, centred in it.
TEST(ChartDisplayTest, FitChartKeepsTheShapeAndCentres) {
  const struct {
    int areaWidth, areaHeight;
    ChartPlacement placed;
  } cases[] = {
      {640, 480, {0, 0, 640, 480}},    // the PC's own screen
      {484, 329, {22, 0, 439, 329}},   // an 80 x 25 xterm: wider than 4:3
      {480, 324, {24, 0, 432, 324}},   // the same in whole cells and sixel bands
      {800, 500, {66, 0, 667, 500}},   // 16:10
      {400, 600, {0, 150, 400, 300}},  // taller than 4:3
      {1280, 960, {0, 0, 1280, 960}},  // twice the size
      {0, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.areaWidth << " x " << c.areaHeight);
    const ChartPlacement p = FitChart(kW, kH, c.areaWidth, c.areaHeight);
    EXPECT_EQ(p.x, c.placed.x);
    EXPECT_EQ(p.y, c.placed.y);
    EXPECT_EQ(p.width, c.placed.width);
    EXPECT_EQ(p.height, c.placed.height);
  }
}

// A square stays square wherever the chart is shown, and the margins are black.
TEST(ChartDisplayTest, ChartInAreaKeepsSquaresSquare) {
  std::vector<uint8_t> p(GridSize(kW, kH), 0);
  for (int y = 180; y < 300; ++y)
    for (int x = 260; x < 380; ++x) p[GridIndex(x, y, kW)] = 4;  // 120 x 120, in the middle
  for (const auto& [w, h] : {std::pair{480, 324}, std::pair{800, 500}, std::pair{400, 600}, std::pair{640, 480}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    const std::vector<uint8_t> area = ChartInArea(p.data(), kW, kH, w, h);
    ASSERT_EQ(area.size(), GridSize(w, h));
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (area[GridIndex(x, y, w)] == 4) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, 0);
    EXPECT_NEAR(right - left, bottom - top, 1);
    // Centred: as much room on either side of the square.
    EXPECT_NEAR(left, w - 1 - right, 1);
    EXPECT_NEAR(top, h - 1 - bottom, 1);
  }
}

// Kitty stretches a picture over its cells, so the chart goes with margins
// that give it the area's shape.
TEST(ChartDisplayTest, KittyPictureHasTheShapeOfTheArea) {
  const struct {
    int pixelWidth, pixelHeight;
    const char* size;
  } cases[] = {
      {800, 500, "s=768,v=480"},   // wider: margins left and right
      {640, 480, "s=640,v=480"},   // the same shape
      {1280, 960, "s=640,v=480"},  // the same shape, larger
      {600, 600, "s=640,v=640"},   // taller: margins above and below
      {0, 0, "s=640,v=480"},       // unknown: as it is
  };
  const std::vector<uint8_t> p = Picture(300);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string seq =
        ChartToGraphicsSequence(p.data(), kW, kH, ChartOutput::Kitty, 80, 25, c.pixelWidth, c.pixelHeight);
    EXPECT_EQ(seq.rfind(std::string("\x1b_Ga=T,f=24,o=z,q=2,") + c.size + ",c=80,r=25,", 0), 0u) << seq.substr(0, 60);
  }
}

TEST(ChartDisplayTest, KittySequenceIsCompressedAndChunked) {
  std::vector<uint8_t> p = Picture(300);
  const std::string seq = ChartToGraphicsSequence(p.data(), kW, kH, ChartOutput::Kitty, 80, 25, 800, 500);
  ASSERT_EQ(seq.rfind("\x1b_Ga=T,f=24,o=z,q=2,s=768,v=480,c=80,r=25,", 0), 0u) << seq.substr(0, 60);
  EXPECT_LT(seq.size(), 50000u);
  // Every escape sequence carries at most 4096 bytes; only the last says m=0.
  size_t at = 0, sequences = 0, last = 0;
  while ((at = seq.find("\x1b_G", at)) != std::string::npos) {
    const size_t semi = seq.find(';', at), end = seq.find("\x1b\\", at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - semi - 1, 4096u);
    ++sequences;
    last = at;
    at = end;
  }
  EXPECT_GE(sequences, 1u);
  EXPECT_NE(seq.find("m=0;", last), std::string::npos);
  EXPECT_EQ(seq.find("m=0;"), seq.find("m=0;", last));
}

}  // namespace

}  // namespace velomar
