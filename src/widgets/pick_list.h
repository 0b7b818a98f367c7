// The pick list.
#pragma once
#include <cstdint>
#include <set>
#include <string>

#include "base/keys.h"

namespace velomar {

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

// What a key does to the open list, apart from the screen: the highlighted item
// and the item on the box's first row. `redraw` says the box scrolled (or a page
// key was pressed) and is drawn whole; otherwise only the two items that changed.
struct PickListShape {
  int count = 0;
  int rows = 0;  // item rows in the box; fewer than count: the list scrolls
  bool allowEsc = true;
  std::string hotLetters;  // item n's hot letter at n - 1, '\0' for none
};
struct PickListState {
  int current = 1;
  int top = 1;
  bool redraw = false;
  bool ended = false;
};
PickListState PickListStep(const PickListShape& shape, PickListState state, KeyCode key);

}  // namespace velomar
