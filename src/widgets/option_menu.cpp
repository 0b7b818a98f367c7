// The pop-up option menu: a titled window of options picked by Enter, the mouse
// or the option's number, letter, function key or hot letter.
#include "widgets/option_menu.h"

#include <algorithm>
#include <optional>

#include "screen/screen.h"

namespace velomar {

void InitMenu(MenuRecord& menu) {
  const bool colour = ColourScreen();
  menu = MenuRecord{};
  menu.hiFore = kWhite;
  menu.hiBack = colour ? kRed : kBlack;
  menu.fore = kLightGrey;
  menu.back = colour ? kBlue : kBlack;
  menu.frameFore = colour ? kLightRed : kWhite;
}

namespace {

constexpr int kMaxOptions = 30;
constexpr uint8_t kBarChar = 223;
constexpr uint8_t kLineChar = 196;
constexpr uint8_t kPointerChar = 16;

// The columns a frame style adds across: two frame sides, the bar style's one,
// or two sides and the shadow.
int FrameExtra(int style) {
  if (style >= kSingleFrame && style <= kDoubleAcrossSingleDown) return 2;
  if (style == kBarFrame) return 1;
  if (style >= kWithShadow + kSingleFrame && style <= kWithShadow + kDoubleAcrossSingleDown) return 3;
  return 0;
}

int FrameRows(int style) {
  if (style == kBlankFrame) return 0;
  return style <= kBarFrame ? 2 : 3;
}

// The menu as it will be shown, worked out from the caller's record.
struct MenuLayout {
  MenuRecord m;
  int count = 0;
  int columns = 1;
  int style = 0;  // the frame style, 0-9
  int marks = MarkNone;
  int width = 0;  // L, the width of every option
  int W = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
  int headRows = 0;   // H
  int frameRows = 0;  // F
};

// Ten options or more have no single digit or function key each; more than 26
// no letter each.
void MarkOptions(MenuLayout& k) {
  int marks = k.m.markStyle;
  if (k.count == 10 && marks == MarkNumber) marks = MarkFunctionKey;
  if (k.count > 10 && (marks == MarkNumber || marks == MarkFunctionKey)) marks = MarkLetter;
  if (k.count > 26 || marks > MarkHotLetter) marks = MarkNone;
  k.marks = marks;

  for (int i = 1; i <= k.count; ++i) {
    // The mark is put in front by insert: GCC 12 warns falsely (-Wrestrict)
    // on chains of string + in optimised builds.
    std::string mark;
    if (marks == MarkNumber) {
      mark = std::to_string(i);
      mark += ' ';
    } else if (marks == MarkLetter) {
      mark = static_cast<char>('A' + i - 1);
      mark += ' ';
    } else if (marks == MarkFunctionKey) {
      // Ten options line up "F1  " with "F10 ".
      mark = 'F';
      mark += std::to_string(i);
      mark += k.count == 10 && i < 10 ? "  " : " ";
    }
    k.m.items[i - 1].insert(0, mark);
  }
}

// The option width, the columns that fit and the menu's left and right edges.
void FitAcross(MenuLayout& k) {
  MenuRecord& m = k.m;
  const int extra = FrameExtra(k.style);
  // A gap so wide that not even one character fits is narrowed, rather than
  // letting the menu spill off the screen.
  int gap = m.gap;
  gap = std::min(gap, (kScreenCols - 1 - extra - 2) / 2);
  const int room = kScreenCols - 2 * gap - 1 - extra;

  int L = 0;
  for (int i = 1; i <= k.count; ++i) L = std::max(L, static_cast<int>(m.items[i - 1].size()));
  if (k.columns * (L + 1) > room) {
    if (k.columns * (L - 2) <= room) {
      L = room / k.columns - 1;
    } else {
      while (k.columns > 0 && k.columns * (L + 1) > room) --k.columns;
      if (k.columns == 0) {
        k.columns = 1;
        L = room - 1;
      }
    }
  }
  k.width = L;
  for (int i = 1; i <= k.count; ++i) m.items[i - 1] = LeftAlign(m.items[i - 1], L);

  k.W = k.columns * (L + 1) + 2 * gap + extra;
  m.gap = static_cast<uint8_t>(gap);
  int left = m.menuColumn;
  if (left == 0) left = std::max(1, (kScreenCols - k.W) / 2);
  int right = left + k.W;
  if (right >= kScreenCols) {
    right = kScreenCols;
    left = std::max(1, kScreenCols + 1 - k.W);
  }
  k.left = left;
  k.right = right;
}

// The heading rows, the options that fit on the screen and the top and bottom edges.
void FitDown(MenuLayout& k) {
  const MenuRecord& m = k.m;
  const int screenRows = ScreenRows();
  k.frameRows = FrameRows(k.style);
  const bool hasTitle = !m.title.empty();
  const bool hasTopic = !m.topic.empty();
  k.headRows =
      (hasTitle ? 1 : 0) + (hasTopic ? 1 : 0) + (hasTitle || hasTopic ? 1 : 0) + (k.style == kBarFrame ? 1 : 0);
  const int spacer = k.headRows > 0 ? 1 : 0;
  int R = (k.count + k.columns - 1) / k.columns;
  int T = k.frameRows + R + k.headRows + spacer;
  if (T > screenRows) {
    k.count = std::max(0, k.columns * (screenRows - k.frameRows - k.headRows - spacer));
    T = screenRows;
  }

  const bool shadowed = k.style >= kWithShadow;
  int top = m.menuRow;
  if (top == 0) top = (screenRows - T) / 2 + 1;
  int bottom = top + T - (shadowed ? 2 : 1);
  const int lastBottom = shadowed ? screenRows - 1 : screenRows;
  if (bottom > lastBottom) {
    bottom = lastBottom;
    // A menu as tall as the screen would otherwise start on row 0.
    top = std::max(1, screenRows - T);
  }
  k.top = top;
  k.bottom = bottom;
}

void Prepare(const MenuRecord& menu, MenuLayout& k) {
  k.m = menu;
  k.count = std::clamp<int>(k.m.itemCount, 0, kMaxOptions);
  k.columns = std::max<int>(k.m.columns, 1);
  k.style = k.m.frameStyle <= kWithShadow + kDoubleAcrossSingleDown ? k.m.frameStyle : kBlankFrame;
  MarkOptions(k);
  FitAcross(k);
  FitDown(k);
}

// Which column (1 .. columns) option i stands in.
int PlaceIn(int columns, int i) {
  const int p = i % columns;
  return p == 0 ? columns : p;
}

int Place(const MenuLayout& k, int i) { return PlaceIn(k.columns, i); }

int OptionRow(const MenuLayout& k, int i) {
  const int rowOfMenu = (i + k.columns - 1) / k.columns;
  return k.top + k.headRows + rowOfMenu - (k.frameRows == 0 ? 1 : 0);
}

int OptionColumn(const MenuLayout& k, int i) {
  return k.left + k.m.gap + (Place(k, i) - 1) * (k.width + 1) + 2 - (k.frameRows == 0 ? 1 : 0);
}

void DrawOption(const MenuLayout& k, int i, bool highlighted) {
  const std::string& text = k.m.items[i - 1];
  const int row = OptionRow(k, i);
  const int col = OptionColumn(k, i);
  if (highlighted) {
    PutText(col - 1, row, k.m.frameFore, k.m.hiBack, std::string(1, static_cast<char>(kPointerChar)));
    PutText(col, row, k.m.hiFore, k.m.hiBack, text);
    return;
  }
  PutText(col - 1, row, k.m.fore, k.m.back, " ");
  PutText(col, row, k.m.fore, k.m.back, text);
  if (k.marks == MarkHotLetter) {
    const auto pos = text.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    if (pos != std::string::npos)
      PutText(col + static_cast<int>(pos), row, k.m.hiFore, k.m.back, std::string(1, text[pos]));
  }
}

void DrawMenu(const MenuLayout& k, bool opened) {
  const MenuRecord& m = k.m;
  if (!opened) {
    ClearBlock(k.left, k.top, k.right, k.bottom, m.fore, m.back);
    if (k.style >= kWithShadow && k.left > 1) {
      ClearBlock(k.left - 1, k.top + 1, k.left - 1, k.bottom + 1, kBlack, kBlack);
      ClearBlock(k.left, k.bottom + 1, k.left + k.W - 2, k.bottom + 1, kBlack, kBlack);
    }
  }
  if (k.style >= kSingleFrame && k.style <= kDoubleAcrossSingleDown)
    DrawFrame(k.left, k.top, k.right, k.bottom, m.frameFore, m.back, k.style);
  else if (k.style > kBarFrame)
    DrawFrame(k.left, k.top, k.right, k.bottom, m.frameFore, m.back, k.style - kWithShadow);
  else if (k.style == kBarFrame) {
    const int cells = k.right - k.left + 1;
    const auto across = static_cast<size_t>(cells);
    PutText(k.left, k.top, m.frameFore, m.back, std::string(across, static_cast<char>(kBarChar)));
    PutText(k.left, k.top + k.headRows - 1, m.frameFore, m.back, std::string(across, static_cast<char>(kLineChar)));
  }

  const int titleRow = k.frameRows == 0 ? k.top : k.top + 1;
  if (!m.title.empty()) PutBetween(k.left, k.right, titleRow, m.hiFore, m.back, m.title);
  if (!m.topic.empty()) {
    const int topicRow = m.title.empty() && k.style != kBarFrame ? titleRow : titleRow + 1;
    PutBetween(k.left, k.right, topicRow, m.hiFore, m.back, m.topic);
  }
  for (int i = 1; i <= k.count; ++i) DrawOption(k, i, false);
}

// Where an arrow, Space, Home, End or a mouse move takes the highlight; nothing
// for any other key.
std::optional<int> Moved(const OptionMenuShape& shape, int current, KeyCode key) {
  const int count = shape.count;
  const int columns = shape.columns;
  const int place = PlaceIn(columns, current);
  switch (key) {
    case KeyDown: return current + columns <= count ? current + columns : place;
    case KeyUp: {
      if (current - columns >= 1) return current - columns;
      // Round to the same column of the last row, or the row above it when that
      // column has no option there.
      const int lastRowOfMenu = (count + columns - 1) / columns;
      const int n = place + (lastRowOfMenu - 1) * columns;
      return n > count ? n - columns : n;
    }
    case MouseDown: return current + columns <= count ? current + columns : current;
    case MouseUp: return current - columns >= 1 ? current - columns : current;
    case KeyRight:
    case KeySpace: return current % count + 1;
    case KeyLeft: return current == 1 ? count : current - 1;
    case MouseRight: return columns > 1 && place != columns && current != count ? current + 1 : current;
    case MouseLeft:
      if (columns == 1) return current > 1 ? current - 1 : current;
      return current != 1 && place != 1 ? current - 1 : current;
    case KeyHome: return 1;
    case KeyEnd: return count;
    default: return std::nullopt;
  }
}

// The option whose mark the key types, or 0.
int MarkedOption(const OptionMenuShape& shape, int current, KeyCode key) {
  int picked = 0;
  if (shape.marks == MarkNumber && key >= '1' && key <= '9') {
    picked = key - '0';
  } else if (shape.marks == MarkLetter && key >= 'A' && key <= 'Z') {
    picked = key - 'A' + 1;
  } else if (shape.marks == MarkFunctionKey && key >= KeyF1 && key <= KeyF10) {
    picked = key - KeyF1 + 1;
  } else if (shape.marks == MarkHotLetter && key >= 'A' && key <= 'Z') {
    // From the highlighted option on, so its own letter picks it first.
    for (int step = 0; step < shape.count; ++step) {
      const int n = (current - 1 + step) % shape.count + 1;
      if (HotLetter(shape.items[n - 1]) == static_cast<char>(key)) return n;
    }
  }
  return picked > shape.count ? 0 : picked;
}

}  // namespace

OptionMenuState OptionMenuStep(const OptionMenuShape& shape, OptionMenuState state, KeyCode key) {
  if (key >= 'a' && key <= 'z') key = static_cast<KeyCode>(key - 'a' + 'A');
  if (key == KeyEnter || key == MouseLeftButton) return {state.current, 0, true};
  if (key == KeyEsc || key == MouseRightButton) {
    if (shape.allowEsc) return {state.current, 1, true};
    state.current = shape.count;
    return state;
  }
  if (const std::optional<int> moved = Moved(shape, state.current, key)) {
    state.current = *moved;
    return state;
  }
  if (const int picked = MarkedOption(shape, state.current, key)) return {picked, 0, true};
  return state;
}

void ShowMenu(const MenuRecord& menu, bool remove, int16_t& menuChoice, int16_t& menuCode) {
  horizontalMouseSensitivity = 2;
  MenuLayout k;
  Prepare(menu, k);
  if (k.count < 1) {
    // No option to offer: as good as abandoned.
    menuCode = 1;
    return;
  }

  int cursorCol = 0, cursorRow = 0;
  CursorShape cursorShape = CursorShape::Normal;
  ReadCursor(cursorCol, cursorRow, cursorShape);
  const bool opened = remove && OpenWindow(k.left, k.top, k.right, k.bottom, k.m.fore, k.m.back, k.style);
  CursorHidden();
  DrawMenu(k, opened);

  const OptionMenuShape shape{k.count, k.columns, k.marks, k.m.allowEsc, k.m.items};
  OptionMenuState state{std::clamp<int>(menuChoice, 1, k.count)};
  DrawOption(k, state.current, true);
  for (;;) {
    KeyCode key = GetEvent();
    if (k.m.keyHook != nullptr) k.m.keyHook(key, state.current, state.code);
    if (key == 0) break;
    const OptionMenuState next = OptionMenuStep(shape, state, key);
    if (next.current != state.current) {
      DrawOption(k, state.current, false);
      DrawOption(k, next.current, true);
    }
    state = next;
    if (state.ended) break;
  }

  menuChoice = static_cast<int16_t>(state.current);
  menuCode = static_cast<int16_t>(state.code);
  SetCursorShape(cursorShape);
  if (opened) CloseWindow();
}

}  // namespace velomar
