// The pick list: a framed, scrolling column of short texts with a highlight bar,
// hot-letter jumps and ticks.
#include "widgets/pick_list.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "screen/colours.h"
#include "screen/screen.h"

namespace velomar {

// ShowPickList copies the caller's texts into a PickState, Layout fits the box to the screen, and
// a key loop runs until an end key or an allowed Esc. In the loop a key passes the hook, the end
// keys and the mark keys before PickListStep, which touches no screen or globals and returns the
// next highlight and first row. The loop then repaints either two rows or the whole box. Settings
// and results are globals, so InitPickListSettings has to run before the first list is shown. The
// movement code relies on the highlight lying between `top` and `top + rows - 1`.
int pickColumn;
bool pickAnchorLeft;
int pickRow, pickRows, pickWidth, pickFrameStyle;
int pickFrameFore, pickFrameBack, pickFore, pickBack, pickHotFore, pickHiFore, pickHiBack;
uint8_t pickLeftPointer, pickRightPointer, pickMarkChar;
bool pickAllowEsc, pickAllowMarks;
std::set<KeyCode> pickEndKeys, pickMarkKeys;
void (*pickKeyHook)(KeyCode& key, int current) = nullptr;

// Set after Esc as well, to the item then highlighted, so pickLastKey is needed to tell a choice
// from an abandoned list. It is 0 when there was nothing to show.
int pickChoice;
KeyCode pickLastKey;
uint8_t pickMarks[256];

void InitPickListSettings() {
  const bool colour = ColourScreen();
  pickColumn = 0;
  pickAnchorLeft = true;
  pickRow = 0;
  pickRows = 0;
  pickWidth = 0;
  pickFrameStyle = kSingleFrame;
  pickFrameFore = colour ? kYellow : kWhite;
  pickFrameBack = colour ? kBlue : kBlack;
  pickFore = kLightGrey;
  pickBack = colour ? kBlue : kBlack;
  pickHotFore = kWhite;
  pickHiFore = kWhite;
  pickHiBack = colour ? kRed : kBlack;
  pickLeftPointer = 16;
  pickRightPointer = 17;
  pickMarkChar = 251;
  pickAllowEsc = true;
  pickAllowMarks = true;
  // PickListStep has no case for Enter or the left button: they end the list by being in this set.
  pickEndKeys = {KeyEnter, MouseLeftButton};
  pickMarkKeys = {KeySpace};
  pickKeyHook = nullptr;
}

namespace {

// Item numbers start at 1 and index marks[256] directly, so 255 is the highest that fits.
constexpr int kMaxItems = 255;
constexpr int kMaxItemChars = 80;
constexpr int kDefaultRows = 12;
constexpr int kDefaultTopRow = 7;
constexpr uint8_t kUpArrow = 24;
constexpr uint8_t kDownArrow = 25;

// Everything one call of ShowPickList works with.
struct PickState {
  std::vector<std::string> items;  // as stored, cut to the slot and to 80 characters
  int count = 0;
  int current = 1;
  int top = 1;
  int rows = 0;
  int width = 0;
  int left = 0, boxTop = 0, right = 0, bottom = 0;
  bool scrolls = false;
  uint8_t marks[256] = {};
};

// A hot letter that lies beyond the shown width would be typed blind and would
// paint over the bar's end, so such an item simply has none.
int HotPosition(const PickState& s, int n) {
  // The result counts from 1, leaving 0 for none: "openFile" gives 5 at width 5, but 0 at width 4.
  const std::string& text = s.items[static_cast<size_t>(n - 1)];
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] >= 'A' && text[i] <= 'Z') return static_cast<int>(i) < s.width ? static_cast<int>(i) + 1 : 0;
  return 0;
}

char HotOf(const PickState& s, int n) {
  const int pos = HotPosition(s, n);
  return pos == 0 ? 0 : s.items[static_cast<size_t>(n - 1)][static_cast<size_t>(pos - 1)];
}

