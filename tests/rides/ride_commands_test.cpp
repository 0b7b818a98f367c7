// The ride commands on the real chain and its file: adding, editing, viewing
// and deleting rides.
#include "rides/ride_commands.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/dates.h"
#include "core/app.h"
#include "rides/ride_fixtures.h"
#include "screen/screen.h"

namespace velomar {

namespace {

// Tests derive other dates by adding days, so kToday + 1 is 12/20/92. A new ride takes this date
// unless the form is given another.
constexpr DayNumber kToday = 33955;  // 12/19/92

// Tests queue keys on the console, run a command and then look at the chain, the file and the
// screen. A command that wants a key when the queue is empty ends in ScriptEnded, so Pending() at
// 0 after a normal return means the script was exactly as long as the command needed.
class RideCommandTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    FreshLists();
    // sharedAnswer is a global that outlives a test, so it is set to a known value here.
    sharedAnswer = false;
  }
  void Script(const std::string& typed) { console.Type(typed); }
  std::string File() const { return ReadFile("Velomar.dat"); }
  bool FileThere() const { return std::filesystem::exists(dir / "Velomar.dat"); }
  // n counts from 0, so Record(2) is bytes 62 to 92. Check the file size first: substr throws when
  // the start lies beyond the end, and returns a short or empty string near it.
  std::string Record(int n) const { return File().substr(static_cast<size_t>(n) * 31, 31); }
  // The distance is the six-byte real at bytes 8 to 13 of a record. memcpy avoids reading
  // characters through a pointer of another type.
  static double MilesOf(const std::string& record) {
    Real6 r;
    std::memcpy(r.bytes, record.data() + 8, 6);
    return Real6ToDouble(r);
  }
  // The date is the 32-bit day number at bytes 4 to 7, just before the distance.
  static DayNumber DateOf(const std::string& record) {
    int32_t d;
    std::memcpy(&d, record.data() + 4, 4);
    return d;
  }
  // Gives the chain's order as distances. Tests give their rides different miles, so the list
  // shows which ride stands where.
  std::vector<double> ChainMiles() const {
    std::vector<double> miles;
    for (RideRecord* r : ChainRides()) miles.push_back(Real6ToDouble(r->miles));
    return miles;
  }
  // A ride of the given miles, one hour, today, added through the form.
  void AddRide(const std::string& miles, const std::string& dateDigits = "") {
    // The date field starts filled, so Alt+D has to empty it before the six digits fit. The
    // slashes are not typed.
    if (!dateDigits.empty()) {
      console.Keys({'d', KeyAltD});
      console.Type(dateDigits);
      console.Key(KeyEnter);
    }
    console.Type("m" + miles);
    console.Key(KeyEnter);
    console.Type("t1");
    // The first Enter takes the hour, the second leaves the minutes empty, and v saves.
    console.Keys({KeyEnter, KeyEnter, 'v'});
    AddRideCommand();
    ASSERT_EQ(console.Pending(), 0u) << ScreenDump();
  }
};

TEST_F(RideCommandTest, FirstRideIsSavedAsOneRecord) {
  // 12.5 miles, 1 hour and 15 minutes, weight 165, pulse 130, then saVe.
  Script("m12.5\rt1\r15\rg165\rp130\rv");
  AddRideCommand();
  EXPECT_EQ(console.Pending(), 0u);
  EXPECT_EQ(currentRide, nullptr);
  std::string file = File();
  ASSERT_EQ(file.size(), 31u);
  // 12.5 as a six-byte real: exponent byte 0x84 is 132, less the bias 129 gives 2^3, and 0x48 in
  // the top byte makes the fraction 1.5625; 8 * 1.5625 = 12.5.
  const uint8_t miles[6] = {0x84, 0, 0, 0, 0, 0x48};
  EXPECT_EQ(file.substr(8, 6), std::string(reinterpret_cast<const char*>(miles), 6));
  EXPECT_EQ(DateOf(file), kToday);
  EXPECT_EQ(file[14], 1);
  EXPECT_EQ(file[15], 15);
  // These seven bytes are the list item numbers, starting with the bike at 16. In fresh lists item
  // 1 is "Add New Option".
  for (size_t i = 16; i <= 22; ++i) EXPECT_EQ(file[i], 1) << i;
  // The weight is stored low byte first. The casts matter where char is signed: 165 would
  // otherwise read as -91.
  EXPECT_EQ(static_cast<uint8_t>(file[23]) + 256 * static_cast<uint8_t>(file[24]), 165);
  EXPECT_EQ(static_cast<uint8_t>(file[25]), 130);
  EXPECT_EQ(file[26], 0);
  ASSERT_NE(firstRide, nullptr);
  EXPECT_EQ(firstRide, lastRide);
}

