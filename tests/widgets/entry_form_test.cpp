/*
 * Drives the entry form with scripted keys and checks the screen, cursor, beeps and bound
 * variables that result. The form keeps its tables in global state, so the fixture releases them
 * around each form test. A form is built in a fixed order: tables first, then fields, their
 * positions, their bound variables, and last the edit. When the scripted keys run out, ScriptEnded
 * is thrown out of the edit, which freezes the screen for inspection. The tests go from one date
 * field through text forms and misuse errors to the key step function, which needs no screen.
 */
#include "widgets/entry_form.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/program_exit.h"
#include "screen/screen.h"
#include "support/fixtures.h"

namespace velomar {

namespace {

// Fills the empty positions of a field. The cast is needed because 250 does not fit a signed char.
const char kDot = static_cast<char>(250);
const std::string kEmptyDate = std::string(2, kDot) + "/" + std::string(2, kDot) + "/" + std::string(2, kDot);
const std::pair<int, int> kFormBeep{750, 150};
// Day numbers count whole days: 36524 - 33955 = 2569, which is seven years with one leap day
// (2556) plus the 13 days from 19 December to 1 January. Zero stands for an empty date.
constexpr DayNumber kDec19_1992 = 33955;
constexpr DayNumber kJan01_2000 = 36524;

class FormTest : public ScreenTest {
 protected:
  // The tables outlive a form, above all one cut short by ScriptEnded, so leftovers are dropped
  // before the test as well as after it. The base set-up comes first and its tear-down last.
  void SetUp() override {
    ScreenTest::SetUp();
    ReleaseFormTables();
    SetFormRecordLimit(-1);
  }
  void TearDown() override {
    ReleaseFormTables();
    SetFormRecordLimit(-1);
    ScreenTest::TearDown();
  }

  // The ride date of the ride entry form: one date field at column 40, row 13.
  void EditRideDate(DayNumber& rideDate) {
    Create_Tables(1);
    Activate_Table(1);
    // With Esc refused, Enter as finish key is the way out, and only if the date passes
    // validation.
    Allow_Esc(false);
    Set_Finish_Key(KeyEnter);
    Create_Fields(1);
    // All four neighbours name field 1 itself, so a move validates, stores and comes back instead
    // of ending the edit.
    Add_Field(1, 1, 1, 1, 1, 40, 13);
    // Two zero limits switch the range check off: dates in both 1992 and 2000 pass here.
    Set_Date_Field(1, rideDate, MMDDYY, "", 0, 0);
    Edit_Fields(1);
    Allow_Esc(true);
  }
  // Runs the ride date until the script ends, for a look at the screen meanwhile.
  void EditRideDateUntilScriptEnds(DayNumber& rideDate) { EXPECT_THROW(EditRideDate(rideDate), ScriptEnded); }

