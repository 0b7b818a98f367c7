// The pull-down menu bar: parsing and its errors, geometry, junctions, the
// saved screen, and the event table, on the program's own menu and on small
// definitions made for one rule each.
#include "widgets/menu_bar.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/program_exit.h"
#include "core/app.h"
#include "main_menu.h"
#include "screen/screen.h"
#include "support/fixtures.h"

namespace velomar {

namespace {

// Empties all entries first and then writes the texts from entry 0 on, so nothing left from
// another definition is read as a pick. The caller must not pass more texts than the definition
// has entries.
void Define(MenuDefinition& definition, std::initializer_list<const char*> texts) {
  for (auto& entry : definition) entry.clear();
  int e = 0;
  for (const char* text : texts) definition[e++] = text;
}

class MenuBarTest : public ScreenTest {
 protected:
  // The program's settings go on top of what the base set-up leaves, and the background is painted
  // last so that no step draws over it.
  void SetUp() override {
    ScreenTest::SetUp();
    FillMainMenu(program, kMainMenu);
    // The program's own settings: colours of start-up, Esc closes only the pull-down.
    SetProgramMenuColours();
    menuEscLeaves = false;
    // A recognisable background, so restored cells can be told from drawn ones.
    PaintScreen(1, 1, 80, 25, 15, 1, 177);
  }

  // Runs the menu until the script is used up, for looking at the screen mid-menu.
  void RunUntilScriptEnds(const MenuDefinition& definition, MenuChoice& choice) {
    EXPECT_THROW(MenuBar(definition, choice), ScriptEnded);
  }

