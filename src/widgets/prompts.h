// The value prompts and their shared line editor.
#pragma once
#include <cstdint>
#include <set>
#include <string>

#include "base/keys.h"
#include "base/real6.h"

namespace velomar {

// Settings (global, defaults once at start-up by InitPromptSettings).
extern uint8_t askFillChar;
extern bool askAllowEsc, askBeep, askInsertMode, askCursorAtStart, askAllowEmpty, askZeroAsEmpty, askClearOnFirstKey,
    askRightJustify;
extern int askDecimals;
extern std::set<KeyCode> askEndKeys;
extern int askFieldFore, askFieldBack, askPromptFore, askPromptBack, askBoxFore, askBoxBack, askErrorFore, askErrorBack,
    askErrorRow;

// Results.
extern KeyCode askLastKey;
extern uint8_t askLeftEmpty;

enum EditKind : uint8_t { EditText = 1, EditYesNo = 3, EditInteger = 5, EditReal = 7 };

// What a key does to the line being edited, apart from the screen. The rules
// are the field's width and kind and the settings in force when editing began.
struct LineRules {
  int width = 1;
  EditKind kind = EditText;
  bool allowEsc = true;
  bool clearOnFirstKey = false;
  std::set<KeyCode> endKeys;
};
struct LineState {
  std::string text;
  int cursor = 1;  // 1 .. width
  bool insert = false;
  bool firstKey = true;  // no key has come yet (the first typed one may clear the line)
  bool edited = false;   // a key changed the text, even if it reads as it began
  bool ended = false;
  bool accepted = false;
  bool refused = false;  // the last key was refused (a beep)
  KeyCode key = 0;       // the last key as taken (a yes/no answer in capitals)
};
LineState EditLineStep(const LineRules& rules, LineState line, KeyCode key);

void InitPromptSettings();
void EditLine(int column, int row, int width, EditKind kind, std::string& text);
void AskYesNo(int column, int row, const std::string& prompt, int boxStyle, bool& answer);
void AskText(int column, int row, int width, const std::string& prompt, int boxStyle, std::string& text);
void AskInteger(int column, int row, int width, const std::string& prompt, int boxStyle, int16_t& value,
                int16_t minValue, int16_t maxValue);
void AskReal(int column, int row, int width, const std::string& prompt, int boxStyle, Real6& value, Real6 minValue,
             Real6 maxValue);
// The same over a number that is not stored as it is typed (a distance shown
// in another unit): `value` is the number accepted, unchanged when the prompt
// was abandoned or left empty.
void AskReal(int column, int row, int width, const std::string& prompt, int boxStyle, double& value, double minValue,
             double maxValue);

}  // namespace velomar
