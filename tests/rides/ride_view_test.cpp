// The ride detail view: the thirteen fields, the speed, and the delete question.
#include "rides/ride_view.h"

#include <gtest/gtest.h>

#include "base/grid.h"
#include "base/units.h"
#include "core/app.h"
#include "rides/ride_fixtures.h"
#include "screen/screen.h"

namespace velomar {

namespace {

// The view pads its fields with this character, code 250, but pads the speed with blanks, so the
// expectations below have to tell the two apart.
const std::string kFill(1, static_cast<char>(250));

// Each test starts with one filled-in ride that is the whole chain and also currentRide. The chain
// owns the record and DataTest::TearDown frees it, so the ride pointer must not be used after
// FreeAllRides.
class ShowRideTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    FillList(Bike, {"Trek"});
    FillList(Start, {"Home", "Office"});
    FillList(Finish, {"Work"});
    FillList(Route, {"River Loop"});
    FillList(Weather, {"Sunny"});
    FillList(User1, {"Solo"});
    FillList(User2, {"Fast"});
    ride = AppendRide(33955);
    // 20 miles in 1 h 20 min is 20 / (80 / 60) = 15 miles an hour, the speed expected below.
    ride->miles = DoubleToReal6(20);
    ride->hours = 1;
    ride->minutes = 20;
    ride->startLoc = 2;
    ride->weight = 160;
    ride->pulse = 0;
    currentRide = ride;
  }
  RideRecord* ride = nullptr;
};

// Cuts the text before padding it, so the result has exactly the given length: "Trek" in 20
// positions gets sixteen fill characters, "20" in two gets none.
std::string Filled(const std::string& text, int positions) {
  std::string s = text.substr(0, static_cast<size_t>(positions));
  while (static_cast<int>(s.size()) < positions) s += kFill;
  return s;
}

TEST_F(ShowRideTest, ViewShowsThirteenFieldsAndTheSpeed) {
  // False selects viewing and true the delete question. Viewing takes one key and leaves the flag
  // false; a second wait would find the script empty and throw ScriptEnded.
  sharedAnswer = false;
  console.Key('x');
  ShowRide();
  EXPECT_EQ(console.Pending(), 0u);
  EXPECT_FALSE(sharedAnswer);

  struct Field {
    const char* label;
    int labelCol, col, row;
    std::string text;
    int positions;
  };
  const Field fields[] = {
      {"Date:", 8, 17, 5, "12/19/92", 8},  {"Miles:", 40, 50, 5, "20.00", 6},   {"Hours:", 8, 17, 7, "1", 2},
      {"Minutes:", 40, 50, 7, "20", 2},    {"Bike:", 8, 17, 9, "Trek", 20},     {"Route:", 40, 50, 9, "River Loop", 20},
      {"Start:", 8, 17, 11, "Office", 20}, {"Finish:", 40, 50, 11, "Work", 20}, {"Weather:", 8, 17, 13, "Sunny", 20},
      {"User 1:", 8, 17, 15, "Solo", 20},  {"User 2:", 40, 50, 15, "Fast", 20}, {"Weight:", 8, 17, 17, "160", 3},
      {"Pulse:", 40, 50, 17, "0", 3},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.label);
    std::string label = f.label;
    EXPECT_EQ(TextAt(f.labelCol, f.row, static_cast<int>(label.size())), label);
    EXPECT_EQ(ForeAt(f.labelCol, f.row), 15);
    EXPECT_EQ(BackAt(f.labelCol, f.row), 1);
    EXPECT_EQ(TextAt(f.col, f.row, f.positions), Filled(f.text, f.positions));
    EXPECT_EQ(ForeAt(f.col, f.row), 1);
    EXPECT_EQ(BackAt(f.col, f.row), 7);
  }
  EXPECT_EQ(TextAt(40, 13, 6), "Speed:");
  EXPECT_EQ(TextAt(50, 13, 6), "15.00 ");
  EXPECT_EQ(ForeAt(55, 13), 1);
  EXPECT_EQ(BackAt(55, 13), 7);
  EXPECT_NE(FindOnRow(22, "Press any key or mouse button to continue"), 0);
  EXPECT_EQ(TextAt(1, 1, 80).find("Velomar Version 2.2") != std::string::npos, true);
}

TEST_F(ShowRideTest, NoSpeedWithoutTimeAndLongDistancesCut) {
  ride->hours = 0;
  ride->minutes = 0;
  // With two decimals this is 1234.50, seven characters. Six fit, and the check of column 56 below
  // shows that the last one does not spill over.
  ride->miles = DoubleToReal6(1234.5);
  sharedAnswer = false;
  console.Key(KeyEnter);
  ShowRide();
  EXPECT_EQ(TextAt(40, 13, 6), "      ");
  EXPECT_EQ(TextAt(50, 5, 6), "1234.5");
  EXPECT_EQ(TextAt(50, 5, 7).substr(6), " ");
  EXPECT_EQ(TextAt(17, 7, 2), "0" + kFill);
}