TEST_F(RideCommandTest, SaveWithoutDistanceOrTimeBringsTheFormBack) {
  // saVe with nothing, with miles but no time, then with both.
  Script("vm5\rvt\r30\rv");
  AddRideCommand();
  EXPECT_EQ(console.Pending(), 0u);
  ASSERT_EQ(File().size(), 31u);
  // The hours were left empty with Enter and are stored as 0; 30 minutes alone are enough for a
  // save.
  EXPECT_EQ(File()[14], 0);
  EXPECT_EQ(File()[15], 30);
  EXPECT_DOUBLE_EQ(MilesOf(File()), 5);
}

TEST_F(RideCommandTest, QuitDiscardsTheNewRide) {
  // The first script quits straight away. The other two try to save with the time or the distance
  // missing, get the form back and then quit.
  for (const char* keys : {"m5\rq", "m5\rvq", "t1\r\rvq"}) {
    SCOPED_TRACE(keys);
    Script(keys);
    AddRideCommand();
    EXPECT_EQ(console.Pending(), 0u);
    EXPECT_EQ(firstRide, nullptr);
    EXPECT_EQ(currentRide, nullptr);
    EXPECT_FALSE(FileThere());
  }
}

TEST_F(RideCommandTest, AddRideWithoutMemoryTellsTheRider) {
  // A limit of 0 makes the allocation of the new ride fail. The first call has no keys, so it
  // stops at the notice and leaves it on the screen to be read.
  SetRideAllocationLimit(0);
  EXPECT_THROW(AddRideCommand(), ScriptEnded);
  EXPECT_NE(FindOnRow(14, "  Out of memory to store new rides  "), 0) << ScreenDump();

  // One key for each of the two notices; the command then returns without having opened the form.
  console.Keys({KeySpace, KeySpace});
  AddRideCommand();
  EXPECT_EQ(console.Pending(), 0u);
  EXPECT_EQ(firstRide, nullptr);
  EXPECT_EQ(currentRide, nullptr);
  EXPECT_FALSE(FileThere());
}

// The chain runs by date, and a ride goes behind those already there with the same date. The file
// must hold the records in that same order.
TEST_F(RideCommandTest, RidesOfOneDateStandInTheOrderAdded) {
  AddRide("1");
  AddRide("2");
  AddRide("3");
  AddRide("4", "121892");  // a day earlier: first
  AddRide("5", "010193");  // later: last
  EXPECT_EQ(ChainMiles(), (std::vector<double>{4, 1, 2, 3, 5}));
  ASSERT_EQ(File().size(), 5u * 31);
  const std::vector<double> expected{4, 1, 2, 3, 5};
  for (int n = 0; n < 5; ++n) EXPECT_DOUBLE_EQ(MilesOf(Record(n)), expected[static_cast<size_t>(n)]);
}

