// The ride entry form: its summary rows, the option screens and the pick
// lists through which new list items are added.
#include "rides/ride_entry.h"

#include <gtest/gtest.h>

#include "base/dates.h"
#include "base/grid.h"
#include "base/units.h"
#include "core/app.h"
#include "rides/ride_fixtures.h"
#include "screen/screen.h"
#include "widgets/prompts.h"

namespace velomar {

namespace {

constexpr DayNumber kToday = 33955;  // 12/19/92, the fixed clock's date

// Runs the form alone, on a ride owned by the fixture and reached through currentRide, without
// chain or ride file. Keys are queued beforehand; results are read from the ride, the lists,
// sharedAnswer and the screen.
class EnterRideTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    FreshLists();
    ResetRide();
  }
  void ResetRide() {
    ride = RideRecord{};
    ride.rideDate = kToday;
    // With fresh lists item 1 is "Add New Option", so the ride counts as having nothing chosen.
    // Once a test fills a list, 1 is its first real item.
    ride.bike = ride.startLoc = ride.finishLoc = ride.route = ride.weather = ride.user1 = ride.user2 = 1;
    currentRide = &ride;
  }
  void TearDown() override {
    // currentRide points into this fixture and would dangle once the test object is destroyed.
    currentRide = nullptr;
    DataTest::TearDown();
  }
  // Runs the form with the keys and a final Quit.
  void Run(const std::vector<KeyCode>& keys) {
    for (KeyCode k : keys) console.Key(k);
    console.Key('q');
    EnterRide(false);
    // The final q has to reach the menu. If a prompt were still open it would swallow the q, and
    // the form would end in ScriptEnded when it asked for more.
    EXPECT_EQ(console.Pending(), 0u) << ScreenDump();
  }
  // The prefix is the option letter, the text goes into the screen it opens, and the keys in after
  // finish that screen before Quit.
  void RunTyping(const std::string& prefix, const std::string& text, const std::vector<KeyCode>& after) {
    console.Type(prefix);
    console.Type(text);
    Run(after);
  }
  // Runs the keys and stops wherever the form is waiting when they run out.
  void RunUntilWaiting(std::initializer_list<KeyCode> keys) {
    console.Keys(keys);
    // The exception leaves the screen as last drawn, which is what the callers then examine.
    EXPECT_THROW(EnterRide(false), ScriptEnded);
  }
  RideRecord ride{};
};

struct Marker {
  int row;
  const char* text;
};
// One entry per summary row from 9 to 19; the date on row 8 always has a value and needs no
// marker. Tests use index 0 for the bike.
const Marker kMarkers[] = {
    {9, " Please Define Bike  "},   {10, " Please input miles  "},  {11, " Please input time   "},
    {12, " Define Start Loc.   "},  {13, " Define Finish Loc.  "},  {14, " Define Ride Route   "},
    {15, " Define Weather Cond."},  {16, " Define User Item #1 "},  {17, " Define User Item #2 "},
    {18, " Optional Wgt. Entry  "}, {19, " Optional Pulse Entry "},
};

// A marker starts in column 29 and is white (15) on red (4) in every cell, its spaces included.
void ExpectMarker(const Marker& m) {
  SCOPED_TRACE(m.text);
  std::string text = m.text;
  EXPECT_EQ(TextAt(29, m.row, static_cast<int>(text.size())), text);
  for (int col = 29; col < 29 + static_cast<int>(text.size()); ++col) {
    EXPECT_EQ(ForeAt(col, m.row), 15) << col;
    EXPECT_EQ(BackAt(col, m.row), 4) << col;
  }
}

TEST_F(EnterRideTest, FreshRideShowsEveryMarkerInRedAndNoSpeed) {
  Run({});
  EXPECT_FALSE(sharedAnswer);
  EXPECT_EQ(TextAt(30, 8, 8), "12/19/92");
  EXPECT_EQ(ForeAt(30, 8), 15);
  EXPECT_EQ(BackAt(30, 8), 0);
  for (const Marker& m : kMarkers) ExpectMarker(m);
  // Without a distance and a time there is no speed, so columns 28 to 50 of row 20 stay blank.
  EXPECT_EQ(TextAt(28, 20, 23), std::string(23, ' '));
  EXPECT_EQ(BackAt(30, 20), 0);
}

