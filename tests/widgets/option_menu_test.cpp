/*
 * Tests a text-mode option menu from two sides: whole menus run through ShowMenu on a console
 * object with queued keys, and single key presses passed to OptionMenuStep without a screen. A
 * test that runs a menu builds a MenuRecord, queues its keys first, then calls ShowMenu and
 * compares the choice, the code or the cells left on the screen. Choices count from 1; code 0
 * means an option was picked, 1 that the menu was abandoned, and a key hook can supply another
 * value. What happens while a menu is up is captured by the key hook into static variables, since
 * ShowMenu returns only once the menu has ended.
 */
#include "widgets/option_menu.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "support/case_names.h"
#include "support/fixtures.h"

namespace velomar {

namespace {

// The first capital of a label is its hot letter, and the fourteen must stay distinct: D B M T S E
// R W U F G P V Q. Hence the odd capitals: saVe leaves S to Start Location, weiGht leaves W to
// Weather, and "user deFined 2" leaves U to "User Defined 1". Each label is 18 characters long,
// which the layout tests count on.
const char* const kRideOptions[14] = {
    "  Date            ", "  Bike            ", "  Miles           ", "  Time            ", "  Start Location  ",
    "  Ending Location ", "  Route           ", "  Weather         ", "  User Defined 1  ", "  user deFined 2  ",
    "  weiGht          ", "  Pulse           ", "  saVe            ", "  Quit            "};

// InitMenu has to come first, because it resets the whole record. The colours are then set
// outright, so this menu looks the same whichever defaults InitMenu chose for the screen.
MenuRecord RideMenu() {
  MenuRecord m;
  InitMenu(m);
  m.title = "Ride Info Input";
  m.topic = "Select Option";
  for (int i = 0; i < 14; ++i) m.items[i] = kRideOptions[i];
  m.itemCount = 14;
  m.columns = 1;
  m.markStyle = MarkHotLetter;
  m.menuColumn = 3;
  m.menuRow = 3;
  m.frameStyle = kBarFrame;
  m.gap = 1;
  m.hiFore = kYellow;
  m.hiBack = kBrown;
  m.fore = kLightGrey;
  m.back = kBlue;
  m.frameFore = kYellow;
  m.allowEsc = true;
  return m;
}

// A framed menu in the top left corner with no headings: option i on row 1 + i.
MenuRecord PlainMenu(const std::vector<std::string>& items, int markStyle = 0, int frameStyle = 1) {
  MenuRecord m;
  InitMenu(m);
  // The list must fit the record's items array; the longest list used here has 30 entries. The
  // colours stay as InitMenu set them, and FitTest relies on that when it looks for highlight
  // background 4.
  for (size_t i = 0; i < items.size(); ++i) m.items[i] = items[i];
  m.itemCount = static_cast<int16_t>(items.size());
  m.markStyle = static_cast<uint8_t>(markStyle);
  m.frameStyle = static_cast<uint8_t>(frameStyle);
  m.menuColumn = 1;
  m.menuRow = 1;
  // With the frame in column 1, this leaves one blank in column 2, the pointer in column 3 and the
  // option text from column 4.
  m.gap = 1;
  return m;
}

// The labels hold no capital letter, so a letter seen in front of one on the screen comes from the
// mark style and not from the label.
std::vector<std::string> Lowercase(int count) {
  std::vector<std::string> items;
  for (int i = 1; i <= count; ++i) items.push_back("item " + std::to_string(i));
  return items;
}

class OptionMenuTest : public ScreenTest {
 protected:
  explicit OptionMenuTest(bool colours = true) : ScreenTest(colours) {}
  // Starts at a value that no test expects, so a code that was never written cannot pass for a
  // pick (0) or an abandoned menu (1).
  int16_t code = -1;
  // Returns the final choice and leaves the exit code in the member code. The last key given must
  // be one that ends the menu, such as Enter, an accepted Esc or a picking letter.
  int16_t Run(const MenuRecord& m, int start, std::initializer_list<KeyCode> keys, bool remove = false) {
    for (KeyCode k : keys) console.Key(k);
    int16_t choice = static_cast<int16_t>(start);
    ShowMenu(m, remove, choice, code);
    // Keys left in the queue mean that an earlier key ended the menu, so a matching choice would
    // be a coincidence.
    EXPECT_EQ(console.Pending(), 0u) << "the menu ended before its last key";
    return choice;
  }
};

// Passes false for the colour flag, which makes InitMenu choose its monochrome defaults.
class MonoOptionMenuTest : public OptionMenuTest {
 protected:
  MonoOptionMenuTest() : OptionMenuTest(false) {}
};

// Holds the defaults that do not depend on the screen. The five colour fields differ between the
// two modes and are checked by each caller.
void ExpectCommonDefaults(const MenuRecord& m) {
  EXPECT_EQ(m.title, "");
  EXPECT_EQ(m.topic, "");
  EXPECT_EQ(m.items[0], "");
  EXPECT_EQ(m.itemCount, 0);
  EXPECT_EQ(m.columns, 1);
  EXPECT_EQ(m.markStyle, 1);
  EXPECT_EQ(m.menuColumn, 0);
  EXPECT_EQ(m.menuRow, 0);
  EXPECT_EQ(m.frameStyle, 5);
  EXPECT_EQ(m.gap, 5);
  EXPECT_TRUE(m.allowEsc);
  EXPECT_EQ(m.keyHook, nullptr);
}

TEST_F(OptionMenuTest, ColourDefaults) {
  MenuRecord m;
  // Filling two fields beforehand shows that InitMenu overwrites old contents and does not depend
  // on a fresh record.
  m.title = "left over";
  m.fore = 3;
  InitMenu(m);
  ExpectCommonDefaults(m);
  EXPECT_EQ(m.hiFore, 15);
  EXPECT_EQ(m.hiBack, 4);
  EXPECT_EQ(m.fore, 7);
  EXPECT_EQ(m.back, 1);
  EXPECT_EQ(m.frameFore, 12);
}

TEST_F(MonoOptionMenuTest, MonochromeDefaults) {
  MenuRecord m;
  InitMenu(m);
  ExpectCommonDefaults(m);
  EXPECT_EQ(m.hiFore, 15);
  EXPECT_EQ(m.hiBack, 0);
  EXPECT_EQ(m.fore, 7);
  EXPECT_EQ(m.back, 0);
  EXPECT_EQ(m.frameFore, 15);
}

// Colours set in the record are used as they are on a monochrome screen: yellow 14 on brown 6 for
// the highlight and blue 1 behind the next option, although the monochrome default for both
// backgrounds is 0.
TEST_F(MonoOptionMenuTest, RideMenuKeepsItsOwnColours) {
  EXPECT_EQ(Run(RideMenu(), 1, {KeyEnter}), 1);
  EXPECT_EQ(ForeAt(6, 8), 14);
  EXPECT_EQ(BackAt(6, 8), 6);
  EXPECT_EQ(BackAt(6, 9), 1);
}

TEST_F(OptionMenuTest, RideMenuLayout) {
  // Dots over the whole screen make each cell the menu leaves alone recognisable.
  PaintScreen(1, 1, 80, 25, 15, 2, '.');
  EXPECT_EQ(Run(RideMenu(), 1, {KeyEnter}), 1);
  EXPECT_EQ(code, 0);
  // The menu covers 23 cells, columns 3 to 25: two blanks, the pointer in column 5, 18 label cells
  // in columns 6 to 23 and two blanks.
  const std::string bar(23, static_cast<char>(223));
  const std::string line(23, static_cast<char>(196));
  EXPECT_EQ(TextAt(3, 3, 23), bar) << ScreenDump();
  EXPECT_EQ(ForeAt(3, 3), 14);
  EXPECT_EQ(BackAt(25, 3), 1);
  EXPECT_EQ(CellAt(26, 3).ch, '.');
  // Headings are centred in the 23 cells: 15 letters leave 8 blanks, so the title starts at 3 + 4
  // = 7, and the 13 letters of the topic start at 3 + 5 = 8.
  EXPECT_EQ(TextAt(3, 4, 23), "    Ride Info Input    ");
  EXPECT_EQ(ForeAt(7, 4), 14);
  EXPECT_EQ(TextAt(3, 5, 23), "     Select Option     ");
  EXPECT_EQ(ForeAt(8, 5), 14);
  EXPECT_EQ(TextAt(3, 6, 23), line);
  EXPECT_EQ(TextAt(3, 7, 23), std::string(23, ' '));
  for (int i = 1; i <= 14; ++i) {
    // Bar, title, topic, ruled line and blank row fill rows 3 to 7, so option 1 is on row 8 and
    // option 14 on row 21.
    const int row = 7 + i;
    EXPECT_EQ(TextAt(6, row, 18), kRideOptions[i - 1]) << "option " << i;
    EXPECT_EQ(TextAt(3, row, 3), i == 1 ? "  \x10" : "   ") << "option " << i;
    EXPECT_EQ(TextAt(24, row, 2), "  ");
    EXPECT_EQ(BackAt(24, row), 1);
  }
  EXPECT_EQ(TextAt(3, 22, 23), std::string(23, ' '));
  EXPECT_EQ(BackAt(3, 22), 1);
  EXPECT_EQ(CellAt(3, 23).ch, ' ') << "shadow";
  EXPECT_EQ(CellAt(26, 10).ch, '.');
  EXPECT_EQ(CellAt(3, 2).ch, '.');

  // The highlighted option: yellow on brown behind a pointer.
  EXPECT_EQ(ForeAt(5, 8), 14);
  EXPECT_EQ(BackAt(5, 8), 6);
  for (int col = 6; col <= 23; ++col) {
    EXPECT_EQ(ForeAt(col, 8), 14);
    EXPECT_EQ(BackAt(col, 8), 6);
  }
  // Hot letters yellow on blue, the rest light grey on blue.
  struct Hot {
    int row, col;
  };
  // A hot letter's column is 6 plus its offset in the label. In "  user deFined 2  " the F has
  // offset 9, giving column 15, and option 10 is on row 17.
  for (Hot h : {Hot{9, 8}, Hot{17, 15}, Hot{18, 11}, Hot{20, 10}, Hot{21, 8}}) {
    EXPECT_EQ(ForeAt(h.col, h.row), 14) << h.row;
    EXPECT_EQ(BackAt(h.col, h.row), 1) << h.row;
    // The cell to the right is back to light grey, so just the one letter is coloured.
    EXPECT_EQ(ForeAt(h.col + 1, h.row), 7) << h.row;
  }
}

TEST_F(OptionMenuTest, ShadowWithoutRemove) {
  PaintScreen(1, 1, 80, 25, 15, 2, '.');
  Run(RideMenu(), 1, {KeyEnter});
  // The shadow falls to the left and below. It starts one row under the top edge, at row 4, and
  // reaches row 23, one row under the menu's last row.
  for (int row = 4; row <= 23; ++row) {
    EXPECT_EQ(CellAt(2, row).ch, ' ') << row;
    EXPECT_EQ(BackAt(2, row), 0) << row;
  }
  EXPECT_EQ(CellAt(2, 3).ch, '.');
  EXPECT_EQ(CellAt(2, 24).ch, '.');
  // Along the bottom from the menu's own column for W - 1 = 21 cells.
  for (int col = 3; col <= 23; ++col) EXPECT_EQ(BackAt(col, 23), 0) << col;
  EXPECT_EQ(CellAt(24, 23).ch, '.');
  EXPECT_EQ(OpenWindowCount(), 0);
}

TEST_F(OptionMenuTest, RemoveOpensAndClosesAWindow) {
  PaintScreen(1, 1, 80, 25, 15, 2, '.');
  static std::string seenShadow;
  static int seenWindows;
  static std::string seenOption;
  MenuRecord m = RideMenu();
  // The hook runs for each key before the key takes effect, and it captures nothing, so its
  // findings go out through statics. The values that remain are those from the last key, Enter,
  // when Bike is already highlighted.
  m.keyHook = [](KeyCode&, int, int&) {
    seenShadow = TextAt(2, 23, 24);
    seenWindows = OpenWindowCount();
    seenOption = TextAt(5, 9, 19);
  };
  EXPECT_EQ(Run(m, 1, {KeyDown, KeyEnter}, true), 2);
  EXPECT_EQ(seenWindows, 1);
  // With a window the bottom shadow is drawn with character 219 and covers columns 2 to 24.
  // Without one it is made of blanks and ends at column 23, so the two forms need separate
  // expectations.
  EXPECT_EQ(seenShadow, std::string(23, static_cast<char>(219)) + ".");
  EXPECT_EQ(seenOption, "\x10  Bike            ");
  // Closing the window must bring back each dot, under the shadow as well as under the menu.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(row), std::string(80, '.')) << row;
  EXPECT_EQ(OpenWindowCount(), 0);
}

struct KeyCase {
  const char* what;
  int start;
  // Pressed in order; the last one has to end the menu.
  std::vector<KeyCode> keys;
  int choice;
  int code;
};

// A Ride Info Input option as a name gives it: "  user deFined 2  " -> "UserDefined2".
std::string RideOptionName(int option) {
  // Options count from 1 and the array from 0, so option must lie between 1 and 14.
  std::string label = kRideOptions[option - 1];
  // Lowering the label first keeps capitals placed for hot letters, as in saVe, out of the name.
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : label) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return CaseName(label);
}

// GoogleTest finds this by argument-dependent lookup and prints a case with it, so it has to stay
// in the same namespace as KeyCase.
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.what << ": from " << RideOptionName(c.start) << ", " << KeyNames(c.keys) << ", "
      << (c.code == 0 ? "picks " : "leaves on ") << RideOptionName(c.choice);
}