  MenuDefinition program;
};

// Unsigned, so that codes above 127 compare equal to the plain numbers in the tests.
uint8_t Ch(int col, int row) { return CellAt(col, row).ch; }

// Two labels of 28 characters push a third main pick far enough right that its
// pull-down would pass column 80.
constexpr const char* kLongA = "\\Aaaaaaaaaaaaaaaaaaaaaaaaaaaa";
constexpr const char* kLongB = "\\Bbbbbbbbbbbbbbbbbbbbbbbbbbbb";
// The expected columns below count on labels of 28 characters; the backslash that marks a main
// pick makes 29.
static_assert(std::char_traits<char>::length(kLongA) == 29 && std::char_traits<char>::length(kLongB) == 29);

// ---- the program's menu: bar and pull-down geometry ------------------------

TEST_F(MenuBarTest, BarShowsTheFiveMainPicksInAFramedBox) {
  MenuChoice choice;
  RunUntilScriptEnds(program, choice);
  // The characters are code page 437: 218, 191, 192 and 217 are the single-line corners, 177 the
  // painted background.
  EXPECT_EQ(Ch(1, 1), 218);
  EXPECT_EQ(Ch(70, 1), 191);
  EXPECT_EQ(Ch(1, 3), 192);
  EXPECT_EQ(Ch(70, 3), 217);
  EXPECT_EQ(Ch(71, 2), 177) << "the bar ends at column 70";
  struct Pick {
    const char* label;
    int col;
    int hotCol;
  };
  // Two blank columns separate the labels: 4 + 9 + 2 = 15, 15 + 11 + 2 = 28, 28 + 14 + 2 = 44, 44
  // + 17 + 2 = 63. Lists then ends at 67, the gap follows and the frame stands at 70. The hot
  // letter is the first capital, so for "ride Data" it is the D at 15 + 6 = 21.
  for (Pick p : {Pick{" Velomar ", 4, 5}, Pick{" ride Data ", 15, 21}, Pick{" Text Reports ", 28, 29},
                 Pick{" Graphic Reports ", 44, 45}, Pick{"Lists", 63, 63}}) {
    SCOPED_TRACE(p.label);
    EXPECT_EQ(TextAt(p.col, 2, static_cast<int>(std::string(p.label).size())), p.label);
    if (p.col != 4) {
      EXPECT_EQ(ForeAt(p.hotCol, 2), 14);
      EXPECT_EQ(BackAt(p.hotCol, 2), 0);
    }
  }
  // The first pick is highlighted, without a hot-letter colour.
  for (int col = 4; col <= 12; ++col) {
    EXPECT_EQ(ForeAt(col, 2), 0);
    EXPECT_EQ(BackAt(col, 2), 3);
  }
  EXPECT_EQ(ForeAt(16, 2), 3);  // 'i' of "ride": a plain letter
  EXPECT_EQ(ForeAt(1, 1), 15);  // frame
  EXPECT_EQ(TextAt(1, 4, 20), std::string(20, static_cast<char>(177))) << "no pull-down open";
  EXPECT_EQ(console.cursorCol, 4);
  EXPECT_EQ(console.cursorRow, 2);
}

// p1 and p2 are the columns of the pull-down's left and right frame, bottom the row of its lower
// frame.
struct PullDownCase {
  int mainPick;
  int p1, p2, bottom;
  uint8_t atP2;  // junction character at the right frame on row 3
  std::vector<std::string> items;
};

TEST_F(MenuBarTest, EachPullDownStandsUnderItsMainPick) {
  // The left frame stands three columns before the label, except under the first pick, where it is
  // column 2 and leaves the bar's corner free. The right frame is p1 + 3 + the longest item: 12 +
  // 3 + 14 = 29. The items start on row 4, so four of them put the bottom on row 8. The last
  // pull-down reaches 78, past the bar's end at 70, so its top right is a corner, not a junction.
  const PullDownCase cases[] = {
      {1, 2, 19, 7, 194, {"About Velomar", "Help          ", "Exit          "}},
      {2, 12, 29, 8, 194, {"Add Ride      ", "Edit Ride     ", "View Rides    ", "Delete Ride   "}},
      {3, 25, 42, 9, 194, {"Mileage       ", "Hours         ", "Speed         ", "Weight/Pulse  ", "All           "}},
      {4, 41, 58, 9, 194, {"Mileage       ", "Hours         ", "Speed         ", "Weight        ", "Pulse         "}},
      {5,
       60,
       78,
       11,
       191,
       {"Bike           ", "Start Location ", "Finish Location", "Route          ", "Weather        ",
        "User Def. #1   ", "User Def. #2   "}},
  };
  for (const PullDownCase& c : cases) {
    SCOPED_TRACE("main pick " + std::to_string(c.mainPick));
    PaintScreen(1, 1, 80, 25, 15, 1, 177);
    // A sub pick other than 0 opens the pull-down on entry, so no key is needed to see it.
    MenuChoice choice{static_cast<uint8_t>(c.mainPick), 1};
    RunUntilScriptEnds(program, choice);
    EXPECT_EQ(Ch(c.p1, 3), 194);
    EXPECT_EQ(Ch(c.p2, 3), c.atP2);
    // When the pull-down runs past the bar, the bar's lower right corner becomes 193, a line with
    // a branch upwards. Otherwise it stays a corner.
    EXPECT_EQ(Ch(70, 3), c.mainPick == 5 ? 193 : 217);
    EXPECT_EQ(Ch(c.p1, c.bottom), 192);
    EXPECT_EQ(Ch(c.p2, c.bottom), 217);
    EXPECT_EQ(Ch(c.p1, c.bottom + 1), 177);
    EXPECT_EQ(Ch(c.p2 + 1, 4), 177);
    EXPECT_EQ(ForeAt(c.p1, 5), 15);
    // The first item is highlighted between the pointers, the others plain.
    EXPECT_EQ(Ch(c.p1 + 1, 4), 16);
    EXPECT_EQ(TextAt(c.p1 + 2, 4, static_cast<int>(c.items[0].size())), c.items[0]);
    // The right pointer follows the item's own text: after the 13 characters of "About Velomar" it
    // stands at 2 + 2 + 13 = 17, one column before the place it takes for the longer items.
    EXPECT_EQ(Ch(c.p1 + 2 + static_cast<int>(c.items[0].size()), 4), 17);
    EXPECT_EQ(ForeAt(c.p1 + 2, 4), 0);
    EXPECT_EQ(BackAt(c.p1 + 2, 4), 3);
    for (size_t s = 1; s < c.items.size(); ++s) {
      int row = 4 + static_cast<int>(s);
      EXPECT_EQ(TextAt(c.p1 + 1, row, static_cast<int>(c.items[s].size()) + 2), " " + c.items[s] + " ");
      char hot = HotLetter(c.items[s]);
      int hotCol = c.p1 + 2 + static_cast<int>(c.items[s].find(hot));
      EXPECT_EQ(ForeAt(hotCol, row), 14);
      EXPECT_EQ(ForeAt(hotCol + 1, row), 3);
    }
    // The cursor stands on the highlighted item's first column.
    EXPECT_EQ(console.cursorCol, c.p1 + 1);
    EXPECT_EQ(console.cursorRow, 4);
  }
}

// ---- geometry rules on definitions made for them ---------------------------

struct JunctionCase {
  const char* name;
  std::vector<const char*> texts;
  int mainPick;
  int barRight;  // L + W
  int p1, p2;
  uint8_t atP1, atP2, atBarCorner;
};

TEST_F(MenuBarTest, PullDownJunctionsAndTheShiftAtColumn80) {
  // In the first case the pull-down needs 3 + 25 columns right of its left frame. Under its label
  // that frame would stand at 64 - 3 = 61 and the right one at 89, so the box moves left until it
  // ends at 80 and starts at 52. In the second, 5 + 3 + 4 = 12 is the bar's own right frame, and
  // one character, 180, joins both. In the third, 5 + 3 + 1 = 9 stays inside 16.
  const JunctionCase cases[] = {
      // Three long labels put the last pull-down past column 80: it moves left.
      {"shifted left",
       {kLongA, "one", kLongB, "two", "\\Ccccc", "Sub pick with a long text", "\\\\"},
       3,
       71,
       52,
       80,
       194,
       191,
       193},
      // The right frame meets the bar's right frame.
      {"meets the bar's end", {"\\Ab", "x", "\\Cd", "Wxyz", "\\\\"}, 2, 12, 5, 12, 194, 180, 180},
      // Inside the bar.
      {"inside the bar", {"\\Ab", "x", "\\Cdefgh", "W", "\\\\"}, 2, 16, 5, 9, 194, 194, 217},
  };
  for (const JunctionCase& c : cases) {
    SCOPED_TRACE(c.name);
    MenuDefinition definition;
    for (auto& e : definition) e.clear();
    for (size_t i = 0; i < c.texts.size(); ++i) definition[i] = c.texts[i];
    PaintScreen(1, 1, 80, 25, 15, 1, 177);
    MenuChoice choice{static_cast<uint8_t>(c.mainPick), 1};
    RunUntilScriptEnds(definition, choice);
    EXPECT_EQ(Ch(c.barRight, 1), 191);
    EXPECT_EQ(Ch(c.p1, 3), c.atP1);
    EXPECT_EQ(Ch(c.p2, 3), c.atP2);
    EXPECT_EQ(Ch(c.barRight, 3), c.atBarCorner);
    EXPECT_EQ(Ch(c.p1, 4), 179);
    EXPECT_EQ(Ch(c.p2, 4), 179);
  }
}

TEST_F(MenuBarTest, ClosingAPullDownPutsBackOnlyWhatItCovered) {
  MenuDefinition definition;
  Define(definition, {kLongA, "one", kLongB, "two", "\\Ccccc", "Sub pick with a long text", "\\\\"});
  // Both texts lie under the pull-down, which spans columns 52 to 80. The word "under" shares row
  // 3 with the bar's lower frame but lies beyond its end at 71.
  PutText(75, 3, 12, 5, "under");
  PutText(60, 5, 12, 5, "beneath");
  console.Key(KeyEsc);
  MenuChoice choice{3, 1};
  RunUntilScriptEnds(definition, choice);
  EXPECT_EQ(TextAt(75, 3, 5), "under");
  EXPECT_EQ(ForeAt(75, 3), 12);
  EXPECT_EQ(TextAt(60, 5, 7), "beneath");
  // Inside the bar the frame line is whole again, with the junctions gone. From column 72 on, the
  // cells come from the saved copy.
  EXPECT_EQ(Ch(52, 3), 196);
  EXPECT_EQ(Ch(71, 3), 217);
  EXPECT_EQ(Ch(72, 3), 177);
  // The bar itself is not taken from the copy: it stays, with its pick.
  EXPECT_EQ(TextAt(64, 2, 5), "Ccccc");
  EXPECT_EQ(Ch(1, 3), 192);
}

TEST_F(MenuBarTest, ClosingAtTheBarsEndMendsTheCorner) {
  MenuDefinition definition;
  // Pull-down and bar share column 12, where 180 stands while the box is open. Closing must leave
  // 217 there, not the junction and not the background.
  Define(definition, {"\\Ab", "x", "\\Cd", "Wxyz", "\\\\"});
  console.Key(KeyEsc);
  MenuChoice choice{2, 1};
  RunUntilScriptEnds(definition, choice);
  EXPECT_EQ(Ch(5, 3), 196);
  EXPECT_EQ(Ch(12, 3), 217);
  EXPECT_EQ(Ch(13, 3), 177);
  EXPECT_EQ(Ch(5, 4), 177);
}

TEST_F(MenuBarTest, DoubleFrameUsesTheDoubleJunctions) {
  menuFrameStyle = kDoubleFrame;
  MenuChoice choice{5, 1};
  RunUntilScriptEnds(program, choice);
  // 203, 187 and 202 are the double-line counterparts of 194, 191 and 193: branch down, corner and
  // branch up.
  EXPECT_EQ(Ch(60, 3), 203);
  EXPECT_EQ(Ch(78, 3), 187);
  EXPECT_EQ(Ch(70, 3), 202);
}

TEST_F(MenuBarTest, WithoutAFrameTheBarIsOneRowAndPullDownsHangFromIt) {
  menuFrameStyle = kBlankFrame;
  MenuChoice choice{2, 1};
  RunUntilScriptEnds(program, choice);
  EXPECT_EQ(TextAt(15, 1, 11), " ride Data ");
  EXPECT_EQ(Ch(1, 1), ' ');
  // There is no lower frame, so row 2 away from the pull-down is still background, and closing has
  // no line to mend.
  EXPECT_EQ(Ch(1, 2), 177);
  // Pull-down box from row 2: its items start on row 3.
  EXPECT_EQ(TextAt(14, 3, 8), "Add Ride");
  // The menu above was cut short; start again from a clean screen.
  PaintScreen(1, 1, 80, 25, 15, 1, 177);
  console.Key(KeyEsc);
  RunUntilScriptEnds(program, choice);
  EXPECT_EQ(Ch(14, 3), 177);
  EXPECT_EQ(Ch(12, 2), 177);
}

// ---- events ----------------------------------------------------------------

struct EventCase {
  const char* name;
  MenuChoice entry;
  std::vector<KeyCode> keys;
  MenuChoice result;
};

TEST_F(MenuBarTest, EventTable) {
  // An entry with subPick 0 starts on the closed bar, any other opens the pull-down. In the first
  // case v matches Velomar, ignoring case, and opens it, then H chooses Help, the second item.
  // Arrow keys wrap at either end, while mouse movement stops there. Each pull-down remembers its
  // item: Enter, Down, Down, Right, Left returns to item 3 of the first.
  const EventCase cases[] = {
      {"hot letter V opens, H chooses", {1, 0}, {'v', 'H'}, {1, 2}},
      {"hot letter D of \"ride Data\"", {1, 0}, {'d', 'a'}, {2, 1}},
      {"hot letter T", {1, 0}, {'T', KeyEnter}, {3, 1}},
      {"hot letter G", {1, 0}, {'g', 'w'}, {4, 4}},
      {"hot letter L", {1, 0}, {'L', 'r'}, {5, 4}},
      {"U chooses User Def. #1", {5, 1}, {'u'}, {5, 6}},
      {"open pull-down: main picks are not searched", {1, 1}, {'T', 'Z', KeyEnter}, {1, 1}},
      {"no hot letter matches on the bar", {1, 0}, {'z', KeyEnter, KeyEnter}, {1, 1}},
      {"Enter opens, Enter chooses", {1, 0}, {KeyEnter, KeyDown, KeyEnter}, {1, 2}},
      {"mouse buttons are Enter and Esc", {1, 0}, {MouseLeftButton, MouseLeftButton}, {1, 1}},
      {"Esc closes the pull-down, Esc leaves", {1, 0}, {KeyDown, KeyDown, KeyEsc, KeyEsc}, {0, 2}},
      {"right button twice", {2, 3}, {MouseRightButton, MouseRightButton}, {0, 3}},
      {"Esc on the bar keeps subPick", {3, 0}, {KeyEsc}, {0, 0}},
      {"mainPick 0 is taken as 1", {0, 2}, {KeyEnter}, {1, 2}},
      {"entry opens the given pull-down", {3, 2}, {KeyEnter}, {3, 2}},
      {"subPick 9 on five items highlights the first", {3, 9}, {KeyEnter}, {3, 1}},
      {"mainPick beyond the menu is taken as 1", {9, 0}, {KeyEnter, KeyEnter}, {1, 1}},
      {"Left wraps to the last", {1, 0}, {KeyLeft, KeyEnter, KeyEnter}, {5, 1}},
      {"Right wraps to the first", {5, 0}, {KeyRight, KeyEnter, KeyEnter}, {1, 1}},
      {"mouse left stops at the first", {1, 0}, {MouseLeft, KeyEnter, KeyEnter}, {1, 1}},
      {"mouse right stops at the last", {5, 0}, {MouseRight, KeyEnter, KeyEnter}, {5, 1}},
      {"mouse right moves on", {1, 0}, {MouseRight, MouseRight, KeyEnter, KeyEnter}, {3, 1}},
      {"Right moves the open pull-down", {1, 2}, {KeyRight, KeyEnter}, {2, 1}},
      {"mouse left moves the open pull-down", {3, 2}, {MouseLeft, KeyEnter}, {2, 1}},
      {"Down wraps in the pull-down", {1, 3}, {KeyDown, KeyEnter}, {1, 1}},
      {"mouse down stops at the last", {1, 3}, {MouseDown, KeyEnter}, {1, 3}},
      {"Up wraps in the pull-down", {1, 1}, {KeyUp, KeyEnter}, {1, 3}},
      {"mouse up stops at the first", {1, 1}, {MouseUp, KeyEnter}, {1, 1}},
      {"Up on the bar does nothing", {1, 0}, {KeyUp, MouseUp, KeyRight, KeyEnter, KeyEnter}, {2, 1}},
      {"Down on the bar opens", {2, 0}, {KeyDown, KeyDown, KeyEnter}, {2, 2}},
      {"mouse down on the bar opens", {2, 0}, {MouseDown, KeyEnter}, {2, 1}},
      {"End and Home on the bar", {3, 0}, {KeyEnd, KeyEnter, KeyEnter}, {5, 1}},
      {"Home on the bar", {3, 0}, {KeyHome, KeyEnter, KeyEnter}, {1, 1}},
      {"End in the pull-down", {5, 3}, {KeyEnd, KeyEnter}, {5, 7}},
      {"Home in the pull-down", {5, 3}, {KeyHome, KeyEnter}, {5, 1}},
      {"each pull-down remembers its item", {1, 0}, {KeyEnter, KeyDown, KeyDown, KeyRight, KeyLeft, KeyEnter}, {1, 3}},
      {"the entry's item is remembered", {2, 3}, {KeyLeft, KeyRight, KeyEnter}, {2, 3}},
      {"Esc keeps the remembered item", {4, 4}, {KeyEsc, KeyEnter, KeyEnter}, {4, 4}},
      {"other keys do nothing", {1, 0}, {KeyF1, KeyTab, '7', KeyDown, KeyPgDn, KeyEnter}, {1, 1}},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (KeyCode k : c.keys) console.Key(k);
    MenuChoice choice = c.entry;
    MenuBar(program, choice);
    EXPECT_EQ(choice.mainPick, c.result.mainPick);
    EXPECT_EQ(choice.subPick, c.result.subPick);
    // Each script must be used up exactly: a menu that ends early leaves keys behind, and one that
    // ends late throws ScriptEnded.
    EXPECT_EQ(console.Pending(), 0u);
    while (console.Pending() > 0) console.ReadEvent(0);
  }
}

TEST_F(MenuBarTest, EscSettings) {
  // With both settings off, the first Esc still shuts the pull-down, the second is refused on the
  // bar, and two Enters then open it and choose the remembered item 2. With allowEsc off and
  // escLeaves on, Esc does not even shut the pull-down.
  struct Case {
    const char* name;
    bool allowEsc, escLeaves;
    std::vector<KeyCode> keys;
    MenuChoice result;
  } cases[] = {
      {"Esc in a pull-down leaves at once", true, true, {KeyEsc}, {0, 2}},
      {"Esc not allowed on the bar", false, false, {KeyEsc, KeyEsc, KeyEnter, KeyEnter}, {1, 2}},
      {"Esc not allowed, even from a pull-down", false, true, {KeyEsc, KeyEnter}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    menuAllowEsc = c.allowEsc;
    menuEscLeaves = c.escLeaves;
    for (KeyCode k : c.keys) console.Key(k);
    MenuChoice choice{1, 2};
    MenuBar(program, choice);
    EXPECT_EQ(choice.mainPick, c.result.mainPick);
    EXPECT_EQ(choice.subPick, c.result.subPick);
  }
}

TEST_F(MenuBarTest, EscInAPullDownRedrawsTheWholeBar) {
  console.Keys({'L', KeyEsc});
  MenuChoice choice;
  RunUntilScriptEnds(program, choice);
  EXPECT_EQ(Ch(60, 3), 196);
  EXPECT_EQ(Ch(70, 3), 217);
  EXPECT_EQ(Ch(78, 3), 177);
  EXPECT_EQ(Ch(60, 5), 177);
  EXPECT_EQ(BackAt(63, 2), 3) << "Lists stays highlighted";
  EXPECT_EQ(BackAt(4, 2), 0);
}

TEST_F(MenuBarTest, MovingBetweenItemsRedrawsBoth) {
  // The first Down opens the pull-down on Add Ride, the second moves to Edit Ride. The item left
  // is drawn plain again, with spaces replacing its pointers.
  console.Keys({KeyDown, KeyDown});
  MenuChoice choice{2, 0};
  RunUntilScriptEnds(program, choice);
  EXPECT_EQ(TextAt(13, 4, 16), " Add Ride       ");
  EXPECT_EQ(ForeAt(14, 4), 14) << "the hot letter is back";
  EXPECT_EQ(Ch(13, 5), 16);
  EXPECT_EQ(Ch(28, 5), 17);
  EXPECT_EQ(BackAt(20, 5), 3);
}

TEST_F(MenuBarTest, MainPickWithoutSubPicksIsChosenWithSubPickZero) {
  MenuDefinition definition;
  Define(definition, {"\\File ", "Open", "\\Quit ", "\\\\"});
  // Three ways to the pick without a pull-down: moving there, closing the first pull-down and
  // typing q, and a Down that finds nothing to open. The menu is entered with sub pick 1, so the 0
  // in the result comes from the choice itself.
  for (auto keys : {std::vector<KeyCode>{KeyRight, KeyEnter}, std::vector<KeyCode>{KeyEsc, 'q'},
                    std::vector<KeyCode>{KeyRight, KeyDown, KeyEnter}}) {
    for (KeyCode k : keys) console.Key(k);
    MenuChoice choice{1, 1};
    MenuBar(definition, choice);
    EXPECT_EQ(choice.mainPick, 2);
    EXPECT_EQ(choice.subPick, 0);
  }
}

TEST_F(MenuBarTest, EmptyEntriesAreSkipped) {
  MenuDefinition definition;
  // Empty entries are not counted, so Third is sub pick 2 of Two. They must not stand before the
  // first main pick, which the definition errors below refuse.
  Define(definition, {"\\One", "", "First", "", "", "\\Two", "", "Second", "Third", "", "\\\\"});
  console.Keys({KeyRight, KeyDown, KeyDown, KeyEnter});
  MenuChoice choice;
  MenuBar(definition, choice);
  EXPECT_EQ(choice.mainPick, 2);
  EXPECT_EQ(choice.subPick, 2);
}

TEST_F(MenuBarTest, KeyHookSeesEachKeyFirstAndMayReplaceIt) {
  // Static so that the lambda can use it without a capture, and cleared because a repeated run of
  // the test would find the old entries.
  static std::vector<std::vector<int>> seen;
  seen.clear();
  menuKeyHook = [](KeyCode& key, int mainPick, int subPick) {
    seen.push_back({key, mainPick, subPick});
    // The menu goes on with what the hook leaves in key, so x acts as Enter. The record above is
    // made before the change, with the picks as they stood before the key acted; the first entry
    // therefore shows Right at main pick 1.
    if (key == 'x') key = KeyEnter;
  };
  console.Keys({KeyRight, 'x', KeyDown, 'x'});
  MenuChoice choice;
  MenuBar(program, choice);
  EXPECT_EQ(choice.mainPick, 2);
  EXPECT_EQ(choice.subPick, 2);
  const std::vector<std::vector<int>> expected = {{KeyRight, 1, 0}, {'x', 2, 0}, {KeyDown, 2, 1}, {'x', 2, 2}};
  EXPECT_EQ(seen, expected);
}

// ---- the saved screen ------------------------------------------------------

TEST_F(MenuBarTest, ScreenIsRestoredWhenTheMenuEnds) {
  PutText(30, 12, 14, 4, "something underneath");
  CellGrid before;
  std::copy(&videoMemory[0][0], &videoMemory[0][0] + kScreenRows * kScreenCols, &before[0][0]);
  console.Keys({'L', 'w'});
  MenuChoice choice;
  MenuBar(program, choice);
  EXPECT_TRUE(std::equal(&before[0][0], &before[0][0] + kScreenRows * kScreenCols, &videoMemory[0][0]));

  menuRestoreScreen = false;
  // choice still holds 5, 5 from the first run, so Lists is open on entry. The L then matches no
  // item and is ignored, and w chooses Weather again.
  console.Keys({'L', 'w'});
  MenuBar(program, choice);
  EXPECT_EQ(TextAt(63, 2, 5), "Lists");
  EXPECT_EQ(TextAt(62, 8, 7), "Weather");
}

// ---- definition errors -----------------------------------------------------

TEST_F(MenuBarTest, DefinitionErrorsEndTheProgramWithCode12) {
  struct Case {
    std::vector<std::string> texts;
    const char* message;
  };
  std::vector<std::string> eightMains, sevenMains, elevenSubs = {"\\Many", "\\Other", "x"};
  for (int m = 1; m <= 8; ++m) {
    eightMains.push_back("\\M" + std::to_string(m));
    if (m <= 7) sevenMains.push_back("\\M" + std::to_string(m));
  }
  eightMains.push_back("\\\\");
  sevenMains.push_back("\\\\");
  // Each insert goes in before Other, so the eleven items end up in order under Many, one more
  // than the ten that fit.
  for (int s = 1; s <= 11; ++s) elevenSubs.insert(elevenSubs.begin() + s, "Sub " + std::to_string(s));
  elevenSubs.push_back("\\\\");
  // Three labels of 29 would end at column 94 and the frame at 97, too wide for the screen.
  std::string wide(29, 'W');
  const Case cases[] = {
      {{"Velomar", "\\Two", "\\\\"}, "Menu definiton must start with a Main (\"\\\") description"},
      {{"", "\\One", "\\Two", "\\\\"}, "Menu definiton must start with a Main (\"\\\") description"},
      {{"\\One", "a", "\\", "\\Two", "\\\\"}, "Main menu definition must be at least 1 character"},
      {eightMains, "Too many main menu picks."},
      {elevenSubs, "Too many sub-menu picks."},
      {{"\\One", "a", "\\Two", "b"}, "No end of menu indicator found"},
      {{"\\One", "a", "\\\\"}, "Must be at least two main menu picks"},
      {{"\\" + wide, "\\" + wide, "\\" + wide, "\\\\"}, "Main menu will not fit in 80 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    MenuDefinition definition;
    for (auto& e : definition) e.clear();
    for (size_t i = 0; i < c.texts.size(); ++i) definition[i] = c.texts[i];
    MenuChoice choice;
    try {
      MenuBar(definition, choice);
      ADD_FAILURE() << "no error";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.code, 12);
      EXPECT_EQ(e.message, c.message);
    }
  }
  // Found before anything is drawn.
  EXPECT_EQ(Ch(1, 1), 177);

  MenuDefinition definition;
  for (auto& e : definition) e.clear();
  for (size_t i = 0; i < sevenMains.size(); ++i) definition[i] = sevenMains[i];
  // End goes to pick 7, and Enter chooses it at once since it has no sub picks.
  console.Keys({KeyEnd, KeyEnter});
  MenuChoice choice;
  MenuBar(definition, choice);
  EXPECT_EQ(choice.mainPick, 7) << "seven main picks fit";
}

TEST_F(MenuBarTest, TenSubPicksFitAndTheEndMarkerMayBeTheLastEntry) {
  MenuDefinition definition;
  for (auto& e : definition) e.clear();
  int e = 0;
  definition[e++] = "\\Ten";
  for (int s = 1; s <= 10; ++s) definition[e++] = "Item " + std::to_string(s);
  definition[e++] = "\\Other";
  // Entries 0 to 11 are in use; those between them and the marker stay empty and are skipped.
  definition[59] = "\\\\";
  console.Keys({KeyEnd, KeyEnter});
  MenuChoice choice{1, 1};
  MenuBar(definition, choice);
  EXPECT_EQ(choice.mainPick, 1);
  EXPECT_EQ(choice.subPick, 10);
}

// ---- settings --------------------------------------------------------------

class MonochromeMenuBarTest : public ScreenTest {
 protected:
  // The false asks the base fixture for a screen without colour. No program colours are set on
  // top, so the test sees the bare defaults.
  MonochromeMenuBarTest() : ScreenTest(false) {}
};

TEST_F(MenuBarTest, ColourDefaults) {
  // The fixture has already put the program's colours and Esc rule in place, so the defaults must
  // be set again before they can be checked.
  InitMenuBarSettings();
  EXPECT_EQ(
      std::vector<int>({menuFore, menuBack, menuHotFore, menuBarHiBack, menuHiFore, menuSubHiBack, menuFrameFore}),
      std::vector<int>({14, 1, 11, 4, 14, 4, 3}));
  EXPECT_EQ(std::vector<int>({menuLeft, menuTop, menuFrameStyle, menuGap, menuLeftPointer, menuRightPointer}),
            std::vector<int>({1, 1, 1, 2, 16, 17}));
  EXPECT_TRUE(menuAllowEsc);
  EXPECT_TRUE(menuRestoreScreen);
  EXPECT_TRUE(menuEscLeaves);
  EXPECT_EQ(menuKeyHook, nullptr);
}

TEST_F(MonochromeMenuBarTest, MonochromeDefaults) {
  EXPECT_EQ(
      std::vector<int>({menuFore, menuBack, menuHotFore, menuBarHiBack, menuHiFore, menuSubHiBack, menuFrameFore}),
      std::vector<int>({7, 0, 15, 7, 0, 7, 7}));
}

TEST_F(MenuBarTest, MouseSensitivityIsSetOnceAtStartUp) {
  EXPECT_EQ(horizontalMouseSensitivity, 4);
  // Four columns across is not yet a move; five is.
  console.Move(40, 12);
  console.Move(44, 12);
  console.Move(49, 12);
  console.Keys({KeyEnter, KeyEnter});
  MenuChoice choice;
  MenuBar(program, choice);
  EXPECT_EQ(choice.mainPick, 2);

  horizontalMouseSensitivity = 2;  // as a pop-up menu leaves it
  // choice is now 2, 1, so the pull-down is open on entry and one Enter ends the menu. The
  // sensitivity must come out as it went in.
  console.Key(KeyEnter);
  MenuBar(program, choice);
  EXPECT_EQ(horizontalMouseSensitivity, 2);
}

// ---- the keys alone ----------------------------------------------------------

// Main picks A (sub picks X, Y), B (none) and C (P, Q, R).
MenuBarShape StepShape(bool escLeaves = false) { return MenuBarShape{{"AXY", "B", "CPQR"}, true, escLeaves}; }

// remembered is indexed by main pick from 1, with slot 0 unused: {0, 0, 0, 3} means item 3 of main
// pick 3.
MenuBarState At(int mainPick, int subPick, bool open, std::array<int, 9> remembered = {}) {
  MenuBarState s;
  s.mainPick = mainPick;
  s.subPick = subPick;
  s.open = open;
  s.remembered = remembered;
  return s;
}

TEST(MenuBarStep, KeysMoveOpenChooseAndLeave) {
  // Moving with a pull-down open notes the item being left: Right from pick 3, item 2 wraps to
  // pick 1 and puts 2 in slot 3, and Left then reopens pick 3 at 2. A pick without sub picks shuts
  // the pull-down but keeps subPick, so that may be above 0 while open is false. A remembered item
  // beyond the pull-down falls back to 1.
  struct Case {
    const char* name;
    MenuBarState before;
    KeyCode key;
    MenuBarState after;
  } cases[] = {
      {"a letter on the bar opens its pull-down", At(1, 0, false), 'c', At(3, 1, true)},
      {"at the item it remembers", At(1, 0, false, {0, 0, 0, 3}), 'C', At(3, 3, true, {0, 0, 0, 3})},
      {"a remembered item beyond the pull-down opens at the first", At(3, 0, false, {0, 0, 0, 9}), KeyDown,
       At(3, 1, true, {0, 0, 0, 9})},
      {"a letter in the pull-down chooses", At(3, 1, true), 'r', At(3, 3, true)},
      {"a letter not in the pull-down", At(3, 1, true), 'a', At(3, 1, true)},
      {"a main pick without sub picks is chosen by its letter", At(1, 2, false), 'b', At(2, 0, false)},
      {"Enter on the bar opens", At(1, 0, false), KeyEnter, At(1, 1, true)},
      {"Enter in the pull-down chooses", At(1, 2, true), MouseLeftButton, At(1, 2, true)},
      {"Right takes the pull-down along, wrapping", At(3, 2, true), KeyRight, At(1, 1, true, {0, 0, 0, 2})},
      {"onto the item it remembers", At(1, 1, true, {0, 0, 0, 2}), KeyLeft, At(3, 2, true, {0, 1, 0, 2})},
      {"a main pick without sub picks shuts it", At(1, 2, true), KeyRight, At(2, 2, false, {0, 2})},
      {"and it stays shut past that pick", At(2, 2, false, {0, 2}), KeyRight, At(3, 2, false, {0, 2})},
      {"Left wraps on the bar", At(1, 0, false), KeyLeft, At(3, 0, false)},
      {"the mouse stops at the bar's end", At(3, 0, false), MouseRight, At(3, 0, false)},
      {"Down wraps in the pull-down", At(3, 3, true), KeyDown, At(3, 1, true)},
      {"the mouse does not wrap", At(3, 3, true), MouseDown, At(3, 3, true)},
      {"Up wraps to the last", At(3, 1, true), KeyUp, At(3, 3, true)},
      {"Up on the bar", At(3, 0, false), KeyUp, At(3, 0, false)},
      {"Down under a main pick without sub picks", At(2, 0, false), KeyDown, At(2, 0, false)},
      {"End in the pull-down", At(3, 1, true), KeyEnd, At(3, 3, true)},
      {"Home on the bar", At(3, 0, false), KeyHome, At(1, 0, false)},
      {"other keys", At(3, 2, true), KeyF1, At(3, 2, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MenuBarState after = MenuBarStep(StepShape(), c.before, c.key);
    EXPECT_EQ(after.mainPick, c.after.mainPick);
    EXPECT_EQ(after.subPick, c.after.subPick);
    EXPECT_EQ(after.open, c.after.open);
    EXPECT_EQ(after.remembered, c.after.remembered);
    // This table has no Esc, and none of its keys may ask for the whole bar to be drawn again.
    EXPECT_FALSE(after.barRedrawn);
  }
}

TEST(MenuBarStep, WhichKeysEndTheMenu) {
  struct Case {
    const char* name;
    MenuBarShape shape;
    MenuBarState before;
    KeyCode key;
    // ended without chosen means the menu was left by Esc. open keeps its value when the menu
    // ends, so a choice from a pull-down still reports it open.
    bool ended, chosen, barRedrawn, open;
  } cases[] = {
      {"a sub pick's letter", StepShape(), At(1, 1, true), 'y', true, true, false, true},
      {"Enter in the pull-down", StepShape(), At(1, 1, true), KeyEnter, true, true, false, true},
      {"Enter on a main pick without sub picks", StepShape(), At(2, 0, false), KeyEnter, true, true, false, false},
      {"Enter opens", StepShape(), At(1, 0, false), KeyEnter, false, false, false, true},
      {"Esc shuts the pull-down and draws the bar again", StepShape(), At(1, 1, true), KeyEsc, false, false, true,
       false},
      {"Esc on the bar leaves", StepShape(), At(1, 0, false), MouseRightButton, true, false, false, false},
      {"Esc leaves at once where it may", StepShape(true), At(1, 1, true), KeyEsc, true, false, false, true},
      {"Esc refused", MenuBarShape{{"AXY", "B"}, false, true}, At(1, 1, true), KeyEsc, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MenuBarState after = MenuBarStep(c.shape, c.before, c.key);
    EXPECT_EQ(after.ended, c.ended);
    EXPECT_EQ(after.chosen, c.chosen);
    EXPECT_EQ(after.barRedrawn, c.barRedrawn);
    EXPECT_EQ(after.open, c.open);
  }
  // Esc that shuts the pull-down keeps its item for the next time it opens.
  EXPECT_EQ(MenuBarStep(StepShape(), At(3, 2, true), KeyEsc).remembered[3], 2);
}

}  // namespace

}  // namespace velomar
