// The value prompts and their shared line editor.
#pragma once
#include <cstdint>
#include <set>
#include <string>

#include "base/real6.h"
#include "base/keys.h"

// Settings (global, defaults once at start-up by InitPromptSettings).
extern uint8_t askFillChar;
extern bool askAllowEsc, askBeep, askInsertMode, askCursorAtStart, askAllowEmpty, askZeroAsEmpty,
    askClearOnFirstKey, askRightJustify;
extern int askDecimals;
extern std::set<KeyCode> askEndKeys;
extern int askFieldFore, askFieldBack, askPromptFore, askPromptBack, askBoxFore, askBoxBack,
    askErrorFore, askErrorBack, askErrorRow;

// Results.
extern KeyCode askLastKey;
extern uint8_t askLeftEmpty;

enum EditKind : uint8_t { EditText = 1, EditYesNo = 3, EditInteger = 5, EditReal = 7 };

void InitPromptSettings();
void EditLine(int column, int row, int width, EditKind kind, std::string& text);
void AskYesNo(int column, int row, const std::string& prompt, int boxStyle, bool& answer);
void AskText(int column, int row, int width, const std::string& prompt, int boxStyle, std::string& text);
void AskInteger(int column, int row, int width, const std::string& prompt, int boxStyle, int16_t& value,
                int16_t minValue, int16_t maxValue);
void AskReal(int column, int row, int width, const std::string& prompt, int boxStyle, Real6& value,
             Real6 minValue, Real6 maxValue);