class RideMenuKeyTest : public OptionMenuTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(RideMenuKeyTest, PicksOption) {
  const KeyCase& c = GetParam();
  // The keys are queued here because Run takes an initializer list, and the vector stored in a
  // case cannot be turned into one.
  for (KeyCode k : c.keys) console.Key(k);
  int16_t choice = static_cast<int16_t>(c.start);
  ShowMenu(RideMenu(), false, choice, code);
  EXPECT_EQ(choice, c.choice);
  EXPECT_EQ(code, c.code);
  EXPECT_EQ(console.Pending(), 0u);
  // The picked option is the one left highlighted.
  EXPECT_EQ(CellAt(5, 7 + c.choice).ch, 16);
}

// Cursor keys wrap around the ends while mouse movement stops there: from Quit, KeyDown gives 1
// but MouseDown stays on 14. With one column, Left and Right step like Up and Down, except that
// MouseRight does nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, RideMenuKeyTest,
    ::testing::Values(KeyCase{"Down moves to the next option", 1, {KeyDown, KeyEnter}, 2, 0},
                      KeyCase{"Up wraps to Quit", 1, {KeyUp, KeyEnter}, 14, 0},
                      KeyCase{"Down wraps to Date", 14, {KeyDown, KeyEnter}, 1, 0},
                      KeyCase{"the mouse down stays on Quit", 14, {MouseDown, KeyEnter}, 14, 0},
                      KeyCase{"the mouse up stays on Date", 1, {MouseUp, MouseLeftButton}, 1, 0},
                      KeyCase{"the mouse up moves up", 5, {MouseUp, MouseLeftButton}, 4, 0},
                      KeyCase{"Right and Space move down", 1, {KeyRight, KeySpace, KeyEnter}, 3, 0},
                      KeyCase{"Right wraps to Date", 14, {KeyRight, KeyEnter}, 1, 0},
                      KeyCase{"Left wraps to Quit", 1, {KeyLeft, KeyEnter}, 14, 0},
                      KeyCase{"the mouse right never moves a one-column menu", 5, {MouseRight, KeyEnter}, 5, 0},
                      KeyCase{"the mouse left moves up", 5, {MouseLeft, KeyEnter}, 4, 0},
                      KeyCase{"the mouse left does not wrap", 1, {MouseLeft, KeyEnter}, 1, 0},
                      KeyCase{"Home goes to the first option", 5, {KeyHome, KeyEnter}, 1, 0},
                      KeyCase{"End goes to the last option", 5, {KeyEnd, KeyEnter}, 14, 0},
                      KeyCase{"a lower-case hot letter picks", 5, {'g'}, 11, 0},
                      KeyCase{"a capital hot letter picks", 13, {'G'}, 11, 0},
                      KeyCase{"the hot letter of the highlighted option picks it", 11, {'g'}, 11, 0},
                      KeyCase{"a hot letter inside a word picks", 1, {'f'}, 10, 0},
                      KeyCase{"v picks saVe", 1, {'v'}, 13, 0}, KeyCase{"Q picks Quit", 2, {'Q'}, 14, 0},
                      KeyCase{
                          "letters of no option, digits and F1 do nothing", 3, {'x', 'z', '1', KeyF1, KeyEnter}, 3, 0},
                      KeyCase{"Esc leaves with the highlight kept", 4, {KeyDown, KeyEsc}, 5, 1},
                      KeyCase{"the right button leaves the menu", 4, {MouseRightButton}, 4, 1}),
    [](const auto& testInfo) {
      // GoogleTest needs a unique name for each case, made of letters, digits and underscores.
      // Start, keys and outcome together provide it, so two rows with the same three would clash.
      const KeyCase& c = testInfo.param;
      return "From" + RideOptionName(c.start) + "_" + KeyNames(c.keys, "") + (c.code == 0 ? "_Picks" : "_LeavesOn") +
             RideOptionName(c.choice);
    });

