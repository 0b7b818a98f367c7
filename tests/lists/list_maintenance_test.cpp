/*
 * Scripts keystrokes into MaintainList and checks what becomes of an attribute list, the rides
 * that refer to its items by number, and the two files that store them. A test fills a list,
 * appends rides, queues keys and calls Maintain, then compares the list, the ride chain, the files
 * or the screen. The keys must be queued before the call, because the console reads them from the
 * script and throws ScriptEnded when they run out. The lists, the ride chain and the pick list
 * settings are shared state, so tests that loop free the rides and refill the list on each pass.
 */
#include "lists/list_maintenance.h"

#include <gtest/gtest.h>

#include <random>

#include "rides/ride_fixtures.h"
#include "screen/screen.h"
#include "widgets/pick_list.h"

namespace velomar {

namespace {

class ListMaintenance : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // AListWithoutItemsShowsTwoNotices never fills its list, so it depends on this call leaving
    // Bike with nothing to choose.
    FreshLists();
  }
  // Rides whose bike numbers are the given ones, in order.
  void RidesOnBikes(std::initializer_list<int> bikes) {
    // A ride stores the 1-based position of its item, not the text, which is why moving or
    // deleting an item must renumber rides.
    for (int bike : bikes) AppendRide(kFirstDay + 1)->bike = static_cast<uint8_t>(bike);
  }
  std::vector<int> BikeNumbers() {
    std::vector<int> numbers;
    for (RideRecord* r : ChainRides()) numbers.push_back(r->bike);
    return numbers;
  }
  std::vector<std::string> Items(ListKind kind) {
    const AttributeList& list = ListOf(kind);
    // Copies the first listCount entries, so the closing "Add New Option" entry is part of the
    // result and the expected lists must name it.
    return {list.items, list.items + list.listCount};
  }
  void Maintain(ListKind kind, const char* name) { MaintainList(ListOf(kind), ListOf(kind).listCount, name); }
  bool Exists(const std::string& name) { return std::filesystem::exists(dir / name); }
  // The bytes the ride file holds for the rides now in memory.
  std::string ChainBytes() {
    std::string bytes;
    for (RideRecord* r : ChainRides()) bytes += RideBytes(*r);
    return bytes;
  }
};