  int Beeps() const { return static_cast<int>(console.beeps.size()); }
  bool AllFormBeeps() const {
    for (const auto& b : console.beeps)
      if (b != kFormBeep) return false;
    return true;
  }
  std::string DateShown() const { return TextAt(40, 13, 8); }
};

// ---- the ride date -----------------------------------------------------------

TEST_F(FormTest, RideDateOpensWithDigitsCursorOnLastInInsertMode) {
  DayNumber rideDate = kDec19_1992;
  EditRideDateUntilScriptEnds(rideDate);
  EXPECT_EQ(DateShown(), "12/19/92");
  EXPECT_EQ(ForeAt(40, 13), 15);
  EXPECT_EQ(BackAt(40, 13), 1);
  EXPECT_EQ(ForeAt(42, 13), 15);  // literals in the field's colours too
  EXPECT_EQ(console.cursorCol, 47);
  EXPECT_EQ(console.cursorRow, 13);
  EXPECT_EQ(console.cursorShape, CursorShape::Normal);
}

TEST_F(FormTest, RideDateEnterKeepsDate) {
  DayNumber rideDate = kDec19_1992;
  console.Key(KeyEnter);
  EditRideDate(rideDate);
  EXPECT_EQ(rideDate, kDec19_1992);
  EXPECT_TRUE(console.beeps.empty());
}

TEST_F(FormTest, RideDateFullFieldRefusesInsertedDigit) {
  DayNumber rideDate = kDec19_1992;
  // Both digits meet a full field in insert mode, one at the end and one at the start, and both
  // are refused with a beep. Nothing is pushed out.
  console.Keys({'5', KeyHome, '5'});
  EditRideDateUntilScriptEnds(rideDate);
  EXPECT_EQ(DateShown(), "12/19/92");
  EXPECT_EQ(console.beeps, (std::vector<std::pair<int, int>>{kFormBeep, kFormBeep}));
  EXPECT_EQ(console.cursorCol, 40);  // Home moved it; the refusals did not
}

TEST_F(FormTest, RideDateOverstrikeReplacesSixDigits) {
  DayNumber rideDate = kDec19_1992;
  // A field opens in insert mode, so Ins switches to overstrike. Without it the full field would
  // refuse the six digits.
  console.Keys({KeyHome, KeyIns});
  console.Type("010100");
  EditRideDateUntilScriptEnds(rideDate);
  EXPECT_EQ(DateShown(), "01/01/00");
  EXPECT_EQ(console.cursorShape, CursorShape::Block);
  EXPECT_EQ(console.cursorCol, 47);  // stays on the last position
  EXPECT_EQ(rideDate, kDec19_1992);  // not stored before the field is left

  // The form is built anew and is back in insert mode, so the same Ins is needed again. Had
  // overstrike survived, Ins would turn insert on and the digits would beep.
  console.Keys({KeyHome, KeyIns});
  console.Type("010100");
  console.Key(KeyEnter);
  EditRideDate(rideDate);
  EXPECT_EQ(rideDate, kJan01_2000);
  EXPECT_TRUE(console.beeps.empty());
}

TEST_F(FormTest, RideDateNoLeapDayGivesFormatMessage) {
  DayNumber rideDate = kDec19_1992;
  console.Keys({KeyHome, KeyIns});
  console.Type("022993");
  // 1993 is no leap year, so Enter fails validation. The script ends while the message waits for
  // its key, which leaves row 24 showing it.
  console.Key(KeyEnter);
  EditRideDateUntilScriptEnds(rideDate);
  EXPECT_EQ(RowText(24), CentreAlign("Error format is MM/DD/YY  - press any key ... and make correction!", 80));
  EXPECT_EQ(ForeAt(1, 24), 14);
  EXPECT_EQ(BackAt(1, 24), 4);
  EXPECT_EQ(console.beeps, (std::vector<std::pair<int, int>>{kFormBeep}));
  EXPECT_EQ(rideDate, kDec19_1992);
}

TEST_F(FormTest, RideDateEscAtMessageBringsBackStoredDate) {
  DayNumber rideDate = kDec19_1992;
  console.Keys({KeyHome, KeyIns});
  console.Type("022993");
  // Esc at the message; Enter then also moves to the field itself, which now passes.
  console.Keys({KeyEnter, KeyEsc});
  EditRideDateUntilScriptEnds(rideDate);
  EXPECT_EQ(DateShown(), "12/19/92");
  EXPECT_NE(RowText(24), CentreAlign("Error format is MM/DD/YY  - press any key ... and make correction!", 80));
  EXPECT_EQ(Beeps(), 1);

  // The same keys with one more Enter: the first fails, Esc brings 12/19/92 back, and the last
  // finishes the form with it.
  console.Keys({KeyHome, KeyIns});
  console.Type("022993");
  console.Keys({KeyEnter, KeyEsc, KeyEnter});
  EditRideDate(rideDate);
  EXPECT_EQ(rideDate, kDec19_1992);
}

TEST_F(FormTest, RideDateOtherKeyAtMessageKeepsDigitsForCorrection) {
  DayNumber rideDate = kDec19_1992;
  console.Keys({KeyHome, KeyIns});
  console.Type("022993");
  // The finish key fails, then the same Enter moves and validates again: two messages.
  console.Keys({KeyEnter, 'x', 'x'});
  EditRideDateUntilScriptEnds(rideDate);
  EXPECT_EQ(Beeps(), 2);
  EXPECT_EQ(DateShown(), "02/29/93");
  EXPECT_EQ(rideDate, kDec19_1992);

  // Correcting the year to a leap year is accepted.
  console.Keys({KeyHome, KeyIns});
  console.Type("022993");
  // After six digits the cursor still stands on the last position, so in overstrike the 2 replaces
  // the 3: 02/29/93 becomes 02/29/92, a real day.
  console.Keys({KeyEnter, 'x', 'x', '2', KeyEnter});
  EditRideDate(rideDate);
  EXPECT_EQ(rideDate, TextToDayNumber("022992", MMDDYY));
}

TEST_F(FormTest, AltDSetsDateToZeroAtOnce) {
  DayNumber rideDate = kDec19_1992;
  // Unlike typed digits, which wait until the field is left, Alt+D writes the zero to the variable
  // straight away. The script ends with no move made.
  console.Key(KeyAltD);
  EditRideDateUntilScriptEnds(rideDate);
  EXPECT_EQ(rideDate, 0);
  EXPECT_EQ(DateShown(), kEmptyDate);
  EXPECT_EQ(console.cursorCol, 40);
}

TEST_F(FormTest, EmptyDateShowsFillAndSlashesAndStoresZero) {
  DayNumber rideDate = 0;
  EditRideDateUntilScriptEnds(rideDate);
  EXPECT_EQ(DateShown(), kEmptyDate);
  EXPECT_EQ(console.cursorCol, 40);

  rideDate = kDec19_1992;
  console.Keys({KeyAltD, KeyEnter});
  EditRideDate(rideDate);
  EXPECT_EQ(rideDate, 0);
  EXPECT_TRUE(console.beeps.empty());
}

TEST_F(FormTest, AltEErasesOnlyOnYes) {
  struct Case {
    KeyCode answer;
    DayNumber expected;
  };
  // Y erases in either case, n and Esc keep the date. The single beep comes with the question, so
  // it is the same for each answer.
  for (const Case& c : {Case{'Y', 0}, Case{'y', 0}, Case{'n', kDec19_1992}, Case{KeyEsc, kDec19_1992}}) {
    SCOPED_TRACE(c.answer);
    console.beeps.clear();
    DayNumber rideDate = kDec19_1992;
    console.Keys({KeyAltE, c.answer});
    EditRideDateUntilScriptEnds(rideDate);
    EXPECT_EQ(rideDate, c.expected);
    EXPECT_EQ(DateShown(), c.expected == 0 ? kEmptyDate : "12/19/92");
    EXPECT_EQ(console.beeps, (std::vector<std::pair<int, int>>{kFormBeep}));
  }
}

TEST_F(FormTest, AltEPromptOnMessageRow) {
  DayNumber rideDate = kDec19_1992;
  // No answer is scripted, so the edit stops inside the question with the prompt still on the
  // screen.
  console.Key(KeyAltE);
  EditRideDateUntilScriptEnds(rideDate);
  EXPECT_EQ(RowText(24), CentreAlign("Erase all entries!  Are you sure? (Y/N)", 80));
}

TEST_F(FormTest, RideDateRefusesEscAndStaysOnMoves) {
  // Each move validates and stores the date, and comes back to the same field.
  const std::vector<KeyCode> moves = {KeyTab,    KeyShiftTab, KeyUp,           KeyDown,     MouseUp,     MouseDown,
                                      MouseLeft, MouseRight,  MouseLeftButton, KeyCtrlLeft, KeyCtrlRight};
  for (KeyCode move : moves) {
    SCOPED_TRACE(move);
    console.beeps.clear();
    DayNumber rideDate = kDec19_1992;
    console.Keys({KeyHome, KeyIns});
    console.Type("010100");
    // The move leaves the field, which stores the typed date, and the neighbour link leads back to
    // it. That is why rideDate has changed although the script ran out before the form finished.
    console.Key(move);
    EditRideDateUntilScriptEnds(rideDate);
    EXPECT_EQ(rideDate, kJan01_2000);
    EXPECT_EQ(ForeAt(40, 13), 15);  // current again
    EXPECT_TRUE(console.beeps.empty());
  }
  for (KeyCode esc : {KeyEsc, MouseRightButton}) {
    console.beeps.clear();
    DayNumber rideDate = kDec19_1992;
    // Esc is refused with one beep and the edit goes on, so Enter is still needed to end it.
    console.Keys({esc, KeyEnter});
    EditRideDate(rideDate);
    EXPECT_EQ(console.beeps, (std::vector<std::pair<int, int>>{kFormBeep}));
  }
}

struct KeyCase {
  const char* name;
  std::vector<KeyCode> keys;
  std::string shown;
  int cursorCol;
  int beeps;
};

TEST_F(FormTest, DateFieldKeys) {
  // Expected columns follow from the slashes at 42 and 45, which the cursor skips. Backspace with
  // the cursor on column 47 removes the 9 before it, so 121992 becomes 12192, shown as 12/19/2 and
  // one fill character, with the cursor on 46. Two deletes at the start leave 1992, shown as
  // 19/92/ and two fills, and End goes to 46, the first free position.
  const std::vector<KeyCase> cases = {
      {"letter refused under #", {KeyIns, KeyHome, 'a'}, "12/19/92", 40, 1},
      {"minus and point taken", {KeyIns, KeyHome, '-', '.'}, "-./19/92", 43, 0},
      {"E taken", {KeyIns, KeyHome, 'E'}, "E2/19/92", 41, 0},
      {"backspace deletes before the cursor", {KeyBackspace}, "12/19/2" + std::string(1, kDot), 46, 0},
      {"del deletes under the cursor", {KeyHome, KeyDel}, "21/99/2" + std::string(1, kDot), 40, 0},
      {"right skips the slash", {KeyHome, KeyRight, KeyRight}, "12/19/92", 43, 0},
      {"left at the start stays", {KeyHome, KeyLeft}, "12/19/92", 40, 0},
      {"right stops at the last position", {KeyRight}, "12/19/92", 47, 0},
      {"left skips the slash", {KeyHome, KeyEnd, KeyLeft, KeyLeft}, "12/19/92", 44, 0},
      {"insert after deleting", {KeyHome, KeyDel, '0'}, "02/19/92", 41, 0},
      {"end after shortening", {KeyHome, KeyDel, KeyDel, KeyEnd}, "19/92/" + std::string(2, kDot), 46, 0},
      {"other keys refused", {KeyF1, KeyPgDn, 1, 127}, "12/19/92", 47, 4},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    console.beeps.clear();
    DayNumber rideDate = kDec19_1992;
    for (KeyCode k : c.keys) console.Key(k);
    EditRideDateUntilScriptEnds(rideDate);
    EXPECT_EQ(DateShown(), c.shown);
    EXPECT_EQ(console.cursorCol, c.cursorCol);
    EXPECT_EQ(Beeps(), c.beeps);
    EXPECT_TRUE(AllFormBeeps());
    // No key in the table leaves the field, so the edits show on the screen alone.
    EXPECT_EQ(rideDate, kDec19_1992);
  }
}

TEST_F(FormTest, DateRangeMessage) {
  DayNumber day = kDec19_1992;
  Create_Tables(1);
  Set_Finish_Key(KeyEnter);
  Create_Fields(1);
  Add_Field(1, 1, 1, 1, 1, 40, 13);
  // The limits are 33955 and 33985, that is 12/19/92 to 01/18/93. The typed 01/01/00 is 36524 and
  // falls above them.
  Set_Date_Field(1, day, MMDDYY, "", kDec19_1992, kDec19_1992 + 30);
  console.Keys({KeyHome, KeyIns});
  console.Type("010100");
  console.Key(KeyEnter);
  EXPECT_THROW(Edit_Fields(1), ScriptEnded);
  EXPECT_EQ(RowText(24), CentreAlign("Error value must be in the range 12/19/92 to " +
                                         DayNumberToText(kDec19_1992 + 30, MMDDYY) + " - press any key & correct",
                                     80));
  EXPECT_EQ(day, kDec19_1992);
}

TEST_F(FormTest, DateFieldInOtherFormats) {
  struct Case {
    DateFormat format;
    std::string shown;
  };
  for (const Case& c : {Case{MMDDYYYY, "12/19/1992"}, Case{MMYY, "12/92"}, Case{MMYYYY, "12/1992"},
                        Case{DDMMYY, "19/12/92"}, Case{DDMMYYYY, "19/12/1992"}}) {
    ReleaseFormTables();
    InitScreenServices();
    DayNumber day = kDec19_1992;
    Create_Fields(1);
    Add_Field(1, 0, 0, 0, 0, 10, 3);
    Set_Date_Field(1, day, c.format, "", 0, 0);
    Show_Fields();
    EXPECT_EQ(TextAt(10, 3, static_cast<int>(c.shown.size())), c.shown);
    // The cell after the text must be blank, so the field is exactly as wide as its format, for
    // example columns 10 to 14 for 12/92.
    EXPECT_EQ(TextAt(10 + static_cast<int>(c.shown.size()), 3, 1), " ");
  }
}

// ---- text fields and several fields -----------------------------------------

TEST_F(FormTest, ShowFieldsDrawsInactiveAndCutsToPositions) {
  std::string date = "12/19/92", miles = "1234.56", pulse = "0", bike = "Road";
  Create_Fields(4);
  Add_Field(1, 4, 2, 4, 2, 17, 5);
  Add_Field(2, 1, 3, 1, 3, 50, 5);
  Add_Field(3, 2, 4, 2, 4, 50, 17);
  Add_Field(4, 3, 1, 3, 1, 17, 9);
  Set_Text_Field(1, date, "########");
  // Six positions for seven characters: the screen shows 1234.5, and the variable keeps 1234.56.
  Set_Text_Field(2, miles, "******");
  Set_Text_Field(3, pulse, "***");
  Set_Text_Field(4, bike, "********************");
  Show_Fields();
  EXPECT_EQ(TextAt(17, 5, 8), "12/19/92");
  EXPECT_EQ(TextAt(50, 5, 7), "1234.5 ");
  EXPECT_EQ(TextAt(50, 17, 3), "0" + std::string(2, kDot));
  EXPECT_EQ(TextAt(17, 9, 20), "Road" + std::string(16, kDot));
  // Columns 52 and 36 are the last positions of fields 3 and 4 (50 + 3 - 1 and 17 + 20 - 1), so
  // the fill characters are shown to take the inactive colours too.
  for (auto [col, row] : {std::pair{17, 5}, {50, 5}, {52, 17}, {36, 9}}) {
    EXPECT_EQ(ForeAt(col, row), 1);
    EXPECT_EQ(BackAt(col, row), 7);
  }
  EXPECT_EQ(miles, "1234.56");
  EXPECT_EQ(console.Pending(), 0u);
  Dispose_fields();
}

TEST_F(FormTest, ShowFieldsTakesTextsAgainFromVariables) {
  std::string name = "abc";
  Create_Fields(1);
  Add_Field(1, 0, 0, 0, 0, 5, 5);
  Set_Text_Field(1, name, "*****");
  // The field is bound to the variable, not to the text it held at Set_Text_Field, so the variable
  // must live as long as the form is used.
  name = "xy";
  Show_Fields();
  EXPECT_EQ(TextAt(5, 5, 5), "xy" + std::string(3, kDot));
}

// Two linked fields: every move from field 1 goes to field 2, and down or right from field 2 leads
// to 0, which ends the edit. The table keeps its defaults, with Esc allowed and F10 as finish key.
class TwoFieldForm : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    Create_Tables(1);
    Create_Fields(2);
    Add_Field(1, 2, 2, 2, 2, 10, 5);
    Add_Field(2, 1, 0, 1, 0, 10, 7);
    Set_Text_Field(1, first, "*****");
    Set_Text_Field(2, second, "!!!@@");
    Show_Fields();
  }
  // Members, because the fields stay bound to them from SetUp through the whole test.
  std::string first = "ab", second = "";
};