// Both forms fill the same width + 4 cells (pointer or blank, mark, space, text, pointer or
// blank), so drawing one wipes out the other.
void DrawItem(const PickState& s, int n, bool highlighted) {
  const int row = s.boxTop + 1 + n - s.top;
  const char mark = static_cast<char>(s.marks[n] ? pickMarkChar : ' ');
  const std::string text = LeftAlign(s.items[static_cast<size_t>(n - 1)], s.width);
  if (highlighted) {
    std::string bar;
    bar += static_cast<char>(pickLeftPointer);
    bar += mark;
    bar += ' ';
    bar += text;
    bar += static_cast<char>(pickRightPointer);
    PutText(s.left + 1, row, pickHiFore, pickHiBack, bar);
    return;
  }
  PutText(s.left + 1, row, pickFore, pickBack, std::string(" ") + mark + " " + text + " ");
  // The text begins at left + 4 and pos counts from 1, hence left + 3 + pos.
  if (const int pos = HotPosition(s, n))
    PutText(s.left + 3 + pos, row, pickHotFore, pickBack, std::string(1, HotOf(s, n)));
}

// The arrows stand on the right frame side. FullRedraw does not draw the frame again, so an arrow
// that no longer applies must be replaced here by a piece of frame line.
void DrawArrows(const PickState& s) {
  if (!s.scrolls) return;
  const int firstRow = s.boxTop + 1;
  const int lastRow = s.bottom - 1;
  if (s.top > 1)
    PutText(s.right, firstRow, pickFrameFore, pickFrameBack, std::string(1, static_cast<char>(kUpArrow)));
  else
    DrawColumn(s.right, firstRow, firstRow, pickFrameFore, pickFrameBack, pickFrameStyle);
  if (s.top + s.rows - 1 < s.count)
    PutText(s.right, lastRow, pickFrameFore, pickFrameBack, std::string(1, static_cast<char>(kDownArrow)));
  else
    DrawColumn(s.right, lastRow, lastRow, pickFrameFore, pickFrameBack, pickFrameStyle);
}

// Needs top + rows - 1 <= count, or DrawItem would index past the items. LastTop gives the highest
// `top` that satisfies this.
void FullRedraw(const PickState& s) {
  for (int n = s.top; n <= s.top + s.rows - 1; ++n) DrawItem(s, n, false);
  DrawItem(s, s.current, true);
  DrawArrows(s);
}

// Moves the highlight to n: two rows when n is already shown, else the caller
// has set `top` and everything is drawn again.
void MoveWithin(PickState& s, int n) {
  if (n == s.current) return;
  DrawItem(s, s.current, false);
  s.current = n;
  DrawItem(s, s.current, true);
}

// Needs at least one item, because the row clamp below has count as its upper bound. ShowPickList
// returns early for an empty list.
void Layout(PickState& s) {
  int longest = 0;
  for (const std::string& item : s.items) longest = std::max(longest, static_cast<int>(item.size()));
  s.width = pickWidth != 0 ? pickWidth : longest + 1;
  // The box must stay on the 80 columns even when a caller asks for more.
  s.width = std::clamp(s.width, 1, kScreenCols - 6);
  // The six extra columns are two frame sides, two pointers, the mark and the space after it. A
  // longest item of 10 gives width 11 and a box of 17.
  const int boxWidth = s.width + 6;

  s.rows = pickRows != 0 ? pickRows : kDefaultRows;
  s.rows = std::clamp(s.rows, 1, s.count);

  if (pickColumn == 0) {
    s.left = (kScreenCols - boxWidth) / 2;
    s.right = s.left + boxWidth - 1;
  } else if (pickAnchorLeft) {
    s.left = pickColumn;
    s.right = s.left + boxWidth - 1;
  } else {
    s.right = pickColumn;
    s.left = s.right - boxWidth + 1;
  }
  // The box is shifted whole, not narrowed. Its width was limited to the screen above, so the
  // shift back from the right edge cannot push the left one off again.
  if (s.left < 1) {
    s.right += 1 - s.left;
    s.left = 1;
  }
  if (s.right > kScreenCols) {
    s.left -= s.right - kScreenCols;
    s.right = kScreenCols;
  }

  const int lastRow = ScreenRows();
  // At least one item row must fit between the frame rows.
  s.boxTop = std::clamp(pickRow != 0 ? pickRow : kDefaultTopRow, 1, lastRow - 2);
  // A box that is too tall loses rows and keeps its top: with 25 screen rows, boxTop 20 and 12
  // rows, bottom becomes 25 and 4 rows remain.
  if (s.boxTop + s.rows + 1 > lastRow) {
    s.bottom = lastRow;
    s.rows = s.bottom - s.boxTop - 1;
  } else {
    s.bottom = s.boxTop + s.rows + 1;
  }
  // Decided after the cut above, so a short list can scroll too when the screen has no room for
  // it.
  s.scrolls = s.rows < s.count;
}