TEST_F(ListMaintenance, MovingAUsedItemToTheTopRenumbersTheRides) {
  struct Case {
    int item;  // the item chosen
    std::vector<std::string> items;
    std::vector<int> bikes;
  } cases[] = {
      {3, {"C", "A", "B", "D", "Add New Option"}, {2, 3, 1, 4}},
      {1, {"A", "B", "C", "D", "Add New Option"}, {1, 2, 3, 4}},
      {4, {"D", "A", "B", "C", "Add New Option"}, {2, 3, 4, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    FreeAllRides();
    FillList(Bike, {"A", "B", "C", "D"});
    RidesOnBikes({1, 2, 3, 4});
    // The pick list opens on item 1, so item 3 takes two Downs and item 1 takes none.
    for (int i = 1; i < c.item; ++i) console.Key(KeyDown);
    console.Keys({KeyEnter, KeyEnter, 'y'});  // choose, keep the text, move
    Maintain(Bike, "Bike");
    EXPECT_EQ(Items(Bike), c.items);
    EXPECT_EQ(BikeNumbers(), c.bikes);
    std::string listFile;
    for (const std::string& item : c.items) listFile += item + "\r\n";
    EXPECT_EQ(ReadFile("Bike.VM"), listFile);  // both files written, even when nothing moved
    EXPECT_EQ(ReadFile("Velomar.dat"), ChainBytes());
  }
}

// With B, item 2, gone, C slides from 3 to 2, so rides 1, 3, 3, 1 become 1, 2, 2, 1. Rides on
// items before the deleted one keep their number.
TEST_F(ListMaintenance, DeletingAnUnusedItemRenumbersTheRidesAfterIt) {
  FillList(Bike, {"A", "B", "C"});
  RidesOnBikes({1, 3, 3, 1});
  console.Keys({KeyDown, KeyEnter, KeyEnter, 'Y'});
  Maintain(Bike, "Bike");
  EXPECT_EQ(Items(Bike), (std::vector<std::string>{"A", "C", "Add New Option"}));
  EXPECT_EQ(BikeNumbers(), (std::vector<int>{1, 2, 2, 1}));
  EXPECT_EQ(ReadFile("Bike.VM"), "A\r\nC\r\nAdd New Option\r\n");
  EXPECT_EQ(ReadFile("Velomar.dat"), ChainBytes());
}

TEST_F(ListMaintenance, UsedItemsAreOfferedForMovingAndUnusedOnesForDeletion) {
  struct Case {
    std::initializer_list<int> bikes;  // the rides stored
    const char* question;
  } cases[] = {
      {{2}, " Move this item to beginning of list?  "},
      {{1, 3}, "Do you wish to delete this item from the list? "},
      {{}, "Do you wish to delete this item from the list? "},  // no rides at all
  };
  for (const Case& c : cases) {
    FreeAllRides();
    FillList(Bike, {"A", "B", "C"});
    RidesOnBikes(c.bikes);
    console.Keys({KeyDown, KeyEnter, KeyEnter, 'N'});
    Maintain(Bike, "Bike");
    // FindOnRow gives a 1-based column, with 0 meaning the text is not on that row.
    EXPECT_NE(FindOnRow(13, c.question), 0) << ScreenDump();
    EXPECT_EQ(Items(Bike), (std::vector<std::string>{"A", "B", "C", "Add New Option"}));
  }
}

TEST_F(ListMaintenance, ARetypedTextIsStoredWhateverTheAnswer) {
  for (int bike : {2, 1}) {  // item 2 used (move question), then unused (delete question)
    FreeAllRides();
    FillList(Route, {"Lakeside", "hills"});
    AppendRide(kFirstDay)->route = static_cast<uint8_t>(bike);
    console.Keys({KeyDown, KeyEnter, KeyAltD});
    console.Type("Hill Loop");
    console.Keys({KeyEnter, 'N'});
    Maintain(Route, "Route");
    EXPECT_EQ(ReadFile("Routes.VM"), "Lakeside\r\nHill Loop\r\nAdd New Option\r\n");
    EXPECT_FALSE(Exists("Velomar.dat"));  // no ride was renumbered
  }
}

// The typed x is dropped by Esc, but the maintenance goes on to its question, and the list file is
// written even though the answer is no.
TEST_F(ListMaintenance, EscAtTheTextKeepsItAndStillAsks) {
  FillList(Weather, {"Sunny", "Rain"});
  console.Keys({KeyEnter, 'x', KeyEsc, 'n'});
  Maintain(Weather, "Weather");
  EXPECT_EQ(Items(Weather)[0], "Sunny");
  EXPECT_EQ(ReadFile("Weather.VM"), "Sunny\r\nRain\r\nAdd New Option\r\n");
}

TEST_F(ListMaintenance, EscInThePickListChangesNothing) {
  FillList(Bike, {"A", "B"});
  RidesOnBikes({1});
  console.Key(KeyEsc);
  Maintain(Bike, "Bike");
  // Nothing pending shows that the Esc was really read; the missing files then show that leaving
  // here saves nothing.
  EXPECT_EQ(console.Pending(), 0u);
  EXPECT_FALSE(Exists("Bike.VM"));
  EXPECT_FALSE(Exists("Velomar.dat"));
}

TEST_F(ListMaintenance, AListWithoutItemsShowsTwoNotices) {
  console.Keys({'a', 'b'});
  Maintain(Bike, "Bike");
  EXPECT_EQ(console.Pending(), 0u);  // one key for each notice, nothing else read
  EXPECT_FALSE(Exists("Bike.VM"));
  // What the terminal showed when the last key came: the second notice, on row 13
  // (the window's text row), starting at 40 - length div 2 + 1.
  std::string shown;
  for (const Cell& cell : console.shown[12]) shown += static_cast<char>(cell.ch);
  const std::string second = "    Use the ADD NEW ITEM selection in the ADD RIDE option.    ";
  // The notice has 62 characters, so it starts at column 40 - 31 + 1 = 10. The find result counts
  // from 0, hence 9 and no + 1 here.
  EXPECT_EQ(shown.find(second), 40 - second.size() / 2);
}

// The last entry is taken to be "Add New Option" and is not offered. With 200 real items, End
// therefore stops at 199, and item 200 must survive untouched.
TEST_F(ListMaintenance, AFullListWithoutAddNewOptionOffers199Items) {
  AttributeList& list = ListOf(User1);
  list = AttributeList{};
  for (int i = 1; i <= 200; ++i) list.items[list.listCount++] = "Item " + std::to_string(i);
  console.Keys({KeyEnd, KeyEnter, KeyEnter, 'n'});
  Maintain(User1, "User1");
  EXPECT_EQ(pickChoice, 199);
  EXPECT_EQ(list.listCount, 200);
  EXPECT_EQ(list.items[199], "Item 200");
}

TEST_F(ListMaintenance, EveryRideNamesTheSameItemAfterEachOperation) {
  // The fixed seed gives the same rides and choices on every run, so a failing round can be
  // repeated.
  std::mt19937 random(7);
  FillList(Start, {"Home", "Office", "Park", "Station", "Harbour", "Bridge", "Mill", "Farm"});
  for (int i = 0; i < 500; ++i) AppendRide(kFirstDay + i)->startLoc = static_cast<uint8_t>(1 + random() % 5);
  // Items 6 to 8 are unused until deleted; the rest get moved about.
  for (int round = 0; round < 12; ++round) {
    std::vector<std::string> before;
    // Compares item texts rather than numbers: a move or deletion may change a ride's number, but
    // never the text it leads to.
    for (RideRecord* r : ChainRides()) before.push_back(ListOf(Start).Item(r->startLoc));
    // Leaves out "Add New Option" and is taken afresh each round, since a deletion shortens the
    // list.
    const int count = ListOf(Start).listCount - 1;
    const int item = 1 + static_cast<int>(random() % static_cast<unsigned>(count));
    for (int i = 1; i < item; ++i) console.Key(KeyDown);
    console.Keys({KeyEnter, KeyEnter, 'Y'});
    Maintain(Start, "Start Loc.");
    std::vector<std::string> after;
    for (RideRecord* r : ChainRides()) after.push_back(ListOf(Start).Item(r->startLoc));
    ASSERT_EQ(before, after) << "round " << round << ", item " << item;
  }
}

// The three screens a rider goes through: the list under its title, the
// retyping screen, and the deletion offer. The pick list keeps the row count
// the previous pick list left.
TEST_F(ListMaintenance, ScreensStandWhereTheRiderExpectsThem) {
  FillList(Finish, {"Office", "Gym", "Market"});
  pickRows = 2;
  console.Keys({});
  // With no keys queued, the first read throws and leaves the screen as it stood at that prompt.
  // Each later call starts again from the pick list, so its script has to repeat the keys that
  // lead to the next screen.
  EXPECT_THROW(Maintain(Finish, "Finish Loc."), ScriptEnded);
  EXPECT_EQ(pickColumn, 28);
  EXPECT_EQ(pickRow, 6);
  EXPECT_EQ(pickWidth, 20);
  EXPECT_EQ(pickFrameFore, 15);
  EXPECT_EQ(pickRows, 2);
  // The title has 11 characters: (26 - 11) / 2 rounds down to 7, so it starts at column 35.
  EXPECT_EQ(FindOnRow(4, "Finish Loc."), 28 + (26 - 11) / 2);
  EXPECT_EQ(BackAt(28, 3), 1);
  EXPECT_EQ(TextAt(32, 7, 6), "Office");
  EXPECT_EQ(TextAt(32, 8, 3), "Gym");
  EXPECT_EQ(FindOnRow(9, "Market"), 0);  // two rows shown, the list scrolls
  EXPECT_EQ(FindOnRow(9, "Add New Option"), 0);

  console.Key(KeyEnter);
  EXPECT_THROW(Maintain(Finish, "Finish Loc."), ScriptEnded);
  EXPECT_EQ(FindOnRow(13, "New Item => Office"), 26);
  EXPECT_NE(FindOnRow(18, "The FIRST Capital letter in your input will become the"), 0);
  EXPECT_NE(FindOnRow(19, "HOT KEY for future selection from this list."), 0);
  EXPECT_NE(FindOnRow(21, "Press the ESC key to quit without saving changes."), 0);
  EXPECT_EQ(BackAt(10, 16), 1);
  EXPECT_EQ(BackAt(70, 23), 1);

  // The first Enter chooses Office and the second keeps its text. No rides were appended, so the
  // item is unused and the deletion offer follows.
  console.Keys({KeyEnter, KeyEnter});
  EXPECT_THROW(Maintain(Finish, "Finish Loc."), ScriptEnded);
  EXPECT_NE(FindOnRow(5, "No rides currently utilize this data item"), 0);
  EXPECT_NE(FindOnRow(7, "If you wish, it may be deleted from the list"), 0);
  // The N after the question is already on the screen before any answer is typed.
  EXPECT_EQ(FindOnRow(13, "Do you wish to delete this item from the list? N"), 19);
  EXPECT_EQ(BackAt(10, 3), 1);
  EXPECT_EQ(BackAt(70, 9), 1);
}

}  // namespace

}  // namespace velomar