// With allowEsc false, Esc and the right button move the highlight to the last option and the menu
// stays up, so a second key is needed to pick it.
TEST_F(OptionMenuTest, EscRefusedGoesToLastOption) {
  MenuRecord m = RideMenu();
  m.allowEsc = false;
  EXPECT_EQ(Run(m, 1, {KeyEsc, KeyEnter}), 14);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Run(m, 3, {MouseRightButton, MouseLeftButton}), 14);
}

// The search begins with the highlighted option itself, goes down and wraps. From Bob, 'a' finds
// Apple (3); from Apple it stays on 3; from Cat it passes the end and finds Alpha (1).
TEST_F(OptionMenuTest, HotLetterSearchStartsAtHighlight) {
  const MenuRecord m = PlainMenu({"Alpha", "Bob", "Apple", "Cat"}, 4);
  EXPECT_EQ(Run(m, 2, {'a'}), 3);
  EXPECT_EQ(Run(m, 3, {'a'}), 3);
  EXPECT_EQ(Run(m, 4, {'A'}), 1);
  EXPECT_EQ(Run(m, 1, {'c'}), 4);
}

TEST_F(OptionMenuTest, KeyHook) {
  static std::vector<int> seen;
  // A static keeps its contents when the test is repeated in the same process, so it is emptied
  // first.
  seen.clear();
  MenuRecord m = RideMenu();
  m.keyHook = [](KeyCode& key, int menuChoice, int& hookCode) {
    seen.push_back(menuChoice);
    // The key is passed by reference, so the hook can replace it: both 'n' presses act as KeyDown
    // and take the choice from 1 to 3.
    if (key == 'n') key = KeyDown;
    if (key == 'k') {
      // Clearing the key and setting a code ends the menu with that code, and the choice stays
      // where the highlight was.
      key = 0;
      hookCode = 7;
    }
  };
  EXPECT_EQ(Run(m, 1, {'n', 'n', 'k'}), 3);
  EXPECT_EQ(code, 7);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

struct MarkCase {
  const char* name;
  int count;
  int markStyle;
  std::vector<KeyCode> keys;
  int choice;
  // An empty tenth means that option 10 is not checked, which is needed for menus with fewer than
  // ten options.
  std::string first, tenth;  // how options 1 and 10 are shown
};

void PrintTo(const MarkCase& c, std::ostream* os) {
  *os << c.count << " options in mark style " << c.markStyle << ", " << KeyNames(c.keys) << ": option " << c.choice
      << ", the first shown as " << c.first;
}

class MarkStyleTest : public OptionMenuTest, public ::testing::WithParamInterface<MarkCase> {};

// Each case begins on option 1, and its leading keys are ones the style must ignore. Had one of
// them picked something, the choice would differ from the expected one.
TEST_P(MarkStyleTest, PrefixesAndPicks) {
  const MarkCase& c = GetParam();
  const MenuRecord m = PlainMenu(Lowercase(c.count), c.markStyle);
  for (KeyCode k : c.keys) console.Key(k);
  int16_t choice = 1;
  ShowMenu(m, false, choice, code);
  EXPECT_EQ(choice, c.choice);
  EXPECT_EQ(code, 0);
  // Options from column 4, option i on row 1 + i.
  EXPECT_EQ(TextAt(4, 2, static_cast<int>(c.first.size())), c.first) << ScreenDump();
  if (!c.tenth.empty()) {
    EXPECT_EQ(TextAt(4, 11, static_cast<int>(c.tenth.size())), c.tenth);
  }
}

// The count can change the style: ten or more numbers become function keys, more than ten function
// keys become letters, and more than 26 options get no mark. F1 is padded to line up with F10. The
// 27 options do not fit on 25 rows, yet they are unmarked, so the style follows the full count; a
// count cut to the screen would still earn letters.
INSTANTIATE_TEST_SUITE_P(
    Styles, MarkStyleTest,
    ::testing::Values(MarkCase{"Numbers", 5, 1, {'7', '3'}, 3, "1 item 1", ""},
                      MarkCase{"TenNumbersBecomeFunctionKeys", 10, 1, {'3', KeyF10}, 10, "F1  item 1", "F10 item 10"},
                      MarkCase{"FunctionKeys", 4, 3, {static_cast<KeyCode>(KeyF1 + 1)}, 2, "F1 item 1", ""},
                      MarkCase{"MoreThanTenNumbersBecomeLetters", 12, 1, {'m', '2', 'c'}, 3, "A item 1", "J item 10"},
                      MarkCase{"MoreThanTenFunctionKeysBecomeLetters", 12, 3, {KeyF1, 'L'}, 12, "A item 1", ""},
                      MarkCase{"Letters", 3, 2, {'d', 'B'}, 2, "A item 1", ""},
                      MarkCase{"MoreThan26BecomeNone", 27, 2, {'a', '1', KeyF1, KeyDown, KeyEnter}, 2, "item 1 ", ""},
                      MarkCase{"AboveFourBecomesNone", 5, 9, {'1', 'a', KeyEnter}, 1, "item 1 ", ""},
                      MarkCase{"None", 5, 0, {'1', 'I', KeyEnter}, 1, "item 1 ", ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct FitCase {
  const char* name;
  int columns, gap, length, menuColumn;
  int left, right;           // frame corners
  int shownLength;           // characters of option 1 in the highlight
  int secondCol, secondRow;  // where option 2 starts
};

void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.columns << " columns of options of " << c.length << ", gap " << c.gap << ", at column " << c.menuColumn
      << ": frame from column " << c.left << " to " << c.right << ", " << c.shownLength
      << " characters shown, option 2 at column " << c.secondCol << " row " << c.secondRow;
}

class FitTest : public OptionMenuTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitTest, WidthAndColumns) {
  const FitCase& c = GetParam();
  // One option of a's and one of b's let the test tell by the character alone which option a cell
  // belongs to.
  std::vector<std::string> items = {std::string(static_cast<size_t>(c.length), 'a'),
                                    std::string(static_cast<size_t>(c.length), 'b')};
  MenuRecord m = PlainMenu(items);
  m.columns = static_cast<uint8_t>(c.columns);
  m.gap = static_cast<uint8_t>(c.gap);
  m.menuColumn = static_cast<uint8_t>(c.menuColumn);
  Run(m, 1, {KeyEnter});
  EXPECT_EQ(CellAt(c.left, 1).ch, 218) << ScreenDump();
  EXPECT_EQ(CellAt(c.right, 1).ch, 191);
  int shown = 0;
  // Background 4 is the default highlight on a colour screen, so this counts the a's of option 1
  // that survived any shortening.
  for (int col = 1; col <= 80; ++col)
    if (BackAt(col, 2) == 4 && CellAt(col, 2).ch == 'a') ++shown;
  EXPECT_EQ(shown, c.shownLength);
  EXPECT_EQ(CellAt(c.secondCol, c.secondRow).ch, 'b');
  // A blank just before the first b proves that option 2 starts at this column and not further
  // left.
  EXPECT_EQ(CellAt(c.secondCol - 1, c.secondRow).ch, ' ');
}

// Width is columns * (length + 1) + 2 * gap + 2, and the right corner normally stands that far
// from the left one. "Fits" gives 11 + 10 + 2 = 23, so 1 + 23 = 24. Two columns of 35 are cut to
// 32: 66 + 12 = 78, right corner 79. Options of 40 would lose too much, so that menu falls back to
// one column: 41 + 12 = 53, right corner 54.
INSTANTIATE_TEST_SUITE_P(Preparation, FitTest,
                         ::testing::Values(FitCase{"Fits", 1, 5, 10, 1, 1, 24, 10, 8, 3},
                                           FitCase{"Centred", 1, 5, 10, 0, 28, 51, 10, 35, 3},
                                           FitCase{"PushedInFromTheRight", 1, 5, 10, 70, 58, 80, 10, 65, 3},
                                           FitCase{"TwoColumns", 2, 5, 20, 1, 1, 55, 20, 29, 2},
                                           FitCase{"TwoColumnsCutShort", 2, 5, 35, 1, 1, 79, 32, 41, 2},
                                           FitCase{"TooWideForTwoColumns", 2, 5, 40, 1, 1, 54, 40, 8, 3},
                                           FitCase{"WideGapCutsOneColumn", 1, 20, 40, 1, 2, 80, 36, 24, 3}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Frame, title and two blank rows take 5 of the 25 rows, so 20 of the 30 options remain.
TEST_F(OptionMenuTest, TallMenuLosesItsLastOptions) {
  MenuRecord m = PlainMenu(Lowercase(30), 0);
  m.title = "T";
  m.menuRow = 0;
  EXPECT_EQ(Run(m, 1, {KeyEnd, KeyEnter}), 20);
  EXPECT_EQ(CellAt(1, 1).ch, 218);
  EXPECT_EQ(CellAt(1, 25).ch, 192);
  // Title on row 2, a blank row, options on rows 4-23, a blank row, the frame.
  EXPECT_EQ(TextAt(4, 4, 7), "item 1 ");
  EXPECT_EQ(TextAt(4, 23, 7), "item 20");
  EXPECT_EQ(TextAt(2, 24, 11), std::string(11, ' '));
  // Up from the first option must wrap to 20 and not to 30, so movement has to use the reduced
  // count.
  EXPECT_EQ(Run(m, 1, {KeyUp, KeyEnter}), 20);
}

// A frame starting on row 22 would run off the screen. The bottom edge is therefore placed on row
// 25 and the top seven rows above it, on row 18.
TEST_F(OptionMenuTest, MenuPastTheBottomMovesUp) {
  MenuRecord m = PlainMenu(Lowercase(5), 0);
  m.menuRow = 22;
  Run(m, 1, {KeyEnter});
  EXPECT_EQ(CellAt(1, 18).ch, 218) << ScreenDump();
  EXPECT_EQ(CellAt(1, 25).ch, 192);
  EXPECT_EQ(TextAt(4, 19, 6), "item 1");

  InitScreenServices();
  m.frameStyle = kWithShadow + kSingleFrame;  // the bottom stops a row higher
  Run(m, 1, {KeyEnter});
  EXPECT_EQ(CellAt(1, 17).ch, 218) << ScreenDump();
  EXPECT_EQ(CellAt(1, 24).ch, 192);
}

TEST_F(OptionMenuTest, CentredDown) {
  MenuRecord m = PlainMenu(Lowercase(5), 0);
  m.menuRow = 0;  // T = 7: (25 - 7) div 2 + 1 = 10
  Run(m, 1, {KeyEnter});
  EXPECT_EQ(CellAt(1, 10).ch, 218);
  EXPECT_EQ(CellAt(1, 16).ch, 192);
}

// The expected positions are absolute screen cells for a menu placed at column 10, row 5.
struct FrameCase {
  const char* name;
  int style;
  uint8_t corner;  // top-left cell
  int titleRow, titleCol, topicRow, topicCol, firstRow, firstCol;
};

void PrintTo(const FrameCase& c, std::ostream* os) {
  *os << "frame style " << c.style << ": corner " << int(c.corner) << ", title at row " << c.titleRow << " column "
      << c.titleCol << ", topic at row " << c.topicRow << " column " << c.topicCol << ", option 1 at row " << c.firstRow
      << " column " << c.firstCol;
}

class FrameStyleTest : public OptionMenuTest, public ::testing::WithParamInterface<FrameCase> {};

// RideMenu has the same yellow for highlight and frame, so it cannot show which one a cell uses.
// Here they differ: headings must take the highlight's 15, and the pointer the frame's 12 on the
// highlight background 4.
TEST_P(FrameStyleTest, HeadingsAndOptions) {
  const FrameCase& c = GetParam();
  MenuRecord m = PlainMenu({"Alpha", "Beta"}, 4, c.style);
  m.menuColumn = 10;
  m.menuRow = 5;
  m.title = "Head";
  m.topic = "Sub";
  m.frameFore = 12;
  Run(m, 1, {KeyEnter});
  EXPECT_EQ(CellAt(10, 5).ch, c.corner) << ScreenDump();
  EXPECT_EQ(TextAt(c.titleCol, c.titleRow, 4), "Head");
  EXPECT_EQ(TextAt(c.topicCol, c.topicRow, 3), "Sub");
  EXPECT_EQ(ForeAt(c.titleCol, c.titleRow), 15);
  EXPECT_EQ(ForeAt(c.topicCol, c.topicRow), 15);
  EXPECT_EQ(TextAt(c.firstCol, c.firstRow, 5), "Alpha");
  EXPECT_EQ(TextAt(c.firstCol, c.firstRow + 1, 4), "Beta");
  EXPECT_EQ(CellAt(c.firstCol - 1, c.firstRow).ch, 16);
  EXPECT_EQ(ForeAt(c.firstCol - 1, c.firstRow), 12);
  EXPECT_EQ(BackAt(c.firstCol - 1, c.firstRow), 4);
}

// Alpha and Beta, gap 1: W = 6 + 2 + frame; headings H = 3 (+1 for the bar).
INSTANTIATE_TEST_SUITE_P(Styles, FrameStyleTest,
                         ::testing::Values(FrameCase{"NoFrame", 0, ' ', 5, 12, 6, 13, 8, 12},
                                           FrameCase{"Single", 1, 218, 6, 13, 7, 14, 9, 13},
                                           FrameCase{"Double", 2, 201, 6, 13, 7, 14, 9, 13},
                                           FrameCase{"SingleAcrossDoubleDown", 3, 214, 6, 13, 7, 14, 9, 13},
                                           FrameCase{"DoubleAcrossSingleDown", 4, 213, 6, 13, 7, 14, 9, 13},
                                           FrameCase{"Bar", 5, 223, 6, 13, 7, 13, 10, 13},
                                           FrameCase{"SingleWithShadow", 6, 218, 6, 14, 7, 14, 9, 13},
                                           FrameCase{"DoubleAcrossWithShadow", 9, 213, 6, 14, 7, 14, 9, 13},
                                           FrameCase{"UnknownIsNone", 12, ' ', 5, 12, 6, 13, 8, 12}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Inside a single frame a missing title gives up its row, so the topic moves to row 2. Under the
// bar, row 2 stays empty and the topic is on row 3.
TEST_F(OptionMenuTest, TopicAloneTakesTheTitleRow) {
  MenuRecord m = PlainMenu({"Alpha", "Beta"}, 4, 1);
  m.topic = "Sub";
  Run(m, 1, {KeyEnter});
  EXPECT_EQ(FindOnRow(2, "Sub"), 5);
  m.frameStyle = kBarFrame;  // under the bar it keeps its own row
  InitScreenServices();
  Run(m, 1, {KeyEnter});
  EXPECT_EQ(FindOnRow(3, "Sub"), 4);
  // FindOnRow gives 0 when the text is not on the row.
  EXPECT_EQ(FindOnRow(2, "Sub"), 0);
}

struct GridCase {
  int start;
  KeyCode key;
  int choice;
};

void PrintTo(const GridCase& c, std::ostream* os) {
  *os << "from " << c.start << ", " << KeyName(c.key) << ": " << c.choice;
}

class GridTest : public OptionMenuTest, public ::testing::WithParamInterface<GridCase> {};

// Three columns of seven options:  1 2 3 / 4 5 6 / 7
TEST_P(GridTest, Moves) {
  const GridCase& c = GetParam();
  MenuRecord m = PlainMenu({"aa", "bb", "cc", "dd", "ee", "ff", "gg"});
  m.columns = 3;
  // Enter after the tested key makes the menu return the option the highlight moved to.
  EXPECT_EQ(Run(m, c.start, {c.key, KeyEnter}), c.choice) << "from " << c.start << " key " << int(c.key);
}

// Down from 5 would reach 8, which does not exist, so it returns to the top of the column, 2. Up
// from 2 skips the short last row and lands on 5. KeyRight runs on from 3 to 4, while MouseRight
// stays in its row.
INSTANTIATE_TEST_SUITE_P(Keys, GridTest,
                         ::testing::Values(GridCase{2, KeyDown, 5}, GridCase{5, KeyDown, 2}, GridCase{7, KeyDown, 1},
                                           GridCase{6, KeyDown, 3}, GridCase{2, KeyUp, 5}, GridCase{1, KeyUp, 7},
                                           GridCase{3, KeyUp, 6}, GridCase{5, KeyUp, 2}, GridCase{2, MouseDown, 5},
                                           GridCase{5, MouseDown, 5}, GridCase{4, MouseDown, 7},
                                           GridCase{2, MouseUp, 2}, GridCase{5, MouseUp, 2}, GridCase{1, MouseRight, 2},
                                           GridCase{3, MouseRight, 3}, GridCase{7, MouseRight, 7},
                                           GridCase{4, MouseLeft, 4}, GridCase{5, MouseLeft, 4},
                                           GridCase{1, MouseLeft, 1}, GridCase{3, KeyRight, 4},
                                           GridCase{7, KeyRight, 1}, GridCase{4, KeyLeft, 3}, GridCase{1, KeyLeft, 7}),
                         [](const auto& testInfo) {
                           const GridCase& c = testInfo.param;
                           return "From" + std::to_string(c.start) + "_" + KeyName(c.key) + "_Picks" +
                                  std::to_string(c.choice);
                         });

TEST_F(OptionMenuTest, GridPositions) {
  MenuRecord m = PlainMenu({"aa", "bb", "cc", "dd", "ee", "ff", "gg"});
  m.columns = 3;
  // Starting on option 5 puts the pointer in the second row and second column, which shows that it
  // takes the blank cell between two places.
  Run(m, 5, {KeyEnter});
  // L = 2: places start at columns 4, 7 and 10; rows 2-4.
  EXPECT_EQ(TextAt(4, 2, 8), "aa bb cc");
  // The literal is split because a hex escape takes in all following hex digits: "\x10ee" would be
  // read as one character.
  EXPECT_EQ(TextAt(3, 3, 9),
            " dd\x10"
            "ee ff");
  EXPECT_EQ(TextAt(4, 4, 8), "gg      ");
  EXPECT_EQ(CellAt(14, 1).ch, 191) << "W = 9 + 2 + 2, the right edge at column 1 + W";
}

TEST_F(OptionMenuTest, PointerMovesSidewaysPastTheSensitivity) {
  MenuRecord m = PlainMenu({"aa", "bb", "cc"});
  m.columns = 3;
  // The expected value afterwards is 2, so showing the menu raises this setting and leaves it
  // raised for the second call.
  horizontalMouseSensitivity = 1;
  console.Move(40, 10);
  console.Move(42, 10);  // two columns: not enough once the menu is up
  console.Key(KeyEnter);
  int16_t choice = 1;
  ShowMenu(m, false, choice, code);
  EXPECT_EQ(choice, 1);
  EXPECT_EQ(horizontalMouseSensitivity, 2);
  // From 42 to 45 is three columns, more than the sensitivity of 2, so the highlight moves one
  // option to the right. Choice still holds 1 from the first call.
  console.Move(45, 10);
  console.Key(KeyEnter);
  ShowMenu(m, false, choice, code);
  EXPECT_EQ(choice, 2);
}

TEST_F(OptionMenuTest, CursorHiddenWhileUp) {
  static CursorShape during;
  MenuRecord m = RideMenu();
  m.keyHook = [](KeyCode&, int, int&) {
    int col, row;
    ReadCursor(col, row, during);
  };
  // Half is set so that a restored shape can be told from the Hidden one used while the menu is
  // up.
  CursorHalf();
  Run(m, 1, {KeyEnter});
  EXPECT_EQ(during, CursorShape::Hidden);
  // The console's own shape is still Hidden here although ReadCursor reports Half below, so the
  // two are checked separately.
  EXPECT_EQ(console.cursorShape, CursorShape::Hidden);
  int col, row;
  CursorShape after;
  ReadCursor(col, row, after);
  EXPECT_EQ(after, CursorShape::Half);
  Run(m, 1, {KeyEnter}, true);
  ReadCursor(col, row, after);
  EXPECT_EQ(after, CursorShape::Half);
}

// A start below 1 is raised to the first option, and one above the count is lowered to the last,
// 14.
TEST_F(OptionMenuTest, ChoiceOutOfRangeStartsInRange) {
  EXPECT_EQ(Run(RideMenu(), 0, {KeyEnter}), 1);
  EXPECT_EQ(Run(RideMenu(), 40, {KeyEnter}), 14);
}

// An empty menu ends with the same code as Esc. No key is queued, and no window may stay open even
// though removal was asked for.
TEST_F(OptionMenuTest, NoOptionsIsAbandoned) {
  MenuRecord m;
  InitMenu(m);
  int16_t choice = 1;
  ShowMenu(m, true, choice, code);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(OpenWindowCount(), 0);
}

TEST_F(OptionMenuTest, MoveRewritesTwoOptions) {
  static int calls;
  calls = 0;
  MenuRecord m = RideMenu();
  m.keyHook = [](KeyCode&, int, int&) {
    // Planted at the first key only, inside the label on row 15, option 8. Planting it at each key
    // would put the mark back and hide a redraw.
    if (calls++ == 0) CellAt(10, 15) = Cell{'#', 0x70};
  };
  Run(m, 1, {KeyDown, KeyEnd, KeyEnter});
  // The highlight went from 1 to 2 to 14, so row 15 never needed drawing. A full redraw would have
  // wiped out the mark.
  EXPECT_EQ(CellAt(10, 15).ch, '#');
  EXPECT_EQ(TextAt(5, 21, 7), "\x10  Quit");
  EXPECT_EQ(TextAt(5, 9, 7), "   Bike");
}

// ---- the keys alone ----------------------------------------------------------

TEST(OptionMenuStep, KeysMoveThePickOrEndTheMenu) {
  // Seven options in three columns:  1 2 3 / 4 5 6 / 7.
  const std::string grid[7] = {"Aa", "Bb", "Cc", "Dd", "Ee", "Ff", "Gg"};
  // Bike and Bell share the letter B, so a search from option 2 has to find 3, not 1. Cases with
  // hot letters must keep their count at 4, the length of this array.
  const std::string hot[4] = {"  Bike", "  Miles", "  Bell", "  Quit"};
  struct Case {
    const char* name;
    int count, columns, marks;
    bool allowEsc;
    int current;
    KeyCode key;
    // Current option, exit code and whether the menu has ended, in that order.
    OptionMenuState after;
  } cases[] = {
      {"down a column", 7, 3, MarkNone, true, 2, KeyDown, {5, 0, false}},
      {"down past the last row goes to the top", 7, 3, MarkNone, true, 5, KeyDown, {2, 0, false}},
      {"up from the top to the last row", 7, 3, MarkNone, true, 1, KeyUp, {7, 0, false}},
      {"up to the row above where the last row is short", 7, 3, MarkNone, true, 2, KeyUp, {5, 0, false}},
      {"the mouse stops at the bottom", 7, 3, MarkNone, true, 5, MouseDown, {5, 0, false}},
      {"the mouse stops at the top", 7, 3, MarkNone, true, 3, MouseUp, {3, 0, false}},
      {"the mouse right stops at the row's end", 7, 3, MarkNone, true, 3, MouseRight, {3, 0, false}},
      {"the mouse left stops at the row's start", 7, 3, MarkNone, true, 4, MouseLeft, {4, 0, false}},
      {"the mouse left in one column", 4, 1, MarkNone, true, 2, MouseLeft, {1, 0, false}},
      {"right wraps to the first", 7, 3, MarkNone, true, 7, KeyRight, {1, 0, false}},
      {"space moves on", 7, 3, MarkNone, true, 3, KeySpace, {4, 0, false}},
      {"left wraps to the last", 7, 3, MarkNone, true, 1, KeyLeft, {7, 0, false}},
      {"home and end", 7, 3, MarkNone, true, 4, KeyEnd, {7, 0, false}},
      {"enter chooses", 7, 3, MarkNone, true, 4, KeyEnter, {4, 0, true}},
      {"the left button chooses", 7, 3, MarkNone, true, 4, MouseLeftButton, {4, 0, true}},
      {"esc abandons", 7, 3, MarkNone, true, 4, KeyEsc, {4, 1, true}},
      {"refused esc goes to the last", 7, 3, MarkNone, false, 4, MouseRightButton, {7, 0, false}},
      {"a number picks", 7, 1, MarkNumber, true, 1, '6', {6, 0, true}},
      {"a number beyond the options", 7, 1, MarkNumber, true, 1, '8', {1, 0, false}},
      {"a letter in either case", 7, 1, MarkLetter, true, 1, 'c', {3, 0, true}},
      {"a function key", 7, 1, MarkFunctionKey, true, 1, KeyF1 + 4, {5, 0, true}},
      {"a letter without letter marks", 7, 1, MarkNumber, true, 1, 'A', {1, 0, false}},
      {"a hot letter from the highlight on", 4, 1, MarkHotLetter, true, 2, 'b', {3, 0, true}},
      {"the highlighted option's own letter", 4, 1, MarkHotLetter, true, 3, 'B', {3, 0, true}},
      {"a hot letter no option has", 4, 1, MarkHotLetter, true, 2, 'z', {2, 0, false}},
      {"any other key", 7, 3, MarkNone, true, 2, KeyTab, {2, 0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The two arrays differ in length, so the conditional yields a plain pointer and the length is
    // lost. The count in the shape has to match the array chosen.
    const OptionMenuShape shape{c.count, c.columns, c.marks, c.allowEsc, c.marks == MarkHotLetter ? hot : grid};
    // Just the current option is given; code and ended start from their defaults.
    const OptionMenuState after = OptionMenuStep(shape, OptionMenuState{c.current}, c.key);
    EXPECT_EQ(after.current, c.after.current);
    EXPECT_EQ(after.code, c.after.code);
    EXPECT_EQ(after.ended, c.after.ended);
  }
}

TEST(OptionMenuStep, ACodeSetByTheKeyHookStaysUntilTheMenuEnds) {
  const std::string items[3] = {"One", "Two", "Three"};
  const OptionMenuShape shape{3, 1, MarkNone, true, items};
  // Code 7 stands for one that a hook set while the menu stays up.
  OptionMenuState state{1, 7, false};
  state = OptionMenuStep(shape, state, KeyDown);
  EXPECT_EQ(state.code, 7);
  // Both calls start from the same state, since the results are not stored. Enter replaces the 7
  // with 0 and Esc replaces it with 1.
  EXPECT_EQ(OptionMenuStep(shape, state, KeyEnter).code, 0);
  EXPECT_EQ(OptionMenuStep(shape, state, KeyEsc).code, 1);
}

}  // namespace

}  // namespace velomar