TEST_F(EnterRideTest, DefinedValuesStandInWhiteOnBlackWithTheSpeed) {
  FillList(Bike, {"Trek", "Cube"});
  FillList(Start, {"Home"});
  FillList(Finish, {"Work"});
  FillList(Route, {"River"});
  FillList(Weather, {"Sunny"});
  FillList(User1, {"Solo"});
  FillList(User2, {"Fast"});
  // Item 2 is Cube, which shows that the row follows the ride's number and not simply the first
  // item.
  ride.bike = 2;
  ride.miles = DoubleToReal6(20);
  ride.hours = 1;
  ride.minutes = 20;
  ride.weight = 160;
  ride.pulse = 120;
  Run({});
  struct Row {
    int row, col;
    const char* text;
  };
  // Values start in column 30. The speed is 20 miles in 80 minutes: 20 / (80 / 60) = 15.00.
  const Row rows[] = {
      {9, 30, "Cube "},  {10, 30, "20.00 "}, {11, 30, "1"},     {11, 32, " hrs"},   {11, 38, "20"},
      {11, 40, " min"},  {12, 30, "Home "},  {13, 30, "Work "}, {14, 30, "River "}, {15, 30, "Sunny"},
      {16, 30, "Solo "}, {17, 30, "Fast "},  {18, 30, "160 "},  {19, 30, "120 "},   {20, 30, " Avg. Spd. = 15.00 "},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(TextAt(r.col, r.row, static_cast<int>(std::string(r.text).size())), r.text);
    EXPECT_EQ(ForeAt(r.col, r.row), 15);
    EXPECT_EQ(BackAt(r.col, r.row), 0);
    // Markers begin one column before the values, so a red cell here would be a remnant of the
    // marker.
    EXPECT_EQ(BackAt(29, r.row), 0);
  }
}

TEST_F(EnterRideTest, TimeRowShowsOnlyThePartsThatAreSet) {
  // 45 minutes without hours are a complete time: no marker appears, the hours part is blank and
  // the minutes keep their own column.
  ride.minutes = 45;
  Run({});
  EXPECT_EQ(TextAt(29, 11, 9), std::string(9, ' '));
  EXPECT_EQ(TextAt(38, 11, 6), "45 min");
  EXPECT_EQ(BackAt(29, 11), 0);

  ride.hours = 2;
  ride.minutes = 0;
  Run({});
  EXPECT_EQ(TextAt(30, 11, 6), "2  hrs");
  EXPECT_EQ(TextAt(38, 11, 6), "      ");
}

// Values no rider could type, read from a damaged file, and typed ones whose
// speed is long: each is cut at the right edge of the summary column
// (column 50), so the screen beyond it reads as for an ordinary ride.
TEST_F(EnterRideTest, EveryValueStaysInTheSummaryColumn) {
  // The highest exponent with all fraction bits set. The top bit of the last byte is the sign: 127
  // leaves it clear, and 255 in the next constant sets it.
  const Real6 kLargest{{255, 255, 255, 255, 255, 127}};  // about 1.7e38
  const Real6 kMostNegative{{255, 255, 255, 255, 255, 255}};
  const struct {
    const char* what;
    Real6 miles;
    uint8_t hours, minutes;
    int16_t weight;
    uint8_t pulse;
  } cases[] = {
      {"largest distance in an hour", kLargest, 1, 0, 0, 0},
      {"largest distance in a minute", kLargest, 0, 1, 0, 0},
      {"most negative distance", kMostNegative, 1, 0, 0, 0},
      {"typed distance in a minute", DoubleToReal6(99999999), 0, 1, 0, 0},
      {"time, weight and pulse at their limits", DoubleToReal6(20), 255, 255, -32768, 255},
  };
  ride.miles = DoubleToReal6(20);
  ride.hours = 1;
  Run({});
  // A copy of the whole screen for a harmless ride, against which the extreme ones are compared.
  const std::vector<Cell> ordinary(&videoMemory[0][0], &videoMemory[0][0] + GridSize(kScreenCols, kScreenRows));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetRide();
    ride.miles = c.miles;
    ride.hours = c.hours;
    ride.minutes = c.minutes;
    ride.weight = c.weight;
    ride.pulse = c.pulse;
    Run({});
    std::string overrun;
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        // Rows 8 to 20 and columns 29 to 50 may differ from ride to ride. Every other cell must
        // match; the coordinates count from 1 and the copied cells from 0, hence the - 1.
        const bool inSummary = row >= 8 && row <= 20 && col >= 29 && col <= 50;
        if (!inSummary && !(CellAt(col, row) == ordinary[GridIndex(col - 1, row - 1, kScreenCols)]))
          overrun += " (" + std::to_string(col) + ", " + std::to_string(row) + ")";
      }
    // The string gathers all differing cells, so a failure lists the whole overrun at once.
    EXPECT_EQ(overrun, "") << ScreenDump();
  }
  ResetRide();
  ride.miles = kLargest;
  ride.minutes = 1;
  Run({});
  // Columns 30 to 50 hold 21 characters, so the 39-digit distance loses its tail. One minute makes
  // the speed 60 times the distance, about 1.02e40, of which eight digits fit after the label.
  EXPECT_EQ(TextAt(30, 10, 21), "170141183460314489226");
  EXPECT_EQ(TextAt(30, 20, 21), " Avg. Spd. = 10208471");
}