bool Scrolls(const PickListShape& p) { return p.rows < p.count; }
// The `top` that puts the last item on the last row: 20 items in 5 rows give 16, showing 16 to 20.
int LastTop(const PickListShape& p) { return p.count - p.rows + 1; }

PickListState Redrawn(PickListState s, int current, int top) {
  s.current = current;
  s.top = top;
  s.redraw = true;
  return s;
}

// A list that does not scroll wraps round at its ends for the arrow keys, not
// for the mouse.
PickListState LineDown(const PickListShape& p, PickListState s, bool wraps) {
  if (s.current < p.count) {
    // The highlight is on the last row here, so scrolling by one keeps it there.
    if (s.current + 1 > s.top + p.rows - 1) return Redrawn(s, s.current + 1, s.top + 1);
    ++s.current;
  } else if (wraps && !Scrolls(p)) {
    s.current = 1;
  }
  return s;
}

PickListState LineUp(const PickListShape& p, PickListState s, bool wraps) {
  if (s.current > 1) {
    if (s.current - 1 < s.top) return Redrawn(s, s.current - 1, s.top - 1);
    --s.current;
  } else if (wraps && !Scrolls(p)) {
    s.current = p.count;
  }
  return s;
}

PickListState PageUp(const PickListShape& p, PickListState s) {
  if (!Scrolls(p)) {
    s.current = 1;
    return s;
  }
  if (s.current <= p.rows) return Redrawn(s, 1, 1);
  // With 5 rows, current 8 and top 4 become 3 and 1: `top` stops at 1 while the highlight still
  // moves a full page.
  return Redrawn(s, s.current - p.rows, s.top <= p.rows ? 1 : s.top - p.rows);
}

PickListState PageDown(const PickListShape& p, PickListState s) {
  if (!Scrolls(p)) {
    s.current = p.count;
    return s;
  }
  if (s.current + p.rows > p.count) return Redrawn(s, p.count, LastTop(p));
  // With 20 items in 5 rows, top 10 moves to 15, but top 12 would leave blank rows after 20 and
  // gets LastTop, 16.
  return Redrawn(s, s.current + p.rows, s.top + 2 * p.rows - 1 > p.count ? LastTop(p) : s.top + p.rows);
}

// The search starts after the highlighted item, so typing its letter again
// walks on through every item of that letter.
PickListState JumpToLetter(const PickListShape& p, PickListState s, char letter) {
  // Stops short of a full circle, so the current item is not tested: from item 4 of 5 the order is
  // 5, 1, 2, 3.
  for (int step = 1; step < p.count; ++step) {
    const int n = (s.current - 1 + step) % p.count + 1;
    if (p.hotLetters[static_cast<size_t>(n - 1)] != letter) continue;
    if (n >= s.top && n <= s.top + p.rows - 1) {
      s.current = n;
      return s;
    }
    // A match outside the box goes to the first row unless too few items follow it: item 18 of 20
    // in 5 rows gives top 16.
    return Redrawn(s, n, n + p.rows - 1 > p.count ? LastTop(p) : n);
  }
  return s;
}

}  // namespace

