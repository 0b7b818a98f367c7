// The pop-up option menu.
#pragma once
#include <cstdint>
#include <string>

#include "base/keys.h"
#include "screen/colours.h"
#include "screen/screen.h"

namespace velomar {

// A menu style beside the frame and window styles: a bar above the title, a line
// under it, and the shadow.
constexpr int kBarFrame = kWithShadow + kBlankFrame;

// NOLINTNEXTLINE(bugprone-reserved-identifier): __i0 is the loop of the copy the compiler writes for items.
struct MenuRecord {
  std::string title;      // up to 40 characters
  std::string topic;      // up to 40 characters
  std::string items[30];  // up to 40 characters each, option i is items[i - 1]
  int16_t itemCount = 0;
  uint8_t columns = 1;
  uint8_t markStyle = 1;  // 0 none, 1 number, 2 letter, 3 function key, 4 hot letter
  uint8_t menuColumn = 0, menuRow = 0;
  uint8_t frameStyle = kBarFrame;
  uint8_t hiFore = kWhite, hiBack = kRed;
  uint8_t fore = kLightGrey, back = kBlue;
  uint8_t frameFore = kLightRed;
  uint8_t gap = 5;
  bool allowEsc = true;
  void (*keyHook)(KeyCode& key, int menuChoice, int& code) = nullptr;
};

enum MarkStyle : uint8_t { MarkNone = 0, MarkNumber = 1, MarkLetter = 2, MarkFunctionKey = 3, MarkHotLetter = 4 };

void InitMenu(MenuRecord& menu);
void ShowMenu(const MenuRecord& menu, bool remove, int16_t& menuChoice, int16_t& menuCode);

// What a key does to an open option menu, apart from the screen. The shape is
// the menu as shown: the options that fit, in their columns, with the mark
// style in effect and their texts as drawn (hot letters are read from them).
struct OptionMenuShape {
  int count = 0;
  int columns = 1;
  int marks = MarkNone;
  bool allowEsc = true;
  const std::string* items = nullptr;  // items[0 .. count-1]
};
struct OptionMenuState {
  int current = 1;  // the highlighted option
  int code = 0;     // 0 chosen, 1 abandoned (a key hook may set it as well)
  bool ended = false;
};
OptionMenuState OptionMenuStep(const OptionMenuShape& shape, OptionMenuState state, KeyCode key);

}  // namespace velomar
