/*
 * Feeds scripted keys to the prompt and line-editing functions, then compares screen cells, the
 * caller's value, recorded beeps and the shared ask... results with what those keys should give.
 * Keys are queued on the console before the call, because the prompt reads them while it runs.
 * When the queue is empty and the prompt still wants a key, ScriptEnded is thrown, and tests use
 * this to inspect a field or message in mid-edit. Settings such as askAllowEsc are shared state
 * too, so they are set before the call they should affect. The last tests skip the console and
 * check EditLineStep as a plain step from one line state to the next.
 */
#include "widgets/prompts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/screen.h"
#include "support/fixtures.h"

namespace velomar {

namespace {

// A string of one character rather than a char, so that it can be joined to literals, as in "0" +
// kDot. The cast is needed because 250 does not fit a signed char.
const std::string kDot(1, static_cast<char>(250));
// Gives the expected look of n unused field cells; n of zero or less gives an empty string.
std::string Dots(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kDot;
  return s;
}

// Both numbers of a recorded beep must match this pair for it to count as the prompts' own beep.
const std::pair<int, int> kPromptBeep{500, 50};

// Expected values go through the same conversion as the values handed to the prompt, so both carry
// the same rounding and can be compared for exact equality.
Real6 R(double x) { return DoubleToReal6(x); }

// Adds the hours prompt and the beep checks to the screen fixture. Tests that loop over cases call
// Reset for each one, so that no text, setting or beep of one case reaches the next.
class PromptTest : public ScreenTest {
 protected:
  // The hours prompt of the ride entry form: box columns 34-44, field 42-43.
  void AskHours(int16_t& value) { AskInteger(34, 13, 2, " Hours ", 1, value, 0, 24); }
  // A fresh screen and settings within one test.
  void Reset() {
    // The framework runs SetUp once before a test body, so a test with several runs has to call it
    // again itself.
    ScreenTest::SetUp();
    console.beeps.clear();
  }
  // Converted to int so that it compares with the int counts in the case tables without a
  // signed/unsigned mismatch.
  int Beeps() const { return static_cast<int>(console.beeps.size()); }
  // Also true when there was no beep at all, so the tables check the number of beeps beside it.
  bool AllPromptBeeps() const {
    for (const auto& b : console.beeps)
      if (b != kPromptBeep) return false;
    return true;
  }
};

// ---- the box -----------------------------------------------------------------

TEST_F(PromptTest, BoxFramesPromptAndEmptyFieldOfFillDots) {
  // Zero lies in the range 0 to 24 and is shown as an empty field by default, which is why two
  // fill dots are expected below instead of a digit.
  int16_t hours = 0;
  console.Key(KeyEnter);
  AskHours(hours);
  // W = 7 + 2 + 1: the frame runs from column 34 to 44, rows 12 to 14.
  EXPECT_EQ(CellAt(34, 12).ch, 218);
  // With the left edge at 34, the seven characters of the prompt take columns 35 to 41 and the
  // field 42 to 43, which leaves 44 for the right edge.
  EXPECT_EQ(CellAt(44, 12).ch, 191);
  EXPECT_EQ(CellAt(34, 14).ch, 192);
  EXPECT_EQ(CellAt(44, 14).ch, 217);
  EXPECT_EQ(CellAt(44, 13).ch, 179);
  // The cell just beyond the right edge is still blank, which pins the width of the box from
  // outside.
  EXPECT_EQ(CellAt(45, 13).ch, ' ');
  EXPECT_EQ(ForeAt(34, 12), 15);
  EXPECT_EQ(BackAt(34, 12), 0);
  EXPECT_EQ(TextAt(35, 13, 7), " Hours ");
  EXPECT_EQ(ForeAt(35, 13), 15);
  EXPECT_EQ(BackAt(35, 13), 0);
  EXPECT_EQ(TextAt(42, 13, 2), Dots(2));
  // The field swaps light and dark against the prompt: 0 on 7 here, 15 on 0 for the text and
  // frame.
  EXPECT_EQ(ForeAt(42, 13), 0);
  EXPECT_EQ(BackAt(42, 13), 7);
  EXPECT_EQ(hours, 0);
  EXPECT_EQ(askLastKey, KeyEnter);
  // Tells an Enter on an empty field from an Enter on a number; the value alone cannot, as it is 0
  // either way.
  EXPECT_EQ(askLeftEmpty, 1);
  EXPECT_TRUE(console.beeps.empty());
}

TEST_F(PromptTest, UnboxedPromptPutsFieldRightAfterText) {
  std::string text = "ab";
  console.Key(KeyEnter);
  AskText(5, 3, 4, "Name:", 0, text);
  // Without a box the text starts at the given column itself: "Name:" takes 5 to 9 and the
  // four-cell field 10 to 13, of which "ab" fills two.
  EXPECT_EQ(TextAt(5, 3, 9), "Name:ab" + Dots(2));
  EXPECT_EQ(CellAt(4, 2).ch, ' ');  // no frame
  EXPECT_EQ(BackAt(10, 3), 7);
}

TEST_F(PromptTest, MarkedPromptsSitOnTheFrame) {
  std::string text = "xy";
  console.Key(KeyEnter);
  // The leading '^' only chooses the place of the question and is not drawn. With the question on
  // the frame, the field gets the whole inside of the box, columns 11 to 15.
  AskText(10, 13, 5, "^Name", 1, text);
  // Box as wide as max(4, 5) + 1; the question starts one column in on the top line.
  EXPECT_EQ(CellAt(16, 13).ch, 179);
  EXPECT_EQ(TextAt(11, 12, 4), "Name");
  EXPECT_EQ(TextAt(11, 13, 5), "xy" + Dots(3));

  // The second box covers the same cells as the first, so the screen is cleared to make sure the
  // checks see the new one.
  Reset();
  console.Key(KeyEnter);
  // The mark '_' aligns the question to the right: its four letters end at column 15, next to the
  // corner at 16.
  AskText(10, 13, 5, "_Name", 1, text);
  // On the bottom line, ending one column before the right frame.
  EXPECT_EQ(TextAt(12, 14, 4), "Name");
  EXPECT_EQ(CellAt(16, 14).ch, 217);
  EXPECT_EQ(TextAt(11, 13, 5), "xy" + Dots(3));
}

TEST_F(PromptTest, PromptLongerThanEightyIsCut) {
  std::string text;
  console.Key(KeyEnter);
  // The cut prompt fills columns 1 to 80, so the row has no cell left for the field, yet Enter
  // still ends the call normally.
  AskText(1, 5, 2, std::string(90, 'q'), 0, text);
  EXPECT_EQ(RowText(5), std::string(80, 'q'));
}

// ---- the line editor ---------------------------------------------------------

struct EditCase {
  // Shown by SCOPED_TRACE when a check fails, which is how the failing row of the table is found.
  const char* name;
  std::string start;
  // The closing Enter is left out here; the loops that run these cases add it.
  std::vector<KeyCode> keys;
  std::string result;
  int beeps;
};

TEST_F(PromptTest, EditLineKeysOnATextField) {
  // The cursor starts after the text, or on the last cell when the field is full. In a five-cell
  // field, "abcde" followed by x and y therefore replaces the e, then the x, giving "abcdy". In
  // the printable case '.' likewise replaces the '+', giving "!~ y.". Keys that merely have no
  // effect stay silent; the extended keys in the table beep once each.
  const std::vector<EditCase> cases = {
      {"backspace before cursor", "abc", {KeyLeft, KeyBackspace}, "ac", 0},
      {"del under cursor", "abc", {KeyHome, KeyDel}, "bc", 0},
      {"del past end does nothing", "abc", {KeyDel}, "abc", 0},
      {"backspace at start does nothing", "abc", {KeyHome, KeyBackspace}, "abc", 0},
      {"overstrike replaces", "abc", {KeyHome, 'x'}, "xbc", 0},
      {"insert inserts", "abc", {KeyHome, KeyIns, 'x'}, "xabc", 0},
      {"alt-d empties", "abc", {KeyAltD, 'z'}, "z", 0},
      {"right stops one past the text", "abc", {KeyHome, KeyRight, KeyRight, KeyRight, KeyRight, 'x'}, "abcx", 0},
      {"end goes past the text", "abc", {KeyHome, KeyEnd, 'x'}, "abcx", 0},
      {"mouse moves the cursor", "abc", {MouseLeft, MouseLeft, MouseRight, 'x'}, "abx", 0},
      {"wheel is ignored", "abc", {MouseUp, MouseDown}, "abc", 0},
      {"every printable character is text", "", {'!', '~', ' ', 'y', '+', '.'}, "!~ y.", 0},
      {"extended keys are refused", "abc", {KeyF1, KeyPgUp, KeyTab}, "abc", 3},
      {"overstrike on full field replaces", "abcde", {KeyHome, 'x', 'y'}, "xycde", 0},
      {"insert on full field does nothing", "abcde", {KeyIns, KeyHome, 'x', 'y'}, "abcde", 0},
      {"typing on the last cell stays there", "abcde", {'x', 'y'}, "abcdy", 0},
      {"text longer than the field is cut", "abcdefgh", {}, "abcde", 0},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    // A copy, since EditLine writes its result into the string it is given.
    std::string text = c.start;
    for (KeyCode k : c.keys) console.Key(k);
    console.Key(KeyEnter);
    EditLine(10, 5, 5, EditText, text);
    EXPECT_EQ(text, c.result);
    // Screen and string must agree: the result is padded with fill dots to the five cells of the
    // field, so leftovers of deleted characters would show up here.
    EXPECT_EQ(TextAt(10, 5, 5), LeftAlign(c.result, 5, static_cast<char>(250)));
    EXPECT_EQ(Beeps(), c.beeps);
    EXPECT_TRUE(AllPromptBeeps());
    EXPECT_EQ(askLastKey, KeyEnter);
  }
}

TEST_F(PromptTest, NumberFieldsRefuseWhatIsNoNumber) {
  // A sign is accepted only while the cursor is at the start. With "5" in the field, Home alone
  // would make '-' replace the digit, so Ins is needed to get "-5". Refused keys leave the text
  // alone, and typing goes on after them.
  const std::vector<EditCase> cases = {
      {"letters refused", "", {'a', '1', 'b', 'Y'}, "1", 3},
      {"minus at the start", "", {'-', '5'}, "-5", 0},
      {"minus later refused", "", {'5', '-', '+'}, "5", 2},
      {"minus inserted at the start", "5", {KeyHome, KeyIns, '-'}, "-5", 0},
      {"no point in whole numbers", "", {'1', '.'}, "1", 1},
      {"blank refused", "", {' ', '7'}, "7", 1},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    std::string text = c.start;
    for (KeyCode k : c.keys) console.Key(k);
    console.Key(KeyEnter);
    EditLine(10, 5, 4, EditInteger, text);
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(Beeps(), c.beeps);
    EXPECT_TRUE(AllPromptBeeps());
  }
}

TEST_F(PromptTest, RealFieldTakesOnePoint) {
  std::string text;
  // The second point is refused with the one beep, and the 3 that follows still goes in, so "1.2"
  // becomes "1.23".
  console.Type("1.2.3");
  console.Key(KeyEnter);
  EditLine(10, 5, 6, EditReal, text);
  EXPECT_EQ(text, "1.23");
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(PromptTest, EscLeavesTextAndRedrawsIt) {
  std::string text = "old";
  // Alt+D and the new letters change a working copy; Esc drops it, and the old text is both kept
  // in the string and drawn again.
  console.Keys({KeyAltD, 'n', 'e', 'w', KeyEsc});
  AskText(25, 13, 20, "New Item => ", 1, text);
  EXPECT_EQ(text, "old");
  EXPECT_EQ(askLastKey, KeyEsc);
  // The prompt has twelve characters, columns 26 to 37 inside the box, so the field starts at 38.
  EXPECT_EQ(TextAt(38, 13, 5), "old" + Dots(2));
}

TEST_F(PromptTest, MouseButtonsEndTheField) {
  std::string text = "old";
  // The right button acts like Esc and throws the edit away, while the left button further down
  // accepts it like Enter.
  console.Keys({KeyAltD, 'x', MouseRightButton});
  AskText(25, 13, 20, "New Item => ", 1, text);
  EXPECT_EQ(text, "old");
  EXPECT_EQ(askLastKey, MouseRightButton);

  // No reset is needed: the first run left "old" in the string, so both runs start from the same
  // text.
  console.Keys({KeyAltD, 'x', MouseLeftButton});
  AskText(25, 13, 20, "New Item => ", 1, text);
  EXPECT_EQ(text, "x");
  EXPECT_EQ(askLastKey, MouseLeftButton);
}

TEST_F(PromptTest, EscRefusedWhenNotAllowed) {
  askAllowEsc = false;
  std::string text = "a";
  // The refused Esc costs one beep and leaves the field open with its edit intact, so the Enter
  // after it still accepts "ab".
  console.Keys({'b', KeyEsc, KeyEnter});
  EditLine(10, 5, 5, EditText, text);
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(PromptTest, EndKeysCanBeChanged) {
  // Tab is refused by default, as the key table above shows; listed as an end key it accepts the
  // text instead.
  askEndKeys = {KeyTab};
  std::string text = "a";
  console.Keys({'b', KeyTab});
  EditLine(10, 5, 5, EditText, text);
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(askLastKey, KeyTab);
  // Enter still accepts when it is no end key.
  console.Keys({'c', KeyEnter});
  EditLine(10, 5, 5, EditText, text);
  EXPECT_EQ(text, "abc");
}

TEST_F(PromptTest, CursorStartsAfterTextOrAtStart) {
  std::string text = "ab";
  // No key is queued, so the call stops at its first read, when the cursor has already been placed
  // but nothing has been edited.
  EXPECT_THROW(EditLine(10, 5, 5, EditText, text), ScriptEnded);
  EXPECT_EQ(console.cursorCol, 12);
  EXPECT_EQ(console.cursorRow, 5);

  text = "abcde";
  EXPECT_THROW(EditLine(10, 5, 5, EditText, text), ScriptEnded);
  // Five characters fill columns 10 to 14, and column 15 would lie outside the field.
  EXPECT_EQ(console.cursorCol, 14);  // on the last cell of a full field

  askCursorAtStart = true;
  // The same full field now starts at its first cell, so the setting wins over the length of the
  // text.
  EXPECT_THROW(EditLine(10, 5, 5, EditText, text), ScriptEnded);
  EXPECT_EQ(console.cursorCol, 10);
}

TEST_F(PromptTest, CursorShapeShowsModeAndIsRestored) {
  // Gives the cursor a place and a shape that differ from those in the field, so that a later
  // restore can be told from doing nothing.
  MoveCursor(3, 4);
  CursorBlock();
  std::string text = "ab";
  EXPECT_THROW(EditLine(10, 5, 5, EditText, text), ScriptEnded);
  EXPECT_EQ(console.cursorShape, CursorShape::Normal);  // overstrike

  // Ins switches from the starting overstrike mode, and the taller shape shows it while the field
  // is still open.
  console.Key(KeyIns);
  EXPECT_THROW(EditLine(10, 5, 5, EditText, text), ScriptEnded);
  EXPECT_EQ(console.cursorShape, CursorShape::Half);

  // The setting gives the mode a field starts in, so the half cursor appears here without any key.
  askInsertMode = true;
  EXPECT_THROW(EditLine(10, 5, 5, EditText, text), ScriptEnded);
  EXPECT_EQ(console.cursorShape, CursorShape::Half);

  // Runs that end in ScriptEnded leave the cursor in the field, as the shape checks above rely on,
  // so it is set afresh before the run that ends normally.
  MoveCursor(3, 4);
  CursorBlock();
  // Ins changes the shape during the run, and the shape read afterwards must still be the block
  // from before the call.
  console.Keys({KeyIns, KeyEnter});
  EditLine(10, 5, 5, EditText, text);
  int col, row;
  CursorShape shape;
  ReadCursor(col, row, shape);
  EXPECT_EQ(col, 3);
  EXPECT_EQ(row, 4);
  EXPECT_EQ(shape, CursorShape::Block);
}

TEST_F(PromptTest, ClearOnFirstKeyEmptiesForTheFirstCharacter) {
  askClearOnFirstKey = true;
  std::string text = "abc";
  // The x wipes "abc" and becomes the first character; the y is appended as usual, since the
  // clearing happens once.
  console.Keys({'x', 'y', KeyEnter});
  EditLine(10, 5, 5, EditText, text);
  EXPECT_EQ(text, "xy");
  // Only the first event of the run counts: a move first keeps the text.
  text = "abc";
  // The move uses up the first-key chance, so x only replaces the c under the cursor.
  console.Keys({KeyLeft, 'x', KeyEnter});
  EditLine(10, 5, 5, EditText, text);
  EXPECT_EQ(text, "abx");
}

TEST_F(PromptTest, FillCharacterSettingIsUsed) {
  askFillChar = '_';
  std::string text = "a";
  console.Key(KeyEnter);
  EditLine(10, 5, 4, EditText, text);
  EXPECT_EQ(TextAt(10, 5, 4), "a___");
}

// ---- whole numbers -----------------------------------------------------------

TEST_F(PromptTest, IntegerAcceptsNumberInRange) {
  int16_t hours = 3;
  // The field starts with "3", which has to be removed first; otherwise the digits would be
  // appended to it.
  console.Keys({KeyBackspace, '1', '2', KeyEnter});
  AskHours(hours);
  EXPECT_EQ(hours, 12);
  EXPECT_EQ(askLastKey, KeyEnter);
  EXPECT_EQ(askLeftEmpty, 0);
  EXPECT_TRUE(console.beeps.empty());
}

TEST_F(PromptTest, IntegerOutOfRangeShowsRangeMessageOnRowBelow) {
  int16_t hours = 0;
  // The field starts empty because the value is 0, so the typed text is exactly 25, one above the
  // maximum.
  console.Type("25");
  console.Key(KeyEnter);
  // The message waits for a key of its own. With none queued the call stops there, leaving the
  // message on the screen for the checks.
  EXPECT_THROW(AskHours(hours), ScriptEnded);
  const std::string message = "Error value must be in the range 0 to 24 - press any key to resume";
  // The box sits on row 13, so the message takes row 14 and covers the bottom frame for as long as
  // it is shown.
  EXPECT_EQ(RowText(14), CentreAlign(message, 80));
  EXPECT_EQ(ForeAt(1, 14), 12);
  EXPECT_EQ(BackAt(1, 14), 0);
  // Column 80 is checked as well as column 1 because the colour has to cover the whole row and not
  // just the centred words.
  EXPECT_EQ(ForeAt(80, 14), 12);
  EXPECT_EQ(console.beeps, (std::vector<std::pair<int, int>>{kPromptBeep}));
  EXPECT_EQ(hours, 0);
}

TEST_F(PromptTest, AfterRangeMessageOtherKeyKeepsTextEscRestoresValue) {
  int16_t hours = 0;
  console.Type("25");
  // The x only closes the message and is not passed on to the field, which therefore still holds
  // "25".
  console.Keys({KeyEnter, 'x'});
  EXPECT_THROW(AskHours(hours), ScriptEnded);
  EXPECT_EQ(TextAt(42, 13, 2), "25");
  EXPECT_EQ(CellAt(34, 14).ch, 192);  // the bottom frame is back

  Reset();
  console.Type("25");
  // Esc at the message also closes it but puts the stored value back into the field. The prompt
  // stays open, so the missing next key ends the run with ScriptEnded.
  console.Keys({KeyEnter, KeyEsc});
  EXPECT_THROW(AskHours(hours), ScriptEnded);
  EXPECT_EQ(TextAt(42, 13, 2), "0" + kDot);  // 0 shows as "0" here

  // Correcting the text afterwards is accepted.
  Reset();
  console.Type("25");
  // Here the x answers the message, and the keys after it edit the field again until Enter offers
  // 20, which is in range.
  console.Keys({KeyEnter, 'x', KeyBackspace, KeyBackspace, '2', '0', KeyEnter});
  AskHours(hours);
  EXPECT_EQ(hours, 20);
  EXPECT_EQ(askLastKey, KeyEnter);
}

TEST_F(PromptTest, EmptiedFieldKeepsValue) {
  // Three routes to an empty field, which must count the same. An empty field means "keep the
  // value", not zero, so the 7 survives.
  const std::vector<std::vector<KeyCode>> ways = {
      {KeyBackspace, KeyEnter}, {KeyHome, KeyDel, KeyEnter}, {KeyAltD, KeyEnter}};
  for (const auto& keys : ways) {
    Reset();
    int16_t hours = 7;
    for (KeyCode k : keys) console.Key(k);
    AskHours(hours);
    EXPECT_EQ(hours, 7);
    EXPECT_EQ(askLastKey, KeyEnter);
    EXPECT_EQ(askLeftEmpty, 1);
    EXPECT_TRUE(console.beeps.empty());
  }
}

TEST_F(PromptTest, EmptyFieldRefusedWhenEmptyNotAllowed) {
  askAllowEmpty = false;
  int16_t hours = 7;
  // Alt+D is needed because the field opens with "7", which Enter would accept as a valid number.
  console.Keys({KeyAltD, KeyEnter});
  EXPECT_THROW(AskHours(hours), ScriptEnded);
  EXPECT_EQ(RowText(14), CentreAlign("Invalid number - press any key to resume", 80));
}

TEST_F(PromptTest, InvalidNumberMessage) {
  int16_t value = 0;
  // A lone sign passes the check on single keys, as it may begin a number. It is found to be no
  // number only when Enter reads the field as a whole.
  console.Keys({'-', KeyEnter});
  EXPECT_THROW(AskInteger(30, 13, 3, " Weight ", 1, value, -100, 100), ScriptEnded);
  EXPECT_EQ(RowText(14), CentreAlign("Invalid number - press any key to resume", 80));
  EXPECT_EQ(value, 0);
}

TEST_F(PromptTest, NegativeNumberWhenRangeAllows) {
  int16_t value = 0;
  console.Type("5");
  // The first '-' comes after the 5 and is refused, which is the one beep. Home and Ins then put
  // the second one in front, giving -5.
  console.Keys({'-', KeyHome, KeyIns, '-', KeyEnter});
  AskInteger(30, 13, 3, " Weight ", 1, value, -100, 100);
  EXPECT_EQ(value, -5);
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(PromptTest, IntegerEscKeepsValue) {
  int16_t minutes = 45;
  console.Keys({KeyAltD, '3', KeyEsc});
  AskInteger(32, 13, 2, " Minutes ", 1, minutes, 0, 59);
  EXPECT_EQ(minutes, 45);
  EXPECT_EQ(askLastKey, KeyEsc);
  EXPECT_EQ(TextAt(42, 13, 2), "45");
}

TEST_F(PromptTest, IntegerRangeDefaults) {
  struct Case {
    int16_t minValue, maxValue;
    std::string typed;
    int16_t expected;
  };
  // maxValue 0 is 32767; a minimum not below the maximum then is -32768.
  const std::vector<Case> cases = {
      {0, 0, "32767", 32767},
      {5, 0, "6", 6},
      {0, -5, "-32768", -32768},
  };
  for (const Case& c : cases) {
    Reset();
    int16_t value = 1;
    // Clears whatever the field offers; in the third case the starting value 1 is itself out of
    // range.
    console.Key(KeyAltD);
    console.Type(c.typed);
    console.Key(KeyEnter);
    AskInteger(20, 13, 6, " N ", 1, value, c.minValue, c.maxValue);
    EXPECT_EQ(value, c.expected) << c.typed;
  }
  // Beyond 16 bits is no number at all.
  int16_t value = 1;
  console.Key(KeyAltD);
  // The text is all digits, but a value too large for 16 bits gives the message for an invalid
  // number, not the one for the range.
  console.Type("99999");
  console.Key(KeyEnter);
  EXPECT_THROW(AskInteger(20, 13, 6, " N ", 1, value, 0, 0), ScriptEnded);
  EXPECT_EQ(RowText(14), CentreAlign("Invalid number - press any key to resume", 80));
}

TEST_F(PromptTest, OutOfRangeValueIsOfferedAsMinimumButNotStoredUnlessAccepted) {
  int16_t pulse = 300;
  // Leaving with Esc shows that the offered 10 exists only in the field and has not been written
  // to the value.
  console.Key(KeyEsc);
  AskInteger(34, 13, 3, " Pulse ", 1, pulse, 10, 255);
  EXPECT_EQ(TextAt(42, 13, 3), "10" + kDot);
  EXPECT_EQ(pulse, 300);

  // Enter on the untouched field accepts the 10 that is shown, so the stored 300 is replaced only
  // now.
  console.Key(KeyEnter);
  AskInteger(34, 13, 3, " Pulse ", 1, pulse, 10, 255);
  EXPECT_EQ(pulse, 10);
}

// A damaged value outside the range is offered as the minimum 0, an empty
// field; accepting that empty field, like Esc, leaves the value as it was.
TEST_F(PromptTest, OutOfRangeValueSurvivesAnEmptyAcceptedField) {
  // The last two rows type a number and so do replace the stored value. A typed "0" counts as a
  // number although zero is otherwise shown as an empty field: -5 becomes 0 there, but stays -5
  // when the field is left empty.
  const struct {
    int16_t stored, minValue, maxValue;
    std::vector<KeyCode> keys;
    int16_t result;
  } cases[] = {
      {30, 0, 24, {KeyEnter}, 30},            // hours
      {-5, 0, 999, {KeyEnter}, -5},           // weight
      {300, 0, 255, {KeyEnter}, 300},         // pulse
      {30, 0, 24, {KeyEsc}, 30},              // left
      {30, 0, 24, {'2', '0', KeyEnter}, 20},  // a number typed
      {-5, 0, 999, {'0', KeyEnter}, 0},       // 0 typed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << " in " << c.minValue << " to " << c.maxValue);
    Reset();
    int16_t value = c.stored;
    for (KeyCode k : c.keys) console.Key(k);
    AskInteger(34, 13, 3, " Value ", 1, value, c.minValue, c.maxValue);
    // No key may be left over; otherwise the prompt ended earlier than the case means it to.
    EXPECT_EQ(console.Pending(), 0u);
    EXPECT_EQ(value, c.result);
  }
}

TEST_F(PromptTest, ZeroShownAsDigitWhenZeroAsEmptyIsOff) {
  // With a digit in the field, Enter accepts a number rather than an empty field, so askLeftEmpty
  // is 0 although the value is the same.
  askZeroAsEmpty = false;
  int16_t hours = 0;
  console.Key(KeyEnter);
  AskHours(hours);
  EXPECT_EQ(TextAt(42, 13, 2), "0" + kDot);
  EXPECT_EQ(askLeftEmpty, 0);
}

TEST_F(PromptTest, RightJustifiedNumberAfterPrompt) {
  askRightJustify = true;
  int16_t weight = 0;
  console.Type("72");
  console.Key(KeyEnter);
  AskInteger(34, 13, 3, " Weight ", 1, weight, 0, 999);
  EXPECT_EQ(weight, 72);
  // The eight characters of the prompt end at column 42. In the three cells from 43 the number
  // moves right, and the fill dot stands before it.
  EXPECT_EQ(TextAt(43, 13, 3), kDot + "72");
}

TEST_F(PromptTest, ErrorRowAboveOnLastRowOrAsSet) {
  int16_t value = 0;
  console.Type("99");
  console.Key(KeyEnter);
  // Row 25 has no row below it, so the message goes to row 24. The prompt is drawn without a box
  // here.
  EXPECT_THROW(AskInteger(1, 25, 2, "N", 0, value, 0, 24), ScriptEnded);
  EXPECT_NE(FindOnRow(24, "range 0 to 24"), 0);

  Reset();
  // A set row replaces the row next to the prompt, so row 14 must stay free of the message.
  askErrorRow = 3;
  console.Type("99");
  console.Key(KeyEnter);
  EXPECT_THROW(AskHours(value), ScriptEnded);
  EXPECT_NE(FindOnRow(3, "range 0 to 24"), 0);
  EXPECT_EQ(FindOnRow(14, "range"), 0);
}

TEST_F(PromptTest, NoBeepsWhenBeepIsOff) {
  askBeep = false;
  int16_t hours = 0;
  // The a is refused and 25 is out of range, two events that would each beep. The keys queued next
  // close the message, empty the field and accept it.
  console.Type("a25");
  console.Keys({KeyEnter, 'x', KeyAltD, KeyEnter});
  AskHours(hours);
  EXPECT_TRUE(console.beeps.empty());
}

class MonochromePromptTest : public ScreenTest {
 protected:
  // Passing false gives a screen on which the error line is expected as 15 on 0 instead of the 12
  // on 0 of the other tests.
  MonochromePromptTest() : ScreenTest(false) {}
};

TEST_F(MonochromePromptTest, ErrorLineIsWhiteOnBlack) {
  int16_t hours = 0;
  console.Type("25");
  console.Key(KeyEnter);
  EXPECT_THROW(AskInteger(34, 13, 2, " Hours ", 1, hours, 0, 24), ScriptEnded);
  EXPECT_EQ(ForeAt(1, 14), 15);
  EXPECT_EQ(BackAt(1, 14), 0);
}

// ---- reals -------------------------------------------------------------------

TEST_F(PromptTest, RealStartsWithItsTextCutToTheField) {
  // Shown with two decimals the value is "123.45"; the five cells take its first five characters,
  // so the end is cut off and not rounded to 123.5.
  Real6 miles = R(123.45);
  EXPECT_THROW(AskReal(30, 13, 5, " Mileage ", 1, miles, R(0), R(0)), ScriptEnded);
  EXPECT_EQ(TextAt(40, 13, 5), "123.4");
}

TEST_F(PromptTest, RealAcceptedAsShownKeepsFullValue) {
  // The cut text stands for the stored value; accepting it loses no decimals.
  Real6 miles = R(123.45);
  console.Key(KeyEnter);
  AskReal(30, 13, 5, " Mileage ", 1, miles, R(0), R(0));
  EXPECT_EQ(miles, R(123.45));
  EXPECT_EQ(askLastKey, KeyEnter);
}

// Only a field the rider left untouched stands for the stored 123.45; any edit,
// even one that ends with the same "123.4", stores what the field says.
TEST_F(PromptTest, RealKeepsItsHiddenDecimalsOnlyWhenTheFieldIsUntouched) {
  // Moving the cursor, switching the mode or a Backspace that finds nothing to delete is no edit.
  // After an error, Esc makes the field count as untouched again. Any other key keeps the edit:
  // '-' turns "123.4" into "-23.4", and typing 1 over the sign brings back the same characters but
  // stores 123.4.
  const struct {
    const char* what;
    std::vector<KeyCode> keys;
    double stored;
  } cases[] = {
      {"accepted at once", {KeyEnter}, 123.45},
      {"cursor moved only", {KeyHome, KeyRight, KeyLeft, KeyEnd, KeyIns, KeyEnter}, 123.45},
      {"Backspace at the start", {KeyHome, KeyBackspace, KeyEnter}, 123.45},
      {"emptied and retyped", {KeyAltD, '1', '2', '3', '.', '4', KeyEnter}, 123.4},
      {"last digit typed over itself", {'4', KeyEnter}, 123.4},
      {"last digit deleted and typed again", {KeyDel, '4', KeyEnter}, 123.4},
      {"first digit typed over itself", {KeyHome, '1', KeyEnter}, 123.4},
      {"deleted and inserted again", {KeyHome, KeyDel, KeyIns, '1', KeyEnter}, 123.4},
      {"Esc after an error brings the value back", {KeyHome, '-', KeyEnter, KeyEsc, KeyEnter}, 123.45},
      {"corrected after an error", {KeyHome, '-', KeyEnter, ' ', KeyHome, '1', KeyEnter}, 123.4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Real6 miles = R(123.45);
    for (KeyCode k : c.keys) console.Key(k);
    AskReal(30, 13, 5, " Mileage ", 1, miles, R(0), R(0));
    EXPECT_EQ(console.Pending(), 0u);
    EXPECT_EQ(miles, R(c.stored));
    // The screen looks the same in all the cases, so only the stored value tells an edited field
    // from an untouched one.
    EXPECT_EQ(TextAt(40, 13, 5), "123.4");
  }
}

TEST_F(PromptTest, RealTypedValueIsStored) {
  Real6 miles = R(123.45);
  console.Key(KeyAltD);
  console.Type("99.5");
  console.Key(KeyEnter);
  AskReal(30, 13, 5, " Mileage ", 1, miles, R(0), R(0));
  EXPECT_EQ(miles, R(99.5));
}

TEST_F(PromptTest, RealZeroStartsEmptyAndEmptyKeepsIt) {
  Real6 miles = R(0);
  // Enter on the empty field keeps the stored zero, just as for whole numbers.
  console.Key(KeyEnter);
  AskReal(30, 13, 5, " Mileage ", 1, miles, R(0), R(0));
  EXPECT_EQ(TextAt(40, 13, 5), Dots(5));
  EXPECT_EQ(miles, R(0));
  EXPECT_EQ(askLeftEmpty, 1);
}

TEST_F(PromptTest, RealRangeMessageUsesDecimals) {
  Real6 miles = R(12);
  // Home and '-' turn "12.00" into "-2.00", which is below the minimum. Passing zero for both
  // limits means 0.00 to 99999999.00, as the message shows.
  console.Keys({KeyHome, '-', KeyEnter});
  EXPECT_THROW(AskReal(30, 13, 5, " Mileage ", 1, miles, R(0), R(0)), ScriptEnded);
  EXPECT_EQ(RowText(14),
            CentreAlign("Error value must be in the range 0.00 to 99999999.00 - press any key to resume", 80));
  EXPECT_EQ(miles, R(12));
}

TEST_F(PromptTest, RealEscAfterErrorPutsValueBack) {
  Real6 miles = R(12);
  // The first three keys produce the range error for "-2.00", and Esc brings "12.00" back. The
  // field is six cells wide, so End finds a free cell after these five characters; in five cells
  // the 5 would replace the last 0.
  console.Keys({KeyHome, '-', KeyEnter, KeyEsc, KeyEnd, '5', KeyEnter});
  AskReal(30, 13, 6, " Mileage ", 1, miles, R(0), R(0));
  // "12.00" came back, the 5 was appended.
  EXPECT_EQ(miles, R(12.005));
}

TEST_F(PromptTest, RealNegativeMinimumWidensField) {
  // A negative minimum adds a cell for the sign to the four asked for, just enough for the five
  // characters of "-1.50".
  Real6 value = R(-1.5);
  console.Key(KeyEnter);
  AskReal(10, 13, 4, "T", 1, value, R(-10), R(10));
  // Box: W = 1 + 5 + 1, field columns 12-16.
  EXPECT_EQ(CellAt(17, 13).ch, 179);
  EXPECT_EQ(TextAt(12, 13, 5), "-1.50");
  EXPECT_EQ(value, R(-1.5));
}

TEST_F(PromptTest, RealInvalidTextAndExponent) {
  Real6 value = R(1);
  // A single point is allowed while typing a real, but on its own it is no number, so Enter brings
  // up the message.
  console.Keys({KeyAltD, '.', KeyEnter});
  EXPECT_THROW(AskReal(10, 13, 6, "T", 1, value, R(0), R(0)), ScriptEnded);
  EXPECT_EQ(RowText(14), CentreAlign("Invalid number - press any key to resume", 80));
}

// ---- yes / no ----------------------------------------------------------------

TEST_F(PromptTest, YesNoAnswers) {
  struct Case {
    const char* name;
    bool start;
    std::vector<KeyCode> keys;
    bool answer;
    // Letters are reported in upper case whichever way they were typed, so both 'n' and 'N' give
    // 'N'.
    KeyCode lastKey;
    int beeps;
  };
  // A letter answers without Enter, while Enter takes what the field shows. An emptied field
  // counts as no, unlike in the number prompts, where it keeps the value; Esc leaves the starting
  // answer.
  const std::vector<Case> cases = {
      {"y answers at once", false, {'y'}, true, 'Y', 0},
      {"N answers at once", true, {'N'}, false, 'N', 0},
      {"n answers at once", true, {'n'}, false, 'N', 0},
      {"Enter keeps N", false, {KeyEnter}, false, KeyEnter, 0},
      {"Enter keeps Y", true, {KeyEnter}, true, KeyEnter, 0},
      {"Esc leaves false", false, {KeyEsc}, false, KeyEsc, 0},
      {"Esc leaves true", true, {KeyEsc}, true, KeyEsc, 0},
      {"empty field is no", true, {KeyDel, KeyEnter}, false, KeyEnter, 0},
      {"alt-d then enter is no", true, {KeyAltD, KeyEnter}, false, KeyEnter, 0},
      {"other letters and digits refused", false, {'x', '1', 'y'}, true, 'Y', 2},
      {"insert key ignored", false, {KeyIns, 'y'}, true, 'Y', 0},
      {"mouse left button accepts", true, {MouseLeftButton}, true, MouseLeftButton, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    bool answer = c.start;
    for (KeyCode k : c.keys) console.Key(k);
    AskYesNo(30, 13, "Delete this ride ", 1, answer);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(askLastKey, c.lastKey);
    EXPECT_EQ(Beeps(), c.beeps);
    EXPECT_EQ(console.Pending(), 0u);
  }
}

TEST_F(PromptTest, YesNoShowsLetterInOneCellBox) {
  bool answer = false;
  // Stops at the first read, so the opening state of the prompt can be checked.
  EXPECT_THROW(AskYesNo(30, 13, "Delete this ride ", 1, answer), ScriptEnded);
  // L = 17: box columns 30-49, field at 48.
  EXPECT_EQ(TextAt(31, 13, 17), "Delete this ride ");
  EXPECT_EQ(TextAt(48, 13, 1), "N");
  EXPECT_EQ(CellAt(49, 13).ch, 179);
  // The one cell is already full, so the cursor stands on the letter itself and not after it.
  EXPECT_EQ(console.cursorCol, 48);
  EXPECT_EQ(console.cursorShape, CursorShape::Normal);
}

TEST_F(PromptTest, YesNoRunsInOverstrikeAndRestoresInsertSetting) {
  // A full field takes no inserted character, so with insert mode in force the single cell could
  // not be changed. The prompt therefore works in overstrike and must hand the setting back
  // afterwards.
  askInsertMode = true;
  bool answer = false;
  console.Key('y');
  AskYesNo(30, 13, "Delete this ride ", 1, answer);
  EXPECT_TRUE(answer);
  EXPECT_EQ(TextAt(48, 13, 1), "Y");
  EXPECT_TRUE(askInsertMode);
}

// ---- the keys alone ----------------------------------------------------------

LineState Line(const char* text, int cursor, bool insert = false) {
  // Fields not set here keep their defaults, which mark the next key as the first one of the run.
  // The cursor counts from 1, so 1 is the first cell and length + 1 the cell after the text.
  LineState line;
  line.text = text;
  line.cursor = cursor;
  line.insert = insert;
  return line;
}

TEST(EditLineStep, KeysEditTheLine) {
  // What comes back: the text, the cursor, whether the key was refused, edited the text, ended the line.
  struct Case {
    const char* name;
    EditKind kind;
    int width;
    LineState before;
    KeyCode key;
    const char* text;
    int cursor;
    // The three flags are separate results. An insert into a full field sets none of them, a
    // refused key leaves text and cursor as they were, and a yes/no letter both edits and ends the
    // line.
    bool refused, edited, ended;
  } cases[] = {
      {"overstrike", EditText, 5, Line("abc", 2), 'x', "axc", 3, false, true, false},
      {"overstrike past the text appends", EditText, 5, Line("abc", 4), 'd', "abcd", 5, false, true, false},
      {"insert", EditText, 5, Line("abc", 2, true), 'x', "axbc", 3, false, true, false},
      {"a full field takes no insert, quietly", EditText, 3, Line("abc", 2, true), 'x', "abc", 2, false, false, false},
      {"the cursor stays on the last cell", EditText, 3, Line("ab", 3), 'c', "abc", 3, false, true, false},
      {"a control key is refused", EditText, 5, Line("ab", 3), 7, "ab", 3, true, false, false},
      {"a sign only at the start", EditInteger, 5, Line("12", 3), '-', "12", 3, true, false, false},
      {"a sign at the start", EditInteger, 5, Line("12", 1, true), '-', "-12", 2, false, true, false},
      {"no point in a whole number", EditInteger, 5, Line("12", 3), '.', "12", 3, true, false, false},
      {"one point in a real", EditReal, 6, Line("1.2", 4), '.', "1.2", 4, true, false, false},
      {"a point in a real", EditReal, 6, Line("12", 3), '.', "12.", 4, false, true, false},
      {"a yes/no answer in either case", EditYesNo, 1, Line("N", 1), 'y', "Y", 1, false, true, true},
      {"any other letter is no answer", EditYesNo, 1, Line("N", 1), 'x', "N", 1, true, false, false},
      {"right stops one past the text", EditText, 5, Line("ab", 3), KeyRight, "ab", 3, false, false, false},
      {"and on the last cell", EditText, 3, Line("abc", 3), MouseRight, "abc", 3, false, false, false},
      {"left", EditText, 5, Line("ab", 2), MouseLeft, "ab", 1, false, false, false},
      {"end", EditText, 5, Line("ab", 1), KeyEnd, "ab", 3, false, false, false},
      {"del under the cursor", EditText, 5, Line("abc", 2), KeyDel, "ac", 2, false, true, false},
      {"del past the text", EditText, 5, Line("abc", 4), KeyDel, "abc", 4, false, false, false},
      {"backspace", EditText, 5, Line("abc", 3), KeyBackspace, "ac", 2, false, true, false},
      {"backspace at the start", EditText, 5, Line("abc", 1), KeyBackspace, "abc", 1, false, false, false},
      {"alt+d empties", EditText, 5, Line("abc", 3), KeyAltD, "", 1, false, true, false},
      {"alt+d on an empty line changes nothing", EditText, 5, Line("", 1), KeyAltD, "", 1, false, false, false},
      {"the wheel does nothing", EditText, 5, Line("ab", 2), MouseUp, "ab", 2, false, false, false},
      {"enter ends", EditText, 5, Line("ab", 2), KeyEnter, "ab", 2, false, false, true},
      {"esc ends", EditText, 5, Line("ab", 2), KeyEsc, "ab", 2, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // In order: field width, kind of field, whether Esc is allowed, whether the first character
    // clears the text, and the keys that end the line.
    const LineRules rules{c.width, c.kind, true, false, {KeyEnter}};
    const LineState after = EditLineStep(rules, c.before, c.key);
    EXPECT_EQ(after.text, c.text);
    EXPECT_EQ(after.cursor, c.cursor);
    EXPECT_EQ(after.refused, c.refused);
    EXPECT_EQ(after.edited, c.edited);
    EXPECT_EQ(after.ended, c.ended);
    // The first-key mark is gone after any of these keys, including refused ones and those without
    // effect.
    EXPECT_FALSE(after.firstKey);
  }
}

TEST(EditLineStep, SettingsOfTheLine) {
  // Esc is not allowed and the first character clears the text, the reverse of the table above,
  // with F10 in place of Enter as end key.
  LineRules rules{5, EditText, false, true, {KeyF10}};
  // Esc refused; Enter still accepts; another end key accepts as well.
  EXPECT_TRUE(EditLineStep(rules, Line("ab", 3), KeyEsc).refused);
  EXPECT_TRUE(EditLineStep(rules, Line("ab", 3), KeyEnter).accepted);
  const LineState byEndKey = EditLineStep(rules, Line("ab", 3), KeyF10);
  // Ending and accepting are separate flags, and an end key has to set both.
  EXPECT_TRUE(byEndKey.ended && byEndKey.accepted);
  // The first typed key replaces the text; later ones do not, nor does a first key that is no character.
  EXPECT_EQ(EditLineStep(rules, Line("abc", 4), 'x').text, "x");
  // The returned state is fed back in, as a run of keys would do it. The move has cleared the
  // first-key mark, so x replaces the c instead of the whole text.
  LineState line = EditLineStep(rules, Line("abc", 4), KeyLeft);
  EXPECT_EQ(EditLineStep(rules, line, 'x').text, "abx");
  // Ins changes the mode, except for a yes/no answer.
  EXPECT_TRUE(EditLineStep(rules, Line("ab", 3), KeyIns).insert);
  rules.kind = EditYesNo;
  // A one-cell answer field has no use for insert mode, so Ins leaves the state in overstrike.
  EXPECT_FALSE(EditLineStep(rules, Line("N", 1), KeyIns).insert);
  // The state carries the key in upper case, the form in which the yes/no prompt reports it in
  // askLastKey.
  EXPECT_EQ(EditLineStep(rules, Line("N", 1), 'n').key, 'N');
}

}  // namespace

}  // namespace velomar