TEST_F(TwoFieldForm, MovesStoreAndEscDoesNotStore) {
  // The c goes in after "ab", Tab stores "abc" and moves on, then Esc ends the edit in field 2
  // with XY on the screen only.
  console.Keys({'c', KeyTab, 'x', 'y', KeyEsc});
  Edit_Fields(1);
  EXPECT_EQ(first, "abc");
  EXPECT_EQ(second, "");  // Esc neither validates nor stores
  EXPECT_EQ(TextAt(10, 5, 5), "abc" + std::string(2, kDot));
  EXPECT_EQ(ForeAt(10, 5), 1);  // left: inactive
  EXPECT_EQ(TextAt(10, 7, 5), "XY" + std::string(3, kDot));
  EXPECT_EQ(ForeAt(10, 7), 15);  // the last current field stays active
  EXPECT_EQ(BackAt(10, 7), 1);
}

TEST_F(TwoFieldForm, PicturesShapeWhatIsTaken) {
  // "!" upper-cases anything, "@" takes letters and some punctuation only.
  console.Keys({'a', '1', '-', '2', '3', ';', ' ', KeyTab});
  Edit_Fields(2);
  // The a, 1 and - fill the three ! positions. The 2 and 3 are refused at the first @, which then
  // takes the semicolon, and the space fills the last.
  EXPECT_EQ(second, "A1-; ");
  EXPECT_EQ(console.beeps.size(), 2u);
}