TEST_F(EnterRideTest, ItemNumbersOutsideTheListShowTheMarker) {
  FillList(Bike, {"Trek"});
  // The list is Trek and the entry, so 1 is the one real item: 0 lies before it, 2 is the entry
  // itself, and 3 and 255 lie past the end.
  for (uint8_t item : {uint8_t{0}, uint8_t{2}, uint8_t{3}, uint8_t{255}}) {
    SCOPED_TRACE(item);
    ride.bike = item;
    Run({});
    ExpectMarker(kMarkers[0]);
  }
}

TEST_F(EnterRideTest, MenuInstructionsAndSummaryShareTheScreen) {
  // No keys at all: the form draws its first screen and waits in the menu.
  RunUntilWaiting({});
  EXPECT_NE(FindOnRow(4, "Ride Info Input"), 0);
  EXPECT_NE(FindOnRow(5, "Select Option"), 0);
  EXPECT_EQ(TextAt(6, 8, 18), "  Date            ");
  EXPECT_EQ(TextAt(6, 21, 18), "  Quit            ");
  EXPECT_EQ(CellAt(5, 8).ch, 16);  // the pointer on Date
  EXPECT_EQ(TextAt(56, 5, 15), "      IMPORTANT");
  EXPECT_EQ(TextAt(56, 20, 22), "press ENTER to select.");
  EXPECT_EQ(BackAt(56, 20), 1);
  EXPECT_EQ(TextAt(29, 9, 21), " Please Define Bike  ");
}

TEST_F(EnterRideTest, SaveAndQuitEndTheFormWithTheirAnswers) {
  // The form accepts saVe even for a ride without distance or time. Refusing such a ride is left
  // to the command that calls it.
  console.Key('v');
  EnterRide(false);
  EXPECT_TRUE(sharedAnswer);
  console.Key('Q');
  EnterRide(true);
  EXPECT_FALSE(sharedAnswer);
  // Esc in the menu runs the highlighted option: the date screen, ended by Enter.
  console.Keys({KeyEsc, KeyEnter, 'v'});
  EnterRide(false);
  EXPECT_TRUE(sharedAnswer);
  EXPECT_EQ(console.Pending(), 0u);
}