PickListState PickListStep(const PickListShape& shape, PickListState state, KeyCode key) {
  state.redraw = false;
  state.ended = false;
  if (key >= 'a' && key <= 'z') key = static_cast<KeyCode>(key - 'a' + 'A');
  switch (key) {
    case KeyEsc:
    case MouseRightButton: state.ended = shape.allowEsc; return state;
    case KeyDown:
    case MouseDown: return LineDown(shape, state, key == KeyDown);
    case KeyUp:
    case MouseUp: return LineUp(shape, state, key == KeyUp);
    // With item 1 highlighted, `top` is already 1, so there is nothing to redraw. The same holds
    // for End on the last item.
    case KeyHome: return state.current == 1 ? state : Redrawn(state, 1, 1);
    case KeyEnd: return state.current == shape.count ? state : Redrawn(state, shape.count, LastTop(shape));
    case KeyPgUp: return PageUp(shape, state);
    case KeyPgDn: return PageDown(shape, state);
    default: return key >= 'A' && key <= 'Z' ? JumpToLetter(shape, state, static_cast<char>(key)) : state;
  }
}

void ShowPickList(const std::string* items, int itemWidth, int count) {
  std::memset(pickMarks, 0, sizeof pickMarks);
  if (items == nullptr || count < 1) {
    // Nothing to choose from: no box, and the caller sees an abandoned list.
    pickChoice = 0;
    pickLastKey = KeyEsc;
    return;
  }
  PickState s;
  s.count = std::min(count, kMaxItems);
  const size_t keep = static_cast<size_t>(std::clamp(itemWidth, 1, kMaxItemChars));
  s.items.reserve(static_cast<size_t>(s.count));
  for (int n = 0; n < s.count; ++n) s.items.push_back(items[n].substr(0, keep));
  Layout(s);

  // The bar shows where the rider is; a cursor left blinking elsewhere would not.
  int cursorCol = 0, cursorRow = 0;
  CursorShape cursorShape = CursorShape::Normal;
  ReadCursor(cursorCol, cursorRow, cursorShape);
  CursorHidden();
  DrawFrame(s.left, s.boxTop, s.right, s.bottom, pickFrameFore, pickFrameBack, pickFrameStyle);
  ClearBlock(s.left + 1, s.boxTop + 1, s.right - 1, s.bottom - 1, pickFore, pickBack);
  FullRedraw(s);

  PickListShape shape{s.count, s.rows, pickAllowEsc, {}};
  // Hot letters depend on the width, so this follows Layout. An item without one adds '\0', which
  // keeps letter n - 1 in step with item n and matches no typed letter.
  for (int n = 1; n <= s.count; ++n) shape.hotLetters += HotOf(s, n);
  KeyCode key = 0;
  for (;;) {
    key = GetEvent();
    // The hook gets the key by reference and may replace it; everything below, including
    // pickLastKey, sees the replacement.
    if (pickKeyHook != nullptr) pickKeyHook(key, s.current);
    // Tested before marks and movement, so an arrow key put in pickEndKeys ends the list instead
    // of moving the bar.
    if (pickEndKeys.count(key) != 0) break;
    if (key == 0) continue;
    if (pickAllowMarks && pickMarkKeys.count(key) != 0) {
      s.marks[s.current] ^= 1;
      DrawItem(s, s.current, true);
      continue;
    }
    // Read again for each key, since the hook may have changed the setting while the list is open.
    shape.allowEsc = pickAllowEsc;
    const PickListState next = PickListStep(shape, PickListState{s.current, s.top}, key);
    if (next.redraw) {
      s.current = next.current;
      s.top = next.top;
      FullRedraw(s);
    } else {
      MoveWithin(s, next.current);
    }
    if (next.ended) break;
  }

  SetCursorShape(cursorShape);
  pickLastKey = key;
  std::memcpy(pickMarks, s.marks, sizeof pickMarks);
  pickChoice = s.current;
}

}  // namespace velomar
