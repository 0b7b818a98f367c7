/*
 * Checks the drawing, window and input services on a fake console, and the string helpers without
 * one. Drawing is mostly read back from video memory; a notice or prompt that has already closed
 * is looked up in console.shown, which keeps what was last presented. Input tests must script
 * their events before they call a service that waits, because an untimed wait on an empty script
 * throws.
 */
#include <gtest/gtest.h>

#include "screen/colours.h"
#include "screen/screen.h"
#include "support/fixtures.h"

namespace velomar {

namespace {

class ScreenServices : public ScreenTest {};

TEST_F(ScreenServices, TextIsCutAtTheRightEdgeAndCentredFromColumn40) {
  PutText(75, 3, 15, 1, "abcdefghij");
  EXPECT_EQ(TextAt(75, 3, 6), "abcdef");
  EXPECT_EQ(CellAt(80, 3).attr, Attr(15, 1));
  PutCentred(5, 15, 4, "Velomar Version 2.2");  // 19 characters: 40 - 9 = 31
  EXPECT_EQ(FindOnRow(5, "Velomar Version 2.2"), 31);
  // (26 - 11) / 2 = 7 columns stay free on the left, so the text starts at 52 + 7 = 59. A text
  // wider than its room, as in the next call, starts at the first column and is cut at the last.
  PutBetween(52, 77, 4, 15, 1, "Select Bike");  // 26 columns, 11 characters
  EXPECT_EQ(FindOnRow(4, "Select Bike"), 59);
  PutBetween(10, 14, 6, 15, 1, "longer than room");
  EXPECT_EQ(FindOnRow(6, "longe"), 10);
}

TEST_F(ScreenServices, FrameStylesUseTheirCharacters) {
  struct Case {
    int style;
    uint8_t topLeft, across, down, bottomRight;
  } cases[] = {
      {0, ' ', ' ', ' ', ' '}, {1, 218, 196, 179, 217}, {2, 201, 205, 186, 188},
      {3, 214, 196, 186, 189}, {4, 213, 205, 179, 190}, {177, 177, 177, 177, 177},
  };
  // Styles 0 to 4 each choose a set of frame characters, while 177 is itself the character drawn
  // all round. The inside is blank in the frame's colours in either case.
  for (const Case& c : cases) {
    InitScreenServices();
    FillFrame(10, 5, 20, 9, 14, 1, c.style);
    SCOPED_TRACE(c.style);
    EXPECT_EQ(CellAt(10, 5).ch, c.topLeft);
    EXPECT_EQ(CellAt(15, 5).ch, c.across);
    EXPECT_EQ(CellAt(10, 7).ch, c.down);
    EXPECT_EQ(CellAt(20, 9).ch, c.bottomRight);
    EXPECT_EQ(CellAt(15, 7).ch, ' ');
    EXPECT_EQ(CellAt(15, 7).attr, Attr(14, 1));
  }
}

TEST_F(ScreenServices, WindowWithShadowRestoresEverythingItCovered) {
  // The pattern makes a cell that closing fails to restore stand out. The cursor is placed and
  // shaped before the window opens and changed before it closes, so the last checks prove that
  // both come back.
  PaintScreen(1, 1, 80, 25, 15, 1, 177);
  MoveCursor(7, 8);
  CursorHalf();
  ASSERT_TRUE(OpenWindow(54, 3, 78, 22, kWhite, kBlue, kWithShadow + kBlankFrame));
  EXPECT_EQ(CellAt(54, 3).ch, ' ');
  EXPECT_EQ(CellAt(53, 4).ch, 219);  // shadow column left
  EXPECT_EQ(CellAt(53, 4).attr, Attr(kDarkGrey, kBlack));
  EXPECT_EQ(CellAt(77, 23).ch, 219);  // shadow row below
  EXPECT_EQ(CellAt(53, 3).ch, 177);   // the shadow starts one row down
  MoveCursor(1, 1);
  CursorHidden();
  CloseWindow();
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(CellAt(col, row).ch, 177) << col << "," << row;
  int col, row;
  CursorShape shape;
  ReadCursor(col, row, shape);
  EXPECT_EQ(col, 7);
  EXPECT_EQ(row, 8);
  EXPECT_EQ(shape, CursorShape::Half);
}

TEST_F(ScreenServices, NoShadowAtColumnOneAndTheStackIsTenDeep) {
  PaintScreen(1, 1, 80, 25, 7, 0, '.');
  ASSERT_TRUE(OpenWindow(1, 2, 10, 5, kWhite, kBlue, kWithShadow + kSingleFrame));
  EXPECT_EQ(CellAt(1, 6).ch, '.');  // nothing below a window at column 1
  // The window above took the first of the ten places, so nine more fit and the call after the
  // loop must return false.
  for (int i = 1; i < 10; ++i) ASSERT_TRUE(OpenWindow(20 + i, 2 + i, 30 + i, 4 + i, 15, 1, 1));
  EXPECT_FALSE(OpenWindow(5, 10, 15, 15, 15, 1, 1));
  EXPECT_EQ(OpenWindowCount(), 10);
  for (int i = 0; i < 12; ++i) CloseWindow();  // extra closes are harmless
  EXPECT_EQ(RowText(3), std::string(80, '.'));
}

TEST_F(ScreenServices, NoticeWaitsForOneEventAndCloses) {
  PaintScreen(1, 1, 80, 25, 15, 1, 177);
  console.Key('x');
  console.Key('y');
  ShowNotice(25, 13, kRed, kLightGrey, kDoubleFrame, " Currently no rides to edit ");
  EXPECT_EQ(console.Pending(), 1u);
  // The notice was presented before the wait, and the screen is back afterwards.
  EXPECT_EQ(console.shown[13][25].ch, ' ');
  // shown is indexed [row][column] from 0, so [13][24] is column 25 of row 14, the notice's left
  // border; [13][25] is the first character of its text.
  EXPECT_EQ(console.shown[13][24].ch, 186);
  EXPECT_EQ(CellAt(26, 14).ch, 177);
}

TEST_F(ScreenServices, PromptRowIsRestoredAndItsKeyReturned) {
  PutText(1, 14, 7, 0, "under the prompt");
  console.Key(KeyEsc);
  EXPECT_EQ(ShowPrompt(1, 14, 12, 0, "Invalid number"), KeyEsc);
  EXPECT_EQ(TextAt(1, 14, 16), "under the prompt");
  EXPECT_EQ(console.shown[13][0].ch, 'I');
}

TEST_F(ScreenServices, MouseMovesAreRelativeToThePreviousPosition) {
  horizontalMouseSensitivity = 2;
  console.Move(40, 12);  // first report only sets where the pointer is
  console.Move(41, 12);  // within the sensitivity: nothing
  // The ignored step to 41 does not move the reference, so this is measured from 40 and exceeds
  // the sensitivity of 2. A reported move does move it: the later step from 43 back to 40 is three
  // columns again.
  console.Move(43, 12);  // 3 columns right of 40
  console.Move(43, 11);
  console.Move(43, 13);
  console.Move(40, 13);
  console.Key(KeyEnter);
  EXPECT_EQ(GetEvent(), MouseRight);
  EXPECT_EQ(GetEvent(), MouseUp);
  EXPECT_EQ(GetEvent(), MouseDown);
  EXPECT_EQ(GetEvent(), MouseLeft);
  EXPECT_EQ(GetEvent(), KeyEnter);
}

TEST_F(ScreenServices, EveryWaitMeasuresMovesFromWhereThePointerStands) {
  horizontalMouseSensitivity = 2;
  console.Move(40, 12);
  console.Move(42, 12);  // two columns: not enough
  console.Key('x');
  // This wait measures from 42, where the pointer stopped. Measured from 40 it would be three
  // columns and come back as MouseRight.
  console.Move(43, 12);  // one more column in the next wait: still not enough
  console.Key(KeyEnter);
  EXPECT_EQ(GetEvent(), 'x');
  EXPECT_EQ(GetEvent(), KeyEnter);
  // Moves during a timed wait are no moves, and the next wait starts from there.
  console.Move(60, 20);
  console.Key('q');
  WaitEventOrTime(1000);
  console.Move(61, 20);
  console.Key(KeyEnter);
  EXPECT_EQ(GetEvent(), KeyEnter);
}

TEST_F(ScreenServices, WaitEventOrTimeEndsOnAKeyButNotOnTheMouse) {
  console.Key(MouseLeftButton);
  console.Move(3, 3);
  console.Key('q');
  console.Key('z');
  WaitEventOrTime(30000);
  EXPECT_EQ(console.Pending(), 1u);  // 'q' consumed, 'z' left for the next reader
  EXPECT_EQ(GetEvent(), 'z');
  // Cleared because the wait above was counted too. With the script empty, a timed ReadEvent
  // returns an empty event instead of throwing, so the next wait runs its full course and the
  // counter gives its steps.
  console.timedWaits = 0;
  WaitEventOrTime(1000);  // no key: nine steps of 100 ms
  EXPECT_EQ(console.timedWaits, 9);
}

TEST(StringHelpers, AlignCutsAndFills) {
  EXPECT_EQ(LeftAlign("Trek", 6), "Trek  ");
  EXPECT_EQ(LeftAlign("1000.00", 6), "1000.0");
  EXPECT_EQ(RightAlign("5", 2, '0'), "05");
  EXPECT_EQ(RightAlign("22.50", 14), "         22.50");
  EXPECT_EQ(RightAlign("12345678", 7), "1234567");
  EXPECT_EQ(CentreAlign("ab", 6, '*'), "**ab**");
  EXPECT_EQ(CentreAlign("abc", 6), " abc  ");
}

TEST(StringHelpers, RealToTextRoundsToTheDecimalsWithoutLeadingBlanks) {
  // Halves round away from zero, as 0.125 to 0.13 and 0.5 to 1. 2.675 gives 2.67 because the
  // nearest double lies just below it, and a result of zero loses its minus sign, as for -0.001.
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {15.0, 2, "15.00"},           {15.0, 3, "15.000"},    {29.75, 2, "29.75"}, {0.125, 2, "0.13"},
      {-0.125, 2, "-0.13"},         {2.675, 2, "2.67"},     {0.0, 2, "0.00"},    {-0.001, 2, "0.00"},
      {99999999, 2, "99999999.00"}, {7.0, 0, "7"},          {0.5, 0, "1"},       {123.456, 1, "123.5"},
      {0.004, 2, "0.00"},           {1000.0, 2, "1000.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(RealToText(c.value, c.decimals), c.text) << c.value;
}

TEST(StringHelpers, TextToNumbersGiveZeroWhenInvalid) {
  EXPECT_EQ(TextToInt("25"), 25);
  EXPECT_EQ(TextToInt("-7"), -7);
  EXPECT_EQ(TextToInt("+3"), 3);
  EXPECT_EQ(TextToInt(""), 0);
  EXPECT_EQ(TextToInt("2x"), 0);
  EXPECT_EQ(TextToInt("-"), 0);
  EXPECT_DOUBLE_EQ(TextToReal("12.5"), 12.5);
  EXPECT_DOUBLE_EQ(TextToReal("1e3"), 1000);
  EXPECT_DOUBLE_EQ(TextToReal("1.2.3"), 0);
  EXPECT_DOUBLE_EQ(TextToReal("-.5"), -0.5);
  EXPECT_DOUBLE_EQ(TextToReal("2.5E-1"), 0.25);
  // The C function strtod accepts several of these, such as 0x10, a leading blank, inf and nan, so
  // refusing them is a rule of TextToReal itself; 1e999 is well formed but overflows a double.
  for (const char* notANumber : {"0x10", " 5", "5 ", "inf", "nan", "1e", ".", "-", "1e999"})
    EXPECT_DOUBLE_EQ(TextToReal(notANumber), 0) << notANumber;
  // The first capital letter counts, wherever it stands in the text; without one the result is 0.
  EXPECT_EQ(HotLetter("  weiGht"), 'G');
  EXPECT_EQ(HotLetter("blue"), 0);
}

}  // namespace

}  // namespace velomar
