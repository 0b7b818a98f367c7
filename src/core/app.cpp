// Start-up, the main menu loop, the standard screen and the checks made
// before a report or a chart is allowed to run.
#include "core/app.h"

#include "base/exit_codes.h"
#include "base/program_exit.h"
#include "base/units.h"
#include "core/journal.h"
#include "core/lists.h"
#include "core/rides.h"
#include "platform/graphics.h"
#include "screen/colours.h"
#include "screen/screen.h"
#include "widgets/menu_bar.h"
#include "widgets/pick_list.h"
#include "widgets/prompts.h"

namespace velomar {

bool sharedAnswer = false;
const char* const kProgramTitle = "Velomar Version 2.2";
const char* const kMakersLine = "Tandrel Software  -  a ride journal for cyclists";
MenuChoice mainMenuChoice;

namespace {

const char* const kNoRides = "    No rides currently stored in the Velomar Data file    ";
const char* const kListIncomplete = "    At least one item not yet entered in one of the data fields    ";
const char* const kUseAddNew = "    Use the ADD NEW ITEM selection in the ADD RIDE option.    ";
const char* const kNoEgaOrVga = " You do not have an EGA or VGA equipped system ";

// The shaded background and the maker's line; row 1 is left to the caller.
void PaintBackground() {
  PaintScreen(1, 1, kScreenCols, kScreenRows, kWhite, kBlue, kLightShade);
  ClearBlock(1, kScreenRows, kScreenCols, kScreenRows, kWhite, kBlue);
  PutCentred(kScreenRows, kWhite, kBlue, kMakersLine);
}

bool EveryListHasAnItem() {
  for (const ListKind kind : kAllLists)
    if (attributeLists[kind].listCount <= 1) return false;
  return true;
}

void ShowListsIncomplete() {
  ShowStandardScreen();
  ShowCentredNotice(kListIncomplete);
  ShowCentredNotice(kUseAddNew);
}

bool RidesStored() {
  if (firstRide != nullptr) return true;
  ShowStandardScreen();
  ShowCentredNotice(kNoRides);
  return false;
}

}  // namespace

void ShowStandardScreen() {
  PaintBackground();
  ClearBlock(1, 1, kScreenCols, 1, kWhite, kRed);
  PutCentred(1, kWhite, kRed, kProgramTitle);
}

void ShowCentredNotice(const std::string& text, int row, int fg, int bg) {
  ShowNotice(40 - static_cast<int>(text.size()) / 2, row, fg, bg, kDoubleFrame, text);
}

void AskItemText(std::string& text) {
  ShowStandardScreen();
  FillFrame(10, 16, 70, 23, kWhite, kBlue, kSingleFrame);
  PutCentred(18, kWhite, kBlue, "The FIRST Capital letter in your input will become the");
  PutCentred(19, kWhite, kBlue, "HOT KEY for future selection from this list.");
  PutCentred(21, kWhite, kBlue, "Press the ESC key to quit without saving changes.");
  AskText(25, 13, kItemWidth, "New Item => ", kSingleFrame, text);
}

bool ReportCheck() {
  if (!RidesStored()) return false;
  if (EveryListHasAnItem()) return true;
  ShowListsIncomplete();
  return false;
}

bool ChartCheck() {
  if (!RidesStored()) return false;
  if (!HasEgaOrVga()) {
    ShowStandardScreen();
    ShowNotice(13, 13, kRed, kLightGrey, kDoubleFrame, kNoEgaOrVga);
    return false;
  }
  if (EveryListHasAnItem()) return true;
  ShowListsIncomplete();
  return false;
}

// A table too long for the definition loses its end mark, which the menu bar
// reports as a definition error rather than showing a menu cut short.
void FillMainMenu(MenuDefinition& definition, MenuTable menu) {
  int e = 0;
  for (const MenuCommand& line : menu)
    if (e < kMenuDefinitionEntries) definition[e++] = UnitText(line.text, line.kmText);
  if (e < kMenuDefinitionEntries) definition[e++] = "\\\\";
  for (; e < kMenuDefinitionEntries; ++e) definition[e].clear();
}

const MenuCommand* ChosenCommand(MenuTable menu, const MenuChoice& choice) {
  if (choice.mainPick == 0 || choice.subPick == 0) return nullptr;
  int mainPick = 0, subPick = 0;
  for (const MenuCommand& line : menu) {
    if (line.text[0] == '\\') {
      ++mainPick;
      subPick = 0;
    } else if (mainPick == choice.mainPick && ++subPick == choice.subPick) {
      return &line;
    }
  }
  return nullptr;
}

void SetProgramMenuColours() {
  // Cyan texts with yellow hot letters on black, white frames, the highlighted
  // pick black on cyan.
  menuFore = kCyan;
  menuBack = kBlack;
  menuHotFore = kYellow;
  menuBarHiBack = kCyan;
  menuHiFore = kBlack;
  menuSubHiBack = kCyan;
  menuFrameFore = kWhite;
}

void StartUp(void (*openingScreen)()) {
  InitScreenServices();
  InitMenuBarSettings();
  InitPickListSettings();
  InitPromptSettings();

  openingScreen();

  SetListFileNames();

  SetProgramMenuColours();

  sharedAnswer = false;

  // Both are built into the program; nothing has been read from disk yet.
  if (!RegisterGraphicsDriver()) throw ProgramExit{kExitGraphicsDriver, ""};
  if (!RegisterStrokedFont()) throw ProgramExit{kExitStrokedFont, ""};

  // Failed ride allocations already yield nullptr (AllocateRide), so there is
  // no memory policy to install.
  // A change record set aside is news the rider must not miss: it was not
  // carried out, so the files are as its change found them.
  if (const std::string warning = RecoverInterruptedChange(); !warning.empty()) {
    ShowStandardScreen();
    ShowCentredNotice("  " + warning + "  ");
  }
  LoadLists();
  LoadRides();
}

namespace {

template <typename Dispatch>
void MainLoop(MenuTable menu, Dispatch dispatch) {
  static MenuDefinition definition;
  FillMainMenu(definition, menu);
  menuRestoreScreen = true;
  menuEscLeaves = false;
  mainMenuChoice.mainPick = 1;
  mainMenuChoice.subPick = 0;
  for (;;) {
    PaintBackground();
    MenuBar(definition, mainMenuChoice);
    if (!dispatch(mainMenuChoice)) return;
  }
}

}  // namespace

void RunMainLoop(MenuTable menu) {
  MainLoop(menu, [menu](const MenuChoice& choice) {
    const MenuCommand* pick = ChosenCommand(menu, choice);
    return pick == nullptr || pick->run == nullptr || pick->run();
  });
}

void RunMainLoop(MenuTable menu, bool (*dispatch)(const MenuChoice& choice)) { MainLoop(menu, dispatch); }

void ShutDown(void (*closingScreen)()) {
  closingScreen();
  RestoreTextScreen();
}

}  // namespace velomar