TEST_F(TwoFieldForm, NeighbourZeroEndsAndFinishKeyStores) {
  console.Keys({'z', KeyDown});
  Edit_Fields(2);
  EXPECT_EQ(second, "Z");

  console.Keys({'q', KeyF10});
  Edit_Fields(1);
  EXPECT_EQ(first, "abq");
}

TEST_F(TwoFieldForm, StartOutsideTheFieldsIsFieldOne) {
  console.Keys({'q', KeyF10});
  // Field 7 does not exist, so the edit begins in field 1 and the q lands there.
  Edit_Fields(7);
  EXPECT_EQ(first, "abq");
  EXPECT_EQ(second, "");
}

TEST_F(TwoFieldForm, MessageShownWhileCurrentAndRestored) {
  PutText(30, 20, 3, 0, "background text here");
  // Column 0 centres the message: (80 - 12) / 2 puts its 12 characters at column 34.
  Add_Message(2, 0, 20, "Second field");
  Add_Message(1, 5, 21, "First");
  console.Keys({KeyTab});
  EXPECT_THROW(Edit_Fields(1), ScriptEnded);
  EXPECT_EQ(TextAt(34, 20, 12), "Second field");
  EXPECT_EQ(ForeAt(34, 20), 14);
  EXPECT_EQ(BackAt(34, 20), 4);
  EXPECT_EQ(TextAt(5, 21, 5), "     ");  // the first field's message is gone again

  // Entered again after the script ran out: the message is shown once, not saved over itself.
  console.Keys({KeyTab});
  Edit_Fields(2);
  // If entering again had saved the screen a second time, the copy would hold the message itself
  // and this row would show it instead of the background.
  EXPECT_EQ(TextAt(30, 20, 20), "background text here");
  EXPECT_EQ(ForeAt(34, 20), 3);
  EXPECT_EQ(TextAt(5, 21, 5), "     ");
}

