// The pull-down menu bar: main picks across the top, a box of sub picks under
// the highlighted one, keyboard and mouse to move, a MenuChoice as the result.
#include "widgets/menu_bar.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>

#include "base/program_exit.h"
#include "screen/screen.h"

int menuLeft, menuTop, menuFrameStyle, menuGap;
int menuFore, menuBack, menuHotFore, menuBarHiBack, menuHiFore, menuSubHiBack, menuFrameFore;
uint8_t menuLeftPointer, menuRightPointer;
bool menuAllowEsc, menuRestoreScreen, menuEscLeaves;
void (*menuKeyHook)(KeyCode&, int, int) = nullptr;

void InitMenuBarSettings() {
  menuLeft = 1;
  menuTop = 1;
  menuFrameStyle = 1;
  menuGap = 2;
  if (ColourScreen()) {
    menuFore = 14;
    menuBack = 1;
    menuHotFore = 11;
    menuBarHiBack = 4;
    menuHiFore = 14;
    menuSubHiBack = 4;
    menuFrameFore = 3;
  } else {
    menuFore = 7;
    menuBack = 0;
    menuHotFore = 15;
    menuBarHiBack = 7;
    menuHiFore = 0;
    menuSubHiBack = 7;
    menuFrameFore = 7;
  }
  menuLeftPointer = 16;
  menuRightPointer = 17;
  menuAllowEsc = true;
  menuRestoreScreen = true;
  menuEscLeaves = true;
  menuKeyHook = nullptr;
  // Set here once, not per call: a pop-up menu that sets its own sensitivity
  // leaves the bar working with it.
  horizontalMouseSensitivity = 4;
}

namespace {

constexpr int kMainSlots = 8;  // the end marker takes a slot too
constexpr int kSubSlots = 10;
constexpr size_t kTextLength = 30;

const char* const kMenuErrors[] = {
    "Menu definiton must start with a Main (\"\\\") description",
    "Main menu definition must be at least 1 character",
    "Too many main menu picks.",
    "Too many sub-menu picks.",
    "No end of menu indicator found",
    "Must be at least two main menu picks",
    "Main menu will not fit in 80 characters",
    "No memory to save screen",
};

[[noreturn]] void MenuError(int number) { throw ProgramExit{kMenuErrorExitCode, kMenuErrors[number - 1]}; }

struct MainSlot {
  std::string label;
  std::string subs[kSubSlots + 1];  // [1..subCount]
  int subCount = 0;
  int maxLen = 0;
  int remembered = 1;
};

// The junction characters where a pull-down meets the bar's bottom border.
struct Junctions {
  uint8_t teeDown, teeUp, teeLeft, topRight, bottomRight, across;
};

Junctions JunctionsOf(int style) {
  switch (style) {
    case 1: return {194, 193, 180, 191, 217, 196};
    case 2: return {203, 202, 185, 187, 188, 205};
    // Mixed styles: the bar's border runs across, the pull-down's sides down.
    case 3: return {210, 208, 182, 183, 189, 196};
    case 4: return {209, 207, 181, 184, 190, 205};
    default: return {' ', ' ', ' ', ' ', ' ', ' '};
  }
}

// One call of MenuBar: the parsed menu, the saved screen and where the rider is.
struct Menu {
  MainSlot mains[kMainSlots + 1];  // [1..mainCount]
  int mainCount = 0;
  int width = 0;  // W: the bar spans menuLeft .. menuLeft + width
  ScreenBlock saved;
  int mainPick = 1;
  int subPick = 0;
  bool open = false;

  bool Framed() const { return menuFrameStyle != 0; }
  int Right() const { return menuLeft + width; }
  int LabelRow() const { return Framed() ? menuTop + 1 : menuTop; }
  int PullDownTop() const { return Framed() ? menuTop + 2 : menuTop + 1; }
  int FirstRowBelowBar() const { return Framed() ? menuTop + 3 : menuTop + 1; }

  int LabelColumn(int m) const {
    int col = menuLeft + menuGap + 1;
    for (int k = 1; k < m; ++k) col += static_cast<int>(mains[k].label.size()) + menuGap;
    return col;
  }

