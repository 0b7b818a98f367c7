// List maintenance: the rider corrects an item's text and then either moves it
// to the top of its list (when rides use it) or deletes it (when none does).
// Rides store item numbers, so both renumber the rides to keep each ride on
// the same item as before.
#include "lists/list_maintenance.h"

#include "core/app.h"
#include "core/rides.h"
#include "screen/screen.h"
#include "widgets/pick_list.h"
#include "widgets/prompts.h"

namespace {

constexpr int kWhite = 15;
constexpr int kBlue = 1;
constexpr int kRed = 4;

struct ListName {
  const char* name;
  ListKind kind;
};

const ListName kListNames[] = {
    {"Bike", Bike},       {"Start Loc.", Start}, {"Finish Loc.", Finish}, {"Route", Route},
    {"Weather", Weather}, {"User1", User1},      {"User2", User2},
};

ListKind KindOfName(const std::string& listName) {
  for (const ListName& n : kListNames)
    if (listName == n.name) return n.kind;
  return Bike;
}

uint8_t& ItemNumberOf(RideRecord& ride, ListKind kind) {
  switch (kind) {
    case Bike: return ride.bike;
    case Start: return ride.startLoc;
    case Finish: return ride.finishLoc;
    case Route: return ride.route;
    case Weather: return ride.weather;
    case User1: return ride.user1;
    case User2: return ride.user2;
  }
  return ride.bike;
}

bool ItemInUse(ListKind kind, int n) {
  for (RideRecord* ride = firstRide; ride != nullptr; ride = ride->nextRide)
    if (ItemNumberOf(*ride, kind) == n) return true;
  return false;
}

void ShowNoticeCentredOn12(const std::string& text) {
  ShowNotice(40 - static_cast<int>(text.size()) / 2, 12, kWhite, kRed, 2, text);
}

void SaveListOf(ListKind kind) {
  const AttributeList& list = ListOf(kind);
  SaveList(listFileNames[kind], list.items, list.listCount);
}

// Moves item n to the top; items 1 .. n - 1 move down one place.
void MoveItemToTop(AttributeList& list, ListKind kind, int n) {
  const std::string moved = list.items[n - 1];
  for (int k = n; k >= 2; --k) list.items[k - 1] = list.items[k - 2];
  list.items[0] = moved;
  for (RideRecord* ride = firstRide; ride != nullptr; ride = ride->nextRide) {
    uint8_t& m = ItemNumberOf(*ride, kind);
    if (m != 0 && m < n)
      ++m;
    else if (m == n)
      m = 1;
  }
}

}  // namespace

void OfferItemDeletion(ListKind kind, int n) {
  ShowStandardScreen();
  GrowFrame(10, 3, 70, 9, kWhite, kBlue, 1);
  PutCentred(5, kWhite, kBlue, "No rides currently utilize this data item");
  PutCentred(7, kWhite, kBlue, "If you wish, it may be deleted from the list");
  bool answer = false;
  AskYesNo(18, 13, "Do you wish to delete this item from the list? ", 1, answer);
  if (!answer) return;

  AttributeList& list = ListOf(kind);
  for (int h = n; h <= list.listCount - 1; ++h) list.items[h - 1] = list.items[h];
  list.items[list.listCount - 1].clear();
  --list.listCount;
  for (RideRecord* ride = firstRide; ride != nullptr; ride = ride->nextRide) {
    uint8_t& m = ItemNumberOf(*ride, kind);
    if (m > n) --m;
  }
  SaveListOf(kind);
  SaveRides();
}

void MaintainList(AttributeList& list, uint8_t& listCount, const std::string& listName) {
  const ListKind kind = KindOfName(listName);
  if (listCount <= 1) {
    ShowStandardScreen();
    ShowNoticeCentredOn12("    No " + listName + " found in list!    ");
    ShowNoticeCentredOn12("    Use the ADD NEW ITEM selection in the ADD RIDE option.    ");
    return;
  }

  ShowStandardScreen();
  pickColumn = 28;
  pickRow = 6;
  pickWidth = 20;
  pickFrameFore = 15;
  FillFrame(28, 3, 53, 5, kWhite, kBlue, 1);
  PutBetween(28, 53, 4, kWhite, kBlue, listName);
  ShowPickList(list.items, kItemWidth, listCount - 1);
  if (pickLastKey == KeyEsc) return;
  const int n = pickChoice;

  ShowStandardScreen();
  FillFrame(10, 16, 70, 23, kWhite, kBlue, 1);
  PutCentred(18, kWhite, kBlue, "The FIRST Capital letter in your input will become the");
  PutCentred(19, kWhite, kBlue, "HOT KEY for future selection from this list.");
  PutCentred(21, kWhite, kBlue, "Press the ESC key to quit without saving changes.");
  std::string text = list.items[n - 1];
  AskText(25, 13, kItemWidth, "New Item => ", 1, text);
  if (askLastKey != KeyEsc) list.items[n - 1] = text.substr(0, kItemWidth);

  if (!ItemInUse(kind, n)) {
    const int countBefore = listCount;
    OfferItemDeletion(kind, n);
    if (listCount == countBefore) SaveListOf(kind);
    return;
  }

  ShowStandardScreen();
  bool answer = false;
  AskYesNo(20, 13, " Move this item to beginning of list?  ", 1, answer);
  if (answer) {
    MoveItemToTop(list, kind, n);
    SaveRides();
  }
  SaveListOf(kind);
}