TEST_F(TwoFieldForm, AltEErasesEveryFieldAndGoesToFieldOne) {
  second = "QQ";
  Show_Fields();
  console.Keys({KeyAltE, 'y', 'k'});
  EXPECT_THROW(Edit_Fields(2), ScriptEnded);
  // Yes erases the variables at once. The k typed afterwards in field 1 is still only on the
  // screen.
  EXPECT_EQ(first, "");
  EXPECT_EQ(second, "");
  EXPECT_EQ(TextAt(10, 5, 5), "k" + std::string(4, kDot));
  EXPECT_EQ(ForeAt(10, 5), 15);
  EXPECT_EQ(ForeAt(10, 7), 1);
}

TEST_F(TwoFieldForm, OnePositionFieldReplacesInInsertMode) {
  std::string letter = "a";
  Create_Fields(1);
  Add_Field(1, 0, 0, 0, 0, 3, 3);
  Set_Text_Field(1, letter, "*");
  // One position holding a is already full, yet b is not refused but takes its place. Enter then
  // meets neighbour 0 and ends the edit.
  console.Keys({'b', KeyEnter});
  Edit_Fields(1);
  EXPECT_EQ(letter, "b");
  EXPECT_TRUE(console.beeps.empty());
}

TEST_F(TwoFieldForm, LongTextStaysWholeWhenUntouched) {
  std::string longText = "abcdefgh";
  Create_Fields(1);
  Add_Field(1, 0, 0, 0, 0, 3, 3);
  Set_Text_Field(1, longText, "***");
  console.Keys({'x', KeyEnter});  // full: refused
  Edit_Fields(1);
  EXPECT_EQ(TextAt(3, 3, 4), "abc ");
  // A field left unedited does not write its three shown characters back, which would cut the
  // variable to abc.
  EXPECT_EQ(longText, "abcdefgh");
  EXPECT_EQ(console.beeps.size(), 1u);
}

