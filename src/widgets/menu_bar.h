// The pull-down menu bar.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/keys.h"

namespace velomar {

constexpr int kMenuDefinitionEntries = 60;
using MenuDefinition = std::string[kMenuDefinitionEntries];  // texts of up to 30 characters

struct MenuChoice {
  uint8_t mainPick = 1;
  uint8_t subPick = 0;
};

// Settings (module-wide). InitMenuBarSettings gives the colour or monochrome defaults.
extern int menuLeft, menuTop, menuFrameStyle, menuGap;
extern int menuFore, menuBack, menuHotFore, menuBarHiBack, menuHiFore, menuSubHiBack, menuFrameFore;
extern uint8_t menuLeftPointer, menuRightPointer;
extern bool menuAllowEsc, menuRestoreScreen, menuEscLeaves;
extern void (*menuKeyHook)(KeyCode& key, int mainPick, int subPick);

// Also sets the horizontal mouse sensitivity of GetEvent to 4, once for the run.
void InitMenuBarSettings();
// Definition errors and a failed screen copy throw ProgramExit with kExitMenuError.
void MenuBar(const MenuDefinition& definition, MenuChoice& choice);

// What a key does to the open menu bar, apart from the screen. The shape holds
// each main pick's hot letter followed by those of its sub picks ('\0' where a
// text has none), and the two Esc settings in force.
struct MenuBarShape {
  std::vector<std::string> hotLetters;  // [m - 1] for main pick m
  bool allowEsc = true;
  bool escLeaves = true;
};
struct MenuBarState {
  int mainPick = 1;
  int subPick = 0;
  bool open = false;                // the main pick's pull-down is down
  std::array<int, 9> remembered{};  // [m]: the sub pick m's pull-down opens at
  bool ended = false;
  bool chosen = false;      // ended with a choice, not left with Esc
  bool barRedrawn = false;  // Esc shut the pull-down: the whole bar is drawn again
};
MenuBarState MenuBarStep(const MenuBarShape& shape, MenuBarState state, KeyCode key);

}  // namespace velomar
