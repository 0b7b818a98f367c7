// The graphics library on its canvas: start-up, lines and circles, both fonts,
// turned text and justification.
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "platform/fonts/font_data.h"

namespace velomar {

namespace {

class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FailGraphicsRegistration(false, false);
    ASSERT_TRUE(RegisterGraphicsDriver());
    ASSERT_TRUE(RegisterStrokedFont());
    ASSERT_EQ(InitGraph(), grOk);
  }
  void TearDown() override { CloseGraph(); }

  // Pixels of a colour as (x, y) pairs.
  static std::set<std::pair<int, int>> PixelsOf(int colour) {
    std::set<std::pair<int, int>> found;
    for (int y = 0; y <= GetMaxY(); ++y)
      for (int x = 0; x <= GetMaxX(); ++x)
        if (GetPixel(x, y) == colour) found.insert({x, y});
    return found;
  }

  struct Box {
    int x1 = INT_MAX, y1 = INT_MAX, x2 = INT_MIN, y2 = INT_MIN;
  };
  static Box BoxOf(int colour) {
    Box b;
    for (auto [x, y] : PixelsOf(colour)) {
      b.x1 = std::min(b.x1, x), b.y1 = std::min(b.y1, y);
      b.x2 = std::max(b.x2, x), b.y2 = std::max(b.y2, y);
    }
    return b;
  }
};

TEST(GraphicsStartTest, RegistrationAndInitGraphResults) {
  FailGraphicsRegistration(true, false);
  EXPECT_FALSE(RegisterGraphicsDriver());
  EXPECT_TRUE(RegisterStrokedFont());
  int code = InitGraph();
  EXPECT_NE(code, grOk);
  EXPECT_EQ(GraphErrorMessage(code), "Graphics driver not registered");
  EXPECT_FALSE(GraphicsActive());

  FailGraphicsRegistration(false, true);
  EXPECT_TRUE(RegisterGraphicsDriver());
  EXPECT_FALSE(RegisterStrokedFont());
  ASSERT_EQ(InitGraph(), grOk);
  // Without the stroked font the bitmap font stands in, as the PC libraries did.
  SetTextStyle(TriplexFont, HorizDir, 1);
  EXPECT_EQ(TextHeight("Hi"), 8);
  CloseGraph();

  FailGraphicsRegistration(false, false);
  EXPECT_TRUE(RegisterStrokedFont());
  ASSERT_EQ(InitGraph(), grOk);
  EXPECT_TRUE(GraphicsActive());
  EXPECT_EQ(GetMaxX(), 639);
  EXPECT_EQ(GetMaxY(), 479);
  EXPECT_EQ(GraphWidth() * GraphHeight(), 640 * 480);
  EXPECT_EQ(GraphErrorMessage(grOk), "No error");
  CloseGraph();
  EXPECT_FALSE(GraphicsActive());
}

TEST_F(GraphicsTest, LinesIncludeBothEndsAndLineToMovesOn) {
  SetColor(1);
  Line(10, 20, 14, 20);
  EXPECT_EQ(PixelsOf(1), (std::set<std::pair<int, int>>{{10, 20}, {11, 20}, {12, 20}, {13, 20}, {14, 20}}));

  ClearDevice();
  SetColor(7);
  MoveTo(5, 5);
  LineTo(5, 8);
  LineTo(8, 11);  // a diagonal: one pixel per step
  EXPECT_EQ(GetX(), 8);
  EXPECT_EQ(GetY(), 11);
  EXPECT_EQ(PixelsOf(7), (std::set<std::pair<int, int>>{{5, 5}, {5, 6}, {5, 7}, {5, 8}, {6, 9}, {7, 10}, {8, 11}}));

  // A line from far off the screen costs nothing and draws only what is visible.
  ClearDevice();
  SetColor(4);
  Line(-2000000000, 100, 2000000000, 100);
  EXPECT_EQ(PixelsOf(4).size(), 640u);
  Line(-50, -50, -10, 900);
  EXPECT_EQ(PixelsOf(4).size(), 640u);
}

TEST_F(GraphicsTest, CircleOfRadiusThree) {
  SetColor(10);
  Circle(100, 100, 3);
  std::set<std::pair<int, int>> ring = PixelsOf(10);
  EXPECT_EQ(ring.size(), 16u);
  for (auto [x, y] : ring) {
    double r = std::hypot(x - 100, y - 100);
    EXPECT_NEAR(r, 3.0, 0.7) << x << "," << y;
  }
  for (auto p : {std::pair{103, 100}, {97, 100}, {100, 103}, {100, 97}}) EXPECT_TRUE(ring.count(p));
  EXPECT_EQ(GetPixel(100, 100), 0);
  // Clipped at the edge instead of wrapping round.
  ClearDevice();
  Circle(0, 0, 3);
  for (auto [x, y] : PixelsOf(10)) EXPECT_TRUE(x <= 3 && y <= 3);
  // Centres at the ends of the int range draw nothing and do not overflow.
  ClearDevice();
  Circle(100, INT_MIN, 3);
  Circle(INT_MAX, 100, 3);
  Circle(INT_MIN, INT_MAX, 3);
  EXPECT_TRUE(PixelsOf(10).empty());
}

