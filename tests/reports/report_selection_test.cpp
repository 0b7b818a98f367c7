/*
 * Scripts keystrokes into a fake console, runs the ride selection and checks what it leaves
 * behind: the reportMark of each ride and the shared pointers reportFrom and reportTo. A script
 * has to follow the order of the questions: Y or N for all rides, then after N the seven lists
 * from Bike to User2, then the start and end date questions. A script that runs out raises
 * ScriptEnded, which the layout tests use to halt on a screen and read it. The last group skips
 * the screens and calls MarkRidesByList with pickLastKey and pickMarks already filled in.
 */
#include "reports/report_selection.h"

#include <cstring>
#include <ostream>

#include "report_fixture.h"
#include "screen/screen.h"
#include "support/case_names.h"
#include "widgets/pick_list.h"

namespace velomar {

namespace {

class SelectionTest : public ReportTest {
 protected:
  // Rides on the bikes 1, 2, 3, 4, 1 with weather 1, 1, 2, 1, 2 and starts 1, 2, 1, 2, 1.
  void SetUp() override {
    // The base fixture fills the Bike list with four names, so bikes 1 to 4 are real values and 5
    // is the "Add New Option" entry.
    ReportTest::SetUp();
    const uint8_t bikes[] = {1, 2, 3, 4, 1};
    const uint8_t weathers[] = {1, 1, 2, 1, 2};
    const uint8_t starts[] = {1, 2, 1, 2, 1};
    for (int i = 0; i < 5; ++i) {
      RideValues values;
      // One digit is put after "12/0", which holds for up to nine rides. The dates rise because
      // AddRide appends to the chain without sorting.
      values.date = "12/0" + std::to_string(i + 1) + "/92";
      values.bike = bikes[i];
      values.weather = weathers[i];
      values.startLoc = starts[i];
      AddRide(values);
    }
  }