// Values from a damaged file change only the cells of their own fields.
TEST_F(ShowRideTest, DamagedValuesStayInTheirFields) {
  struct Span {
    int col, row, width;
  };
  const Span kNumberFields[] = {
      {50, 5, 6}, {17, 7, 2}, {50, 7, 2}, {50, 13, 6}, {17, 17, 3}, {50, 17, 3},  // miles .. speed .. pulse
  };
  sharedAnswer = false;
  console.Key(KeyEnter);
  ShowRide();
  // A copy of the screen with ordinary values, taken before the fields are overfilled, to compare
  // the later views with cell by cell.
  const std::vector<Cell> ordinary(&videoMemory[0][0], &videoMemory[0][0] + GridSize(kScreenCols, kScreenRows));

  ride->miles = Real6{{255, 255, 255, 255, 255, 127}};  // about 1.7e38
  // Both times give a speed far too long for six positions: the distance is divided by one minute,
  // then by 259.25 hours.
  for (const auto& [hours, minutes] : {std::pair{0, 1}, std::pair{255, 255}}) {
    SCOPED_TRACE(testing::Message() << hours << " h " << minutes << " min");
    ride->hours = static_cast<uint8_t>(hours);
    ride->minutes = static_cast<uint8_t>(minutes);
    ride->weight = -32768;
    ride->pulse = 255;
    console.Key(KeyEnter);
    ShowRide();
    std::string overrun;
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        bool inField = false;
        for (const Span& f : kNumberFields) inField |= row == f.row && col >= f.col && col < f.col + f.width;
        // CellAt counts columns and rows from 1, the copy from 0. Differences are collected rather
        // than asserted one by one, so a failure lists all the cells.
        if (!inField && !(CellAt(col, row) == ordinary[GridIndex(col - 1, row - 1, kScreenCols)]))
          overrun += " (" + std::to_string(col) + ", " + std::to_string(row) + ")";
      }
    EXPECT_EQ(overrun, "") << ScreenDump();
    EXPECT_EQ(TextAt(50, 5, 6), "170141");
  }
}

TEST_F(ShowRideTest, ItemNumbersOutsideTheListShowEmptyFields) {
  // Item numbers start at 1, so 0 lies below them, and 9 lies past the two entries of the Route
  // list.
  ride->bike = 0;
  ride->route = 9;
  sharedAnswer = false;
  console.Key(KeyEnter);
  ShowRide();
  EXPECT_EQ(TextAt(17, 9, 20), Filled("", 20));
  EXPECT_EQ(TextAt(50, 9, 20), Filled("", 20));
}

TEST_F(ShowRideTest, DeleteModeAsksAndLeavesTheAnswer) {
  struct Case {
    const char* what;
    std::vector<KeyCode> keys;
    bool answer;
  };
  const Case cases[] = {
      {"Y", {'Y'}, true},
      {"y", {'y'}, true},
      {"N", {'n'}, false},
      {"Enter keeps N", {KeyEnter}, false},
      {"Esc leaves N", {KeyEsc}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // ShowRide overwrites the flag with the answer, so it is set again for each case; after a No
    // the next call would otherwise only view the ride.
    sharedAnswer = true;
    for (KeyCode k : c.keys) console.Key(k);
    ShowRide();
    EXPECT_EQ(console.Pending(), 0u);
    EXPECT_EQ(sharedAnswer, c.answer);
    EXPECT_NE(FindOnRow(13, "Delete this ride "), 0);
  }
}

TEST_F(ShowRideTest, EmptyChain) {
  FreeAllRides();
  currentRide = nullptr;
  sharedAnswer = false;
  // Caught while the notice waits for its key.
  EXPECT_THROW(ShowRide(), ScriptEnded);
  EXPECT_EQ(TextAt(26, 14, 28), " Currently no rides to view ");
  EXPECT_EQ(ForeAt(26, 14), 4);
  EXPECT_EQ(BackAt(26, 14), 7);

  // Delete mode waits for nothing and leaves the answer true.
  sharedAnswer = true;
  // No key is scripted, so a wait without a time limit would throw here and fail the test.
  ShowRide();
  EXPECT_TRUE(sharedAnswer);
}

TEST_F(ShowRideTest, KilometresAndDayFirstDates) {
  displaySettings = {DistanceUnit::Km, DateOrder::Dmy};
  sharedAnswer = false;
  console.Key('x');
  ShowRide();
  EXPECT_EQ(TextAt(8, 5, 5), "Date:");
  EXPECT_EQ(TextAt(17, 5, 8), "19/12/92");
  // The label is shorter; its field stays in column 50, six positions wide.
  EXPECT_EQ(TextAt(40, 5, 10), "Km:       ");
  // 20 miles x 1.609344 = 32.18688, rounded to 32.19; the speed of 15 becomes 24.14 in the same
  // way.
  EXPECT_EQ(TextAt(50, 5, 6), "32.19" + kFill);
  EXPECT_EQ(TextAt(40, 13, 6), "Speed:");
  EXPECT_EQ(TextAt(50, 13, 6), "24.14 ");

  // A distance past the six positions is cut as in miles.
  ride->miles = DoubleToReal6(1000);
  console.Key('x');
  ShowRide();
  EXPECT_EQ(TextAt(50, 5, 7), "1609.3 ");
}

}  // namespace

}  // namespace velomar