// Starts from three saved rides on consecutive days, with 10, 20 and 30 miles and one hour each,
// so the miles tell which ride is meant.
class EditRideTest : public RideCommandTest {
 protected:
  void SetUp() override {
    RideCommandTest::SetUp();
    FillList(Bike, {"Trek", "Cube"});
    for (int n = 1; n <= 3; ++n) {
      RideRecord* r = AppendRide(kToday + n);
      r->miles = DoubleToReal6(10 * n);
      r->hours = 1;
    }
    SaveRides();
    // The file's bytes before any command; tests compare with them to show that nothing was
    // rewritten differently.
    before = File();
  }
  std::string before;
};

TEST_F(EditRideTest, EditedDateMovesTheRide) {
  // Ride 1 (12/20/92) gets 01/05/93, after ride 3.
  console.Keys({KeyEnter, 'd', KeyAltD});
  Script("010593\rv");
  EXPECT_TRUE(EditRideCommand());
  EXPECT_EQ(console.Pending(), 0u);
  EXPECT_EQ(currentRide, nullptr);
  EXPECT_EQ(ChainMiles(), (std::vector<double>{20, 30, 10}));
  ASSERT_EQ(File().size(), 3u * 31);
  EXPECT_DOUBLE_EQ(MilesOf(Record(2)), 10);
  EXPECT_EQ(DateOf(Record(2)), TextToDayNumber("01/05/93", MMDDYY));
  // The ride moved from the head to the tail, so both ends were relinked: the old second ride has
  // no predecessor, and the tail's neighbour points to it.
  EXPECT_EQ(lastRide->prevRide->nextRide, lastRide);
  EXPECT_EQ(firstRide->prevRide, nullptr);
  EXPECT_EQ(lastRide->nextRide, nullptr);
}

TEST_F(EditRideTest, AcceptedEditGoesAfterTheOtherRidesOfItsDate) {
  // Only the date in memory changes here; the chain still reads 10, 20, 30. Editing the miles of
  // ride 2 then puts it behind ride 3, although its own date was not touched.
  lastRide->rideDate = kToday + 2;  // rides 2 and 3 now share a date
  console.Keys({KeyDown, KeyEnter, 'm', KeyAltD});
  Script("25\rv");
  EXPECT_TRUE(EditRideCommand());
  EXPECT_EQ(ChainMiles(), (std::vector<double>{10, 30, 25}));
  EXPECT_DOUBLE_EQ(MilesOf(Record(2)), 25);
}

TEST_F(EditRideTest, AbandonedEditLeavesEverythingAsItWas) {
  RideRecord* second = firstRide->nextRide;
  RideRecord copy = *second;
  console.Keys({KeyDown, KeyEnter, 'd', KeyAltD});
  // A new date, distance, time, weight, pulse and bike, then Quit.
  Script("010593\rm99\rt5\r5\rg150\rp100\rb");
  console.Keys({KeyDown, KeyEnter, 'q'});
  EXPECT_TRUE(EditRideCommand());
  EXPECT_EQ(console.Pending(), 0u);
  // The original record must still be in its place with its old bytes and neighbours, since Quit
  // may drop nothing but the edited copy.
  EXPECT_EQ(RideBytes(*second), RideBytes(copy));
  EXPECT_EQ(second->prevRide, firstRide);
  EXPECT_EQ(second->nextRide, lastRide);
  EXPECT_EQ(File(), before);
  EXPECT_EQ(ChainMiles(), (std::vector<double>{10, 20, 30}));
}

// The same failure is run three times with more keys each time, stopping at the first notice, at
// the second, and finally returning.
TEST_F(EditRideTest, NoMemoryForTheCopyEndsTheLoop) {
  SetRideAllocationLimit(0);
  console.Key(KeyEnter);
  EXPECT_THROW(EditRideCommand(), ScriptEnded);
  EXPECT_NE(FindOnRow(14, "  Out of memory to store new rides  "), 0) << ScreenDump();

  console.Keys({KeyEnter, KeySpace});
  EXPECT_THROW(EditRideCommand(), ScriptEnded);
  EXPECT_NE(FindOnRow(14, "  Refer to documentation for instructions!  "), 0) << ScreenDump();

  console.Keys({KeyEnter, KeySpace, KeySpace});
  // False reports the failed copy. An accepted edit, a Quit and an empty chain return true.
  EXPECT_FALSE(EditRideCommand());
  EXPECT_EQ(console.Pending(), 0u);
  EXPECT_EQ(File(), before);
  EXPECT_EQ(ChainMiles(), (std::vector<double>{10, 20, 30}));
}

