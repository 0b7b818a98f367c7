// List maintenance: the rider corrects an item's text and then either moves it
// to the top of its list (when rides use it) or deletes it (when none does).
// Rides store item numbers, so both renumber the rides to keep each ride on
// the same item as before.
#include "lists/list_maintenance.h"

#include "core/app.h"
#include "core/journal.h"
#include "core/rides.h"
#include "screen/colours.h"
#include "screen/screen.h"
#include "widgets/pick_list.h"
#include "widgets/prompts.h"

namespace velomar {

namespace {

ListKind KindOfTitle(const std::string& title) {
  for (const ListKind kind : kAllLists)
    if (title == DescriptorOf(kind).title) return kind;
  return Bike;
}

bool ItemInUse(ListKind kind, int n) {
  for (RideRecord* ride = firstRide; ride != nullptr; ride = ride->nextRide)
    if (ItemNumberOf(*ride, kind) == n) return true;
  return false;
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

const char* ListTitle(ListKind kind) { return DescriptorOf(IsListKind(kind) ? kind : Bike).title; }

void OfferItemDeletion(ListKind kind, int n) {
  ShowStandardScreen();
  GrowFrame(10, 3, 70, 9, kWhite, kBlue, kSingleFrame);
  PutCentred(5, kWhite, kBlue, "No rides currently utilize this data item");
  PutCentred(7, kWhite, kBlue, "If you wish, it may be deleted from the list");
  bool answer = false;
  AskYesNo(18, 13, "Do you wish to delete this item from the list? ", kSingleFrame, answer);
  if (!answer) return;

  AttributeList& list = ListOf(kind);
  for (int h = n; h <= list.listCount - 1; ++h) list.items[h - 1] = list.items[h];
  list.items[list.listCount - 1].clear();
  --list.listCount;
  for (RideRecord* ride = firstRide; ride != nullptr; ride = ride->nextRide) {
    uint8_t& m = ItemNumberOf(*ride, kind);
    if (m > n) --m;
  }
  // The rides' numbers and the list's order change together or not at all.
  SaveListsAndRides({kind});
}

void MaintainList(AttributeList& list, uint8_t& listCount, const std::string& listName) {
  const ListKind kind = KindOfTitle(listName);
  if (listCount <= 1) {
    ShowStandardScreen();
    ShowCentredNotice("    No " + listName + " found in list!    ");
    ShowCentredNotice("    Use the ADD NEW ITEM selection in the ADD RIDE option.    ");
    return;
  }

  ShowStandardScreen();
  pickColumn = 28;
  pickRow = 6;
  pickWidth = 20;
  pickFrameFore = kWhite;
  FillFrame(28, 3, 53, 5, kWhite, kBlue, kSingleFrame);
  PutBetween(28, 53, 4, kWhite, kBlue, listName);
  ShowPickList(list.items, kItemWidth, listCount - 1);
  if (pickLastKey == KeyEsc) return;
  const int n = pickChoice;

  std::string text = list.items[n - 1];
  AskItemText(text);
  if (askLastKey != KeyEsc) list.items[n - 1] = text.substr(0, kItemWidth);

  if (!ItemInUse(kind, n)) {
    const int countBefore = listCount;
    OfferItemDeletion(kind, n);
    if (listCount == countBefore) SaveListOf(kind);
    return;
  }

  ShowStandardScreen();
  bool answer = false;
  AskYesNo(20, 13, " Move this item to beginning of list?  ", kSingleFrame, answer);
  if (answer) {
    MoveItemToTop(list, kind, n);
    SaveListsAndRides({kind});
  } else {
    SaveListOf(kind);
  }
}

}  // namespace velomar
