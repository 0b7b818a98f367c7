// The ride picker: the rides offered by date in groups small enough for one
// pick list, with "Earlier Rides" and "Later Rides" lines to step between groups.
#include "core/ride_picker.h"

#include <array>
#include <string>
#include <utility>

#include "base/dates.h"
#include "base/units.h"
#include "core/app.h"
#include "core/lists.h"
#include "core/rides.h"
#include "screen/colours.h"
#include "screen/screen.h"
#include "widgets/pick_list.h"

namespace velomar {

namespace {

constexpr int kGroupSize = 200;
// Stepping back lands one group and a little before the group just shown, so
// the ride the rider overshot is in view again.
constexpr int kStepBack = 2 * kGroupSize - 10;

const char* const kEarlierRides = "Earlier Rides";
const char* const kLaterRides = "Later Rides";

const std::array<std::pair<int, const char*>, 11> kHelpLines = {{
    {9, "Select a ride by using the UP and DOWN"},
    {10, "arrow keys to highlight the selected"},
    {11, "ride.  To move more rapidly, use the"},
    {12, "PAGEUP and PAGEDOWN keys."},
    {14, "If there are more than 200 rides, you"},
    {15, "must select the LATER RIDES item to"},
    {16, "view and select from the next group of"},
    {17, "rides.  If you overshoot your selected"},
    {18, "ride, move to the top and select the"},
    {19, "EARLIER RIDES item to view preceding"},
    {20, "rides."},
}};

struct RideGroup {
  std::string entries[kGroupSize];
  RideRecord* rides[kGroupSize] = {};  // the ride of each date entry; none for the two step lines
  int count = 0;
  void Add(const std::string& text, RideRecord* ride) {
    entries[count] = text;
    rides[count] = ride;
    ++count;
  }
};

// Lists the rides from the cursor on; leaves the cursor on the first ride not
// listed, or on the last ride when the listing reached the end of the chain.
void BuildGroup(RideGroup& group, RideRecord*& cursor) {
  group.count = 0;
  if (cursor != firstRide) group.Add(kEarlierRides, nullptr);
  bool endReached = false;
  while (group.count < kGroupSize - 1 && !endReached) {
    group.Add(DayNumberToText(cursor->rideDate, RideDateFormat()), cursor);
    if (cursor->nextRide == nullptr)
      endReached = true;
    else
      cursor = cursor->nextRide;
  }
  if (!endReached) group.Add(kLaterRides, nullptr);
}

void ShowPickerScreen() {
  PaintScreen(1, 1, 80, 25, kBlue, kLightGrey, 178);
  FillFrame(4, 2, 43, 5, kWhite, kRed, kDoubleFrame);
  PutBetween(4, 43, 3, kWhite, kRed, kProgramTitle);
  FillFrame(2, 7, 45, 22, kWhite, kBlue, kDoubleFrame);
  for (const auto& [row, text] : kHelpLines) PutText(4, row, kWhite, kBlue, text);
}

}  // namespace

void PickRide() {
  pickColumn = 50;
  pickRow = 2;
  pickWidth = 12;
  pickRows = 21;
  pickFrameFore = kWhite;

  if (firstRide == nullptr) return;
  if (firstRide == lastRide) {
    currentRide = firstRide;
    return;
  }

  // Static: the table is large and the picker never runs inside itself.
  static RideGroup group;
  RideRecord* cursor = firstRide;
  bool backward = false;
  for (;;) {
    if (backward)
      for (int i = 0; i < kStepBack && cursor != firstRide; ++i) cursor = cursor->prevRide;
    BuildGroup(group, cursor);

    ShowPickerScreen();
    ShowPickList(group.entries, kItemWidth, group.count);
    // Whatever key ended the list, Esc included, the highlighted line is taken.
    int chosen = pickChoice >= 1 && pickChoice <= group.count ? pickChoice - 1 : 0;
    if (group.rides[chosen] != nullptr) {
      currentRide = group.rides[chosen];
      return;
    }
    backward = group.entries[chosen] == kEarlierRides;
  }
}

}  // namespace velomar
