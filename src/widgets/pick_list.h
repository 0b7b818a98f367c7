// The pick list.
#pragma once
#include <cstdint>
#include <set>
#include <string>

#include "base/keys.h"

// Settings (global, defaults once at start-up by InitPickListSettings).
extern int pickColumn;
extern bool pickAnchorLeft;
extern int pickRow, pickRows, pickWidth, pickFrameStyle;
extern int pickFrameFore, pickFrameBack, pickFore, pickBack, pickHotFore, pickHiFore, pickHiBack;
extern uint8_t pickLeftPointer, pickRightPointer, pickMarkChar;
extern bool pickAllowEsc, pickAllowMarks;
extern std::set<KeyCode> pickEndKeys, pickMarkKeys;
extern void (*pickKeyHook)(KeyCode& key, int current);

// Results.
extern int pickChoice;
extern KeyCode pickLastKey;
extern uint8_t pickMarks[256];  // [1..255]

void InitPickListSettings();
// items[0 .. count-1] are items 1..count; itemWidth is the capacity of one slot.
void ShowPickList(const std::string* items, int itemWidth, int count);
