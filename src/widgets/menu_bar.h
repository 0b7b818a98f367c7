// The pull-down menu bar.
#pragma once
#include <cstdint>
#include <string>

#include "base/keys.h"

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
// Definition errors and a failed screen copy throw ProgramExit with code 12.
void MenuBar(const MenuDefinition& definition, MenuChoice& choice);

constexpr int kMenuErrorExitCode = 12;