  // Esc on the criteria screens from the `from`th list (1-based) to the seventh.
  void EscFrom(int from) {
    // Sends one Esc per remaining list: seven from 1, six from 2, five from 3.
    for (int i = from; i <= 7; ++i) console.Key(KeyEsc);
  }
};

TEST_F(SelectionTest, AllRidesMarksEveryRideAndAsksNothingMore) {
  // Cleared first, so the ones found afterwards can only come from the selection.
  for (RideRecord* ride : rides) ride->reportMark = 0;
  console.Type("Y");
  SelectReportRides();
  EXPECT_EQ(Marks(), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_EQ(reportFrom, firstRide);
  EXPECT_EQ(reportTo, lastRide);
  // Nothing is left over, and a further question would have thrown ScriptEnded, so the single Y
  // was exactly enough.
  EXPECT_EQ(console.Pending(), 0u);
}

TEST_F(SelectionTest, AllRidesScreenShowsTheExplanation) {
  // With no keys queued the call stops at its first question and leaves that screen up to be read.
  EXPECT_TRUE(StopsForInput([] { SelectReportRides(); }));
  EXPECT_NE(FindOnRow(13, " Report on ALL RIDES? "), 0);
  EXPECT_NE(FindOnRow(19, "If you respond Y to this prompt, ALL rides will be reported/graphed"), 0);
  EXPECT_NE(FindOnRow(21, "matched certain criteria within a specified time frame."), 0);
  EXPECT_EQ(ForeAt(6, 19), 15);
  EXPECT_EQ(BackAt(6, 19), 1);
}

TEST_F(SelectionTest, EscOnEveryListAndNoRangeIsTheSameAsAllRides) {
  for (RideRecord* ride : rides) ride->reportMark = 0;
  console.Type("N");
  EscFrom(1);
  // The two answers decline the start and the end date restriction.
  console.Type("NN");
  SelectReportRides();
  EXPECT_EQ(Marks(), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_EQ(reportFrom, firstRide);
  EXPECT_EQ(reportTo, lastRide);
  EXPECT_EQ(console.Pending(), 0u);
}

// The keys on the Bike screen, then Esc on the other six.
struct BikeCase {
  // Serves both as the source of the generated test name and as the text shown on failure.
  const char* what;
  std::vector<KeyCode> keys;
  std::vector<int> marks;
};

// The marks of the five rides as digits: "10001".
std::string MarkDigits(const std::vector<int>& marks) {
  std::string digits;
  for (int mark : marks) digits += std::to_string(mark);
  return digits;
}

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of BikeCase.
void PrintTo(const BikeCase& c, std::ostream* os) {
  *os << c.what << ": " << KeyNames(c.keys) << ", marks " << MarkDigits(c.marks);
}

class BikeChoiceTest : public SelectionTest, public ::testing::WithParamInterface<BikeCase> {};

TEST_P(BikeChoiceTest, MarksTheRidesOnTheChosenBikes) {
  console.Type("N");
  // Each case must end with a key that leaves the Bike list, or the Escs that follow would be one
  // short for the later lists.
  for (KeyCode k : GetParam().keys) console.Key(k);
  EscFrom(2);
  console.Type("NN");
  SelectReportRides();
  EXPECT_EQ(Marks(), GetParam().marks) << GetParam().what;
}

// Enter adds the highlighted bike to the ticked ones. In the third case Space ticks 1, two Downs
// and Space tick 3, Up goes back to 2 and Enter takes it too; only ride 4, on bike 4, is left out,
// giving 1, 1, 1, 0, 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, BikeChoiceTest,
    ::testing::Values(
        BikeCase{"Enter on the first bike", {KeyEnter}, {1, 0, 0, 0, 1}},
        BikeCase{"Enter on the second bike", {KeyDown, KeyEnter}, {0, 1, 0, 0, 0}},
        BikeCase{
            "ticks on 1 and 3, Enter on 2", {KeySpace, KeyDown, KeyDown, KeySpace, KeyUp, KeyEnter}, {1, 1, 1, 0, 1}},
        BikeCase{"a tick taken off again", {KeySpace, KeySpace, KeyDown, KeyEnter}, {0, 1, 0, 0, 0}},
        BikeCase{"the left button works as Enter", {KeyDown, KeyDown, MouseLeftButton}, {0, 0, 1, 0, 0}},
        BikeCase{"Esc means every bike, ticks or not", {KeySpace, KeyDown, KeyEsc}, {1, 1, 1, 1, 1}},
        BikeCase{"the right button means every bike", {KeySpace, KeyDown, MouseRightButton}, {1, 1, 1, 1, 1}}),
    [](const auto& testInfo) { return CaseName(testInfo.param.what); });

// The marks go from 1, 1, 0, 0, 1 after Bike to 1, 0, 0, 0, 1 after Start and 1, 0, 0, 0, 0 after
// Weather. Ride 3 has start 1 but stays unmarked, since a later list cannot bring back a ride that
// Bike dropped.
TEST_F(SelectionTest, OtherListsOnlyClearMarks) {
  // Bikes 1 and 2 (rides 1, 2, 5); start 1 only (rides 1, 3, 5); weather 1 only (rides 1, 2, 4).
  console.Type("N");
  console.Keys({KeySpace, KeyDown, KeyEnter});  // Bike
  console.Key(KeyEnter);                        // Start: the first
  console.Keys({KeyEsc, KeyEsc});               // Finish, Route
  console.Key(KeyEnter);                        // Weather: the first
  console.Keys({KeyEsc, KeyEsc});               // User1, User2
  console.Type("NN");
  SelectReportRides();
  EXPECT_EQ(Marks(), (std::vector<int>{1, 0, 0, 0, 0}));
}

TEST_F(SelectionTest, RightButtonOnALaterListKeepsEveryValue) {
  console.Type("N");
  console.Key(KeyEnter);                      // Bike 1: rides 1 and 5
  // The highlight is on start 2 while rides 1 and 5 both have start 1, so taking the button for
  // Enter would clear both marks.
  console.Keys({KeyDown, MouseRightButton});  // Start: every start, not the highlighted one
  EscFrom(3);
  console.Type("NN");
  SelectReportRides();
  EXPECT_EQ(Marks(), (std::vector<int>{1, 0, 0, 0, 1}));
}

// Reads what each criteria screen shows when its first key arrives.
struct ScreenSeen {
  std::string title;
  bool anyTick = false;
};
// Leads RecordScreen to the running test's vector. It is dereferenced unchecked, so it must be set
// before the hook is installed.
std::vector<ScreenSeen>* screensSeen = nullptr;

// Runs for each key before the key takes effect, so a Space is recorded with its tick not yet
// drawn. Character 251 is 0xFB, the tick that the help text on these screens shows.
void RecordScreen(KeyCode&, int) {
  ScreenSeen seen;
  seen.title = TextAt(49, 6, 24);
  for (int row = 9; row <= 22; ++row) {
    if (CellAt(50, row).ch == 251) seen.anyTick = true;
  }
  screensSeen->push_back(seen);
}

TEST_F(SelectionTest, CriteriaScreensComeInOrderWithNoTicksCarriedOver) {
  std::vector<ScreenSeen> seen;
  screensSeen = &seen;
  auto previousHook = pickKeyHook;
  pickKeyHook = RecordScreen;
  console.Type("N");
  // A tick on every screen, then Enter; the next screen must start clean.
  for (int i = 0; i < 7; ++i) console.Keys({KeySpace, KeyEnter});
  console.Type("NN");
  SelectReportRides();
  // The hook is a global, so the earlier one is put back before the local vector goes away.
  pickKeyHook = previousHook;
  screensSeen = nullptr;

  const char* titles[] = {"Select Bike", "Start Location", "Finish Location", "Route Location",
                          "Weather",     "User Def. #1",   "User Def. #2"};
  // Each screen saw two keys: Space (before the tick) and Enter (after it).
  ASSERT_EQ(seen.size(), 14u);
  // Entry 2i is the Space on screen i and entry 2i + 1 the Enter; Weather, at i = 4, has entries 8
  // and 9.
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_NE(seen[2 * i].title.find(titles[i]), std::string::npos) << seen[2 * i].title;
    EXPECT_FALSE(seen[2 * i].anyTick) << titles[i];
    EXPECT_TRUE(seen[2 * i + 1].anyTick) << titles[i];
  }
}

TEST_F(SelectionTest, CriteriaScreenLayout) {
  console.Type("N");
  EXPECT_TRUE(StopsForInput([] { SelectReportRides(); }));
  // The title centred between columns 48 and 73.
  EXPECT_EQ(TextAt(48, 6, 26), "\xB3      Select Bike       \xB3");
  EXPECT_EQ(TextAt(4, 5, 26), "        Selection Criteria");
  EXPECT_EQ(TextAt(4, 17, 34), "space key to place a \xFB in front of");
  EXPECT_EQ(TextAt(4, 21, 34), "ENTER key, the RIGHT emulates ESC.");
  EXPECT_EQ(CellAt(2, 3).ch, 0xC9);   // the help box's double frame
  EXPECT_EQ(CellAt(48, 8).ch, 0xDA);  // the list box from column 48, row 8
  EXPECT_EQ(CellAt(73, 8).ch, 0xBF);
  // Only the selectable items are offered: no "Add New Option".
  for (int row = 9; row <= 24; ++row) EXPECT_EQ(RowText(row).find("Add New Option"), std::string::npos);
  // Items start on row 9, under the box's top edge on row 8, so the fourth is on row 12.
  EXPECT_NE(TextAt(52, 12, 5).find("Dahon"), std::string::npos);
  EXPECT_EQ(CellAt(48, 13).ch, 0xC0);  // four items, so the box ends on row 13
}

TEST_F(SelectionTest, RangeQuestionsPickTheStartAndEndRides) {
  console.Type("N");
  EscFrom(1);
  console.Type("Y");
  console.Keys({KeyDown, KeyDown, KeyEnter});  // the third ride
  console.Type("Y");
  // The second list starts at the first ride again, so one Down reaches ride 2. That is earlier
  // than the chosen start, and both ends are stored as picked, without a swap.
  console.Keys({KeyDown, KeyEnter});  // the second ride
  SelectReportRides();
  EXPECT_EQ(reportFrom, rides[2]);
  EXPECT_EQ(reportTo, rides[1]);
  // The marks are written on every ride, whatever the range.
  EXPECT_EQ(Marks(), (std::vector<int>{1, 1, 1, 1, 1}));
}

TEST_F(SelectionTest, RangeQuestionScreens) {
  console.Type("N");
  EscFrom(1);
  EXPECT_TRUE(StopsForInput([] { SelectReportRides(); }));
  EXPECT_NE(FindOnRow(13, " Restrict the Start Date ?  "), 0);
  EXPECT_NE(FindOnRow(19, "This option allows you to restrict the graph or report"), 0);
  EXPECT_NE(FindOnRow(20, "to those rides occurring ON or AFTER a specific date."), 0);
  // The first run was cut off by ScriptEnded, so the second answers everything again from the
  // first question and goes one answer further.
  console.Type("N");
  EscFrom(1);
  console.Type("N");
  EXPECT_TRUE(StopsForInput([] { SelectReportRides(); }));
  EXPECT_NE(FindOnRow(13, "  Restrict the End Date ?   "), 0);
  EXPECT_NE(FindOnRow(20, "to those rides occurring BEFORE or ON a specific date."), 0);
}

// MarkRidesByList on its own, with the pick list's results set by hand.
struct MarkCase {
  const char* what;
  const char* listName;
  KeyCode lastKey;
  // Item numbers counted from 1, used directly as indexes into pickMarks.
  std::vector<int> ticked;
  std::vector<int> before;
  std::vector<int> after;
};

void PrintTo(const MarkCase& c, std::ostream* os) {
  *os << c.what << ": " << c.listName << " ended by " << KeyName(c.lastKey) << ", marks " << MarkDigits(c.before)
      << " become " << MarkDigits(c.after);
}

// Builds on ReportTest because each case needs its own five rides and starting marks.
class MarkRidesTest : public ReportTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(MarkRidesTest, AppliesOneList) {
  // Bikes 1, 2, 0 (no value), 5 (the "Add New Option" number: no real value), 3.
  const uint8_t items[] = {1, 2, 0, 5, 3};
  const MarkCase& c = GetParam();
  for (int i = 0; i < 5; ++i) {
    RideValues values;
    // Bike and route get the same number, so one set of rides serves the cases for either list.
    values.bike = items[i];
    values.route = items[i];
    // The mark is set after AddRide, which resets the whole record.
    AddRide(values)->reportMark = static_cast<uint8_t>(c.before[static_cast<size_t>(i)]);
  }
  pickLastKey = c.lastKey;
  // pickMarks is shared by all users of the pick list, so old ticks are wiped before this case's
  // are set.
  std::memset(pickMarks, 0, sizeof pickMarks);
  for (int t : c.ticked) pickMarks[t] = 1;
  MarkRidesByList(c.listName, 4);
  EXPECT_EQ(Marks(), c.after) << c.what;
}

// In "Route clears the unchosen, never sets" only route 1 is ticked. Ride 1 matches but keeps its
// 0, rides 2 and 5 (routes 2 and 3) are cleared, and rides 3 and 4 (numbers 0 and 5, outside 1 to
// 4) keep their 1. Bike, by contrast, writes 0 for such numbers after Enter.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkRidesTest,
    ::testing::Values(
        MarkCase{"Bike rewrites every mark", "Bike", KeyEnter, {2}, {1, 1, 1, 1, 1}, {0, 1, 0, 0, 0}},
        MarkCase{
            "Bike with Esc marks all, out-of-range items too", "Bike", KeyEsc, {}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}},
        MarkCase{"Bike with the right button", "Bike", MouseRightButton, {1}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}},
        MarkCase{"Bike never matches a number outside the list",
                 "Bike",
                 KeyEnter,
                 {1, 2, 3, 4},
                 {0, 0, 0, 0, 0},
                 {1, 1, 0, 0, 1}},
        MarkCase{"Route clears the unchosen, never sets", "Route", KeyEnter, {1}, {0, 1, 1, 1, 1}, {0, 0, 1, 1, 0}},
        MarkCase{"Route with Esc changes nothing", "Route", KeyEsc, {}, {0, 1, 0, 1, 0}, {0, 1, 0, 1, 0}},
        MarkCase{"Route with the right button changes nothing",
                 "Route",
                 MouseRightButton,
                 {},
                 {0, 1, 0, 1, 0},
                 {0, 1, 0, 1, 0}},
        MarkCase{"an unknown list name changes nothing", "Colour", KeyEnter, {}, {1, 0, 1, 0, 1}, {1, 0, 1, 0, 1}}),
    [](const auto& testInfo) { return CaseName(testInfo.param.what); });

}  // namespace

}  // namespace velomar
