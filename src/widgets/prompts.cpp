// The value prompts: a one-row question with an input field, edited by the
// shared line editor, and for numbers a check that loops until the value is
// acceptable or the rider gives up with Esc.
#include "widgets/prompts.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "screen/colours.h"
#include "screen/screen.h"

namespace velomar {

// Each Ask function draws its question with DrawPromptBox, turns the value into text and hands
// that to EditLine, which loops over events until EditLineStep marks the line as ended.
// EditLineStep works on a LineState alone and leaves drawing, beeping and the cursor to EditLine.
// The number prompts then check the text and run EditLine again after an error. Each run reports
// through askLastKey, askLeftEmpty and lineEdited, which must be read before the next run resets
// them. InitPromptSettings has to run before the first prompt.
uint8_t askFillChar;
bool askAllowEsc, askBeep, askInsertMode, askCursorAtStart, askAllowEmpty, askZeroAsEmpty, askClearOnFirstKey,
    askRightJustify;
int askDecimals;
std::set<KeyCode> askEndKeys;
int askFieldFore, askFieldBack, askPromptFore, askPromptBack, askBoxFore, askBoxBack, askErrorFore, askErrorBack,
    askErrorRow;
KeyCode askLastKey;
// Set to 1 when a number prompt ends with an empty field, which tells the caller why the value was
// left unchanged. EditLine clears it at the start of a run.
uint8_t askLeftEmpty;

void InitPromptSettings() {
  askFillChar = 250;
  askAllowEsc = true;
  askBeep = true;
  askInsertMode = false;
  askCursorAtStart = false;
  askAllowEmpty = true;
  askZeroAsEmpty = true;
  askClearOnFirstKey = false;
  askRightJustify = false;
  askDecimals = 2;
  askEndKeys = {KeyEnter, MouseLeftButton};
  askFieldFore = kBlack;
  askFieldBack = kLightGrey;
  askPromptFore = kWhite;
  askPromptBack = kBlack;
  askBoxFore = kWhite;
  askBoxBack = kBlack;
  askErrorFore = ColourScreen() ? kLightRed : kWhite;
  askErrorBack = kBlack;
  askErrorRow = 0;
  askLastKey = 0;
  askLeftEmpty = 0;
}

namespace {

constexpr int kPromptBeepHz = 500;
constexpr int kPromptBeepMs = 50;
constexpr size_t kMaxPromptLength = 80;

void Refuse() {
  if (askBeep) Beep(kPromptBeepHz, kPromptBeepMs);
}

bool IsNumberKind(EditKind kind) { return kind == EditInteger || kind == EditReal; }

// Where the cursor goes after the text: just past it, or on the last cell of a full field.
int PositionAfter(const std::string& text, int width) { return std::min(static_cast<int>(text.size()) + 1, width); }

// Padding to the full width with askFillChar covers the cells that a deletion has just freed.
void DrawLine(int column, int row, int width, const std::string& text, bool rightAligned) {
  const std::string shown = rightAligned ? RightAlign(text, width, static_cast<char>(askFillChar))
                                         : LeftAlign(text, width, static_cast<char>(askFillChar));
  PutText(column, row, askFieldFore, askFieldBack, shown);
}

// A filter for single keys, with p the cursor position from 1. It does not judge the whole text: a
// lone sign passes here and is turned down later by the number check.
bool TypedForKind(KeyCode key, EditKind kind, const std::string& work, int p) {
  switch (kind) {
    case EditYesNo: return key == 'Y' || key == 'N';
    case EditText: return key >= 32 && key <= 126;
    case EditInteger:
    case EditReal:
      if (key >= '0' && key <= '9') return true;
      if (key == '+' || key == '-') return p == 1;
      if (key == '.') return kind == EditReal && work.find('.') == std::string::npos;
      return false;
  }
  return false;
}

// Draws the question (and its box) and returns the column where the field starts.
int DrawPromptBox(int column, int row, int width, const std::string& promptText, int boxStyle) {
  std::string prompt = promptText.substr(0, kMaxPromptLength);
  // Without a box the field follows the question directly, so any gap between them has to be part
  // of the prompt text.
  if (boxStyle <= kBlankFrame) {
    PutText(column, row, askPromptFore, askPromptBack, prompt);
    return column + static_cast<int>(prompt.size());
  }
  // A prompt that is just "^" or "_" has no question to move and is shown as it stands.
  const char mark = prompt.size() > 1 ? prompt[0] : '\0';
  if (mark == '^' || mark == '_') {
    // The question moves onto the frame; the field has the inside row to itself.
    prompt.erase(0, 1);
    const int length = static_cast<int>(prompt.size());
    // w is the distance between the two frame sides. "^Name" with a field of 10 gives w = 11,
    // which leaves 10 inside cells.
    const int w = std::max(length, width) + 1;
    FillFrame(column, row - 1, column + w, row + 1, askBoxFore, askBoxBack, boxStyle);
    // '^' puts the question at the left of the top frame line, '_' at the right of the bottom one.
    // With w 11 and length 4 the latter starts at column + 7 and ends just before the corner.
    if (mark == '^')
      PutText(column + 1, row - 1, askPromptFore, askPromptBack, prompt);
    else
      PutText(column + w - length, row + 1, askPromptFore, askPromptBack, prompt);
    return column + 1;
  }
  const int length = static_cast<int>(prompt.size());
  const int w = length + width + 1;
  FillFrame(column, row - 1, column + w, row + 1, askBoxFore, askBoxBack, boxStyle);
  PutText(column + 1, row, askPromptFore, askPromptBack, prompt);
  return column + 1 + length;
}

// The error line: a beep, the message across the row next to the field until a key.
KeyCode ShowErrorLine(int fieldRow, const std::string& message) {
  if (askBeep) Beep(kPromptBeepHz, kPromptBeepMs);
  int row = askErrorRow;
  // The message goes below the field, or above it when the field is on the last screen row. A
  // non-zero askErrorRow overrides both.
  if (row == 0) row = fieldRow == ScreenRows() ? fieldRow - 1 : fieldRow + 1;
  return ShowPrompt(1, row, askErrorFore, askErrorBack, CentreAlign(message.substr(0, 80), 80, ' '));
}

// Judges the latest EditLine run by its last key, so it belongs directly after that call.
bool Abandoned() { return askAllowEsc && (askLastKey == KeyEsc || askLastKey == MouseRightButton); }

bool ReadInteger(const std::string& text, long& number) {
  size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  // An empty text or a lone sign has no digits, and strtol would quietly read it as 0.
  if (i == text.size()) return false;
  for (size_t k = i; k < text.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
  // strtol reports overflow only through errno and does not clear it on success, so an old error
  // would otherwise reject a good number. The limits below are those of int16_t: 32767 passes,
  // 32768 does not.
  errno = 0;
  number = std::strtol(text.c_str(), nullptr, 10);
  return errno == 0 && number >= -32768 && number <= 32767;
}

bool ReadReal(const std::string& text, double& number) {
  // strtod stops quietly at the first character it cannot use, so the text is checked before it is
  // converted.
  if (!IsNumberText(text)) return false;
  number = std::strtod(text.c_str(), nullptr);
  return std::abs(number) <= 1.0e38;  // beyond what a Real6 holds
}

std::string RangeMessage(const std::string& low, const std::string& high) {
  return "Error value must be in the range " + low + " to " + high + " - press any key to resume";
}

const char* const kInvalidNumber = "Invalid number - press any key to resume";

// Whether the rider changed the field in the last editing run, even if it
// ended up reading as it began.
bool lineEdited = false;

}  // namespace

namespace {

// The keys that move the cursor or change the line without typing into it;
// false for any other key.
bool EditingKey(const LineRules& rules, LineState& line, KeyCode key) {
  const int length = static_cast<int>(line.text.size());
  int& p = line.cursor;
  switch (key) {
    case KeyEsc:
    case MouseRightButton:
      // Esc ends the line without setting `accepted`, which is how EditLine knows to leave the
      // caller's text alone. When Esc is not allowed it counts as a refused key and beeps.
      if (rules.allowEsc)
        line.ended = true;
      else
        line.refused = true;
      return true;
    case KeyEnter:
    case MouseLeftButton: line.accepted = line.ended = true; return true;
    case KeyRight:
    case MouseRight:
      // The cursor may stand one past the text but not past the field: in a field of 5, "abc" lets
      // it reach 4 and "abcde" 5.
      if (p < rules.width && p <= length) ++p;
      return true;
    case KeyLeft:
    case MouseLeft:
      if (p > 1) --p;
      return true;
    case KeyHome: p = 1; return true;
    case KeyEnd:
      if (p < rules.width) p = PositionAfter(line.text, rules.width);
      return true;
    case KeyIns:
      if (rules.kind != EditYesNo) line.insert = !line.insert;
      return true;
    case KeyDel:
      if (p <= length) {
        line.text.erase(static_cast<size_t>(p - 1), 1);
        line.edited = true;
      }
      return true;
    case KeyBackspace:
      if (p > 1) {
        // The cursor steps back first, so the erase hits the character that was before it: "abc"
        // with the cursor at 4 becomes "ab" with the cursor at 3.
        --p;
        line.text.erase(static_cast<size_t>(p - 1), 1);
        line.edited = true;
      }
      return true;
    case KeyAltD:
      // Clearing an empty field changes nothing and so does not count as an edit.
      if (!line.text.empty()) line.edited = true;
      line.text.clear();
      p = 1;
      return true;
    // Handled as doing nothing, because a key passed on to TypeInto would be refused with a beep
    // whenever the mouse drifts up or down.
    case MouseUp:
    case MouseDown: return true;
    default: return false;
  }
}

void TypeInto(const LineRules& rules, LineState& line, KeyCode key, bool first) {
  // Checked before the field is cleared, so a refused first key leaves the offered text in place.
  if (!TypedForKind(key, rules.kind, line.text, line.cursor)) {
    line.refused = true;
    return;
  }
  if (rules.clearOnFirstKey && first) {
    line.text.clear();
    line.cursor = 1;
  }
  const char c = static_cast<char>(key);
  const auto at = static_cast<size_t>(line.cursor - 1);
  if (line.insert) {
    if (static_cast<int>(line.text.size()) >= rules.width) return;  // full: nothing moves, nothing beeps
    line.text.insert(at, 1, c);
  } else if (line.cursor > static_cast<int>(line.text.size())) {
    // When overtyping, a cursor past the text appends; on a character it replaces that one.
    line.text += c;
  } else {
    line.text[at] = c;
  }
  line.edited = true;
  // In a full field the cursor stays on the last cell. Overtyping "ab" in a field of 3 with c and
  // then d gives "abc", then "abd".
  if (line.cursor < rules.width) ++line.cursor;
  if (rules.kind == EditYesNo) line.accepted = line.ended = true;  // a letter is the answer
}

}  // namespace

LineState EditLineStep(const LineRules& rules, LineState line, KeyCode key) {
  if (rules.kind == EditYesNo && key >= 'a' && key <= 'z') key = static_cast<KeyCode>(key - 'a' + 'A');
  line.key = key;
  line.refused = false;
  // Any key uses up the first-key state, so moving the cursor before typing keeps the text even
  // with clearOnFirstKey.
  const bool first = line.firstKey;
  line.firstKey = false;
  // End keys come before the editing keys, so a key in this set accepts the line even if it would
  // otherwise move the cursor or delete.
  if (rules.endKeys.count(key)) {
    line.accepted = line.ended = true;
    return line;
  }
  if (!EditingKey(rules, line, key)) TypeInto(rules, line, key, first);
  return line;
}

void EditLine(int column, int row, int width, EditKind kind, std::string& text) {
  // The settings are copied once per run. A width below 1 is raised to 1 so that the field has a
  // cell for the cursor.
  const LineRules rules{std::max(width, 1), kind, askAllowEsc, askClearOnFirstKey, askEndKeys};
  width = rules.width;
  askLeftEmpty = 0;
  int savedCol, savedRow;
  CursorShape savedShape;
  ReadCursor(savedCol, savedRow, savedShape);

  LineState line;
  line.text = text.substr(0, static_cast<size_t>(width));
  line.cursor = askCursorAtStart ? 1 : PositionAfter(line.text, width);
  // Ins switches the mode for this run alone; askInsertMode is not written back.
  line.insert = askInsertMode;
  auto showMode = [](bool insert) { insert ? CursorHalf() : CursorNormal(); };
  showMode(line.insert);

  lineEdited = false;
  while (!line.ended) {
    DrawLine(column, row, width, line.text, false);
    MoveCursor(column + line.cursor - 1, row);
    const LineState next = EditLineStep(rules, line, GetEvent());
    if (next.refused) Refuse();
    if (next.insert != line.insert) showMode(next.insert);
    line = next;
    lineEdited = line.edited;
  }
  askLastKey = line.key;
  // After Esc the caller's text is untouched, and the redraw below shows it again in place of what
  // was typed.
  if (line.accepted) text = line.text;
  DrawLine(column, row, width, text.substr(0, static_cast<size_t>(width)), askRightJustify && IsNumberKind(kind));
  MoveCursor(savedCol, savedRow);
  SetCursorShape(savedShape);
}

void AskYesNo(int column, int row, const std::string& prompt, int boxStyle, bool& answer) {
  const int fieldColumn = DrawPromptBox(column, row, 1, prompt, boxStyle);
  std::string field = answer ? "Y" : "N";
  const bool previousInsertMode = askInsertMode;
  // In insert mode TypeInto ignores keys in a full field, and this one-cell field starts full, so
  // a typed Y or N would not register.
  askInsertMode = false;
  EditLine(fieldColumn, row, 1, EditYesNo, field);
  askInsertMode = previousInsertMode;
  // Esc leaves the starting letter in the field and so keeps the answer. A field emptied with Del
  // and then accepted counts as no.
  answer = field == "Y";
}

void AskText(int column, int row, int width, const std::string& prompt, int boxStyle, std::string& text) {
  const int fieldColumn = DrawPromptBox(column, row, width, prompt, boxStyle);
  EditLine(fieldColumn, row, width, EditText, text);
}

void AskInteger(int column, int row, int width, const std::string& prompt, int boxStyle, int16_t& value,
                int16_t minValue, int16_t maxValue) {
  long low = minValue, high = maxValue;
  // A maximum of 0 means no upper limit was given, and a minimum not below the maximum is dropped.
  // So 0 and 0 give 0 to 32767, while 10 and 5 give -32768 to 5.
  if (high == 0) high = 32767;
  if (low >= high) low = -32768;
  // An out-of-range value is offered as the minimum, but the variable itself
  // changes only when the rider accepts a number.
  const long current = (value < low || value > high) ? low : value;

  const int fieldColumn = DrawPromptBox(column, row, width, prompt, boxStyle);
  std::string text = (current == 0 && askZeroAsEmpty) ? std::string() : IntToText(current);
  for (;;) {
    EditLine(fieldColumn, row, width, EditInteger, text);
    // Both ways out leave the value as it was, even when it lies outside the range.
    if (Abandoned() || (text.empty() && askAllowEmpty)) {
      if (text.empty()) askLeftEmpty = 1;
      return;
    }
    long number = 0;
    std::string message;
    if (!ReadInteger(text, number))
      message = kInvalidNumber;
    else if (number < low || number > high)
      message = RangeMessage(IntToText(low), IntToText(high));
    else {
      value = static_cast<int16_t>(number);
      return;
    }
    // Esc at the message brings back the offered number; any other key leaves the rejected text in
    // the field to be corrected.
    if (ShowErrorLine(row, message) == KeyEsc) text = IntToText(current);
  }
}

namespace {

// How a real prompt ended.
enum class RealAnswer { Kept, AsShown, Typed };

// The prompt of AskReal over a value already read as a number; `number` is
// the typed number when the answer is Typed.
RealAnswer AskRealNumber(int column, int row, int width, const std::string& prompt, int boxStyle, double currentNumber,
                         double low, double high, double& number) {
  if (low < 0) ++width;  // room for the sign
  const int fieldColumn = DrawPromptBox(column, row, width, prompt, boxStyle);
  const std::string currentText = RealToText(currentNumber, askDecimals);
  // The value's text may not fit the field. Accepting it as shown must not
  // turn 123.45 into 123.4, so that text, left untouched, stands for the value
  // itself; once the rider has typed in the field, 123.4 means 123.4.
  const std::string shownAsIs = currentText.substr(0, static_cast<size_t>(width));
  std::string text = (currentNumber == 0 && askZeroAsEmpty) ? std::string() : currentText;
  for (;;) {
    EditLine(fieldColumn, row, width, EditReal, text);
    if (Abandoned() || (text.empty() && askAllowEmpty)) {
      if (text.empty()) askLeftEmpty = 1;
      return RealAnswer::Kept;
    }
    // Both tests are needed: after an error, Enter on the rejected text is an unedited run too,
    // but that text differs from the one first shown and is checked again.
    if (text == shownAsIs && !lineEdited) return RealAnswer::AsShown;
    std::string message;
    if (!ReadReal(text, number))
      message = kInvalidNumber;
    else if (number < low || number > high)
      message = RangeMessage(RealToText(low, askDecimals), RealToText(high, askDecimals));
    else
      return RealAnswer::Typed;
    if (ShowErrorLine(row, message) == KeyEsc) text = currentText;
  }
}

// The same range rule as in AskInteger, with wider limits: 5 and 5 give -99999999 to 5.
void RealRange(double& low, double& high) {
  if (high == 0) high = 99999999;
  if (low >= high) low = -99999999;
}

}  // namespace

void AskReal(int column, int row, int width, const std::string& prompt, int boxStyle, Real6& value, Real6 minValue,
             Real6 maxValue) {
  double low = Real6ToDouble(minValue), high = Real6ToDouble(maxValue);
  RealRange(low, high);
  const double stored = Real6ToDouble(value);
  // A value within the range keeps its own Real6 instead of one converted back from double.
  const Real6 current = stored >= low && stored <= high ? value : DoubleToReal6(low);
  double number = 0;
  switch (AskRealNumber(column, row, width, prompt, boxStyle, Real6ToDouble(current), low, high, number)) {
    case RealAnswer::Kept: break;
    // This changes the variable when it was out of range: accepting the offered minimum stores
    // that minimum.
    case RealAnswer::AsShown: value = current; break;
    case RealAnswer::Typed: value = DoubleToReal6(number); break;
  }
}

void AskReal(int column, int row, int width, const std::string& prompt, int boxStyle, double& value, double minValue,
             double maxValue) {
  double low = minValue, high = maxValue;
  RealRange(low, high);
  // Written so that a NaN, which fails both comparisons, is offered as the minimum too.
  const double current = value >= low && value <= high ? value : low;
  double number = 0;
  switch (AskRealNumber(column, row, width, prompt, boxStyle, current, low, high, number)) {
    case RealAnswer::Kept: break;
    case RealAnswer::AsShown: value = current; break;
    case RealAnswer::Typed: value = number; break;
  }
}

}  // namespace velomar
