// The pull-down menu bar: main picks across the top, a box of sub picks under
// the highlighted one, keyboard and mouse to move, a MenuChoice as the result.
#include "widgets/menu_bar.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>

#include "base/exit_codes.h"
#include "base/program_exit.h"
#include "screen/colours.h"
#include "screen/screen.h"

namespace velomar {

// Runs a pull-down menu modally: a text definition goes in, and the picked main and sub numbers
// come back. MenuBar parses the definition, saves the screen, draws the bar and hands over to
// RunMenu, which loops over GetEvent. MenuBarStep turns one key and the current state into a new
// state without touching the screen, and DrawStep then compares the old and new states to draw
// just the difference. Settings are shared module globals that the drawing code reads afresh as it
// runs, so they must be filled in before MenuBar is called.
int menuLeft, menuTop, menuFrameStyle, menuGap;
int menuFore, menuBack, menuHotFore, menuBarHiBack, menuHiFore, menuSubHiBack, menuFrameFore;
uint8_t menuLeftPointer, menuRightPointer;
bool menuAllowEsc, menuRestoreScreen, menuEscLeaves;
// Runs before the key is acted on and takes it by reference, so a hook can replace the key. It
// gets sub pick 0 while no pull-down is open.
void (*menuKeyHook)(KeyCode&, int, int) = nullptr;

// Calling this again drops an installed hook and any settings the program changed, so custom
// values go in after it.
void InitMenuBarSettings() {
  menuLeft = 1;
  menuTop = 1;
  menuFrameStyle = kSingleFrame;
  menuGap = 2;
  if (ColourScreen()) {
    menuFore = kYellow;
    menuBack = kBlue;
    menuHotFore = kLightCyan;
    menuBarHiBack = kRed;
    menuHiFore = kYellow;
    menuSubHiBack = kRed;
    menuFrameFore = kCyan;
  } else {
    menuFore = kLightGrey;
    menuBack = kBlack;
    menuHotFore = kWhite;
    menuBarHiBack = kLightGrey;
    menuHiFore = kBlack;
    menuSubHiBack = kLightGrey;
    menuFrameFore = kLightGrey;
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

// MenuBarState::remembered is indexed by main pick and has 9 entries, 0 to 8, so raising this
// limit means enlarging that array too.
constexpr int kMainSlots = 8;  // the end marker takes a slot too
constexpr int kSubSlots = 10;
constexpr size_t kTextLength = 30;

// MenuError numbers are 1-based positions in this table, so reordering the texts changes which
// message a check gives.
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

// Leaves by exception, so callers need no return after it, and MenuBar's unique_ptr frees the menu
// as the stack unwinds.
[[noreturn]] void MenuError(int number) { throw ProgramExit{kExitMenuError, kMenuErrors[number - 1]}; }

struct MainSlot {
  std::string label;
  std::string subs[kSubSlots + 1];  // [1..subCount]
  int subCount = 0;
  int maxLen = 0;
};

// The junction characters where a pull-down meets the bar's bottom border.
struct Junctions {
  uint8_t teeDown, teeUp, teeLeft, topRight, bottomRight, across;
};

// A style outside the four framed ones gets blanks, so a stray junction leaves a gap rather than a
// wrong line.
Junctions JunctionsOf(int style) {
  switch (style) {
    case kSingleFrame: return {194, 193, 180, 191, 217, 196};
    case kDoubleFrame: return {203, 202, 185, 187, 188, 205};
    // Mixed styles: the bar's border runs across, the pull-down's sides down.
    case kSingleAcrossDoubleDown: return {210, 208, 182, 183, 189, 196};
    case kDoubleAcrossSingleDown: return {209, 207, 181, 184, 190, 205};
    default: return {' ', ' ', ' ', ' ', ' ', ' '};
  }
}

// One call of MenuBar: the parsed menu, the saved screen and where the rider is.
struct Menu {
  // Slot 0 stays unused so that pick numbers index directly.
  MainSlot mains[kMainSlots + 1];  // [1..mainCount]
  int mainCount = 0;
  int width = 0;  // W: the bar spans menuLeft .. menuLeft + width
  ScreenBlock saved;
  MenuBarState state;

  bool Framed() const { return menuFrameStyle != kBlankFrame; }
  int Right() const { return menuLeft + width; }
  int LabelRow() const { return Framed() ? menuTop + 1 : menuTop; }
  int PullDownTop() const { return Framed() ? menuTop + 2 : menuTop + 1; }
  // With a frame the pull-down's top edge shares the bar's bottom border row, so this is one row
  // below PullDownTop. Without a frame the two are the same row.
  int FirstRowBelowBar() const { return Framed() ? menuTop + 3 : menuTop + 1; }

  // With menuLeft 1, gap 2 and the labels File and Edit, pick 1 starts at column 1 + 2 + 1 = 4 and
  // pick 2 at 4 + 4 + 2 = 10.
  int LabelColumn(int m) const {
    int col = menuLeft + menuGap + 1;
    for (int k = 1; k < m; ++k) col += static_cast<int>(mains[k].label.size()) + menuGap;
    return col;
  }

  void PullDownColumns(int m, int& p1, int& p2) const {
    p1 = m == 1 ? menuLeft + 1 : LabelColumn(m) - 3;
    // Leaves room for both borders and a pointer on either side of the text: a pick at p1 = 7 with
    // maxLen 5 gives p2 = 15, so 7 columns lie inside.
    p2 = p1 + mains[m].maxLen + 3;
    // A box past the right edge slides left and keeps its width. On 80 columns, 75 to 90 becomes
    // 65 to 80.
    if (p2 > kScreenCols) {
      p1 = kScreenCols - (p2 - p1);
      p2 = kScreenCols;
    }
  }
};

// Fills the menu from the flat list: a text starting with a backslash opens a main pick, other
// texts become sub picks of the latest one, and two backslashes end the list. Empty entries are
// skipped.
void Parse(const MenuDefinition& definition, Menu& menu) {
  // Besides reporting the mistake, this ensures a main pick exists before the first sub pick is
  // stored, so slot 0 never receives one.
  if (definition[0].empty() || definition[0][0] != '\\') MenuError(1);
  int slot = 0;
  bool ended = false;
  // Measures the longest sub pick of the main pick just completed. It runs at the next backslash
  // entry, end marker included, so the last main pick is measured too.
  auto closeMain = [&] {
    if (slot == 0) return;
    MainSlot& main = menu.mains[slot];
    main.maxLen = 0;
    for (int s = 1; s <= main.subCount; ++s) main.maxLen = std::max(main.maxLen, static_cast<int>(main.subs[s].size()));
  };
  for (int e = 0; e < kMenuDefinitionEntries && !ended; ++e) {
    // The cut counts the leading backslash, so a main label keeps at most 29 characters.
    const std::string text = definition[e].substr(0, kTextLength);
    if (text.empty()) continue;
    if (text[0] == '\\') {
      closeMain();
      if (text.size() < 2) MenuError(2);
      ++slot;
      // Tested before the end marker is recognised, so the marker needs a slot as well: seven main
      // picks put it in slot 8, while eight would push it to 9 and fail.
      if (slot > kMainSlots) MenuError(3);
      if (text == "\\\\") {
        menu.mainCount = slot - 1;
        ended = true;
        break;
      }
      menu.mains[slot].label = text.substr(1);
    } else {
      MainSlot& main = menu.mains[slot];
      // Counts first and checks before storing, so the highest index written is kSubSlots, the
      // array's last element.
      if (++main.subCount > kSubSlots) MenuError(4);
      main.subs[main.subCount] = text;
    }
  }
  if (!ended) MenuError(5);
  if (menu.mainCount < 2) MenuError(6);
  // File and Edit with gap 2 give 3 + 6 + 6 = 15. From menuLeft 1 the right border falls on column
  // 16, two blanks after the last label.
  menu.width = menuGap + 1;
  for (int m = 1; m <= menu.mainCount; ++m) menu.width += static_cast<int>(menu.mains[m].label.size()) + menuGap;
}

// Puts the hot letter of `text`, drawn from `col`, over it in the hot colour.
void PutHotLetter(int col, int row, const std::string& text) {
  char hot = HotLetter(text);
  // HotLetter gives 0 for a text without a hot letter, and nothing is drawn over it.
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
  // The cursor rests on whichever pick was drawn last, so callers draw the highlighted one after
  // the plain ones.
  MoveCursor(col, row);
}

void DrawBar(const Menu& menu, int mainPick) {
  // Checked ahead of the frame, so a bar that is too wide fails before any of it is drawn.
  if (menu.Right() > kScreenCols) MenuError(7);
  if (menu.Framed())
    FillFrame(menuLeft, menuTop, menu.Right(), menuTop + 2, menuFrameFore, menuBack, menuFrameStyle);
  else
    ClearBlock(menuLeft, menuTop, menu.Right(), menuTop, menuFrameFore, menuBack);
  for (int m = 1; m <= menu.mainCount; ++m) DrawMainPick(menu, m, false);
  DrawMainPick(menu, mainPick, true);
}

void DrawSubPick(const Menu& menu, int m, int s, bool highlighted) {
  int p1, p2;
  menu.PullDownColumns(m, p1, p2);
  int row = menu.PullDownTop() + s;
  const std::string& text = menu.mains[m].subs[s];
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

// Main pick m's pull-down, sub pick s highlighted.
void DrawPullDown(const Menu& menu, int m, int highlighted) {
  const MainSlot& main = menu.mains[m];
  int p1, p2;
  menu.PullDownColumns(m, p1, p2);
  int top = menu.PullDownTop();
  FillFrame(p1, top, p2, top + 1 + main.subCount, menuFrameFore, menuBack, menuFrameStyle);
  if (menu.Framed()) {
    Junctions j = JunctionsOf(menuFrameStyle);
    PutFrameChar(p1, top, j.teeDown);
    // The right-hand junction depends on where the box ends: inside the bar, flush with its right
    // border, or beyond it. In the last case the box gets its own corner, and the bar's border
    // meets the box's top edge from above.
    if (p2 < menu.Right()) {
      PutFrameChar(p2, top, j.teeDown);
    } else if (p2 == menu.Right()) {
      PutFrameChar(p2, top, j.teeLeft);
    } else {
      PutFrameChar(p2, top, j.topRight);
      PutFrameChar(menu.Right(), top, j.teeUp);
    }
  }
  for (int s = 1; s <= main.subCount; ++s) DrawSubPick(menu, m, s, false);
  DrawSubPick(menu, m, highlighted, true);
}

// Puts back only what main pick m's pull-down covered, and mends the bar's border.
void ErasePullDown(const Menu& menu, int m) {
  int p1, p2;
  menu.PullDownColumns(m, p1, p2);
  int top = menu.PullDownTop();
  if (menu.Framed()) {
    Junctions j = JunctionsOf(menuFrameStyle);
    // Both junctions become plain border first. For a box reaching the bar's corner or beyond, the
    // column p2 is not plain border, and the later steps correct it.
    PutFrameChar(p1, top, j.across);
    PutFrameChar(p2, top, j.across);
  }
  // The saved copy predates the bar, so the restore starts below it; otherwise the bar itself
  // would be wiped.
  RestoreBlock(menuLeft, menu.FirstRowBelowBar(), kScreenCols, ScreenRows(), menu.saved);
  if (menu.Framed() && p2 >= menu.Right()) {
    // The box's top edge ran past the bar on the border row, which the restore above does not
    // reach. A bar ending at the last column has nothing to its right to put back.
    if (menu.Right() < kScreenCols) RestoreBlock(menu.Right() + 1, top, kScreenCols, top, menu.saved);
    PutFrameChar(menu.Right(), top, JunctionsOf(menuFrameStyle).bottomRight);
  }
}

// Draws what a step changed, in the order the eye follows: the old pull-down
// goes, the bar's highlight moves, the new pull-down or highlight comes.
void DrawStep(const Menu& menu, const MenuBarState& before, const MenuBarState& after) {
  const bool mainMoved = after.mainPick != before.mainPick;
  if (after.barRedrawn) {
    ErasePullDown(menu, before.mainPick);
    DrawBar(menu, after.mainPick);
    return;
  }
  if (before.open && (mainMoved || !after.open)) ErasePullDown(menu, before.mainPick);
  if (mainMoved) {
    DrawMainPick(menu, before.mainPick, false);
    DrawMainPick(menu, after.mainPick, true);
  }
  // A pick chosen by its letter is not highlighted first: the menu ends at once.
  if (after.ended) return;
  if (after.open && (!before.open || mainMoved)) {
    DrawPullDown(menu, after.mainPick, after.subPick);
  } else if (after.open && after.subPick != before.subPick) {
    DrawSubPick(menu, after.mainPick, before.subPick, false);
    DrawSubPick(menu, after.mainPick, after.subPick, true);
  }
}

// A text without a hot letter still adds a '\0', which keeps letter s lined up with sub pick s and
// lets SubCount work from the string's length.
MenuBarShape ShapeOf(const Menu& menu) {
  MenuBarShape shape{{}, menuAllowEsc, menuEscLeaves};
  for (int m = 1; m <= menu.mainCount; ++m) {
    std::string letters(1, HotLetter(menu.mains[m].label));
    for (int s = 1; s <= menu.mains[m].subCount; ++s) letters += HotLetter(menu.mains[m].subs[s]);
    shape.hotLetters.push_back(letters);
  }
  return shape;
}

// Runs the rider's events until the menu ends; false means it was left with Esc.
bool RunMenu(Menu& menu) {
  MenuBarShape shape = ShapeOf(menu);
  for (;;) {
    KeyCode key = GetEvent();
    // DrawStep needs the state as it was, to know which pull-down and highlight to remove.
    const MenuBarState before = menu.state;
    if (menuKeyHook) menuKeyHook(key, before.mainPick, before.open ? before.subPick : 0);
    // A key hook may change the settings.
    shape.allowEsc = menuAllowEsc;
    shape.escLeaves = menuEscLeaves;
    menu.state = MenuBarStep(shape, before, key);
    DrawStep(menu, before, menu.state);
    if (menu.state.ended) return menu.state.chosen;
  }
}

// ---- the step ----------------------------------------------------------------

int MainCount(const MenuBarShape& shape) { return static_cast<int>(shape.hotLetters.size()); }

// Main pick m's letters: its own, then those of its sub picks.
const std::string& LettersOf(const MenuBarShape& shape, int m) { return shape.hotLetters[static_cast<size_t>(m - 1)]; }

// One less than the length, because the first letter belongs to the main pick itself.
int SubCount(const MenuBarShape& shape, int m) { return static_cast<int>(LettersOf(shape, m).size()) - 1; }

char SubLetter(const MenuBarShape& shape, int m, int s) { return LettersOf(shape, m)[static_cast<size_t>(s)]; }

// Callers check that the main pick has sub picks. A remembered value outside the range, such as
// the initial 0, falls back to sub pick 1.
MenuBarState Open(const MenuBarShape& shape, MenuBarState s) {
  const int remembered = s.remembered[static_cast<size_t>(s.mainPick)];
  s.subPick = remembered >= 1 && remembered <= SubCount(shape, s.mainPick) ? remembered : 1;
  s.open = true;
  return s;
}

// Stores the current sub pick so that Open returns to it when the rider comes back to this main
// pick.
MenuBarState Close(MenuBarState s) {
  s.remembered[static_cast<size_t>(s.mainPick)] = s.subPick;
  s.open = false;
  return s;
}

// An open pull-down goes with its main pick, and opens under the new one when it has sub picks.
MenuBarState ToMain(const MenuBarShape& shape, MenuBarState s, int m) {
  if (m == s.mainPick) return s;
  const bool wasOpen = s.open;
  if (wasOpen) s = Close(s);
  s.mainPick = m;
  if (wasOpen && SubCount(shape, m) > 0) s = Open(shape, s);
  return s;
}

// Does no range check; callers pass values from 1 to the sub count.
MenuBarState ToSub(MenuBarState s, int sub) {
  s.subPick = sub;
  return s;
}

MenuBarState Ended(MenuBarState s, bool chosen) {
  s.ended = true;
  s.chosen = chosen;
  return s;
}

// A main pick with nothing under it is chosen at once, with sub pick 0.
MenuBarState OpenOrChoose(const MenuBarShape& shape, MenuBarState s) {
  if (SubCount(shape, s.mainPick) > 0) return Open(shape, s);
  s.subPick = 0;
  return Ended(s, true);
}

// An open pull-down answers only to its own sub picks' letters, and a closed bar only to the main
// picks'. When two picks share a letter the first one wins, and an unmatched letter changes
// nothing.
MenuBarState HotLetterStep(const MenuBarShape& shape, MenuBarState s, char wanted) {
  if (s.open) {
    for (int sub = 1; sub <= SubCount(shape, s.mainPick); ++sub)
      if (SubLetter(shape, s.mainPick, sub) == wanted) return Ended(ToSub(s, sub), true);
    return s;
  }
  for (int m = 1; m <= MainCount(shape); ++m)
    if (LettersOf(shape, m)[0] == wanted) return OpenOrChoose(shape, ToMain(shape, s, m));
  return s;
}

}  // namespace

// Pure step function: the state comes in by value and the new one is returned. mainPick must lie
// between 1 and the number of main picks, because it indexes the shape unchecked.
MenuBarState MenuBarStep(const MenuBarShape& shape, MenuBarState s, KeyCode key) {
  // These flags describe a single step, so leftovers from the previous one are cleared.
  s.ended = s.chosen = s.barRedrawn = false;
  const int mains = MainCount(shape);
  const int subs = SubCount(shape, s.mainPick);
  if ((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z'))
    return HotLetterStep(shape, s, static_cast<char>(std::toupper(key)));
  switch (key) {
    case KeyEnter:
    case MouseLeftButton: return s.open ? Ended(s, true) : OpenOrChoose(shape, s);
    case KeyEsc:
    case MouseRightButton:
      // With escLeaves off, the first Esc only shuts the pull-down, even when allowEsc is off. A
      // second Esc, on the closed bar, is the one that allowEsc decides.
      if (s.open && !shape.escLeaves) {
        s = Close(s);
        s.barRedrawn = true;
        return s;
      }
      return shape.allowEsc ? Ended(s, false) : s;
    // Wraps round: with three main picks, 2 gives 2 % 3 + 1 = 3 and 3 gives 3 % 3 + 1 = 1. Mouse
    // moves stop at the ends instead.
    case KeyRight: return ToMain(shape, s, s.mainPick % mains + 1);
    case KeyLeft: return ToMain(shape, s, s.mainPick == 1 ? mains : s.mainPick - 1);
    case MouseRight: return s.mainPick < mains ? ToMain(shape, s, s.mainPick + 1) : s;
    case MouseLeft: return s.mainPick > 1 ? ToMain(shape, s, s.mainPick - 1) : s;
    case KeyHome: return s.open ? ToSub(s, 1) : ToMain(shape, s, 1);
    case KeyEnd: return s.open ? ToSub(s, subs) : ToMain(shape, s, mains);
    case KeyDown:
    case MouseDown:
      // Unlike Enter, Down on a main pick with nothing under it does not choose it.
      if (!s.open) return subs > 0 ? Open(shape, s) : s;
      if (s.subPick < subs) return ToSub(s, s.subPick + 1);
      return key == KeyDown ? ToSub(s, 1) : s;
    case KeyUp:
    case MouseUp:
      if (!s.open) return s;
      if (s.subPick > 1) return ToSub(s, s.subPick - 1);
      return key == KeyUp ? ToSub(s, subs) : s;
    default: return s;
  }
}

void MenuBar(const MenuDefinition& definition, MenuChoice& choice) {
  // The parsed menu is rebuilt on every call and freed on return.
  auto menu = std::make_unique<Menu>();
  // Definition errors surface here, before the screen is saved or drawn on.
  Parse(definition, *menu);

  try {
    SaveBlock(1, 1, kScreenCols, ScreenRows(), menu->saved);
  } catch (const std::bad_alloc&) {
    MenuError(8);
  }

  // A reference into the menu, so the result RunMenu leaves in menu->state is what gets read at
  // the end.
  MenuBarState& state = menu->state;
  state.mainPick = choice.mainPick >= 1 && choice.mainPick <= menu->mainCount ? choice.mainPick : 1;
  state.subPick = choice.subPick;
  // Seeds the opening position from the caller's last choice. Open checks it, so sub pick 12 in a
  // menu of 5 opens at 1.
  state.remembered[static_cast<size_t>(state.mainPick)] = choice.subPick;

  DrawBar(*menu, state.mainPick);
  // A nonzero sub pick makes the bar start with its pull-down already open.
  if (choice.subPick != 0 && menu->mains[state.mainPick].subCount > 0) {
    state = Open(ShapeOf(*menu), state);
    DrawPullDown(*menu, state.mainPick, state.subPick);
  }

  bool chosen = RunMenu(*menu);

  if (menuRestoreScreen) RestoreBlock(1, 1, kScreenCols, ScreenRows(), menu->saved);
  // Main pick 0 tells the caller the menu was left with Esc; passed back in unchanged, it starts
  // the next call at main pick 1.
  choice.mainPick = chosen ? static_cast<uint8_t>(state.mainPick) : 0;
  choice.subPick = static_cast<uint8_t>(state.subPick);
}

}  // namespace velomar