TEST_F(GraphicsTest, TextMetricsFollowFontSizeAndUserCharSize) {
  struct Case {
    int font, size, multX, divX, multY, divY;
    const char* text;
    int width, height;
  };
  // "H" is 24 font units wide and 21 tall in the triplex font.
  const Case cases[] = {
      {DefaultFont, 1, 1, 1, 1, 1, "12/01/92", 64, 8}, {DefaultFont, 3, 1, 1, 1, 1, "AB", 48, 24},
      {DefaultFont, 1, 3, 4, 4, 3, "ABC", 24, 8},  // the user size is for stroked fonts only
      {TriplexFont, 4, 1, 1, 1, 1, "H", 24, 21},       {TriplexFont, 8, 1, 1, 1, 1, "HH", 96, 42},
      {TriplexFont, 2, 1, 1, 4, 3, "H", 12, 14},       {TriplexFont, 2, 3, 4, 4, 3, "HH", 18, 14},
  };
  for (const Case& c : cases) {
    SetTextStyle(c.font, HorizDir, c.size);
    SetUserCharSize(c.multX, c.divX, c.multY, c.divY);
    EXPECT_EQ(TextWidth(c.text), c.width) << c.text << " size " << c.size;
    EXPECT_EQ(TextHeight(c.text), c.height) << c.text << " size " << c.size;
  }
  // A new style starts unscaled.
  SetTextStyle(TriplexFont, HorizDir, 2);
  SetUserCharSize(3, 4, 4, 3);
  SetTextStyle(TriplexFont, HorizDir, 4);
  EXPECT_EQ(TextHeight("H"), 21);
  // The long texts of the charts fit across the screen.
  SetTextStyle(TriplexFont, HorizDir, 7);
  EXPECT_LT(TextWidth("No Matches Found"), 640);
  SetTextStyle(TriplexFont, HorizDir, 9);
  EXPECT_LT(TextWidth("Please Wait"), 640);
}

TEST_F(GraphicsTest, BitmapTextMatchesTheFontHorizontallyAndTurned) {
  const std::string text = "A1";
  auto fontPixel = [&](size_t i, int c, int r) {
    return (fonts::kBitmap8x8[static_cast<uint8_t>(text[i])][r] & (0x80 >> c)) != 0;
  };
  SetColor(14);
  SetTextStyle(DefaultFont, HorizDir, 1);
  SetTextJustify(LeftText, TopText);
  OutTextXY(100, 50, text);
  for (size_t i = 0; i < text.size(); ++i)
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) EXPECT_EQ(GetPixel(100 + 8 * int(i) + c, 50 + r) == 14, fontPixel(i, c, r));

  // Reading upward: the first character at the bottom, tops of the letters to
  // the left; left/top puts the column's left edge at x and the text's end at y.
  ClearDevice();
  SetTextStyle(DefaultFont, VertDir, 1);
  OutTextXY(200, 300, text);
  for (size_t i = 0; i < text.size(); ++i)
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        EXPECT_EQ(GetPixel(200 + r, 300 + 16 - 1 - (8 * int(i) + c)) == 14, fontPixel(i, c, r));
  Box box = BoxOf(14);
  EXPECT_GE(box.x1, 200);
  EXPECT_LE(box.x2, 207);
  EXPECT_GE(box.y1, 300);
  EXPECT_LE(box.y2, 315);

  // Size 2 doubles every font pixel.
  ClearDevice();
  SetTextStyle(DefaultFont, HorizDir, 2);
  OutTextXY(0, 0, "A");
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      for (int d = 0; d < 4; ++d) EXPECT_EQ(GetPixel(2 * c + d % 2, 2 * r + d / 2) == 14, fontPixel(0, c, r));
}