TEST_F(RideCommandTest, EditWithNoRidesSaysSo) {
  EXPECT_THROW(EditRideCommand(), ScriptEnded);
  EXPECT_EQ(TextAt(26, 14, 28), " Currently no rides to edit ");
  console.Key(KeySpace);
  EXPECT_TRUE(EditRideCommand());
  EXPECT_EQ(console.Pending(), 0u);
}

TEST_F(EditRideTest, ViewShowsThePickedRide) {
  // Set to true first, so that finding it false afterwards shows that the command itself cleared
  // it.
  sharedAnswer = true;
  console.Keys({KeyDown, KeyDown, KeyEnter, KeySpace});
  ViewRidesCommand();
  EXPECT_EQ(console.Pending(), 0u);
  EXPECT_FALSE(sharedAnswer);
  EXPECT_EQ(TextAt(17, 5, 8), DayNumberToText(kToday + 3, MMDDYY));
  EXPECT_EQ(TextAt(50, 5, 5), "30.00");
  EXPECT_EQ(File(), before);
}

TEST_F(EditRideTest, DeleteAsksFirst) {
  // Anything but y keeps the ride: n, Enter and Esc must leave chain and file as they were.
  for (KeyCode no : {KeyCode{'n'}, KeyEnter, KeyEsc}) {
    console.Keys({KeyDown, KeyEnter, no});
    DeleteRideCommand();
    EXPECT_EQ(console.Pending(), 0u);
    EXPECT_FALSE(sharedAnswer);
    EXPECT_EQ(File(), before);
    EXPECT_EQ(ChainMiles(), (std::vector<double>{10, 20, 30}));
  }
  console.Keys({KeyDown, KeyEnter, 'y'});
  DeleteRideCommand();
  EXPECT_FALSE(sharedAnswer);
  EXPECT_EQ(ChainMiles(), (std::vector<double>{10, 30}));
  // Ride 2 was bytes 31 to 61; the records around it close up unchanged.
  EXPECT_EQ(File(), before.substr(0, 31) + before.substr(62, 31));
  EXPECT_EQ(currentRide, nullptr);
}

TEST_F(EditRideTest, DeletingTheLastRideRemovesTheFile) {
  // Each pair of keys picks the first ride in the list and confirms, which removes 10 and then 20.
  console.Keys({KeyEnter, 'y', KeyEnter, 'y'});
  DeleteRideCommand();
  DeleteRideCommand();
  EXPECT_EQ(ChainMiles(), (std::vector<double>{30}));
  // One ride left: the picker takes it without asking.
  console.Key('y');
  DeleteRideCommand();
  EXPECT_EQ(console.Pending(), 0u);
  EXPECT_EQ(firstRide, nullptr);
  // With no ride left the file is removed, not written empty.
  EXPECT_FALSE(FileThere());
}

TEST_F(RideCommandTest, DeleteWithNoRidesSaysSoAndClearsALeftoverFile) {
  // Five bytes are less than one record, so the file holds no ride and the chain stays empty.
  WriteFile("Velomar.dat", "short");
  EXPECT_THROW(DeleteRideCommand(), ScriptEnded);
  EXPECT_EQ(TextAt(26, 14, 30), " Currently no rides to delete ");
  console.Key(KeySpace);
  DeleteRideCommand();
  EXPECT_EQ(console.Pending(), 0u);
  EXPECT_FALSE(sharedAnswer);
  EXPECT_FALSE(FileThere());
}

