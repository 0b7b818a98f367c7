// The ride picker on made-up chains: groups, the step lines and the ride each line names.
#include "core/ride_picker.h"

#include <gtest/gtest.h>

#include "base/dates.h"
#include "base/units.h"
#include "rides/ride_fixtures.h"
#include "screen/screen.h"
#include "widgets/pick_list.h"

namespace velomar {

namespace {

// The box stands at columns 50-67; item texts start in column 54, rows 3-23.
constexpr int kTextColumn = 54;
// Rows 3 to 23 give the 21 visible lines that the scrolling tests count with.
constexpr int kFirstItemRow = 3;
constexpr int kLastItemRow = 23;

// Ride n is dated n days after kFirstDay, so a date on screen tells which ride its line stands
// for.
std::string DateOf(int ride) { return DayNumberToText(kFirstDay + ride, MMDDYY); }
std::string ShownLine(int row) { return TextAt(kTextColumn, row, 12); }
// ShownLine reads 12 columns, so a shorter date or step line needs trailing blanks to compare
// equal.
std::string Padded(const std::string& s) { return LeftAlign(s, 12); }

class PickRideTest : public DataTest {
 protected:
  // Queues the keys, runs the picker and returns the number of the ride chosen. A key left over
  // means the box closed too early, and a wait with no key left throws, so the script must fit
  // exactly. The last screen stays readable for checks afterwards.
  int Pick(std::initializer_list<KeyCode> keys) {
    console.Keys(keys);
    PickRide();
    EXPECT_EQ(console.Pending(), 0u) << ScreenDump();
    return RideNumber(currentRide);
  }
};

TEST_F(PickRideTest, EmptyChainLeavesCurrentRideAndSetsTheListPlace) {
  // Starts from a wrong height, so the 21 below can only come from PickRide.
  pickRows = 5;
  PickRide();
  EXPECT_EQ(currentRide, nullptr);
  EXPECT_EQ(pickColumn, 50);
  EXPECT_EQ(pickRow, 2);
  EXPECT_EQ(pickWidth, 12);
  EXPECT_EQ(pickRows, 21);
  EXPECT_EQ(pickFrameFore, 15);
}

TEST_F(PickRideTest, SingleRideIsTakenWithoutAScreen) {
  MakeRides(1);
  int presents = console.presents;
  PickRide();  // no script: any wait for a key would throw
  EXPECT_EQ(currentRide, firstRide);
  EXPECT_EQ(console.presents, presents);
}

TEST_F(PickRideTest, TwoRidesMakeOneShortListWithoutStepLines) {
  MakeRides(2);
  EXPECT_EQ(Pick({KeyDown, KeyEnter}), 2);
  EXPECT_EQ(ShownLine(3), Padded(DateOf(1)));
  EXPECT_EQ(ShownLine(4), Padded(DateOf(2)));
  EXPECT_EQ(FindOnRow(5, "Later"), 0);
  EXPECT_EQ(ScreenDump().find("Earlier Ride"), std::string::npos);
}

TEST_F(PickRideTest, ScreenShowsTheTitleAndHelpOnTheShadedBackground) {
  MakeRides(2);
  Pick({KeyEnter});
  EXPECT_EQ(CellAt(1, 1).ch, 178);
  EXPECT_EQ(ForeAt(80, 25), 1);
  EXPECT_EQ(BackAt(80, 25), 7);
  EXPECT_EQ(CellAt(80, 25).ch, 178);
  int title = FindOnRow(3, "Velomar Version 2.2");
  // The title's 19 characters are centred in 40 columns starting at 4: (40 - 19) / 2 rounds down
  // to 10, giving column 14.
  EXPECT_EQ(title, 4 + (40 - 19) / 2);
  EXPECT_EQ(BackAt(title, 3), 4);
  EXPECT_EQ(TextAt(4, 9, 38), "Select a ride by using the UP and DOWN");
  EXPECT_EQ(TextAt(4, 12, 25), "PAGEUP and PAGEDOWN keys.");
  EXPECT_EQ(TextAt(4, 20, 6), "rides.");
  EXPECT_EQ(ForeAt(4, 20), 15);
  EXPECT_EQ(BackAt(4, 20), 1);
}

TEST_F(PickRideTest, ExactlyOneHundredNinetyNineRidesFitOneGroup) {
  MakeRides(199);
  EXPECT_EQ(Pick({KeyEnd, KeyEnter}), 199);
  EXPECT_EQ(ShownLine(kLastItemRow), Padded(DateOf(199)));
  // With ride 199 on the bottom row, the top of the 21 rows shows 199 - 20 = 179.
  EXPECT_EQ(ShownLine(kFirstItemRow), Padded(DateOf(179)));
}

TEST_F(PickRideTest, TwoHundredRidesLeaveTheLastForASecondGroup) {
  MakeRides(200);
  // End lands on "Later Rides", the 200th line, so Up is needed to reach ride 199.
  EXPECT_EQ(Pick({KeyEnd, KeyUp, KeyEnter}), 199);
  EXPECT_EQ(ShownLine(kLastItemRow), Padded("Later Rides"));

  // The second group holds "Earlier Rides" and ride 200 alone.
  EXPECT_EQ(Pick({KeyEnd, KeyEnter, KeyEnd, KeyEnter}), 200);
  // "Earlier Rides" has 13 letters and blanks, one more than the width, so its last s is cut off.
  EXPECT_EQ(ShownLine(3), "Earlier Ride");
  EXPECT_EQ(ShownLine(4), Padded(DateOf(200)));
  EXPECT_EQ(FindOnRow(5, "Later"), 0);

  // Back to the first group from there.
  EXPECT_EQ(Pick({KeyEnd, KeyEnter, KeyHome, KeyEnter, KeyEnter}), 1);
  EXPECT_EQ(ShownLine(3), Padded(DateOf(1)));
}

TEST_F(PickRideTest, FourHundredFiftyRidesInThreeGroups) {
  MakeRides(450);
  struct Case {
    const char* what;
    std::vector<KeyCode> keys;
    int ride;
  };
  // The first group is rides 1 to 199 and a step line; the second has step lines at both ends
  // around 198 dates, 200 to 397; the third starts at 398. Stepping back from the end of the chain
  // gives 450 - 390 = 60. In the Esc case, the four presses open the group at 200, the one at 8,
  // then the first again, and finally take ride 1.
  const Case cases[] = {
      {"first group, first line", {KeyEnter}, 1},
      {"first group, last date", {KeyEnd, KeyUp, KeyEnter}, 199},
      {"second group opens on its first date after the step line", {KeyEnd, KeyEnter, KeyDown, KeyEnter}, 200},
      {"second group, sixth date",
       {KeyEnd, KeyEnter, KeyDown, KeyDown, KeyDown, KeyDown, KeyDown, KeyDown, KeyEnter},
       205},
      {"second group, last date", {KeyEnd, KeyEnter, KeyEnd, KeyUp, KeyEnter}, 397},
      {"third group, first date", {KeyEnd, KeyEnter, KeyEnd, KeyEnter, KeyDown, KeyEnter}, 398},
      {"third group, last date", {KeyEnd, KeyEnter, KeyEnd, KeyEnter, KeyEnd, KeyEnter}, 450},
      {"Earlier Rides from the third group starts at ride 60",
       {KeyEnd, KeyEnter, KeyEnd, KeyEnter, KeyHome, KeyEnter, KeyDown, KeyEnter},
       60},
      {"that group ends 198 dates later",
       {KeyEnd, KeyEnter, KeyEnd, KeyEnter, KeyHome, KeyEnter, KeyEnd, KeyUp, KeyEnter},
       257},
      // The second group left off at ride 398, and 390 rides before it is ride 8.
      {"Earlier Rides from the second group", {KeyEnd, KeyEnter, KeyEnter, KeyDown, KeyEnter}, 8},
      {"Esc takes the highlighted line, step lines included", {KeyEnd, KeyEsc, KeyEsc, KeyEsc, KeyEsc}, 1},
      {"Esc on a date", {KeyEnd, KeyEnter, KeyDown, KeyDown, KeyEsc}, 201},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Keys are queued singly because Pick accepts only an initializer list, not a vector.
    // currentRide carries over between cases, yet each one starts in the first group.
    for (KeyCode k : c.keys) console.Key(k);
    PickRide();
    EXPECT_EQ(console.Pending(), 0u);
    EXPECT_EQ(RideNumber(currentRide), c.ride);
  }
}

TEST_F(PickRideTest, GroupLinesShowTheDatesInOrder) {
  MakeRides(450);
  Pick({KeyEnd, KeyEnter, KeyDown, KeyEnter});
  // The second group's opening screen, as drawn when the last key came.
  EXPECT_EQ(ShownLine(3), "Earlier Ride");
  // Row 4 holds ride 200, hence the offset 196; row 23 holds ride 219.
  for (int row = 4; row <= kLastItemRow; ++row) EXPECT_EQ(ShownLine(row), Padded(DateOf(196 + row))) << row;
}

TEST_F(PickRideTest, HotLettersJumpToTheStepLines) {
  // After "Later Rides" and one Down the highlight is on ride 200; e returns to the top line,
  // Enter opens the group starting at ride 8, and two Downs reach ride 9.
  MakeRides(450);
  // L jumps to "Later Rides", E to "Earlier Rides".
  EXPECT_EQ(Pick({'l', KeyEnter, KeyDown, 'e', KeyEnter, KeyDown, KeyDown, KeyEnter}), 9);
}

TEST_F(PickRideTest, DayFirstDatesInTheList) {
  displaySettings.dates = DateOrder::Dmy;
  MakeRides(3);
  EXPECT_EQ(Pick({KeyDown, KeyDown, KeyEnter}), 3);
  for (int ride = 1; ride <= 3; ++ride)
    EXPECT_EQ(ShownLine(2 + ride), Padded(DayNumberToText(kFirstDay + ride, DDMMYY))) << ride;
  // A literal date checks the format independently, since the loop uses DayNumberToText for its
  // expected text.
  EXPECT_EQ(ShownLine(3), Padded("21/02/82"));  // 21 February 1982
}

}  // namespace

}  // namespace velomar