  void PullDownColumns(int m, int& p1, int& p2) const {
    p1 = m == 1 ? menuLeft + 1 : LabelColumn(m) - 3;
    p2 = p1 + mains[m].maxLen + 3;
    if (p2 > kScreenCols) {
      p1 = kScreenCols - (p2 - p1);
      p2 = kScreenCols;
    }
  }
};

void Parse(const MenuDefinition& definition, Menu& menu) {
  if (definition[0].empty() || definition[0][0] != '\\') MenuError(1);
  int slot = 0;
  bool ended = false;
  auto closeMain = [&] {
    if (slot == 0) return;
    MainSlot& main = menu.mains[slot];
    main.maxLen = 0;
    for (int s = 1; s <= main.subCount; ++s)
      main.maxLen = std::max(main.maxLen, static_cast<int>(main.subs[s].size()));
  };
  for (int e = 0; e < kMenuDefinitionEntries && !ended; ++e) {
    const std::string text = definition[e].substr(0, kTextLength);
    if (text.empty()) continue;
    if (text[0] == '\\') {
      closeMain();
      if (text.size() < 2) MenuError(2);
      ++slot;
      if (slot > kMainSlots) MenuError(3);
      if (text == "\\\\") {
        menu.mainCount = slot - 1;
        ended = true;
        break;
      }
      menu.mains[slot].label = text.substr(1);
    } else {
      MainSlot& main = menu.mains[slot];
      if (++main.subCount > kSubSlots) MenuError(4);
      main.subs[main.subCount] = text;
    }
  }
  if (!ended) MenuError(5);
  if (menu.mainCount < 2) MenuError(6);
  menu.width = menuGap + 1;
  for (int m = 1; m <= menu.mainCount; ++m) menu.width += static_cast<int>(menu.mains[m].label.size()) + menuGap;
}

// Puts the hot letter of `text`, drawn from `col`, over it in the hot colour.
void PutHotLetter(int col, int row, const std::string& text) {
  char hot = HotLetter(text);
  if (hot == 0) return;
  int at = static_cast<int>(text.find(hot));
  PutText(col + at, row, menuHotFore, menuBack, std::string(1, hot));
}

void DrawMainPick(const Menu& menu, int m, bool highlighted) {
  int col = menu.LabelColumn(m);
  int row = menu.LabelRow();
  const std::string& label = menu.mains[m].label;
  if (highlighted) {
    PutText(col, row, menuHiFore, menuBarHiBack, label);
  } else {
    PutText(col, row, menuFore, menuBack, label);
    PutHotLetter(col, row, label);
  }
  MoveCursor(col, row);
}

void DrawBar(const Menu& menu) {
  if (menu.Right() > kScreenCols) MenuError(7);
  if (menu.Framed())
    FillFrame(menuLeft, menuTop, menu.Right(), menuTop + 2, menuFrameFore, menuBack, menuFrameStyle);
  else
    ClearBlock(menuLeft, menuTop, menu.Right(), menuTop, menuFrameFore, menuBack);
  for (int m = 1; m <= menu.mainCount; ++m) DrawMainPick(menu, m, false);
  DrawMainPick(menu, menu.mainPick, true);
}

void DrawSubPick(const Menu& menu, int s, bool highlighted) {
  int p1, p2;
  menu.PullDownColumns(menu.mainPick, p1, p2);
  int row = menu.PullDownTop() + s;
  const std::string& text = menu.mains[menu.mainPick].subs[s];
  if (highlighted) {
    PutText(p1 + 1, row, menuHiFore, menuSubHiBack,
            std::string(1, static_cast<char>(menuLeftPointer)) + text + static_cast<char>(menuRightPointer));
  } else {
    PutText(p1 + 1, row, menuFore, menuBack, " " + text + " ");
    PutHotLetter(p1 + 2, row, text);
  }
  MoveCursor(p1 + 1, row);
}

void PutFrameChar(int col, int row, uint8_t ch) {
  PutText(col, row, menuFrameFore, menuBack, std::string(1, static_cast<char>(ch)));
}

void OpenPullDown(Menu& menu) {
  const MainSlot& main = menu.mains[menu.mainPick];
  int p1, p2;
  menu.PullDownColumns(menu.mainPick, p1, p2);
  int top = menu.PullDownTop();
  FillFrame(p1, top, p2, top + 1 + main.subCount, menuFrameFore, menuBack, menuFrameStyle);
  if (menu.Framed()) {
    Junctions j = JunctionsOf(menuFrameStyle);
    PutFrameChar(p1, top, j.teeDown);
    if (p2 < menu.Right()) {
      PutFrameChar(p2, top, j.teeDown);
    } else if (p2 == menu.Right()) {
      PutFrameChar(p2, top, j.teeLeft);
    } else {
      PutFrameChar(p2, top, j.topRight);
      PutFrameChar(menu.Right(), top, j.teeUp);
    }
  }
  for (int s = 1; s <= main.subCount; ++s) DrawSubPick(menu, s, false);
  menu.subPick = main.remembered >= 1 && main.remembered <= main.subCount ? main.remembered : 1;
  DrawSubPick(menu, menu.subPick, true);
  menu.open = true;
}

// Puts back only what the pull-down covered, and mends the bar's border.
void ClosePullDown(Menu& menu) {
  int p1, p2;
  menu.PullDownColumns(menu.mainPick, p1, p2);
  int top = menu.PullDownTop();
  if (menu.Framed()) {
    Junctions j = JunctionsOf(menuFrameStyle);
    PutFrameChar(p1, top, j.across);
    PutFrameChar(p2, top, j.across);
  }
  RestoreBlock(menuLeft, menu.FirstRowBelowBar(), kScreenCols, ScreenRows(), menu.saved);
  if (menu.Framed() && p2 >= menu.Right()) {
    if (menu.Right() < kScreenCols) RestoreBlock(menu.Right() + 1, top, kScreenCols, top, menu.saved);
    PutFrameChar(menu.Right(), top, JunctionsOf(menuFrameStyle).bottomRight);
  }
  menu.mains[menu.mainPick].remembered = menu.subPick;
  menu.open = false;
}

bool HasSubPicks(const Menu& menu, int m) { return menu.mains[m].subCount > 0; }

void MoveToMain(Menu& menu, int m) {
  if (m == menu.mainPick) return;
  bool wasOpen = menu.open;
  if (wasOpen) ClosePullDown(menu);
  DrawMainPick(menu, menu.mainPick, false);
  menu.mainPick = m;
  DrawMainPick(menu, m, true);
  if (wasOpen && HasSubPicks(menu, m)) OpenPullDown(menu);
}

void MoveToSub(Menu& menu, int s) {
  if (s == menu.subPick) return;
  DrawSubPick(menu, menu.subPick, false);
  menu.subPick = s;
  DrawSubPick(menu, s, true);
}

bool IsLetter(KeyCode key) { return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z'); }

// Runs the rider's events until the menu ends; false means it was left with Esc.
bool RunMenu(Menu& menu) {
  for (;;) {
    KeyCode key = GetEvent();
    if (menuKeyHook) menuKeyHook(key, menu.mainPick, menu.open ? menu.subPick : 0);
    const MainSlot& main = menu.mains[menu.mainPick];
    int subs = main.subCount;

    if (IsLetter(key)) {
      char wanted = static_cast<char>(std::toupper(key));
      if (menu.open) {
        for (int s = 1; s <= subs; ++s)
          if (HotLetter(main.subs[s]) == wanted) {
            menu.subPick = s;
            return true;
          }
      } else {
        for (int m = 1; m <= menu.mainCount; ++m)
          if (HotLetter(menu.mains[m].label) == wanted) {
            MoveToMain(menu, m);
            // A main pick with nothing under it is chosen by its letter, as by Enter.
            if (!HasSubPicks(menu, m)) {
              menu.subPick = 0;
              return true;
            }
            OpenPullDown(menu);
            break;
          }
      }
      continue;
    }

    switch (key) {
      case KeyEnter:
      case MouseLeftButton:
        if (menu.open) return true;
        if (subs == 0) {
          menu.subPick = 0;
          return true;
        }
        OpenPullDown(menu);
        break;
      case KeyEsc:
      case MouseRightButton:
        if (menu.open && !menuEscLeaves) {
          ClosePullDown(menu);
          DrawBar(menu);
        } else if (menuAllowEsc) {
          return false;
        }
        break;
      case KeyRight:
        MoveToMain(menu, menu.mainPick % menu.mainCount + 1);
        break;
      case KeyLeft:
        MoveToMain(menu, menu.mainPick == 1 ? menu.mainCount : menu.mainPick - 1);
        break;
      case MouseRight:
        if (menu.mainPick < menu.mainCount) MoveToMain(menu, menu.mainPick + 1);
        break;
      case MouseLeft:
        if (menu.mainPick > 1) MoveToMain(menu, menu.mainPick - 1);
        break;
      case KeyHome:
        if (menu.open) MoveToSub(menu, 1);
        else MoveToMain(menu, 1);
        break;
      case KeyEnd:
        if (menu.open) MoveToSub(menu, subs);
        else MoveToMain(menu, menu.mainCount);
        break;
      case KeyDown:
      case MouseDown:
        if (!menu.open) {
          if (subs > 0) OpenPullDown(menu);
        } else if (menu.subPick < subs) {
          MoveToSub(menu, menu.subPick + 1);
        } else if (key == KeyDown) {
          MoveToSub(menu, 1);
        }
        break;
      case KeyUp:
      case MouseUp:
        if (!menu.open) break;
        if (menu.subPick > 1) MoveToSub(menu, menu.subPick - 1);
        else if (key == KeyUp) MoveToSub(menu, subs);
        break;
      default:
        break;
    }
  }
}

}  // namespace

void MenuBar(const MenuDefinition& definition, MenuChoice& choice) {
  // The parsed menu is rebuilt on every call and freed on return.
  auto menu = std::make_unique<Menu>();
  Parse(definition, *menu);

  try {
    SaveBlock(1, 1, kScreenCols, ScreenRows(), menu->saved);
  } catch (const std::bad_alloc&) {
    MenuError(8);
  }

  menu->mainPick = choice.mainPick >= 1 && choice.mainPick <= menu->mainCount ? choice.mainPick : 1;
  menu->subPick = choice.subPick;
  menu->mains[menu->mainPick].remembered = choice.subPick;

  DrawBar(*menu);
  if (choice.subPick != 0 && HasSubPicks(*menu, menu->mainPick)) OpenPullDown(*menu);

  bool chosen = RunMenu(*menu);

  if (menuRestoreScreen) RestoreBlock(1, 1, kScreenCols, ScreenRows(), menu->saved);
  choice.mainPick = chosen ? static_cast<uint8_t>(menu->mainPick) : 0;
  choice.subPick = static_cast<uint8_t>(menu->subPick);
}
