// Choosing the rides a report or chart covers. The result lives in the chain
// itself: reportMark on every ride, and the stretch reportFrom .. reportTo.
#include "reports/report_selection.h"

#include <cstring>

#include "core/app.h"
#include "core/lists.h"
#include "core/ride_picker.h"
#include "core/rides.h"
#include "screen/colours.h"
#include "screen/screen.h"
#include "widgets/pick_list.h"
#include "widgets/prompts.h"

namespace velomar {

namespace {

// MarkRidesByList knows a list by its name (base/list_kinds.h); the criteria
// screen's title is its own.
struct Criterion {
  ListKind kind;
  const char* title;
};

// Bike must come first: it is the one list that sets marks, the rest only clear them.
const Criterion kCriteria[] = {
    {Bike, "Select Bike"}, {Start, "Start Location"}, {Finish, "Finish Location"}, {Route, "Route Location"},
    {Weather, "Weather"},  {User1, "User Def. #1"},   {User2, "User Def. #2"},
};

struct HelpLine {
  int row;
  const char* text;
};

const HelpLine kCriteriaHelp[] = {
    {5, "        Selection Criteria"},
    {7, "To view ALL rides within this group,"},
    {8, "press the ESC key."},
    {10, "To view a ride with a specific "},
    {11, "attribute, highlight the desired"},
    {12, "attribute and press the ENTER key."},
    {14, "To view a grouping of rides without"},
    {15, "selecting ALL rides, highlight the"},
    {16, "selected attribute and press the"},
    {17, "space key to place a \xFB in front of"},
    {18, "each selected attribute."},
    {20, "The LEFT Mouse Button emulates the"},
    {21, "ENTER key, the RIGHT emulates ESC."},
};

// The last item of a list is its "Add New Option" entry, which is never a value.
int SelectableCount(ListKind kind) {
  int count = ListOf(kind).listCount - 1;
  return count < 0 ? 0 : count;
}

// The help text of the criteria screens promises that the right button works
// like Esc, so both mean "every value of this list".
bool ListLeftForAllValues() { return pickLastKey == KeyEsc || pickLastKey == MouseRightButton; }

// Asks one of the two range questions; true when the rider wants to restrict.
bool AskRangeQuestion(const char* explanation, const char* prompt) {
  ShowStandardScreen();
  FillFrame(10, 17, 70, 22, kWhite, kBlue, kDoubleFrame);
  PutCentred(19, kWhite, kBlue, "This option allows you to restrict the graph or report");
  PutCentred(20, kWhite, kBlue, explanation);
  sharedAnswer = false;
  AskYesNo(25, 13, prompt, kSingleFrame, sharedAnswer);
  return sharedAnswer;
}

// The ride the picker settled on; the picker always leaves one, but an empty
// cursor must never become a bound of the range.
RideRecord* PickedRide(RideRecord* fallback) {
  PickRide();
  return currentRide != nullptr ? currentRide : fallback;
}

}  // namespace

void AskListCriterion(const std::string* items, int selectableCount, const std::string& title) {
  pickFrameFore = kWhite;
  pickColumn = 48;
  pickRow = 8;
  pickWidth = 20;
  pickRows = 14;

  ShowStandardScreen();
  FillFrame(48, 5, 73, 7, kWhite, kBlue, kSingleFrame);
  PutBetween(48, 73, 6, kWhite, kBlue, title);
  FillFrame(2, 3, 42, 23, kWhite, kBlue, kDoubleFrame);
  for (const HelpLine& line : kCriteriaHelp) PutText(4, line.row, kWhite, kBlue, line.text);

  // A list with no value to choose has nothing to narrow: it stands for every value.
  if (selectableCount < 1) {
    pickChoice = 0;
    pickLastKey = KeyEsc;
    std::memset(pickMarks, 0, sizeof pickMarks);
    return;
  }
  ShowPickList(items, kItemWidth, selectableCount > 255 ? 255 : selectableCount);
  // Enter on an item chooses it together with whatever was ticked.
  if (pickChoice != 0) pickMarks[pickChoice] = 1;
}

void MarkRidesByList(const std::string& listName, int selectableCount) {
  const Criterion* criterion = nullptr;
  for (const Criterion& c : kCriteria) {
    if (listName == DescriptorOf(c.kind).name) criterion = &c;
  }
  if (criterion == nullptr) return;

  const bool allValues = ListLeftForAllValues();
  auto chosen = [&](int item) { return item >= 1 && item <= selectableCount && pickMarks[item] != 0; };
  auto selectable = [&](int item) { return item >= 1 && item <= selectableCount; };

  if (criterion->kind == Bike) {
    for (RideRecord* ride = firstRide; ride != nullptr; ride = ride->nextRide) {
      ride->reportMark = (allValues || chosen(ride->bike)) ? 1 : 0;
    }
    return;
  }
  if (allValues) return;
  for (RideRecord* ride = firstRide; ride != nullptr; ride = ride->nextRide) {
    const int item = ItemNumberOf(*ride, criterion->kind);
    // An item number outside the list never matches and so never clears a mark.
    if (selectable(item) && !chosen(item)) ride->reportMark = 0;
  }
}

void SelectReportRides() {
  ShowStandardScreen();
  FillFrame(5, 17, 75, 23, kWhite, kBlue, kDoubleFrame);
  PutCentred(19, kWhite, kBlue, "If you respond Y to this prompt, ALL rides will be reported/graphed");
  PutCentred(20, kWhite, kBlue, "Otherwise, you may select the reports to only those rides that");
  PutCentred(21, kWhite, kBlue, "matched certain criteria within a specified time frame.");
  sharedAnswer = false;
  AskYesNo(30, 13, " Report on ALL RIDES? ", kSingleFrame, sharedAnswer);

  if (sharedAnswer) {
    pickLastKey = KeyEsc;
    for (const Criterion& c : kCriteria) MarkRidesByList(DescriptorOf(c.kind).name, SelectableCount(c.kind));
    reportFrom = firstRide;
    reportTo = lastRide;
    return;
  }

  for (const Criterion& c : kCriteria) {
    AskListCriterion(ListOf(c.kind).items, SelectableCount(c.kind), c.title);
    MarkRidesByList(DescriptorOf(c.kind).name, SelectableCount(c.kind));
  }

  reportFrom = firstRide;
  if (AskRangeQuestion("to those rides occurring ON or AFTER a specific date.", " Restrict the Start Date ?  ")) {
    reportFrom = PickedRide(firstRide);
  }
  reportTo = lastRide;
  if (AskRangeQuestion("to those rides occurring BEFORE or ON a specific date.", "  Restrict the End Date ?   ")) {
    reportTo = PickedRide(lastRide);
  }
}

}  // namespace velomar