TEST_F(EnterRideTest, ValueScreensStoreWhatWasAccepted) {
  struct Case {
    const char* what;
    const char* keys;  // typed after the option letter
    std::vector<KeyCode> after;
    int hours, minutes, weight, pulse;
  };
  // Hours and minutes are two prompts in a row, and Esc at the hours still leads to the minutes.
  // After 300 the Space answers the range notice; the typed digits are still in the field, so
  // three Backspaces clear them.
  const Case cases[] = {
      {"hours and minutes", "t2", {KeyEnter, '3', '5', KeyEnter}, 2, 35, 0, 0},
      {"minutes asked after the hours were abandoned", "t", {KeyEsc, '4', '5', KeyEnter}, 0, 45, 0, 0},
      {"minutes abandoned", "t3", {KeyEnter, KeyEsc}, 3, 0, 0, 0},
      {"weight", "g160", {KeyEnter}, 0, 0, 160, 0},
      {"pulse", "p120", {KeyEnter}, 0, 0, 0, 120},
      {"pulse out of range, then abandoned", "p300", {KeyEnter, KeySpace, KeyEsc}, 0, 0, 0, 0},
      {"pulse out of range, then corrected",
       "p300",
       {KeyEnter, KeySpace, KeyBackspace, KeyBackspace, KeyBackspace, '9', '9', KeyEnter},
       0,
       0,
       0,
       99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from zeros, so a value left by the one before cannot pass for a stored one.
    ResetRide();
    console.Type(c.keys);
    for (KeyCode k : c.after) console.Key(k);
    console.Key('q');
    EnterRide(false);
    EXPECT_EQ(console.Pending(), 0u);
    EXPECT_EQ(ride.hours, c.hours);
    EXPECT_EQ(ride.minutes, c.minutes);
    EXPECT_EQ(ride.weight, c.weight);
    EXPECT_EQ(ride.pulse, c.pulse);
    // The prompts share askLastKey; it must be back at 0 however the screen was left, even by Esc.
    EXPECT_EQ(askLastKey, 0);
  }
}

TEST_F(EnterRideTest, MilesAreStoredAsReal6) {
  RunTyping("m", "12.5", {KeyEnter});
  // Exponent byte 0x84 stands for 2^3 and 0x48 for the fraction 1.5625, together 12.5. The
  // comparison is of bytes, so rounding on the way would show.
  const Real6 expected{{0x84, 0, 0, 0, 0, 0x48}};
  EXPECT_EQ(ride.miles, expected);
  // Esc keeps the distance.
  RunTyping("m", "7", {KeyEsc});
  EXPECT_DOUBLE_EQ(Real6ToDouble(ride.miles), 12.5);
}

TEST_F(EnterRideTest, NegativeWeightStartsAsZero) {
  // The weight is a signed 16-bit field and can hold a negative number. The prompt offers 0 in its
  // place, and Enter stores that.
  ride.weight = -5;
  Run({'g', KeyEnter});
  EXPECT_EQ(ride.weight, 0);
}

TEST_F(EnterRideTest, ValueScreenLayout) {
  RunUntilWaiting({'m'});
  EXPECT_NE(FindOnRow(7, " Please input the mileage for this ride "), 0);
  EXPECT_EQ(BackAt(40, 7), 1);
  EXPECT_NE(FindOnRow(13, " Mileage "), 0);
  EXPECT_NE(FindOnRow(18, "HOME key to move to beginning of input line"), 0);
  EXPECT_NE(FindOnRow(20, "INSERT key toggles input/overstrike mode"), 0);
}

// Each value screen asks its own question, with its prompt box where the rider
// looks for it and a field as wide as the value can be.
TEST_F(EnterRideTest, EveryValueScreenPlacesItsPrompt) {
  // column is the box's left frame; the prompt starts one further right and the field directly
  // after it. For the mileage that is 30, 31 and 40, with the right frame at 45.
  struct Case {
    std::initializer_list<KeyCode> keys;
    const char* question;
    const char* prompt;
    int column, width;
  };
  const Case cases[] = {
      {{'m'}, " Please input the mileage for this ride ", " Mileage ", 30, 5},
      {{'t'}, " Please input the hours to complete this ride ", " Hours ", 34, 2},
      {{'t', KeyEsc}, " Please input the minutes to complete this ride ", " Minutes ", 32, 2},
      {{'g'}, " Please input your weight for this ride ", " Weight ", 34, 3},
      {{'p'}, " Please input your pulse rate for this ride ", " Pulse ", 34, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt);
    ResetRide();
    RunUntilWaiting(c.keys);
    const std::string question = c.question;
    // The question is centred on column 40: the mileage question has 40 characters and starts at
    // 20.
    EXPECT_EQ(FindOnRow(7, question), 40 - static_cast<int>(question.size()) / 2);
    EXPECT_EQ(FindOnRow(13, c.prompt), c.column + 1);
    const int field = c.column + 1 + static_cast<int>(std::string(c.prompt).size());
    // Character 250 fills the unused cells of a field. The ride was reset, so the fields are empty
    // and show their full width.
    EXPECT_EQ(TextAt(field, 13, c.width), std::string(static_cast<size_t>(c.width), static_cast<char>(250)));
    EXPECT_EQ(TextAt(field + c.width, 13, 1), std::string(1, static_cast<char>(179)));  // the box's right frame
  }
}

TEST_F(EnterRideTest, DateScreenEditsTheRideDate) {
  // Alt+D empties the date already in the field, then the six digits are typed month first.
  Run({'d', KeyAltD, '0', '7', '0', '4', '9', '2', KeyEnter});
  EXPECT_EQ(ride.rideDate, TextToDayNumber("07/04/92", MMDDYY));

  // The same ride opened again: the field starts with the date just stored.
  RunUntilWaiting({'d'});
  EXPECT_EQ(TextAt(32, 13, 6), " Date ");
  EXPECT_EQ(TextAt(40, 13, 8), "07/04/92");
  EXPECT_NE(FindOnRow(18, "HOME key to move to beginning of input line"), 0);
}

TEST_F(EnterRideTest, DateScreenRefusesEsc) {
  // Beeps add up over a test, so the count before the keys is needed to notice a new one.
  size_t beeps = console.beeps.size();
  Run({'d', KeyEsc, KeyEnter});
  EXPECT_GT(console.beeps.size(), beeps);
  EXPECT_EQ(ride.rideDate, kToday);
}

TEST_F(EnterRideTest, AddNewOptionPutsTheItemBeforeItAndSavesTheList) {
  // The list has nothing but the entry, so Enter takes it at once and opens the screen for the new
  // name.
  RunTyping("b", "", {KeyEnter, 'T', 'r', 'e', 'k', KeyEnter});
  EXPECT_EQ(ListOf(Bike).listCount, 2);
  EXPECT_EQ(ListOf(Bike).items[0], "Trek");
  EXPECT_EQ(ListOf(Bike).items[1], "Add New Option");
  // Trek took number 1 from the entry, which moved on to 2. The ride gets the new item without a
  // second pick.
  EXPECT_EQ(ride.bike, 1);
  EXPECT_EQ(ReadFile("Bike.VM"), "Trek\r\nAdd New Option\r\n");
  EXPECT_EQ(TextAt(30, 9, 5), "Trek ");

  // The second item goes between the first and "Add New Option"; the rider's
  // other list files are not touched.
  RunTyping("w", "", {KeyEnd, KeyEnter, 'S', 'u', 'n', KeyEnter});
  // End goes to the entry, now last. The name is saved as typed, with its capital in the second
  // place.
  RunTyping("b", "", {KeyEnd, KeyEnter, 'c', 'U', 'b', 'e', KeyEnter});
  EXPECT_EQ(ReadFile("Bike.VM"), "Trek\r\ncUbe\r\nAdd New Option\r\n");
  EXPECT_EQ(ReadFile("Weather.VM"), "Sun\r\nAdd New Option\r\n");
  EXPECT_EQ(ride.bike, 2);
  EXPECT_EQ(ride.weather, 1);
  // Adding to one list writes that list's file and no other, so the routes have none.
  EXPECT_FALSE(std::filesystem::exists(dir / "Routes.VM"));
}

TEST_F(EnterRideTest, EveryListOptionOpensItsOwnList) {
  struct Case {
    KeyCode key;
    ListKind kind;
    const char* file;
    // A pointer to member lets one loop read and set a different field of the ride for each list.
    uint8_t RideRecord::*field;
  };
  const Case cases[] = {
      {'b', Bike, "Bike.VM", &RideRecord::bike},
      {'s', Start, "Starts.VM", &RideRecord::startLoc},
      {'e', Finish, "Finishes.VM", &RideRecord::finishLoc},
      {'r', Route, "Routes.VM", &RideRecord::route},
      {'w', Weather, "Weather.VM", &RideRecord::weather},
      {'u', User1, "User1.VM", &RideRecord::user1},
      {'f', User2, "User2.VM", &RideRecord::user2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    FillList(c.kind, {"One"});
    // 2 is the entry while the list is One and the entry. Two then takes that number, so the
    // ride's value stays 2 but names the new item.
    ride.*c.field = 2;
    Run({c.key, KeyEnd, KeyEnter, 'T', 'w', 'o', KeyEnter});
    EXPECT_EQ(ReadFile(c.file), "One\r\nTwo\r\nAdd New Option\r\n");
    EXPECT_EQ(ride.*c.field, 2);
  }
}

TEST_F(EnterRideTest, FullListTakesNoNewItem) {
  AttributeList& list = ListOf(Bike);
  // Real items fill every slot but the last, which holds the entry, so there is no room to insert
  // anything.
  for (int i = 0; i < kListSlots - 1; ++i) list.items[i] = "Bike " + std::to_string(i + 1);
  list.items[kListSlots - 1] = kAddNewOption;
  list.listCount = kListSlots;
  ride.bike = 5;
  RunUntilWaiting({'b', KeyEnd, KeyEnter});
  EXPECT_NE(ScreenDump().find("This list is full"), std::string::npos) << ScreenDump();
  EXPECT_EQ(BackAt(40, 14), 7);

  // The notice goes with any key; nothing was added or written.
  ride.bike = 5;
  Run({'b', KeyEnd, KeyEnter, KeySpace});
  EXPECT_EQ(list.listCount, kListSlots);
  EXPECT_EQ(list.items[kListSlots - 1], kAddNewOption);
  // The ride keeps the number of the entry that was picked, not its earlier 5, and so the bike row
  // shows the marker again.
  EXPECT_EQ(ride.bike, kListSlots);
  EXPECT_FALSE(std::filesystem::exists(dir / "Bike.VM"));
  ExpectMarker(kMarkers[0]);
}

TEST_F(EnterRideTest, EmptiedListStillOffersAddNewOption) {
  // The list is left without even "Add New Option"; the form has to put the entry back before it
  // can be picked.
  ListOf(Route) = AttributeList{};
  Run({'r', KeyEnter, 'H', 'i', 'l', 'l', 's', KeyEnter});
  EXPECT_EQ(ReadFile("Routes.VM"), "Hills\r\nAdd New Option\r\n");
  EXPECT_EQ(ride.route, 1);
}

TEST_F(EnterRideTest, PickListScreenShowsTheTitle) {
  FillList(Bike, {"Trek"});
  RunUntilWaiting({'b'});
  int col = FindOnRow(4, "Select Bike");
  // The title is centred in a width of 26 from column 52: "Select Bike" has 11 letters, so it
  // starts at 52 + 7 = 59.
  EXPECT_EQ(col, 52 + (26 - 11) / 2);
  EXPECT_EQ(BackAt(col, 4), 1);
  EXPECT_EQ(TextAt(56, 7, 4), "Trek");
  EXPECT_EQ(TextAt(56, 8, 14), "Add New Option");
}

TEST_F(EnterRideTest, NewItemScreenExplainsTheHotKey) {
  // Enter on the entry opens the name screen, which stays up because no name follows.
  RunUntilWaiting({'b', KeyEnter});
  EXPECT_NE(FindOnRow(13, "New Item => "), 0);
  EXPECT_NE(FindOnRow(18, "The FIRST Capital letter in your input will become the"), 0);
  EXPECT_NE(FindOnRow(19, "HOT KEY for future selection from this list."), 0);
  EXPECT_NE(FindOnRow(21, "Press the ESC key to quit without saving changes."), 0);
}

TEST_F(EnterRideTest, EscInThePickListTakesTheFirstItem) {
  struct Case {
    const char* what;
    std::vector<KeyCode> keys;
    std::vector<std::string> items;
    uint8_t bike;
  };
  // Esc gives the ride item 1 wherever the pointer stood, and on the entry it still asks for a new
  // item first. An abandoned or empty name leaves the ride on the entry, 3, not on the former 2.
  const Case cases[] = {
      {"Esc on the second item", {KeyDown, KeyEsc}, {"Trek", "Cube", "Add New Option"}, 1},
      {"Esc on Add New Option still adds the item",
       {KeyEnd, KeyEsc, 'F', 'o', 'x', KeyEnter},
       {"Trek", "Cube", "Fox", "Add New Option"},
       1},
      {"new item abandoned", {KeyEnd, KeyEnter, 'F', 'o', 'x', KeyEsc}, {"Trek", "Cube", "Add New Option"}, 3},
      {"empty new item", {KeyEnd, KeyEnter, KeyEnter}, {"Trek", "Cube", "Add New Option"}, 3},
      {"Enter on an item", {KeyDown, KeyEnter}, {"Trek", "Cube", "Add New Option"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FillList(Bike, {"Trek", "Cube"});
    // The pointer starts on the first item, not on the ride's bike: one Down followed by Enter
    // picks 2.
    ride.bike = 2;
    console.Key('b');
    Run(c.keys);
    const AttributeList& list = ListOf(Bike);
    ASSERT_EQ(list.listCount, c.items.size());
    for (size_t i = 0; i < c.items.size(); ++i) EXPECT_EQ(list.items[i], c.items[i]);
    EXPECT_EQ(ride.bike, c.bike);
  }
}

// ---- kilometres and day-first dates ---------------------------------------------

TEST_F(EnterRideTest, InKilometresTheFormNamesAndShowsKilometres) {
  displaySettings.unit = DistanceUnit::Km;
  RunUntilWaiting({});
  EXPECT_EQ(TextAt(6, 10, 18), "  kiloMetres      ");
  // The text starts in column 6 with two spaces, so the M of kiloMetres is in column 12 and the D
  // of Date in column 8.
  EXPECT_EQ(ForeAt(12, 10), ForeAt(8, 8)) << "the hot letter M, coloured as the D of Date";
  EXPECT_NE(ForeAt(12, 10), ForeAt(11, 10));
  EXPECT_EQ(TextAt(29, 10, 21), " Please input km     ");

  ride.miles = DoubleToReal6(20);
  ride.hours = 1;
  ride.minutes = 20;
  Run({});
  // 20 miles * 1.609344 = 32.187 km, and 15 mph become 24.14 km/h. The ride itself still stores
  // miles.
  EXPECT_EQ(TextAt(30, 10, 6), "32.19 ");
  EXPECT_EQ(TextAt(30, 20, 19), " Avg. Spd. = 24.14 ");

  // M still opens the distance: the question names kilometres, the field stays put.
  ResetRide();
  RunUntilWaiting({'m'});
  const std::string question = " Please input the kilometres for this ride ";
  EXPECT_EQ(FindOnRow(7, question), 40 - static_cast<int>(question.size()) / 2);
  // " Km      " is padded to the nine characters of " Mileage ", which keeps the field in column
  // 40.
  EXPECT_EQ(FindOnRow(13, " Km      "), 31);
  EXPECT_EQ(TextAt(40, 13, 5), std::string(5, static_cast<char>(250)));
  EXPECT_EQ(TextAt(45, 13, 1), std::string(1, static_cast<char>(179)));
}

TEST_F(EnterRideTest, KilometresTypedAreStoredAsTheirMilesAtFullPrecision) {
  displaySettings.unit = DistanceUnit::Km;
  const Real6 tenMiles = DoubleToReal6(10);  // 16.09344 km, shown as 16.09
  // A number equal to the one shown keeps the stored miles: converting 16.09 back would give about
  // 9.998, not 10. A different one, such as 16.1, is converted. Esc and an empty field keep the
  // distance too.
  const struct {
    const char* what;
    Real6 stored;
    std::vector<KeyCode> keys;  // after the option letter
    Real6 expected;
  } cases[] = {
      {"40 km", Real6{}, {'4', '0', KeyEnter}, Real6{{0x85, 0xab, 0x62, 0xba, 0xd6, 0x46}}},
      {"0.01 km", Real6{}, {'0', '.', '0', '1', KeyEnter}, DoubleToReal6(0.01 / 1.609344)},
      {"99999 km", Real6{}, {'9', '9', '9', '9', '9', KeyEnter}, DoubleToReal6(99999 / 1.609344)},
      {"taken as shown", tenMiles, {KeyEnter}, tenMiles},
      {"typed back as shown", tenMiles, {KeyAltD, '1', '6', '.', '0', '9', KeyEnter}, tenMiles},
      {"a hundredth more", tenMiles, {KeyAltD, '1', '6', '.', '1', KeyEnter}, DoubleToReal6(16.1 / 1.609344)},
      {"abandoned", tenMiles, {KeyAltD, '5', KeyEsc}, tenMiles},
      {"left empty", tenMiles, {KeyAltD, KeyEnter}, tenMiles},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetRide();
    ride.miles = c.stored;
    console.Key('m');
    Run(c.keys);
    // The bytes are compared, as a distance off in its last bits would still look right in the two
    // decimals shown.
    EXPECT_EQ(ride.miles, c.expected) << Real6ToDouble(ride.miles);
  }
}

// Every distance that fits the five-character field reads back as typed; every
// stored hundredth of a mile, shown in km and typed back, keeps its bytes.
TEST(MilesForTypedKm, ConversionBothWaysAtTheStoredPrecision) {
  // This test has no fixture, so it sets the global unit itself and puts the defaults back at the
  // end.
  displaySettings.unit = DistanceUnit::Km;
  // The text a rider would see for stored miles: converted to km and cut to two decimals.
  auto shownKm = [](const Real6& miles) { return RealToText(ShownDistance(Real6ToDouble(miles)), 2); };
  int checked = 0;
  auto typedBack = [&](const std::string& typed) {
    const double km = std::strtod(typed.c_str(), nullptr);
    // The ride had no distance before, so the typed number is really converted and not matched
    // with an old one.
    const Real6 stored = MilesForTypedKm(km, Real6{});
    EXPECT_EQ(shownKm(stored), RealToText(km, 2)) << typed;
    ++checked;
  };
  // From 0.01 to 99.99. Hundredths below 10 need a leading zero: h = 105 gives "1.05", not "1.5".
  for (int h = 1; h <= 9999; ++h)
    typedBack(std::to_string(h / 100) + "." + (h % 100 < 10 ? "0" : "") + std::to_string(h % 100));
  // 0.1 to 999.9 with one decimal; the next loop takes the whole numbers up to 99999, which fill
  // the five characters.
  for (int t = 1; t <= 9999; ++t) typedBack(std::to_string(t / 10) + "." + std::to_string(t % 10));
  for (int n = 1; n <= 99999; ++n) typedBack(std::to_string(n));
  EXPECT_EQ(checked, 9999 + 9999 + 99999);

  // Here the old miles are passed in, and typing back their rounded km must return them bit for
  // bit, from 0.01 to 1000 miles.
  for (int h = 1; h <= 100000; ++h) {
    const Real6 miles = DoubleToReal6(h / 100.0);
    const Real6 back = MilesForTypedKm(std::strtod(shownKm(miles).c_str(), nullptr), miles);
    ASSERT_EQ(back, miles) << h / 100.0;
  }
  // Imported distances carry every bit of the real.
  uint64_t seed = 20;
  // A fixed seed gives the same distances on every run. Unsigned overflow wraps by definition; the
  // shift leaves 53 bits, and dividing by 2^53 gives a number from 0 to below 1, scaled to 600
  // miles.
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    const Real6 miles = DoubleToReal6(static_cast<double>(seed >> 11) / 9007199254740992.0 * 600);
    ASSERT_EQ(MilesForTypedKm(std::strtod(shownKm(miles).c_str(), nullptr), miles), miles);
  }
  displaySettings = {};
}

TEST_F(EnterRideTest, DayFirstDatesOnTheSummaryAndTheDateScreen) {
  displaySettings.dates = DateOrder::Dmy;
  RunUntilWaiting({'d'});
  EXPECT_EQ(TextAt(40, 13, 8), "19/12/92");

  // The expected dates are parsed with an explicit month-first format, independent of the
  // day-first setting under test.
  const DayNumber kChristmas92 = TextToDayNumber("12/25/92", MMDDYY);
  const DayNumber kMarch25th20 = TextToDayNumber("03/25/20", MMDDYY);
  // The field starts with 19/12/92. Two Dels at Home remove the 19, so typing 25 makes 25/12/92. A
  // date emptied with Alt+D is stored as 0. 12/25/92 is refused because the second pair is the
  // month here.
  const struct {
    const char* what;
    std::vector<KeyCode> keys;  // after the option letter
    DayNumber date;
    const char* message;  // on row 24 after Enter, or none
  } cases[] = {
      {"typed day first", {KeyAltD, '2', '5', '0', '3', '2', '0', KeyEnter}, kMarch25th20, nullptr},
      {"Home and Ins overwrite the six digits",
       {KeyHome, KeyIns, '2', '5', '0', '3', '2', '0', KeyEnter},
       kMarch25th20,
       nullptr},
      {"a digit in a full field is refused", {'5', KeyEnter}, kToday, nullptr},
      {"Del makes room for a new day", {KeyHome, KeyDel, KeyDel, '2', '5', KeyEnter}, kChristmas92, nullptr},
      {"Alt+D empties the date at once", {KeyAltD}, 0, nullptr},
      {"no 31 April",
       {KeyHome, KeyIns, '3', '1', '0', '4', '9', '2', KeyEnter},
       kToday,
       "Error format is DD/MM/YY  - press any key ... and make correction!"},
      {"no month 25",
       {KeyHome, KeyIns, '1', '2', '2', '5', '9', '2', KeyEnter},
       kToday,
       "Error format is DD/MM/YY  - press any key ... and make correction!"},
      {"29 February 2000",
       {KeyAltD, '2', '9', '0', '2', '0', '0', KeyEnter},
       TextToDayNumber("02/29/00", MMDDYY),
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetRide();
    auto typeKeys = [&] {
      console.Key('d');
      for (KeyCode k : c.keys) console.Key(k);
    };
    // A case with a message runs twice: once without further keys, so that the form stops with the
    // message on row 24, then again with the keys that leave it.
    if (c.message != nullptr) {
      typeKeys();
      EXPECT_THROW(EnterRide(false), ScriptEnded);
      EXPECT_NE(FindOnRow(24, c.message), 0) << ScreenDump();
      // Esc at the message brings the stored date back, and Enter takes it.
      ResetRide();
      typeKeys();
      Run({KeyEsc, KeyEnter});
    } else {
      typeKeys();
      // The case that only empties the field has no Enter of its own; without one the q from Run
      // would go to the date screen.
      if (c.keys.back() != KeyEnter) console.Key(KeyEnter);
      Run({});
    }
    EXPECT_EQ(ride.rideDate, c.date);
  }
  ResetRide();
  ride.rideDate = kMarch25th20;
  Run({});
  // The summary row uses the day-first order as well, not just the date screen.
  EXPECT_EQ(TextAt(30, 8, 8), "25/03/20");
}

}  // namespace

}  // namespace velomar
