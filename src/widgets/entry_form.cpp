// The field entry form: input fields shaped by pictures, bound to program
// variables, edited in place and linked to their neighbours.
#include "widgets/entry_form.h"

#include <algorithm>
#include <new>
#include <vector>

#include "base/exit_codes.h"
#include "base/program_exit.h"
#include "screen/colours.h"
#include "screen/screen.h"

namespace velomar {

namespace {

constexpr int kFormBeepHz = 750;
constexpr int kFormBeepMs = 150;
// One screen row; messages, pictures and texts read from variables are cut to it.
constexpr size_t kMaxFormText = 80;
// Add_Message accepts columns 0 to 80, so 81 cannot be a real one. Column 0 asks for a centred
// message.
constexpr int kNoMessage = 81;

// NoKind is a field that is not bound to a variable; it passes validation and keeps its text to
// itself.
enum FieldKind : uint8_t { NoKind = 0, TextKind = 1, DateKind = 9 };

// One input field with a working copy of its text. Typing changes only the copy; StoreField writes
// it to the variable. The variables belong to the caller and must outlive the field.
struct FormField {
  // Ids of the fields reached in each direction; 0 means that moving that way leaves the form.
  int up = 0, down = 0, left = 0, right = 0;
  int column = 0, row = 0;
  std::string message;
  int messageColumn = kNoMessage, messageRow = 0;
  // Derived from cursorPosition, the picture and the column, so it must be worked out again when
  // one of them changes.
  int cursorColumn = 0;
  int cursorPosition = 1;
  // Number of input positions in the picture, counted once when the field is bound.
  int positions = 0;
  // Holds only what goes into input positions. The slashes of a date come from the picture, so
  // 12/31/99 is kept as 123199.
  std::string text;
  std::string picture;
  bool bound = false;
  FieldKind kind = NoKind;
  std::string* textVariable = nullptr;
  DayNumber* dateVariable = nullptr;
  DateFormat dateFormat = MMDDYY;
  int32_t dateMaximum = 0, dateMinimum = 0;
};

// A form with its own colours, keys and fields. The initial values are also what Dispose_fields
// goes back to.
struct FormTable {
  int activeFore = kWhite, activeBack = kBlue;
  int inactiveFore = kBlue, inactiveBack = kLightGrey;
  int messageFore = kYellow, messageBack = kRed;
  // One-based id of the field being edited; its index in fields is one less.
  int current = 1;
  bool escAllowed = true;
  bool fieldsCreated = false;
  bool beepOnRefusal = true;
  // Drawn in input positions that hold no text yet.
  uint8_t fillChar = 250;
  int messageRow = 24;
  bool insertMode = true;
  KeyCode finishKey = KeyF10;
  std::vector<FormField> fields;
  // The cells under the current field's message, put back when the field is left.
  ScreenBlock underMessage;
  bool messageShown = false;
};

std::vector<FormTable> formTables;
// Valid whenever formTables is not empty: creating or releasing tables sets it back to 0, and
// Activate_Table checks its range.
size_t activeTable = 0;
// Records that may still be added before AddRecord fails; a negative count sets no limit.
long recordsLeft = -1;

// ---- failures --------------------------------------------------------------

[[noreturn]] void FormFailure(const std::string& message) {
  // The message is shown and acknowledged before the exception leaves. Since this does not return,
  // callers carry on after their check without an else.
  PutText(1, 12, kBlack, kLightGrey, message);
  GetEvent();
  throw ProgramExit{kExitFormError, ""};
}

[[noreturn]] void OutOfMemory(size_t required) {
  FormFailure("Error 2 : Insufficient Memory on Heap. Available 0. Required " + IntToText(static_cast<long>(required)));
}

// One more table or field record, or the out-of-memory failure.
template <typename Record>
void AddRecord(std::vector<Record>& records) {
  // The count is checked before adding and lowered only after success, so a limit of 2 allows two
  // records and fails on the third.
  if (recordsLeft == 0) OutOfMemory(sizeof(Record));
  try {
    records.emplace_back();
  } catch (const std::bad_alloc&) {
    OutOfMemory(sizeof(Record));
  }
  if (recordsLeft > 0) --recordsLeft;
}

FormTable& AnyTable() {
  if (formTables.empty()) FormFailure("Error 14 : call Create_Tables or Create_Fields first");
  return formTables[activeTable];
}

FormTable& TableWithFields() {
  FormTable& table = AnyTable();
  if (!table.fieldsCreated) FormFailure("Error 3 : Field operation not allowed before before Create_Fields");
  return table;
}

// Turns a caller's one-based id into a field. The checks run in order: a table, then fields, then
// the range, so the message names the first step left out.
FormField& FieldOf(int id) {
  FormTable& table = TableWithFields();
  if (id < 1 || id > static_cast<int>(table.fields.size()))
    FormFailure("Error 4 : Field ID: " + IntToText(id) + " out of range");
  return table.fields[static_cast<size_t>(id - 1)];
}

// ---- pictures and drawing --------------------------------------------------

bool IsInputPosition(char pictureChar) {
  // Other picture characters are literals: they are drawn as they stand and the cursor skips them.
  return pictureChar == '#' || pictureChar == '@' || pictureChar == '*' || pictureChar == '!';
}

int CountPositions(const std::string& picture) {
  return static_cast<int>(std::count_if(picture.begin(), picture.end(), IsInputPosition));
}

// The picture character of input position n (1-based), or 0 when there is none.
char PictureAt(const std::string& picture, int n) {
  for (char c : picture)
    if (IsInputPosition(c) && --n == 0) return c;
  return '\0';
}

bool Accepts(char pictureChar, KeyCode key) {
  const bool letter = (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
  switch (pictureChar) {
    // Characters are checked one at a time, so a field of # can hold "1-2" or "E"; the number as a
    // whole is not tested here.
    case '#': return (key >= '0' && key <= '9') || key == '-' || key == '.' || key == 'E' || key == 'e';
    case '@': return letter || key == ' ' || key == ',' || key == '.' || key == ':' || key == ';';
    case '*':
    // Both take any printable ASCII character; TypeCharacter makes the difference by turning small
    // letters into capitals for '!'.
    case '!': return key >= 32 && key <= 126;
    default: return false;
  }
}

// The screen column of input position n, literals skipped.
int ColumnOfPosition(const FormField& field, int n) {
  int column = field.column;
  for (char c : field.picture) {
    // With "##/##/##" at column 17, position 3 lies at column 20, as the slash takes up column 19.
    if (IsInputPosition(c) && --n == 0) return column;
    ++column;
  }
  return field.column;
}

// The cursor stays on the text or one past it, and inside the input positions.
int LastPosition(const std::string& text, int positions) {
  // With 6 positions, a text of 3 allows the cursor up to 4, and a full text of 6 keeps it on 6.
  // The outer max gives 1 for a picture without input positions.
  return std::max(1, std::min(static_cast<int>(text.size()) + 1, positions));
}

int ClampedCursor(const std::string& text, int positions, int position) {
  return std::clamp(position, 1, LastPosition(text, positions));
}

int LastCursorPosition(const FormField& field) { return LastPosition(field.text, field.positions); }

// Changes position and column together. Text, picture and positions must be set beforehand,
// because the limits come from them.
void SetCursorPosition(FormField& field, int position) {
  field.cursorPosition = std::clamp(position, 1, LastCursorPosition(field));
  field.cursorColumn = ColumnOfPosition(field, field.cursorPosition);
}

void CursorToEnd(FormField& field) { SetCursorPosition(field, LastCursorPosition(field)); }

void DrawField(const FormTable& table, const FormField& field, bool active) {
  std::string shown;
  size_t next = 0;
  for (char c : field.picture) {
    if (IsInputPosition(c))
      shown += next < field.text.size() ? field.text[next++] : static_cast<char>(table.fillChar);
    else
      shown += c;
  }
  PutText(field.column, field.row, active ? table.activeFore : table.inactiveFore,
          active ? table.activeBack : table.inactiveBack, shown);
}

void ShowFieldMessage(FormTable& table, const FormField& field) {
  if (field.messageColumn == kNoMessage) return;
  const int length = static_cast<int>(field.message.size());
  const int column = field.messageColumn == 0 ? std::max(1, 40 - length / 2) : field.messageColumn;
  // The cells must be saved before the message is written over them. There is one saved block per
  // table, so an earlier message has to be hidden first.
  SaveBlock(column, field.messageRow, std::min(80, column + length - 1), field.messageRow, table.underMessage);
  table.messageShown = true;
  PutText(column, field.messageRow, table.messageFore, table.messageBack, field.message);
}

void HideFieldMessage(FormTable& table) {
  if (!table.messageShown) return;
  const ScreenBlock& b = table.underMessage;
  RestoreBlock(b.col1, b.row1, b.col2, b.row2, b);
  table.messageShown = false;
}

// ---- variables -------------------------------------------------------------

std::string TextOfVariable(const FormField& field) {
  // The variable is copied, so the text on the form can change without touching it.
  if (field.kind == TextKind && field.textVariable) return field.textVariable->substr(0, kMaxFormText);
  if (field.kind == DateKind && field.dateVariable) {
    // Day number 0 stands for no date and shows as an empty field; StoreField turns an empty text
    // back into 0.
    if (*field.dateVariable == 0) return {};
    return DigitsOnly(DayNumberToText(*field.dateVariable, field.dateFormat));
  }
  // Without a variable the field's own text is the only value there is.
  return field.text;
}

// Converts without checking, so a date must have passed ValidateField before it gets here.
void StoreField(const FormField& field) {
  if (field.kind == TextKind && field.textVariable) *field.textVariable = field.text;
  if (field.kind == DateKind && field.dateVariable)
    *field.dateVariable = field.text.empty() ? 0 : TextToDayNumber(field.text, field.dateFormat);
}

void Refuse(const FormTable& table) {
  if (table.beepOnRefusal) Beep(kFormBeepHz, kFormBeepMs);
}

// A beep, then the message across the message row until a key, which is returned.
KeyCode ShowFormMessage(const FormTable& table, const std::string& message) {
  Refuse(table);
  // Centred in a full 80 columns, so the blanks cover the whole row and no old text shows beside
  // the message.
  return ShowPrompt(1, table.messageRow, table.messageFore, table.messageBack, CentreAlign(message, 80, ' '));
}

bool ValidateField(const FormTable& table, FormField& field) {
  // Only dates have a rule to check, and an empty date is allowed.
  if (field.text.empty() || field.kind != DateKind) return true;
  std::string message;
  // The form of the date is checked before it is converted, since only a valid date can be
  // compared with the limits.
  if (IsValidDate(field.text, field.dateFormat)) {
    const DayNumber day = TextToDayNumber(field.text, field.dateFormat);
    if (day >= field.dateMinimum && day <= field.dateMaximum) return true;
    message = "Error value must be in the range " + DayNumberToText(field.dateMinimum, field.dateFormat) + " to " +
              DayNumberToText(field.dateMaximum, field.dateFormat) + " - press any key & correct";
  } else {
    message = "Error format is " + DateFormatName(field.dateFormat) + "  - press any key ... and make correction!";
  }
  // Esc gives up the entry and brings back the variable's value; another key leaves the typed text
  // for correction. Either way the answer is false, so the user stays in the field.
  if (ShowFormMessage(table, message) == KeyEsc) {
    field.text = TextOfVariable(field);
    CursorToEnd(field);
  }
  return false;
}

// The default insert-mode hook: the cursor shape tells the mode.
void InsertModeChanged(bool insert) { insert ? CursorNormal() : CursorBlock(); }

void EnterField(FormTable& table, int id) {
  // The old message goes first: showing a new one would overwrite the only saved block and leave
  // the old text on the screen.
  HideFieldMessage(table);
  table.current = id;
  FormField& field = table.fields[static_cast<size_t>(id - 1)];
  DrawField(table, field, true);
  ShowFieldMessage(table, field);
  MoveCursor(field.cursorColumn, field.row);
}

// Returns true when the move leaves the form.
bool MoveToNeighbour(FormTable& table, int neighbour) {
  FormField& field = table.fields[static_cast<size_t>(table.current - 1)];
  // A refused value stops the move before anything is stored or redrawn, so the field stays active
  // with its text as typed.
  if (!ValidateField(table, field)) return false;
  StoreField(field);
  DrawField(table, field, false);
  HideFieldMessage(table);
  // By now the value is stored and the message gone, so the form can end without further work.
  if (neighbour == 0) return true;
  EnterField(table, neighbour);
  return false;
}

void EraseAllFields(FormTable& table) {
  for (FormField& field : table.fields) {
    // The empty text is written through to the variable at once: strings become empty and dates 0.
    // Leaving the form with Esc afterwards does not bring the old values back.
    field.text.clear();
    StoreField(field);
    CursorToEnd(field);
    DrawField(table, field, false);
  }
  HideFieldMessage(table);
  EnterField(table, 1);
}

// A character typed at the cursor; false when it is refused.
bool TypeCharacter(const std::string& picture, int positions, FieldEdit& edit, KeyCode key) {
  const char pictureChar = PictureAt(picture, edit.cursor);
  if (!Accepts(pictureChar, key)) return false;
  char c = static_cast<char>(key);
  // Done after the character was accepted, so "a" typed at a '!' position is stored as "A".
  if (pictureChar == '!' && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // The cursor stands at most one past the text, so this index is at most its size, as insert
  // requires.
  const auto at = static_cast<size_t>(edit.cursor - 1);
  if (edit.insertMode) {
    // Inserting needs a free position. A full field refuses the key, except that a field of one
    // position replaces its character, so a single letter can be changed without Del or overtype
    // mode.
    if (static_cast<int>(edit.text.size()) < positions)
      edit.text.insert(at, 1, c);
    else if (positions == 1)
      edit.text = std::string(1, c);
    else
      return false;
  } else if (at >= edit.text.size()) {
    edit.text += c;
  } else {
    edit.text[at] = c;
  }
  // After the last position is filled the cursor stays on it instead of moving out of the field.
  edit.cursor = ClampedCursor(edit.text, positions, edit.cursor + 1);
  return true;
}

// Keys that act beyond the field, or nothing.
FieldAction ActionOf(KeyCode key) {
  // Keyboard and mouse share these actions: the pointer moves reported by GetEvent walk between
  // fields like the arrow keys, and the left button goes on like Enter.
  switch (key) {
    case KeyAltE: return FieldAction::EraseAll;
    case KeyUp:
    case MouseUp: return FieldAction::Up;
    case KeyDown:
    case MouseDown: return FieldAction::Down;
    case KeyShiftTab:
    case KeyCtrlLeft:
    case MouseLeft: return FieldAction::Left;
    case KeyTab:
    case KeyEnter:
    case KeyCtrlRight:
    case MouseRight:
    case MouseLeftButton: return FieldAction::Right;
    case KeyEsc:
    case MouseRightButton: return FieldAction::Leave;
    default: return FieldAction::None;
  }
}

// Follows a step's action; true when the form ends.
bool FollowAction(FormTable& table, FormField& field, FieldAction action) {
  // Edit_Fields has already taken over the step's text, cursor and insert mode, so only the
  // consequences remain to be handled here.
  switch (action) {
    case FieldAction::Refused: Refuse(table); return false;
    case FieldAction::ModeChanged: InsertModeChanged(table.insertMode); return false;
    // Clearing a field reaches its variable at once; other edits wait until the field is left or
    // the form is finished.
    case FieldAction::Cleared: StoreField(field); return false;
    case FieldAction::EraseAll: {
      const KeyCode answer = ShowFormMessage(table, "Erase all entries!  Are you sure? (Y/N)");
      if (answer == 'Y' || answer == 'y') EraseAllFields(table);
      return false;
    }
    case FieldAction::Up: return MoveToNeighbour(table, field.up);
    case FieldAction::Down: return MoveToNeighbour(table, field.down);
    case FieldAction::Left: return MoveToNeighbour(table, field.left);
    case FieldAction::Right: return MoveToNeighbour(table, field.right);
    case FieldAction::Leave:
      // Leaving this way does not store the current field's text. Fields left earlier were stored
      // by their moves and keep their new values.
      if (table.escAllowed) {
        HideFieldMessage(table);
        return true;
      }
      Refuse(table);
      return false;
    case FieldAction::None: return false;
  }
  return false;
}

}  // namespace

// Works out what a key does to a copy of the edit state, without touching tables, variables or the
// screen. The caller applies the result and follows the action.
FieldStep FieldKeyStep(const std::string& picture, FieldEdit edit, KeyCode key) {
  const int positions = CountPositions(picture);
  const int cursor = edit.cursor;
  // Reads the cursor when called, not when defined, so after Backspace has moved it back this
  // gives the character to delete.
  const auto at = [&edit] { return static_cast<size_t>(edit.cursor - 1); };
  switch (key) {
    case KeyBackspace:
      if (cursor > 1) {
        // The cursor moves before the erase: in "abc" with the cursor at 3 it goes to 2 and "b" is
        // removed, leaving "ac".
        edit.cursor = ClampedCursor(edit.text, positions, cursor - 1);
        edit.text.erase(at(), 1);
      }
      break;
    case KeyDel:
      // One past the end there is nothing to delete, and the key passes without a beep.
      if (cursor <= static_cast<int>(edit.text.size())) edit.text.erase(at(), 1);
      break;
    case KeyLeft: edit.cursor = ClampedCursor(edit.text, positions, cursor - 1); break;
    case KeyRight: edit.cursor = ClampedCursor(edit.text, positions, cursor + 1); break;
    case KeyHome: edit.cursor = ClampedCursor(edit.text, positions, 1); break;
    case KeyEnd: edit.cursor = LastPosition(edit.text, positions); break;
    case KeyIns: edit.insertMode = !edit.insertMode; return {edit, FieldAction::ModeChanged};
    case KeyAltD:
      edit.text.clear();
      edit.cursor = 1;
      return {edit, FieldAction::Cleared};
    default: {
      // Keys with a meaning for the whole form are tried before typing.
      if (const FieldAction action = ActionOf(key); action != FieldAction::None) return {edit, action};
      // The range test comes before the call because TypeCharacter narrows the key to a char.
      const bool typed = key >= 32 && key <= 126 && TypeCharacter(picture, positions, edit, key);
      return {edit, typed ? FieldAction::None : FieldAction::Refused};
    }
  }
  return {edit, FieldAction::None};
}

// A negative count lifts the limit. Tables and fields draw on the same count.
void SetFormRecordLimit(long count) { recordsLeft = count; }

void ReleaseFormTables() {
  formTables.clear();
  activeTable = 0;
}

void Create_Tables(int count) {
  // Existing tables go with all their fields, so settings and references taken from them no longer
  // hold.
  formTables.clear();
  activeTable = 0;
  // A count out of range is brought to the nearest limit rather than reported, so at least one
  // table results.
  count = std::clamp(count, 1, MaxFormTables);
  for (int i = 0; i < count; ++i) AddRecord(formTables);
}

void Activate_Table(int n) {
  if (formTables.empty()) FormFailure("Error 12 : Use Create_Tables before Activate_Table");
  if (n < 1 || n > static_cast<int>(formTables.size()))
    FormFailure("Error 13 : Cannot Activate_Table - Table outside range");
  activeTable = static_cast<size_t>(n - 1);
}

void Set_Finish_Key(KeyCode key) { AnyTable().finishKey = key; }

void Allow_Esc(bool flag) { AnyTable().escAllowed = flag; }

void Create_Fields(int count) {
  if (count < 1 || count > MaxInputFields)
    FormFailure("Error 1: Invalid value of " + IntToText(count) + " in Create_Fields with a MaxInputFields of " +
                IntToText(MaxInputFields));
  // A program with a single form may skip Create_Tables; the table is made here with default
  // settings.
  if (formTables.empty()) Create_Tables(1);
  FormTable& table = formTables[activeTable];
  // The cells under a message must be put back while the table still describes them; the fields
  // are dropped next.
  HideFieldMessage(table);
  table.fields.clear();
  // Stays false until all records exist, so a failure halfway does not leave a form that looks
  // complete.
  table.fieldsCreated = false;
  for (int i = 0; i < count; ++i) AddRecord(table.fields);
  table.fieldsCreated = true;
  table.current = 1;
}

void Add_Field(int id, int up, int down, int left, int right, int column, int row) {
  FormField& field = FieldOf(id);
  const int count = static_cast<int>(formTables[activeTable].fields.size());
  if (column < 1 || column > 80 || row < 1 || row > ScreenRows())
    FormFailure("Error 6 : Invalid X or Y value defined in Add_Field ID: " + IntToText(id));
  // Links to fields that do not exist are dropped, so a move can never leave the table.
  if (up <= count) field.up = std::max(up, 0);
  // A link above the field count leaves the earlier value, at first 0, and a negative one becomes
  // 0.
  if (down <= count) field.down = std::max(down, 0);
  if (left <= count) field.left = std::max(left, 0);
  if (right <= count) field.right = std::max(right, 0);
  field.column = column;
  field.row = row;
  // The picture may already be set, so the cursor's column is worked out again for the new place.
  // Placing and binding can thus come in either order.
  field.cursorColumn = ColumnOfPosition(field, field.cursorPosition);
}

void Add_Message(int id, int column, int row, const std::string& text) {
  FormTable& table = AnyTable();
  if (!table.fieldsCreated) FormFailure("Error 7 : Cannot Add_message before calling Add_Field");
  if (id < 1 || id > static_cast<int>(table.fields.size()))
    FormFailure("Error 8 : Cannot Add_Message, invalid Field ID: " + IntToText(id));
  if (column < 0 || column > 80 || row < 1 || row > 25)
    FormFailure("Error 9 : Invalid X or Y coordinate defined in Add_Message ID: " + IntToText(id));
  FormField& field = table.fields[static_cast<size_t>(id - 1)];
  field.message = text.substr(0, kMaxFormText);
  // Column 0 is stored as it is; ShowFieldMessage works out the centred position from the length.
  field.messageColumn = column;
  field.messageRow = row;
}

void Set_Text_Field(int id, std::string& variable, const std::string& picture) {
  FormField& field = FieldOf(id);
  field.bound = true;
  field.kind = TextKind;
  // Keeps the address, not a copy: the string must stay in place until the fields are disposed of
  // or bound again.
  field.textVariable = &variable;
  field.dateVariable = nullptr;
  field.picture = picture.substr(0, kMaxFormText);
  // Positions are counted before the cursor is placed, because the cursor's limit depends on them.
  field.positions = CountPositions(field.picture);
  field.text = TextOfVariable(field);
  CursorToEnd(field);
}

void Set_Date_Field(int id, DayNumber& variable, DateFormat format, const std::string& picture, int32_t minimum,
                    int32_t maximum) {
  FormField& field = FieldOf(id);
  field.bound = true;
  field.kind = DateKind;
  field.dateVariable = &variable;
  field.textVariable = nullptr;
  field.dateFormat = format;
  std::string shape = picture;
  // Without a picture the format chooses one, with as many # as the date has digits and the
  // slashes as literals.
  if (shape.empty()) {
    switch (format) {
      case MMDDYYYY:
      case DDMMYYYY: shape = "##/##/####"; break;
      case MMYY: shape = "##/##"; break;
      case MMYYYY: shape = "##/####"; break;
      default: shape = "##/##/##"; break;
    }
  }
  field.picture = shape.substr(0, kMaxFormText);
  field.positions = CountPositions(field.picture);
  // A maximum of 0, or one below the minimum, is replaced by 65535. So 100 to 50 becomes 100 to
  // 65535, and only a minimum above the final maximum is reset to 0.
  if (maximum == 0 || maximum < minimum) maximum = 65535;
  if (minimum > maximum) minimum = 0;
  field.dateMinimum = minimum;
  field.dateMaximum = maximum;
  field.text = TextOfVariable(field);
  CursorToEnd(field);
}

void Show_Fields() {
  FormTable& table = TableWithFields();
  for (FormField& field : table.fields) {
    // Read again from the variables, so values changed since the binding appear and unsaved edits
    // are dropped.
    field.text = TextOfVariable(field);
    CursorToEnd(field);
    DrawField(table, field, false);
  }
}

void Edit_Fields(int start) {
  FormTable& table = TableWithFields();
  const int count = static_cast<int>(table.fields.size());
  // A start outside the table begins at field 1.
  EnterField(table, start >= 1 && start <= count ? start : 1);
  InsertModeChanged(table.insertMode);

  for (;;) {
    // Looked up afresh for each key, since the last one may have moved to another field.
    FormField& field = table.fields[static_cast<size_t>(table.current - 1)];
    const KeyCode key = GetEvent();
    // The finish key ends the form only if the current field is valid; the others were checked
    // when they were left.
    if (key == table.finishKey && ValidateField(table, field)) {
      StoreField(field);
      HideFieldMessage(table);
      return;
    }
    const FieldStep step = FieldKeyStep(field.picture, {field.text, field.cursorPosition, table.insertMode}, key);
    if (step.edit.text != field.text || step.edit.cursor != field.cursorPosition) {
      // The text goes first because SetCursorPosition limits the cursor by the field's current
      // text.
      field.text = step.edit.text;
      SetCursorPosition(field, step.edit.cursor);
    }
    // Must precede FollowAction, which sets the cursor shape from the table's mode.
    table.insertMode = step.edit.insertMode;
    if (FollowAction(table, field, step.action)) return;
    // The action may have changed the current field, so the redraw uses the new one and not the
    // field that received the key.
    FormField& now = table.fields[static_cast<size_t>(table.current - 1)];
    DrawField(table, now, true);
    MoveCursor(now.cursorColumn, now.row);
  }
}

void Dispose_fields() {
  FormTable& table = AnyTable();
  if (!table.fieldsCreated) FormFailure("Error 10 : Cannot Dispose_fields, no fields exist");
  HideFieldMessage(table);
  // Colours, keys and other settings return to their defaults along with the fields. The table
  // itself remains, so Create_Fields can follow directly, but Set_Finish_Key and Allow_Esc must be
  // called again.
  table = FormTable{};
}

}  // namespace velomar