TEST_F(TwoFieldForm, DisposeGivesDefaultsBack) {
  Set_Finish_Key(KeyEnter);
  Allow_Esc(false);
  // Dispose_fields resets the finish key and the Esc setting along with the fields. Otherwise Esc
  // would beep and the script would run out.
  Dispose_fields();
  Create_Fields(1);
  Add_Field(1, 0, 0, 0, 0, 10, 5);
  Set_Text_Field(1, first, "*****");
  console.Keys({KeyIns, KeyEsc});  // Esc allowed again; insert mode was on
  Edit_Fields(1);
  EXPECT_TRUE(console.beeps.empty());
  EXPECT_EQ(console.cursorShape, CursorShape::Block);  // overstrike now
}

TEST_F(FormTest, TablesKeepTheirOwnSettings) {
  std::string a = "a", b = "b";
  Create_Tables(2);
  Activate_Table(1);
  Create_Fields(1);
  Add_Field(1, 0, 0, 0, 0, 1, 1);
  Set_Text_Field(1, a, "***");
  // Applies to the active table 1 alone. In table 2 Esc leaves without storing the x; back in
  // table 1 it beeps, and F10 stores the y.
  Allow_Esc(false);
  Activate_Table(2);
  Create_Fields(1);
  Add_Field(1, 0, 0, 0, 0, 1, 2);
  Set_Text_Field(1, b, "***");
  console.Keys({'x', KeyEsc});
  Edit_Fields(1);
  EXPECT_EQ(b, "b");
  EXPECT_TRUE(console.beeps.empty());
  Activate_Table(1);
  console.Keys({'y', KeyEsc, KeyF10});
  Edit_Fields(1);
  EXPECT_EQ(a, "ay");
  EXPECT_EQ(console.beeps.size(), 1u);
}

// ---- failures ----------------------------------------------------------------