// A ride saved without a bike holds the number of "Add New Option"; the bike
// added later for another ride takes that number, and must not become the
// first ride's bike.
TEST_F(RideCommandTest, ABikeAddedLaterIsNotTheBikeOfARideSavedWithout) {
  AddRide("10");
  ASSERT_EQ(firstRide->bike, 1);  // the entry, the only item
  // These keys are queued ahead of those AddRide adds, so the same form reads them first: Enter
  // takes the entry and "B" names the new bike.
  console.Keys({'b', KeyEnter});
  Script("B\r");
  AddRide("12");
  EXPECT_EQ(ReadFile("Bike.VM"), "B\r\nAdd New Option\r\n");
  ASSERT_EQ(File().size(), 2u * 31);
  // B was put in at 1 and moved the entry to 2; the first ride's stored number had to move with
  // it.
  EXPECT_EQ(Record(0)[16], 2) << "the first ride still has no bike";
  EXPECT_EQ(Record(1)[16], 1);
  EXPECT_EQ(ListOf(Bike).Item(firstRide->bike), kAddNewOption);
}

// Ride 1 and ride 3 were saved without a bike (3, the entry of Trek, Cube).
// Editing ride 1, the rider changes its distance and adds the bike Fox for it,
// then leaves with Quit or saVe.
TEST_F(EditRideTest, ANewItemInEditRideLeavesTheOtherRidesAndTheCopyOnTheEntry) {
  struct Case {
    KeyCode leave;
    double miles;  // ride 1's afterwards
    uint8_t bike;
  };
  // After Quit ride 1 has its old 10 miles and follows the entry from 3 to 4; after saVe it has 99
  // miles and Fox, item 3. Quit runs first because it leaves the 10 miles the next pass starts
  // from.
  for (const Case& c : {Case{'q', 10, 4}, Case{'v', 99, 3}}) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.leave)));
    // Fox from the previous pass has to go, so list, file and item numbers are set up anew.
    FillList(Bike, {"Trek", "Cube"});
    SaveList("Bike.VM", ListOf(Bike).items, 3);
    firstRide->bike = lastRide->bike = 3;
    firstRide->nextRide->bike = 1;
    SaveRides();
    console.Keys({KeyEnter, 'm', KeyAltD});
    Script("99\rb");
    console.Keys({KeyEnd, KeyEnter});
    Script("Fox\r");
    // The rides are saved with the list, each as stored: ride 1 as before the form.
    console.Key(c.leave);
    EXPECT_TRUE(EditRideCommand());
    EXPECT_EQ(console.Pending(), 0u) << ScreenDump();
    EXPECT_EQ(ReadFile("Bike.VM"), "Trek\r\nCube\r\nFox\r\nAdd New Option\r\n");
    EXPECT_EQ(Real6ToDouble(firstRide->miles), c.miles);
    EXPECT_EQ(firstRide->bike, c.bike);
    EXPECT_EQ(firstRide->nextRide->bike, 1);
    // Ride 3 was not edited, yet its number follows the entry from 3 to 4 in both cases, in memory
    // and in the file.
    EXPECT_EQ(lastRide->bike, 4);
    ASSERT_EQ(File().size(), 3u * 31);
    EXPECT_DOUBLE_EQ(MilesOf(Record(0)), c.miles);
    EXPECT_EQ(Record(0)[16], c.bike);
    EXPECT_EQ(Record(1)[16], 1);
    EXPECT_EQ(Record(2)[16], 4);
  }
}

TEST_F(RideCommandTest, ViewWithNoRidesSaysSo) {
  console.Key(KeySpace);
  ViewRidesCommand();
  EXPECT_EQ(console.Pending(), 0u);
  EXPECT_FALSE(sharedAnswer);
}

}  // namespace

}  // namespace velomar
