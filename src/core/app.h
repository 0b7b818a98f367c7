// The application core: start-up, the main loop and what the commands share.
#pragma once
#include <span>
#include <string>

#include "screen/colours.h"
#include "widgets/menu_bar.h"

namespace velomar {

// The shared answer flag: the ride entry form's accept/abandon result, the
// ride view's delete mode and answer, the reports' yes/no answer.
extern bool sharedAnswer;

extern const char* const kProgramTitle;  // "Velomar Version 2.2"
extern const char* const kMakersLine;

void ShowStandardScreen();
// The light shade of the background screens.
constexpr uint8_t kLightShade = 177;

// A notice centred on a row (40 - length div 2) in a double frame; by default on
// row 12, white on red.
void ShowCentredNotice(const std::string& text, int row = 12, int fg = kWhite, int bg = kRed);

// The screen on which the rider types a list item, starting from `text`; the
// first capital letter becomes the item's hot key. askLastKey tells whether
// the rider left with Esc.
void AskItemText(std::string& text);

// The report and chart checks: true when the command may run.
bool ReportCheck();
bool ChartCheck();

// One line of a menu table: a pull-down's title ("\\ ride Data ", no command) or
// a pick under it with the command it runs. The first capital letter of a text
// is its hot letter, as the menu bar reads it. A command returns false to end
// the main loop.
struct MenuCommand {
  const char* text;
  bool (*run)() = nullptr;
  const char* kmText = nullptr;  // the text in kilometres, where it names miles (same hot letter)
};
using MenuTable = std::span<const MenuCommand>;

// Start-up steps 1-8 (screen services, opening screen, names, colours, fonts,
// lists, rides); the information screens belong to a layer above the core, so
// the caller hands them in.
void StartUp(void (*openingScreen)());
// The main loop over `menu`: each choice runs its command.
void RunMainLoop(MenuTable menu);
// The same loop with a dispatch of the caller's own, which gets every choice,
// Esc included, and returns false to end the loop.
void RunMainLoop(MenuTable menu, bool (*dispatch)(const MenuChoice& choice));
// Closing screen and text screen restored.
void ShutDown(void (*closingScreen)());

// The menu bar's definition made from a table: its texts in order, then the end mark.
void FillMainMenu(MenuDefinition& definition, MenuTable menu);
// The pick a choice names, or nullptr for a choice left with Esc (mainPick 0),
// a pull-down's title and any pair the table does not hold.
const MenuCommand* ChosenCommand(MenuTable menu, const MenuChoice& choice);
// The menu bar's colours as start-up sets them.
void SetProgramMenuColours();
// The choice the main loop carries from pass to pass (tests read it).
extern MenuChoice mainMenuChoice;

}  // namespace velomar
