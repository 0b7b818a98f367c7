// The application core: start-up, the main loop and what the commands share.
#pragma once
#include <string>

#include "widgets/menu_bar.h"

// The shared answer flag: the ride entry form's accept/abandon result, the
// ride view's delete mode and answer, the reports' yes/no answer.
extern bool sharedAnswer;

extern const char* const kProgramTitle;  // "Velomar Version 2.2"
extern const char* const kMakersLine;

void ShowStandardScreen();
// Notice centred on row 12, white on red, frame style 2.
// The light shade of the background screens.
constexpr uint8_t kLightShade = 177;

// A notice centred on a row (40 - length div 2), frame style 2; by default on
// row 12, white on red.
void ShowCentredNotice(const std::string& text, int row = 12, int fg = 15, int bg = 4);

// The screen on which the rider types a list item, starting from `text`; the
// first capital letter becomes the item's hot key. askLastKey tells whether
// the rider left with Esc.
void AskItemText(std::string& text);

// The report and chart checks: true when the command may run.
bool ReportCheck();
bool ChartCheck();

// Start-up steps 1-8 (screen services, opening screen, names, colours, fonts, lists, rides).
void StartUp();
// The main loop; `dispatch` runs the command of a choice and returns false to end the loop.
void RunMainLoop(bool (*dispatch)(const MenuChoice& choice));
// Closing screen and text screen restored.
void ShutDown();

// The opening and closing screens belong to the information screens, a layer
// above the core; help.cpp hands them in when it is linked into the program,
// so StartUp and ShutDown show them without the core calling upwards.
extern void (*appOpeningScreen)();
extern void (*appClosingScreen)();

// The program's fixed menu: five main picks and their pull-downs.
void FillMainMenu(MenuDefinition& definition);
// The menu bar's colours as start-up sets them.
void SetProgramMenuColours();
// The choice the main loop carries from pass to pass (tests read it).
extern MenuChoice mainMenuChoice;
