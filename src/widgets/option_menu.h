// The pop-up option menu.
#pragma once
#include <cstdint>
#include <string>

#include "base/keys.h"

struct MenuRecord {
  std::string title;      // up to 40 characters
  std::string topic;      // up to 40 characters
  std::string items[30];  // up to 40 characters each, option i is items[i - 1]
  int16_t itemCount = 0;
  uint8_t columns = 1;
  uint8_t markStyle = 1;  // 0 none, 1 number, 2 letter, 3 function key, 4 hot letter
  uint8_t menuColumn = 0, menuRow = 0;
  uint8_t frameStyle = 5;
  uint8_t hiFore = 15, hiBack = 4;
  uint8_t fore = 7, back = 1;
  uint8_t frameFore = 12;
  uint8_t gap = 5;
  bool allowEsc = true;
  void (*keyHook)(KeyCode& key, int menuChoice, int& code) = nullptr;
};

void InitMenu(MenuRecord& menu);
void ShowMenu(const MenuRecord& menu, bool remove, int16_t& menuChoice, int16_t& menuCode);