TEST_F(GraphicsTest, JustificationPlacesTheTextBox) {
  struct Case {
    int font, direction, horiz, vert;
  };
  const Case cases[] = {
      {TriplexFont, HorizDir, CenterText, TopText},   {TriplexFont, HorizDir, CenterText, CenterText},
      {TriplexFont, HorizDir, RightText, BottomText}, {DefaultFont, HorizDir, CenterText, TopText},
      {DefaultFont, HorizDir, RightText, CenterText}, {DefaultFont, VertDir, LeftText, TopText},
      {DefaultFont, VertDir, CenterText, BottomText},
  };
  const std::string text = "HIH";  // capitals only: no descenders
  for (const Case& c : cases) {
    ClearDevice();
    SetColor(4);
    SetTextStyle(c.font, c.direction, 4);
    SetTextJustify(c.horiz, c.vert);
    const int x = 320, y = 240;
    OutTextXY(x, y, text);
    const int w = TextWidth(text), h = TextHeight(text);
    const int wide = c.direction == VertDir ? h : w, tall = c.direction == VertDir ? w : h;
    const int left = c.horiz == LeftText ? x : c.horiz == CenterText ? x - wide / 2 : x - wide;
    const int top = c.vert == TopText ? y : c.vert == CenterText ? y - tall / 2 : y - tall;
    // The pixels stay inside the box and reach to within a few pixels of each
    // side (bearings, stroke ends and the bitmap font's blank column).
    Box box = BoxOf(4);
    const int slack = 5;
    const char* what = c.font == TriplexFont ? "triplex" : "bitmap";
    EXPECT_GE(box.x1, left - 1) << what << c.direction << c.horiz << c.vert;
    EXPECT_LE(box.x2, left + wide) << what << c.direction << c.horiz << c.vert;
    EXPECT_GE(box.y1, top - 1) << what << c.direction << c.horiz << c.vert;
    EXPECT_LE(box.y2, top + tall) << what << c.direction << c.horiz << c.vert;
    EXPECT_LE(box.x1, left + slack) << what << c.direction << c.horiz << c.vert;
    EXPECT_GE(box.x2, left + wide - slack) << what << c.direction << c.horiz << c.vert;
    EXPECT_LE(box.y1, top + slack) << what << c.direction << c.horiz << c.vert;
    EXPECT_GE(box.y2, top + tall - slack) << what << c.direction << c.horiz << c.vert;
  }
}

TEST_F(GraphicsTest, DrawnTextsAreLoggedUntilTheScreenIsCleared) {
  SetColor(4);
  SetTextStyle(TriplexFont, HorizDir, 2);
  SetUserCharSize(3, 4, 4, 3);
  SetTextJustify(CenterText, TopText);
  OutTextXY(320, 2, "Title");
  SetColor(7);
  SetTextStyle(DefaultFont, VertDir, 1);
  OutTextXY(95, 405, "12/01/92");
  ASSERT_EQ(DrawnTexts().size(), 2u);
  const DrawnText& title = DrawnTexts()[0];
  EXPECT_EQ(title.text, "Title");
  EXPECT_EQ(std::make_pair(title.x, title.y), std::make_pair(320, 2));
  EXPECT_EQ(title.colour, 4);
  EXPECT_EQ(title.font, TriplexFont);
  EXPECT_EQ(title.size, 2);
  EXPECT_EQ(title.multX * 4, title.divX * 3);
  EXPECT_EQ(title.multY * 3, title.divY * 4);
  EXPECT_EQ(title.horiz, CenterText);
  EXPECT_EQ(title.vert, TopText);
  EXPECT_EQ(DrawnTexts()[1].direction, VertDir);
  EXPECT_FALSE(PixelsOf(4).empty());
  ClearDevice();
  EXPECT_TRUE(DrawnTexts().empty());
  EXPECT_TRUE(PixelsOf(4).empty());
}

TEST(FontDataTest, BitmapFontHoldsTheCodePage) {
  auto blank = [](int c) {
    return std::all_of(fonts::kBitmap8x8[c], fonts::kBitmap8x8[c] + 8, [](uint8_t r) { return r == 0; });
  };
  for (int c = 0; c < 256; ++c) {
    const bool shouldBeBlank = c == 0 || c == 32 || c == 255;
    EXPECT_EQ(blank(c), shouldBeBlank) << c;
  }
  for (int r = 0; r < 8; ++r) EXPECT_EQ(fonts::kBitmap8x8[219][r], 0xFF);  // full block
  // The glyphs are distinct where the code page's characters are (A, a, digits).
  std::set<std::string> seen;
  for (int c = '!'; c <= '~'; ++c) seen.insert(std::string(fonts::kBitmap8x8[c], fonts::kBitmap8x8[c] + 8));
  EXPECT_EQ(seen.size(), 94u);
}

TEST(FontDataTest, StrokeFontHasEveryPrintableCharacter) {
  EXPECT_EQ(fonts::kTriplexBaseline - fonts::kTriplexCapTop, 21);
  for (int c = 33; c < 127; ++c) {
    const fonts::StrokeGlyph& g = fonts::kTriplexGlyphs[c - 32];
    EXPECT_GT(g.count, 0) << char(c);
    EXPECT_GT(g.right, g.left) << char(c);
    EXPECT_LE(g.first + g.count, fonts::kTriplexPointCount);
  }
  EXPECT_EQ(fonts::kTriplexGlyphs[0].count, 0);  // the blank
}

}  // namespace

}  // namespace velomar