struct FailureCase {
  const char* message;
  std::function<void()> run;
};

TEST_F(FormTest, MisuseEndsProgramWithMessageAndCode10) {
  std::string text;
  DayNumber day = 0;
  // Each entry breaks one rule about the order or range of calls. With the record limit at 2, 13
  // fields are refused although up to 40 are otherwise allowed.
  const std::vector<FailureCase> cases = {
      {"Error 1: Invalid value of 41 in Create_Fields with a MaxInputFields of 40", [] { Create_Fields(41); }},
      {"Error 1: Invalid value of 0 in Create_Fields with a MaxInputFields of 40", [] { Create_Fields(0); }},
      {"Error 2 : Insufficient Memory on Heap. Available 0. Required ",
       [] {
         SetFormRecordLimit(2);
         Create_Fields(13);
       }},
      {"Error 3 : Field operation not allowed before before Create_Fields",
       [] {
         Create_Tables(1);
         Add_Field(1, 0, 0, 0, 0, 1, 1);
       }},
      {"Error 3 : Field operation not allowed before before Create_Fields",
       [&] {
         Create_Tables(1);
         Set_Text_Field(1, text, "*");
       }},
      {"Error 4 : Field ID: 3 out of range",
       [] {
         Create_Fields(2);
         Add_Field(3, 0, 0, 0, 0, 1, 1);
       }},
      {"Error 4 : Field ID: 0 out of range",
       [&] {
         Create_Fields(2);
         Set_Date_Field(0, day, MMDDYY, "", 0, 0);
       }},
      {"Error 6 : Invalid X or Y value defined in Add_Field ID: 2",
       [] {
         Create_Fields(2);
         Add_Field(2, 0, 0, 0, 0, 81, 1);
       }},
      {"Error 6 : Invalid X or Y value defined in Add_Field ID: 1",
       [] {
         Create_Fields(2);
         Add_Field(1, 0, 0, 0, 0, 1, 26);
       }},
      {"Error 7 : Cannot Add_message before calling Add_Field",
       [] {
         Create_Tables(1);
         Add_Message(1, 1, 1, "m");
       }},
      {"Error 8 : Cannot Add_Message, invalid Field ID: 5",
       [] {
         Create_Fields(2);
         Add_Message(5, 1, 1, "m");
       }},
      {"Error 9 : Invalid X or Y coordinate defined in Add_Message ID: 1",
       [] {
         Create_Fields(2);
         Add_Message(1, 81, 1, "m");
       }},
      {"Error 10 : Cannot Dispose_fields, no fields exist",
       [] {
         Create_Tables(1);
         Dispose_fields();
       }},
      {"Error 12 : Use Create_Tables before Activate_Table", [] { Activate_Table(1); }},
      {"Error 13 : Cannot Activate_Table - Table outside range",
       [] {
         Create_Tables(2);
         Activate_Table(3);
       }},
      {"Error 14 : call Create_Tables or Create_Fields first", [] { Set_Finish_Key(KeyEnter); }},
      {"Error 14 : call Create_Tables or Create_Fields first", [] { Allow_Esc(true); }},
      {"Error 14 : call Create_Tables or Create_Fields first", [] { Show_Fields(); }},
      {"Error 14 : call Create_Tables or Create_Fields first", [] { Edit_Fields(1); }},
      {"Error 14 : call Create_Tables or Create_Fields first", [] { Dispose_fields(); }},
      {"Error 14 : call Create_Tables or Create_Fields first", [] { Add_Field(1, 0, 0, 0, 0, 1, 1); }},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.message);
    // A case may stop halfway with tables or a limit set, so each starts from none.
    ReleaseFormTables();
    SetFormRecordLimit(-1);
    InitScreenServices();
    // The error screen waits for a key before the program exits. Without one the script would end
    // first and no code would be seen.
    console.Key('k');
    int code = -1;
    try {
      c.run();
    } catch (const ProgramExit& e) {
      code = e.code;
    }
    EXPECT_EQ(code, 10);
    EXPECT_EQ(TextAt(1, 12, static_cast<int>(std::string(c.message).size())), c.message);
    EXPECT_EQ(ForeAt(1, 12), 0);
    EXPECT_EQ(BackAt(1, 12), 7);
    EXPECT_EQ(console.Pending(), 0u);  // it waited for the key
  }
}

