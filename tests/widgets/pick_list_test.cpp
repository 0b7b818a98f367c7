/*
 * Drives a text-screen pick list with queued key codes and checks the choice it reports and the
 * cells it leaves on an 80 by 25 screen. A test that shows items assigns the global settings and
 * queues its keys first, because the call returns only once a key ends the list; choice, last key
 * and marks are then read from globals. To look at the screen in mid-run, a test sets the key
 * hook, which runs before a key is handled and records into static or namespace state. The table
 * at the end calls the step function directly, without a screen. Items, columns and rows count
 * from 1.
 */
#include "widgets/pick_list.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "support/case_names.h"
#include "support/fixtures.h"

namespace velomar {

namespace {

// Codes expected in the right frame column: the plain frame line, or an arrow in the first or last
// item row when items are hidden on that side.
constexpr uint8_t kSingleDown = 179;
constexpr uint8_t kUpArrow = 24;
constexpr uint8_t kDownArrow = 25;

class PickListTest : public ScreenTest {
 protected:
  // The default argument lets the test framework construct the fixture without arguments, while
  // the monochrome fixture passes false.
  explicit PickListTest(bool colours = true) : ScreenTest(colours) {}
  // The 20 is the slot size, which caps how many characters of an item are used. It is fixed here,
  // so the test for cut slots makes the call itself.
  void Show(const std::vector<std::string>& items) { ShowPickList(items.data(), 20, static_cast<int>(items.size())); }
  // "Item 01" ... "Item nn": no two share a shown prefix, all share hot letter I.
  static std::vector<std::string> Numbered(int count) {
    std::vector<std::string> items;
    // The zero padding keeps texts at 7 characters up to 99 items, so the scrolling tests can
    // count on a shown width of 8 and a box of 14 columns.
    for (int n = 1; n <= count; ++n) items.push_back("Item " + std::string(n < 10 ? "0" : "") + std::to_string(n));
    return items;
  }
};

class MonoPickListTest : public PickListTest {
 protected:
  MonoPickListTest() : PickListTest(false) {}
};

// The state the hook sees on each event, for tests that look inside the loop.
std::vector<int> hookCurrents;
// One entry per hook call. The difference between neighbours is what was sent to the console for
// the key between them.
std::vector<int> hookCellsSent;
FakeConsole* hookConsole = nullptr;
void RecordingHook(KeyCode&, int current) {
  hookCurrents.push_back(current);
  // Records 0 when no console is set, so a test that compares these counts has to set the pointer
  // before it shows the list.
  hookCellsSent.push_back(hookConsole != nullptr ? hookConsole->cellsSent : 0);
}

TEST_F(PickListTest, ColourDefaults) {
  EXPECT_EQ(pickColumn, 0);
  EXPECT_TRUE(pickAnchorLeft);
  EXPECT_EQ(pickRow, 0);
  EXPECT_EQ(pickRows, 0);
  EXPECT_EQ(pickWidth, 0);
  EXPECT_EQ(pickFrameStyle, 1);
  EXPECT_EQ(pickFrameFore, 14);
  EXPECT_EQ(pickFrameBack, 1);
  EXPECT_EQ(pickFore, 7);
  EXPECT_EQ(pickBack, 1);
  EXPECT_EQ(pickHotFore, 15);
  EXPECT_EQ(pickHiFore, 15);
  EXPECT_EQ(pickHiBack, 4);
  EXPECT_EQ(pickLeftPointer, 16);
  EXPECT_EQ(pickRightPointer, 17);
  EXPECT_EQ(pickMarkChar, 251);
  EXPECT_TRUE(pickAllowEsc);
  EXPECT_TRUE(pickAllowMarks);
  EXPECT_EQ(pickEndKeys, (std::set<KeyCode>{KeyEnter, MouseLeftButton}));
  EXPECT_EQ(pickMarkKeys, (std::set<KeyCode>{KeySpace}));
  EXPECT_EQ(pickKeyHook, nullptr);
}

TEST_F(MonoPickListTest, MonochromeDefaultsAndTheirDrawing) {
  EXPECT_EQ(pickFrameStyle, 1);
  EXPECT_EQ(pickFrameFore, 15);
  EXPECT_EQ(pickFrameBack, 0);
  EXPECT_EQ(pickFore, 7);
  EXPECT_EQ(pickBack, 0);
  EXPECT_EQ(pickHotFore, 15);
  EXPECT_EQ(pickHiFore, 15);
  // Same background as a plain item, so in monochrome the highlight differs only by its brighter
  // text and its pointers.
  EXPECT_EQ(pickHiBack, 0);
  EXPECT_EQ(pickMarkChar, 251);
  EXPECT_EQ(pickEndKeys, (std::set<KeyCode>{KeyEnter, MouseLeftButton}));

  console.Keys({KeyDown, KeyEnter});
  Show({"Alpha", "beta"});  // width 6, box 12: columns 34-45
  EXPECT_EQ(ForeAt(34, 7), 15);
  EXPECT_EQ(BackAt(34, 7), 0);
  EXPECT_EQ(ForeAt(38, 8), 15) << "hot letter";
  EXPECT_EQ(ForeAt(39, 8), 7);
  EXPECT_EQ(BackAt(39, 8), 0);
  EXPECT_EQ(CellAt(35, 9).ch, 16);
  // "beta" has no capital and thus no hot letter, so the bright colour here can only come from the
  // highlight.
  EXPECT_EQ(ForeAt(38, 9), 15);
  EXPECT_EQ(BackAt(38, 9), 0);
  EXPECT_EQ(pickChoice, 2);
}

// Up on item 1 has to wrap to item 3, since all three items fit in the box. With the row setting
// left at 0 the top frame stands on row 7, whatever the number of items.
TEST_F(PickListTest, ThreeItemsDoNotScrollAndWrap) {
  console.Keys({KeyUp, KeyEnter});
  Show({"One", "Two", "Six"});
  // width 4, box 10 columns centred: 35-44; rows 7-11.
  EXPECT_EQ(CellAt(35, 7).ch, 218) << ScreenDump();
  EXPECT_EQ(CellAt(44, 11).ch, 217);
  EXPECT_EQ(CellAt(35, 12).ch, ' ');
  for (int row = 8; row <= 10; ++row) EXPECT_EQ(CellAt(44, row).ch, kSingleDown) << "no arrows, row " << row;
  EXPECT_EQ(pickChoice, 3);
  EXPECT_EQ(pickLastKey, KeyEnter);
  // Item 3 highlighted in row 10: pointer, mark, blank, text, pointer.
  EXPECT_EQ(TextAt(36, 10, 8), "\x10  Six \x11");
  EXPECT_EQ(BackAt(36, 10), 4);
  EXPECT_EQ(TextAt(36, 8, 8), "   One  ");
  EXPECT_EQ(BackAt(36, 8), 1);

  // A new call starts on item 1 again, so three Downs go 2, 3 and then round to 1.
  console.Keys({KeyDown, KeyDown, KeyDown, KeyEnter});
  Show({"One", "Two", "Six"});
  EXPECT_EQ(pickChoice, 1) << "Down on the last item wraps to the first";
}

// The same moves made with the mouse stop at both ends, even in a list short enough for the arrow
// keys to wrap.
TEST_F(PickListTest, MouseNeverWraps) {
  console.Keys({MouseUp, MouseLeftButton});
  Show({"One", "Two", "Six"});
  EXPECT_EQ(pickChoice, 1);
  EXPECT_EQ(pickLastKey, MouseLeftButton);
  console.Keys({KeyEnd, MouseDown, KeyEnter});
  Show({"One", "Two", "Six"});
  EXPECT_EQ(pickChoice, 3);
}

TEST_F(PickListTest, ThirtyItemsScrollWithArrows) {
  pickRows = 12;
  const auto items = Numbered(30);
  // Each check is taken inside the hook, on the screen as it stood before that key.
  struct Check {
    int current;
    uint8_t firstRowCell, lastRowCell;
    std::string firstShown;
  };
  static std::vector<Check> seen;
  // The records are static because the hook captures nothing, and static contents outlast the test
  // body, hence the clear.
  seen.clear();
  pickKeyHook = [](KeyCode&, int current) {
    // Box: width 8, 14 columns centred at 33-46; rows 7-20.
    seen.push_back({current, CellAt(46, 8).ch, CellAt(46, 19).ch, TextAt(37, 8, 7)});
  };
  // Eleven Downs lead from item 1 to item 12, the last of the 12 rows, so the top item is still 1.
  std::vector<KeyCode> keys(11, KeyDown);  // to item 12, still no scroll
  keys.push_back(KeyDown);                 // item 13: the first scroll
  keys.push_back(KeyEnd);
  keys.push_back(KeyDown);  // stays on 30
  keys.push_back(KeyHome);
  keys.push_back(KeyUp);  // stays on 1
  keys.push_back(KeyEnter);
  for (KeyCode k : keys) console.Key(k);
  Show(items);
  // The hook runs once for each of the 17 keys, the final Enter included. Entry n therefore shows
  // the screen after n keys: entry 11 follows eleven Downs, entry 13 follows End.
  ASSERT_EQ(seen.size(), keys.size());
  EXPECT_EQ(seen[0].firstRowCell, kSingleDown);
  EXPECT_EQ(seen[0].lastRowCell, kDownArrow);
  EXPECT_EQ(seen[11].current, 12);
  EXPECT_EQ(seen[11].firstRowCell, kSingleDown) << "no up arrow before the first scroll";
  EXPECT_EQ(seen[12].current, 13);
  EXPECT_EQ(seen[12].firstRowCell, kUpArrow);
  EXPECT_EQ(seen[12].firstShown, "Item 02");
  EXPECT_EQ(seen[13].current, 30);
  EXPECT_EQ(seen[13].lastRowCell, kSingleDown) << "frame comes back once the last item shows";
  EXPECT_EQ(seen[13].firstRowCell, kUpArrow);
  // The last page starts at 30 - 12 + 1 = 19, so the final item stands in the bottom row.
  EXPECT_EQ(seen[13].firstShown, "Item 19");
  EXPECT_EQ(seen[14].current, 30) << "Down on the last item of a list that scrolls stays";
  EXPECT_EQ(seen[15].current, 1);
  EXPECT_EQ(seen[15].firstRowCell, kSingleDown);
  EXPECT_EQ(seen[15].lastRowCell, kDownArrow);
  EXPECT_EQ(seen[15].firstShown, "Item 01");
  EXPECT_EQ(pickChoice, 1) << "Up on item 1 of a list that scrolls stays";
  // Arrows stand in the frame colours.
  EXPECT_EQ(ForeAt(46, 19), 14);
  EXPECT_EQ(BackAt(46, 19), 1);
  pickKeyHook = nullptr;
}

// Keys on a list of 30 with 12 rows; (choice, first shown item) at the end.
struct ScrollCase {
  // Becomes the suffix of the generated test name, so it must be unique in its suite and hold only
  // characters that are valid there.
  const char* name;
  std::vector<KeyCode> keys;
  int choice;
  int top;
};

// The test framework finds this printer through the namespace of its argument, so it has to stay
// in the same namespace as the struct.
void PrintTo(const ScrollCase& c, std::ostream* os) {
  *os << KeyNames(c.keys) << ": item " << c.choice << ", item " << c.top << " on top";
}

// Takes the keys by value and returns the longer list, so that a run of equal keys plus one more
// fits in a single table entry: 12 Downs and a PgUp give 13 keys.
std::vector<KeyCode> Then(std::vector<KeyCode> keys, KeyCode last) {
  keys.push_back(last);
  return keys;
}

class PickListScrollTest : public PickListTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(PickListScrollTest, LandsOnItemAndTop) {
  const ScrollCase& c = GetParam();
  pickRows = 12;
  auto items = Numbered(30);
  // The other items share the hot letter I, so these three give q, z and k exactly one target
  // each. None is longer than 7 characters, so the box keeps its width and columns.
  items[14] = "Quail";  // 15
  items[19] = "Zebra";  // 20
  items[4] = "Kite";    // 5
  for (KeyCode k : c.keys) console.Key(k);
  // The table entries leave out the ending key, so it is queued here after them.
  console.Key(KeyEnter);
  Show(items);
  EXPECT_EQ(pickChoice, c.choice);
  const std::string expectTop = items[static_cast<size_t>(c.top - 1)];
  // Compares only as many cells as the expected text has, because "Kite" and "Quail" are shorter
  // than the numbered items.
  EXPECT_EQ(TextAt(37, 8, static_cast<int>(expectTop.size())), expectTop) << ScreenDump();
  // The highlight bar is on the chosen item's row.
  EXPECT_EQ(CellAt(34, 8 + c.choice - c.top).ch, 16);
}

// Page keys move item and top by 12 and then clamp both, the top to 1-19. PgDn twice goes 1, 13,
// 25 while the top goes 1, 13 and 25 cut to 19. Fourteen Downs give item 15 with top 4, and PgUp
// then gives item 3 with top 1. A hot letter outside the rows puts its item on top, again clamped:
// Quail lands on top at 15, but Zebra at 20 gets top 19. After End, k wraps round to item 5, which
// is then out of sight and becomes the top.
INSTANTIATE_TEST_SUITE_P(
    Keys, PickListScrollTest,
    ::testing::Values(
        ScrollCase{"PgDnFromTop", {KeyPgDn}, 13, 13}, ScrollCase{"PgDnTwiceMeetsTheEnd", {KeyPgDn, KeyPgDn}, 25, 19},
        ScrollCase{"PgDnPastTheEnd", {KeyPgDn, KeyPgDn, KeyPgDn}, 30, 19},
        ScrollCase{"PgDnFromInsideTheRows", {KeyDown, KeyDown, KeyDown, KeyPgDn}, 16, 13},
        ScrollCase{"PgUpFromTheEnd", {KeyEnd, KeyPgUp}, 18, 7},
        ScrollCase{"PgUpTwiceFromTheEnd", {KeyEnd, KeyPgUp, KeyPgUp}, 6, 1},
        ScrollCase{"PgUpWithinFirstPage", {KeyDown, KeyDown, KeyDown, KeyDown, KeyDown, KeyPgUp}, 1, 1},
        ScrollCase{"PgUpByAPage", {KeyPgDn, KeyDown, KeyDown, KeyPgUp}, 3, 1},
        ScrollCase{"PgUpTopClampedToOne", Then(std::vector<KeyCode>(12, KeyDown), KeyPgUp), 1, 1},
        ScrollCase{"PgUpKeepsRowWhenTopClamped", Then(std::vector<KeyCode>(14, KeyDown), KeyPgUp), 3, 1},
        ScrollCase{"EndThenHome", {KeyEnd, KeyHome}, 1, 1}, ScrollCase{"UpScrollsBackOneRow", {KeyPgDn, KeyUp}, 12, 12},
        ScrollCase{"HotLetterOutsideRows", {'q'}, 15, 15}, ScrollCase{"HotLetterNearTheEnd", {'Z'}, 20, 19},
        ScrollCase{"HotLetterInsideRows", {'k'}, 5, 1}, ScrollCase{"HotLetterWrapsToShownItem", {KeyEnd, 'k'}, 5, 5},
        ScrollCase{"MouseDownScrolls", std::vector<KeyCode>(12, MouseDown), 13, 2}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A page is as long as the whole list here, so the move is cut at the ends: 1 + 3 becomes 3, and 3
// - 3 becomes 1.
TEST_F(PickListTest, PgUpPgDnWithoutScrollingGoToEnds) {
  console.Keys({KeyPgDn, KeyEnter});
  Show({"One", "Two", "Six"});
  EXPECT_EQ(pickChoice, 3);
  console.Keys({KeyEnd, KeyPgUp, KeyEnter});
  Show({"One", "Two", "Six"});
  EXPECT_EQ(pickChoice, 1);
}

TEST_F(PickListTest, ClippedAtTheLastRow) {
  pickRow = 6;
  // A frame on row 6 with 21 item rows would end on row 28. The screen ends at row 25, so 18 rows
  // remain, and End must page by those: 30 - 18 + 1 = 13.
  pickRows = 21;
  auto items = Numbered(30);
  console.Keys({KeyEnd, KeyEnter});
  Show(items);
  EXPECT_EQ(CellAt(33, 6).ch, 218);
  EXPECT_EQ(CellAt(33, 25).ch, 192) << ScreenDump();
  // 18 rows, 7-24: the end shows items 13-30.
  EXPECT_EQ(TextAt(37, 7, 7), "Item 13");
  EXPECT_EQ(TextAt(37, 24, 7), "Item 30");
  EXPECT_EQ(pickChoice, 30);
}

TEST_F(PickListTest, WidthFromLongestItem) {
  console.Key(KeyEnter);
  // The width is the longest text plus one, 13 + 1 = 14. The frame, pointers, mark and blank add 6
  // columns, which makes a box of 20.
  Show({"Bike", "Mountain bike"});
  // Shown width 14, box 20 columns: 30-49.
  EXPECT_EQ(CellAt(30, 7).ch, 218);
  EXPECT_EQ(CellAt(49, 7).ch, 191);
  EXPECT_EQ(CellAt(50, 7).ch, ' ');
  EXPECT_EQ(TextAt(31, 8, 18), "\x10  Bike          \x11");
  EXPECT_EQ(TextAt(31, 9, 18), "   Mountain bike  ");
}

TEST_F(PickListTest, PositionSettings) {
  struct Case {
    int column;
    bool anchorLeft;
    int width;
    int left, right;
  };
  // A set width replaces the one taken from the items, and the box is 6 wider. With width 20 it
  // covers 26 columns: 52-77 from a left edge at 52, or 27-52 when column 0 centres it. With the
  // anchor on the right, 67 is the last column, and width 12 gives 50-67.
  for (const Case& c : {Case{52, true, 20, 52, 77}, Case{67, false, 12, 50, 67}, Case{0, true, 20, 27, 52}}) {
    InitScreenServices();
    pickColumn = c.column;
    pickAnchorLeft = c.anchorLeft;
    pickWidth = c.width;
    console.Key(KeyEnter);
    Show({"Earlier Rides", "Later Rides"});
    EXPECT_EQ(CellAt(c.left, 7).ch, 218) << c.column;
    EXPECT_EQ(CellAt(c.right, 7).ch, 191) << c.column;
    if (c.width == 12) {
      EXPECT_EQ(TextAt(c.left + 1, 8, 16), "\x10  Earlier Ride\x11") << "cut to the shown width";
    }
  }
}

// The search starts at the item after the highlight, goes round the list and ignores the case of
// the typed key. The item itself must hold the letter as a capital.
TEST_F(PickListTest, HotLetterJumps) {
  // Highlight on Bike: b skips blue (no capital) to Big, B again wraps to Bike.
  console.Keys({'b', KeyEnter});
  Show({"Bike", "blue", "Big"});
  EXPECT_EQ(pickChoice, 3);
  console.Keys({'b', 'B', KeyEnter});
  Show({"Bike", "blue", "Big"});
  EXPECT_EQ(pickChoice, 1);
  // The highlighted item is never taken, even with its own letter.
  console.Keys({'a', KeyEnter});
  Show({"Alpha", "beta", "Gamma"});
  EXPECT_EQ(pickChoice, 1);
  // A lowercase-only item cannot be reached by typing.
  console.Keys({'b', KeyEnter});
  Show({"Alpha", "beta", "Gamma"});
  EXPECT_EQ(pickChoice, 1);
  // The hot letter is the first capital, wherever it stands.
  console.Keys({'g', KeyEnter});
  // Going down from Alpha, g meets "weiGht" before "Gamma", so a choice of 2 proves that a capital
  // inside a word counts.
  Show({"Alpha", "weiGht", "Gamma"});
  EXPECT_EQ(pickChoice, 2);
}

TEST_F(PickListTest, HotLetterColours) {
  // Moves the highlight off Bike first, because the highlight and hot letter colours are both 15
  // and could not be told apart on that row.
  console.Keys({KeyDown, KeyEnter});
  Show({"Bike", "blue", "weiGht"});
  // width 7, box 13: columns 33-45; text from column 37.
  EXPECT_EQ(ForeAt(37, 8), 15) << "B of Bike";
  EXPECT_EQ(BackAt(37, 8), 1);
  EXPECT_EQ(ForeAt(38, 8), 7);
  for (int col = 37; col < 41; ++col) EXPECT_EQ(ForeAt(col, 9), 15) << "highlighted blue, column " << col;
  EXPECT_EQ(ForeAt(40, 10), 15) << "G of weiGht";
  EXPECT_EQ(ForeAt(39, 10), 7);
}

// Only "abc" of the second item is shown, so its F is neither drawn nor reachable by typing, and
// the highlight stays on item 1.
TEST_F(PickListTest, HotLetterBeyondShownWidthIsNone) {
  pickWidth = 3;
  console.Keys({'f', KeyEnter});
  Show({"Abc", "abcdeF"});
  EXPECT_EQ(pickChoice, 1);
  for (int col = 1; col <= 80; ++col) EXPECT_NE(CellAt(col, 9).ch, 'F');
}

TEST_F(PickListTest, MarksToggleAndReport) {
  // A mark key toggles the highlighted item and leaves the highlight there: items 1 and 2 get one
  // space each, item 3 gets two and ends unmarked.
  console.Keys({KeySpace, KeyDown, KeySpace, KeyDown, KeySpace, KeySpace, KeyEnter});
  Show({"One", "Two", "Six"});
  // Box 35-44: the mark stands in column 37, the row's second.
  EXPECT_EQ(CellAt(37, 8).ch, 251);
  EXPECT_EQ(CellAt(37, 9).ch, 251);
  EXPECT_EQ(CellAt(37, 10).ch, ' ') << "a second space removes the tick";
  EXPECT_EQ(CellAt(36, 10).ch, 16) << "the highlight did not move";
  EXPECT_EQ(pickChoice, 3);
  // Marks are indexed by item number and stay readable after the call. Index 0 belongs to no item
  // and stays 0.
  EXPECT_EQ(pickMarks[1], 1);
  EXPECT_EQ(pickMarks[2], 1);
  EXPECT_EQ(pickMarks[3], 0);
  EXPECT_EQ(pickMarks[0], 0);

  // Every call starts without ticks.
  console.Key(KeyEnter);
  Show({"One", "Two", "Six"});
  EXPECT_EQ(pickMarks[1], 0);
  EXPECT_EQ(CellAt(37, 8).ch, ' ');

  pickAllowMarks = false;
  console.Keys({KeySpace, KeyEnter});
  Show({"One", "Two", "Six"});
  EXPECT_EQ(pickMarks[1], 0);
}

struct EndCase {
  const char* name;
  std::vector<KeyCode> keys;
  // Governs the right mouse button as well as Esc: with false, both are passed over.
  bool allowEsc;
  int choice;
  // The key reported as having ended the list, which tells a choice made with Enter from leaving
  // with Esc, since both keep the highlighted item as the choice.
  KeyCode lastKey;
};

void PrintTo(const EndCase& c, std::ostream* os) {
  *os << KeyNames(c.keys) << (c.allowEsc ? "" : " with Esc refused") << ": item " << c.choice << ", ended by "
      << KeyName(c.lastKey);
}

class PickListEndTest : public PickListTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(PickListEndTest, Ends) {
  const EndCase& c = GetParam();
  pickAllowEsc = c.allowEsc;
  for (KeyCode k : c.keys) console.Key(k);
  Show({"One", "Two", "Six"});
  EXPECT_EQ(pickChoice, c.choice);
  EXPECT_EQ(pickLastKey, c.lastKey);
  // A key that ended the list too early would leave the ones after it in the queue.
  EXPECT_EQ(console.Pending(), 0u);
}

// Leaving with Esc or the right button does not clear the choice: Down then Esc still reports item
// 2. With Esc refused, the first two keys do nothing and Down and Enter settle it. In the last
// case x and 1 match no hot letter, so the highlight stays on item 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, PickListEndTest,
    ::testing::Values(EndCase{"Enter", {KeyDown, KeyEnter}, true, 2, KeyEnter},
                      EndCase{"LeftButton", {KeyDown, MouseLeftButton}, true, 2, MouseLeftButton},
                      EndCase{"EscKeepsHighlight", {KeyDown, KeyEsc}, true, 2, KeyEsc},
                      EndCase{"RightButton", {KeyDown, KeyDown, MouseRightButton}, true, 3, MouseRightButton},
                      EndCase{"EscRefused", {KeyEsc, MouseRightButton, KeyDown, KeyEnter}, false, 2, KeyEnter},
                      EndCase{"OtherKeysIgnored", {KeyLeft, KeyRight, 'x', '1', KeyTab, KeyEnter}, true, 1, KeyEnter}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(PickListTest, EndAndMarkKeysAreSettings) {
  pickEndKeys = {KeyTab};
  pickMarkKeys = {KeyIns};
  // Enter comes first to show that it no longer ends the list. Space follows Ins because, if it
  // still toggled marks, it would take away the one just set.
  console.Keys({KeyEnter, KeyIns, KeySpace, KeyTab});
  Show({"One", "Two", "Six"});
  EXPECT_EQ(pickLastKey, KeyTab);
  EXPECT_EQ(pickMarks[1], 1);
}

TEST_F(PickListTest, KeyHookSeesEveryKeyAndMayReplaceIt) {
  hookCurrents.clear();
  pickKeyHook = [](KeyCode& key, int current) {
    hookCurrents.push_back(current);
    // The key is passed by reference, so the list acts on what the hook leaves in it; 0 stands for
    // no key.
    if (key == 'x') key = KeyDown;
    if (key == 'z') key = 0;
    if (key == 'e') key = KeyEnter;
  };
  // x becomes Down, z is dropped, and the hook's Enter is reported as the ending key.
  console.Keys({'x', 'z', 'x', 'e'});
  Show({"One", "Two", "Six"});
  // Each value is the highlight before that key: x moves 1 to 2, the dropped z leaves 2, the next
  // x moves to 3, and e ends there.
  EXPECT_EQ(hookCurrents, (std::vector<int>{1, 2, 2, 3}));
  EXPECT_EQ(pickChoice, 3);
  EXPECT_EQ(pickLastKey, KeyEnter);
  pickKeyHook = nullptr;
}

TEST_F(PickListTest, CursorHiddenWhileUpAndItsShapeBackAfterwards) {
  static CursorShape during;
  pickKeyHook = [](KeyCode&, int) {
    int col, row;
    ReadCursor(col, row, during);
  };
  // Sets a shape other than Hidden beforehand, so that the check at the end can tell whether the
  // list gave it back.
  CursorHalf();
  console.Keys({KeyDown, KeyEnter});
  Show({"One", "Two", "Six"});
  pickKeyHook = nullptr;
  EXPECT_EQ(during, CursorShape::Hidden);
  int col, row;
  CursorShape after;
  ReadCursor(col, row, after);
  EXPECT_EQ(after, CursorShape::Half);
}

TEST_F(PickListTest, MoveWithinRowsRewritesOnlyTwoRows) {
  // The hook plants a cell in a row the move does not touch, and on the arrow
  // cell; a full redraw would wipe both.
  static int phase;
  phase = 0;
  pickRows = 12;
  pickKeyHook = [](KeyCode&, int) {
    // Plants the cells only on the first call. Planting again later would hide a redraw that had
    // wiped them.
    if (phase++ == 0) {
      CellAt(37, 12) = Cell{'#', 0x70};  // item 5's row
      CellAt(46, 19) = Cell{'#', 0x70};  // the down arrow
    }
  };
  console.Keys({KeyDown, KeyDown, KeyUp, 'I', KeyEnter});
  Show(Numbered(30));
  EXPECT_EQ(CellAt(37, 12).ch, '#');
  EXPECT_EQ(CellAt(46, 19).ch, '#');
  EXPECT_EQ(pickChoice, 3);

  // Lets the hook plant its cells again for the second run, where End moves the top from 1 to 19.
  phase = 0;
  console.Keys({KeyEnd, KeyEnter});
  Show(Numbered(30));
  EXPECT_NE(CellAt(37, 12).ch, '#') << "a move that scrolls redraws everything";
  pickKeyHook = nullptr;
}

TEST_F(PickListTest, MoveWithinRowsSendsTwoRows) {
  // Without this the hook would record zeros and both differences below would be 0.
  hookConsole = &console;
  hookCellsSent.clear();
  pickKeyHook = RecordingHook;
  pickRows = 12;
  console.Keys({KeyDown, KeyDown, KeyEnter});
  Show(Numbered(30));
  ASSERT_EQ(hookCellsSent.size(), 3u);
  // Each row of the bar is width + 4 = 12 cells.
  EXPECT_EQ(hookCellsSent[1] - hookCellsSent[0], 24);
  EXPECT_EQ(hookCellsSent[2] - hookCellsSent[1], 24);
  pickKeyHook = nullptr;
  hookConsole = nullptr;
}

TEST_F(PickListTest, SlotsAndLongItemsAreCut) {
  // The 100 characters must count as 5, the slot size, or the first item would stretch the box far
  // past the 12 columns expected.
  std::vector<std::string> items = {std::string(100, 'x'), "Abcdefgh"};
  console.Key(KeyEnter);
  ShowPickList(items.data(), 5, 2);
  // Slots of 5: width 6, box 12, columns 34-45.
  EXPECT_EQ(CellAt(34, 7).ch, 218);
  EXPECT_EQ(CellAt(45, 7).ch, 191);
  EXPECT_EQ(TextAt(37, 9, 8), " Abcde  ");
}

TEST_F(PickListTest, NothingToChoose) {
  // No key is queued, so the call has to return by itself. The data pointer of an empty vector may
  // be null, which is harmless only because the count is 0.
  std::vector<std::string> none;
  ShowPickList(none.data(), 20, 0);
  EXPECT_EQ(pickChoice, 0);
  EXPECT_EQ(pickLastKey, KeyEsc);
  EXPECT_EQ(RowText(7), std::string(80, ' '));
}

TEST_F(PickListTest, RowsShownAreBoundedBySmallScreenRoom) {
  pickRow = 25;  // no room below: the box is moved up to keep one item row
  // One row for three items makes the list scroll. After Down, "Two" has an item hidden above and
  // one below, so both arrows claim the same cell.
  console.Keys({KeyDown, KeyEnter});
  Show({"One", "Two", "Six"});
  EXPECT_EQ(CellAt(35, 23).ch, 218);
  EXPECT_EQ(CellAt(35, 25).ch, 192);
  EXPECT_EQ(TextAt(39, 24, 3), "Two");
  EXPECT_EQ(CellAt(44, 24).ch, kDownArrow) << "one row: the down arrow is drawn last";
  EXPECT_EQ(pickChoice, 2);
}

// ---- the keys alone ----------------------------------------------------------

TEST(PickListStep, KeysMoveTheHighlightAndScrollTheBox) {
  // Ten items in four rows (the box scrolls) and three in three (it does not).
  const PickListShape tall{10, 4, true, std::string("ABCADBEF\0A", 10)};
  // The string gives item n its hot letter at index n - 1. The taller shape passes an explicit
  // length because a zero byte stands at item 9 and would otherwise cut the string short.
  const PickListShape shortList{3, 3, true, "ABC"};
  struct Case {
    const char* name;
    // A reference, so the two shapes must be declared before the table and outlive it.
    const PickListShape& shape;
    int current, top;
    KeyCode key;
    // Expected highlight, top, redraw and ended, in that order. Redraw is not the same as a
    // changed top: Home from item 3 with top 1 expects it true although the top stays 1.
    PickListState after;
  } cases[] = {
      {"down inside the box", tall, 2, 1, KeyDown, {3, 1, false, false}},
      {"down past the box scrolls one row", tall, 4, 1, MouseDown, {5, 2, true, false}},
      {"down at the end of a scrolling list", tall, 10, 7, KeyDown, {10, 7, false, false}},
      {"down wraps round a short list", shortList, 3, 1, KeyDown, {1, 1, false, false}},
      {"the mouse does not wrap", shortList, 3, 1, MouseDown, {3, 1, false, false}},
      {"up above the box scrolls one row", tall, 5, 5, KeyUp, {4, 4, true, false}},
      {"up wraps round a short list", shortList, 1, 1, KeyUp, {3, 1, false, false}},
      {"up at the start of a scrolling list", tall, 1, 1, KeyUp, {1, 1, false, false}},
      {"home draws the box again", tall, 3, 1, KeyHome, {1, 1, true, false}},
      {"home on the first item", tall, 1, 1, KeyHome, {1, 1, false, false}},
      {"end shows the last page", tall, 2, 1, KeyEnd, {10, 7, true, false}},
      {"page up by a box", tall, 9, 6, KeyPgUp, {5, 2, true, false}},
      {"page up near the start", tall, 3, 2, KeyPgUp, {1, 1, true, false}},
      {"page down by a box", tall, 2, 1, KeyPgDn, {6, 5, true, false}},
      {"page down onto the last page", tall, 5, 4, KeyPgDn, {9, 7, true, false}},
      {"page down near the end", tall, 8, 6, KeyPgDn, {10, 7, true, false}},
      {"page keys in a short list move only the bar", shortList, 2, 1, KeyPgDn, {3, 1, false, false}},
      {"a letter after the highlight", tall, 1, 1, 'a', {4, 1, false, false}},
      {"a letter below the box scrolls to it", tall, 4, 1, 'A', {10, 7, true, false}},
      {"a letter scrolls its item to the top", tall, 1, 1, 'E', {7, 7, true, false}},
      {"a letter above the box", tall, 7, 7, 'B', {2, 2, true, false}},
      {"a letter only the highlighted item has", tall, 3, 1, 'C', {3, 1, false, false}},
      {"esc ends the list", tall, 3, 1, KeyEsc, {3, 1, false, true}},
      {"enter is not the step's", tall, 3, 1, KeyEnter, {3, 1, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With 4 rows the last top is 10 - 4 + 1 = 7. PgDn from item 5 with top 4 gives item 9, and
    // top 8 cut to 7. Enter leaves ended false here because the end keys are a setting the step
    // does not handle.
    const PickListState after = PickListStep(c.shape, PickListState{c.current, c.top}, c.key);
    EXPECT_EQ(after.current, c.after.current);
    EXPECT_EQ(after.top, c.after.top);
    EXPECT_EQ(after.redraw, c.after.redraw);
    EXPECT_EQ(after.ended, c.after.ended);
  }
  // Changes a copy, since the table's cases refer to the original shape, and tries the right
  // button because the table covers only Esc.
  PickListShape noEsc = tall;
  noEsc.allowEsc = false;
  EXPECT_FALSE(PickListStep(noEsc, PickListState{3, 1}, MouseRightButton).ended);
}

}  // namespace

}  // namespace velomar
