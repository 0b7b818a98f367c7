// The field entry form.
#pragma once
#include <cstdint>
#include <string>

#include "base/dates.h"
#include "base/keys.h"

namespace velomar {

constexpr int MaxInputFields = 40;
constexpr int MaxFormTables = 10;

void Create_Tables(int count);
void Activate_Table(int n);
void Set_Finish_Key(KeyCode key);
void Allow_Esc(bool flag);
void Create_Fields(int count);
void Add_Field(int id, int up, int down, int left, int right, int column, int row);
void Add_Message(int id, int column, int row, const std::string& text);
void Set_Text_Field(int id, std::string& variable, const std::string& picture);
void Set_Date_Field(int id, DayNumber& variable, DateFormat format, const std::string& picture, int32_t minimum,
                    int32_t maximum);
void Show_Fields();
void Edit_Fields(int start);
void Dispose_fields();

// Releases every table and its fields (the end of the program, and tests).
void ReleaseFormTables();

// Tests: allow only `count` more table or field records (negative: no cap), so
// the out-of-memory failure can be seen.
void SetFormRecordLimit(long count);

// What a key does to the field being edited, apart from the screen and the
// bound variable: its text under the picture, the cursor's input position
// (1-based) and the form's insert mode. What reaches beyond the field (a move
// to a neighbour, Esc, a refusal, erasing every field) comes back as an action.
struct FieldEdit {
  std::string text;
  int cursor = 1;
  bool insertMode = true;
};
enum class FieldAction : uint8_t { None, Refused, ModeChanged, Cleared, EraseAll, Leave, Up, Down, Left, Right };
struct FieldStep {
  FieldEdit edit;
  FieldAction action = FieldAction::None;
};
FieldStep FieldKeyStep(const std::string& picture, FieldEdit edit, KeyCode key);

}  // namespace velomar