TEST_F(FormTest, NeighboursBeyondTheFieldsAreIgnored) {
  std::string a = "a", b = "b";
  Create_Fields(2);
  Add_Field(1, 0, 0, 0, 2, 1, 1);
  Add_Field(1, 0, 0, 0, 9, 1, 1);  // 9 is no field: the link to 2 stays
  Add_Field(2, 0, 0, 0, 0, 1, 2);
  Set_Text_Field(1, a, "***");
  Set_Text_Field(2, b, "***");
  // The first Tab reaches field 2 only if the link survived. The second meets neighbour 0 and
  // stores bx.
  console.Keys({KeyTab, 'x', KeyTab});
  Edit_Fields(1);
  EXPECT_EQ(b, "bx");
}

// ---- the keys alone ----------------------------------------------------------

TEST(FieldKeyStep, KeysEditTheFieldOrActBeyondIt) {
  using A = FieldAction;
  // The step function is given picture, text, cursor, mode and key and returns the new state, so
  // no console is needed. The text excludes the slashes and the cursor counts from 1: a 9 at
  // cursor 2 of 0115 gives 09115 and cursor 3.
  struct Case {
    const char* name;
    const char* picture;
    FieldEdit before;
    KeyCode key;
    FieldEdit after;
    FieldAction action;
  } cases[] = {
      {"a digit is inserted at the cursor", "##/##/##", {"0115", 2, true}, '9', {"09115", 3, true}, A::None},
      {"overstrike replaces", "##/##/##", {"0115", 2, false}, '9', {"0915", 3, false}, A::None},
      {"overstrike past the text appends", "##/##/##", {"01", 3, false}, '7', {"017", 4, false}, A::None},
      {"a full field refuses in insert mode", "##/##/##", {"011526", 6, true}, '1', {"011526", 6, true}, A::Refused},
      {"the cursor stays on the last position", "##/##/##", {"01152", 6, true}, '6', {"011526", 6, true}, A::None},
      {"a one-position field takes each key anew", "*", {"a", 1, true}, 'b', {"b", 1, true}, A::None},
      {"a letter where a digit belongs", "##/##/##", {"01", 3, true}, 'x', {"01", 3, true}, A::Refused},
      {"! makes capitals", "!!!!", {"ab", 3, true}, 'c', {"abC", 4, true}, A::None},
      {"a control key is refused", "****", {"ab", 3, true}, 4, {"ab", 3, true}, A::Refused},
      {"backspace takes the character before", "****", {"abc", 3, true}, KeyBackspace, {"ac", 2, true}, A::None},
      {"backspace at the start", "****", {"abc", 1, true}, KeyBackspace, {"abc", 1, true}, A::None},
      {"del takes the character under", "****", {"abc", 2, true}, KeyDel, {"ac", 2, true}, A::None},
      {"del past the text", "****", {"abc", 4, true}, KeyDel, {"abc", 4, true}, A::None},
      {"right stops one past the text", "******", {"abc", 4, true}, KeyRight, {"abc", 4, true}, A::None},
      {"and inside the positions", "***", {"abc", 3, true}, KeyRight, {"abc", 3, true}, A::None},
      {"left stops at the first", "****", {"abc", 1, true}, KeyLeft, {"abc", 1, true}, A::None},
      {"home and end", "******", {"abc", 2, true}, KeyEnd, {"abc", 4, true}, A::None},
      {"ins switches the mode", "****", {"ab", 1, true}, KeyIns, {"ab", 1, false}, A::ModeChanged},
      {"alt+d empties the field", "****", {"abc", 3, true}, KeyAltD, {"", 1, true}, A::Cleared},
      {"alt+e asks to erase every field", "****", {"abc", 3, true}, KeyAltE, {"abc", 3, true}, A::EraseAll},
      {"enter moves right", "****", {"ab", 2, true}, KeyEnter, {"ab", 2, true}, A::Right},
      {"shift+tab moves left", "****", {"ab", 2, true}, KeyShiftTab, {"ab", 2, true}, A::Left},
      {"the mouse moves up", "****", {"ab", 2, true}, MouseUp, {"ab", 2, true}, A::Up},
      {"down", "****", {"ab", 2, true}, KeyDown, {"ab", 2, true}, A::Down},
      {"esc", "****", {"ab", 2, true}, MouseRightButton, {"ab", 2, true}, A::Leave},
      {"an extended key with no use", "****", {"ab", 2, true}, KeyF1, {"ab", 2, true}, A::Refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FieldStep step = FieldKeyStep(c.picture, c.before, c.key);
    EXPECT_EQ(step.edit.text, c.after.text);
    EXPECT_EQ(step.edit.cursor, c.after.cursor);
    EXPECT_EQ(step.edit.insertMode, c.after.insertMode);
    EXPECT_EQ(step.action, c.action);
  }
}

}  // namespace

}  // namespace velomar
