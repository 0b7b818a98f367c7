#include "core/rides.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "support/fixtures.h"

namespace velomar {

namespace {

// A 31-byte record with every field distinct, links filled with junk as the
// original program left its pointers there.
std::string Record(DayNumber date, uint8_t mark = 0, uint8_t seed = 0) {
  std::string r(kRideFileRecordSize, '\0');
  for (size_t i = 0; i < 4; ++i) r[i] = static_cast<char>(0xA0 + i);
  for (size_t i = 0; i < 4; ++i) r[4 + i] = static_cast<char>(static_cast<uint32_t>(date) >> (8 * i));
  const uint8_t miles[6] = {0x84, 0, 0, 0, 0, 0x48};  // 12.5
  for (size_t i = 0; i < 6; ++i) r[8 + i] = static_cast<char>(miles[i]);
  for (size_t i = 14; i <= 22; ++i) r[i] = static_cast<char>(i - 13 + seed);
  r[23] = static_cast<char>(0x9A);  // weight 410 = 0x019A
  r[24] = 0x01;
  r[25] = static_cast<char>(72 + seed);
  r[26] = static_cast<char>(mark);
  for (size_t i = 27; i < 31; ++i) r[i] = static_cast<char>(0xB0 + i);
  return r;
}

// The record as this program writes it back: links zero, the rest unchanged.
std::string Written(std::string record) {
  for (size_t i : {0u, 1u, 2u, 3u, 27u, 28u, 29u, 30u}) record[i] = '\0';
  return record;
}

std::vector<DayNumber> ChainDates() {
  std::vector<DayNumber> dates;
  const RideRecord* prev = nullptr;
  for (RideRecord* r = firstRide; r != nullptr; r = r->nextRide) {
    EXPECT_EQ(r->prevRide, prev);
    prev = r;
    dates.push_back(r->rideDate);
  }
  EXPECT_EQ(lastRide, prev);
  return dates;
}

void AddRide(DayNumber date, uint8_t pulse = 0) {
  NewRide();
  ASSERT_NE(currentRide, nullptr);
  currentRide->rideDate = date;
  currentRide->pulse = pulse;
  InsertRideByDate();
}

// Runs `action` once per notice it shows, each time with one key fewer than
// it needs, to read every notice while it waits; then once to the end.
// With `frames`, each notice's left frame column and its text colours as "col fg/bg".
std::vector<std::string> NoticesShown(FakeConsole& console, int row, const std::function<void()>& action,
                                      std::vector<std::string>* frames = nullptr) {
  std::vector<std::string> texts;
  for (int keys = 0; keys < 10; ++keys) {
    for (int k = 0; k < keys; ++k) console.Key(13);
    try {
      action();
      return texts;
    } catch (const ScriptEnded&) {
      const std::string line = RowText(row);
      const size_t a = line.find_first_not_of(' ', line.find_first_of("\xBA") + 1);
      const size_t b = line.find_last_not_of(' ', line.find_last_of("\xBA") - 1);
      texts.push_back(line.substr(a, b - a + 1));
      if (frames != nullptr) {
        const int left = static_cast<int>(line.find_first_of("\xBA")) + 1;
        frames->push_back(std::to_string(left) + " " + std::to_string(ForeAt(left + 1, row)) + "/" +
                          std::to_string(BackAt(left + 1, row)));
      }
    }
  }
  ADD_FAILURE() << "never finished";
  return texts;
}

class RidesTest : public DataTest {};

TEST_F(RidesTest, RecordFieldsSitAtTheirOffsets) {
  const std::string bytes = Record(33955, 1);
  RideRecord ride{};
  RideRecord* sentinel = AllocateRide();
  ride.prevRide = ride.nextRide = sentinel;
  DecodeRide(reinterpret_cast<const uint8_t*>(bytes.data()), ride);
  EXPECT_EQ(ride.prevRide, sentinel);  // links untouched
  EXPECT_EQ(ride.nextRide, sentinel);
  ReleaseRide(sentinel);
  EXPECT_EQ(ride.rideDate, 33955);
  EXPECT_EQ(Real6ToDouble(ride.miles), 12.5);
  EXPECT_EQ(ride.hours, 1);
  EXPECT_EQ(ride.minutes, 2);
  EXPECT_EQ(ride.bike, 3);
  EXPECT_EQ(ride.startLoc, 4);
  EXPECT_EQ(ride.finishLoc, 5);
  EXPECT_EQ(ride.route, 6);
  EXPECT_EQ(ride.weather, 7);
  EXPECT_EQ(ride.user1, 8);
  EXPECT_EQ(ride.user2, 9);
  EXPECT_EQ(ride.weight, 410);
  EXPECT_EQ(ride.pulse, 72);
  EXPECT_EQ(ride.reportMark, 1);
  uint8_t out[kRideFileRecordSize];
  EncodeRide(ride, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), sizeof out), Written(bytes));

  // Signed fields keep their sign.
  ride.rideDate = -2;
  ride.weight = -1;
  EncodeRide(ride, out);
  RideRecord back{};
  DecodeRide(out, back);
  EXPECT_EQ(back.rideDate, -2);
  EXPECT_EQ(back.weight, -1);
}

TEST_F(RidesTest, NoFileGivesAnEmptyChainAndCreatesNothing) {
  LoadRides();
  EXPECT_EQ(firstRide, nullptr);
  EXPECT_EQ(lastRide, nullptr);
  EXPECT_EQ(currentRide, nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  // The wait screen: shaded background, a single frame, the text on row 12.
  EXPECT_EQ(CellAt(1, 1).ch, 177);
  EXPECT_EQ(CellAt(20, 10).ch, 0xDA);
  EXPECT_EQ(CellAt(60, 14).ch, 0xD9);
  EXPECT_EQ(FindOnRow(12, "Please Wait - Reading Ride Data"), 40 - 31 / 2);
  EXPECT_EQ(ForeAt(30, 12), 15);
  EXPECT_EQ(BackAt(30, 12), 1);
  EXPECT_GT(console.presents, 0);  // shown while the file is read
}

TEST_F(RidesTest, WholeRecordsLoadInFileOrderAndAPartTailIsIgnored) {
  // Dates out of order on purpose: loading links, it does not sort.
  const DayNumber dates[] = {33955, 100, 65378, 100, 0};
  for (int n : {0, 1, 3, 5}) {
    for (int k : {0, 1, 30}) {
      SCOPED_TRACE(testing::Message() << n << " records + " << k << " bytes");
      std::string file;
      for (int i = 0; i < n; ++i) file += Record(dates[static_cast<size_t>(i)], 0, static_cast<uint8_t>(i));
      file += std::string(static_cast<size_t>(k), 'x');
      WriteFile("Velomar.dat", file);
      LoadRides();
      EXPECT_EQ(ChainDates(), std::vector<DayNumber>(dates, dates + n));
      EXPECT_EQ(currentRide, firstRide);
      int i = 0;
      for (RideRecord* r = firstRide; r != nullptr; r = r->nextRide, ++i) EXPECT_EQ(r->pulse, 72 + i);
    }
  }
}

TEST_F(RidesTest, SaveWritesTheChainBackByteForByte) {
  std::string file = Record(100, 1, 0) + Record(200, 0, 1) + Record(200, 1, 2);
  WriteFile("Velomar.dat", file + "tail");
  LoadRides();
  SaveRides();
  EXPECT_EQ(currentRide, nullptr);
  std::string expected = Written(file.substr(0, 31)) + Written(file.substr(31, 31)) + Written(file.substr(62, 31));
  EXPECT_EQ(ReadFile("Velomar.dat"), expected);
  // Nothing else is left in the directory (no temporary file).
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
}

TEST_F(RidesTest, AnExistingFileKeepsItsSpellingOfTheName) {
  for (const char* name : {"VELOMAR.DAT", "velomar.dat", "Velomar.Dat"}) {
    SCOPED_TRACE(name);
    WriteFile(name, Record(5) + Record(6));
    LoadRides();
    EXPECT_EQ(ChainDates(), (std::vector<DayNumber>{5, 6}));
    AddRide(7);
    SaveRides();
    EXPECT_EQ(ReadFile(name).size(), 3 * kRideFileRecordSize);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
    // Deleting every ride erases the file under its own name; no empty file stays.
    for (int i = 0; i < 3; ++i) {
      currentRide = firstRide;
      DeleteCurrentRide();
    }
    SaveRides();
    EXPECT_TRUE(std::filesystem::is_empty(dir));
  }
}

TEST_F(RidesTest, NewRideHasTheDefaultsAndIsNotLinked) {
  AddRide(10);
  NewRide();
  ASSERT_NE(currentRide, nullptr);
  const RideRecord& r = *currentRide;
  EXPECT_EQ(r.rideDate, 33955);
  EXPECT_EQ(r.prevRide, nullptr);
  EXPECT_EQ(r.nextRide, nullptr);
  EXPECT_EQ(r.miles, Real6{});
  for (uint8_t item : {r.bike, r.startLoc, r.finishLoc, r.route, r.weather, r.user1, r.user2}) EXPECT_EQ(item, 1);
  for (int zero : {int(r.hours), int(r.minutes), int(r.weight), int(r.pulse), int(r.reportMark)}) EXPECT_EQ(zero, 0);
  EXPECT_EQ(ChainDates(), std::vector<DayNumber>{10});
  // FreeAllRides (the fixture's) also releases the unlinked ride.
}

TEST_F(RidesTest, InsertByDateKeepsDateOrderAndOrderOfAddingAmongEqualDates) {
  AddRide(50, 1);
  AddRide(50, 2);
  AddRide(50, 3);
  AddRide(10, 4);  // before all: first
  AddRide(90, 5);  // after all: last
  AddRide(50, 6);  // after the other 50s
  AddRide(20, 7);
  EXPECT_EQ(ChainDates(), (std::vector<DayNumber>{10, 20, 50, 50, 50, 50, 90}));
  std::vector<int> pulses;
  for (RideRecord* r = firstRide; r != nullptr; r = r->nextRide) pulses.push_back(r->pulse);
  EXPECT_EQ(pulses, (std::vector<int>{4, 7, 1, 2, 3, 6, 5}));
  EXPECT_EQ(currentRide->pulse, 7);  // stays on the inserted ride
  // Dates compare as signed numbers.
  AddRide(-1, 8);
  EXPECT_EQ(firstRide->pulse, 8);
}

TEST_F(RidesTest, ANewRideStandsDirectlyBeforeTheFirstLaterRide) {
  // The journal is read from a file (pulses 72, 73, ... in file order); the new
  // ride, pulse 1, is added by date. A file not in date order keeps its order
  // and the new ride still goes before the first later ride from the start.
  const struct {
    const char* what;
    std::vector<DayNumber> file;
    DayNumber date;
    std::vector<int> pulses;
  } cases[] = {
      {"empty journal", {}, 20, {1}},
      {"newest", {10, 20, 30}, 40, {72, 73, 74, 1}},
      {"the last ride's day", {10, 20, 30}, 30, {72, 73, 74, 1}},
      {"after every ride of its day", {10, 20, 20, 30}, 20, {72, 73, 74, 1, 75}},
      {"the first ride's day", {10, 20}, 10, {72, 1, 73}},
      {"before the first", {10, 20}, 5, {1, 72, 73}},
      {"a day between", {10, 30}, 20, {72, 1, 73}},
      {"dates before 1900 as signed", {-5, 0, 7}, -1, {72, 1, 73, 74}},
      {"out of order, between", {10, 30, 20}, 25, {72, 1, 73, 74}},
      {"out of order, same day as a later ride", {10, 30, 20}, 20, {72, 1, 73, 74}},
      {"out of order, before the first", {30, 10, 20}, 15, {1, 72, 73, 74}},
      {"out of order, newest", {30, 10, 20}, 40, {72, 73, 74, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir / "Velomar.dat");
    std::string file;
    for (size_t i = 0; i < c.file.size(); ++i) file += Record(c.file[i], 0, static_cast<uint8_t>(i));
    if (!file.empty()) WriteFile("Velomar.dat", file);
    LoadRides();
    AddRide(c.date, 1);
    std::vector<int> pulses;
    const RideRecord* prev = nullptr;
    for (RideRecord* r = firstRide; r != nullptr; r = r->nextRide) {
      EXPECT_EQ(r->prevRide, prev);
      prev = r;
      pulses.push_back(r->pulse);
    }
    EXPECT_EQ(lastRide, prev);
    EXPECT_EQ(pulses, c.pulses);
    EXPECT_EQ(currentRide->pulse, 1);
  }
}

TEST_F(RidesTest, AJournalInDateOrderAgainTakesNewRidesInOrder) {
  // Out of order first, then a journal in order: the second must not be
  // treated as the first was, nor the first's rides be left in the chain.
  WriteFile("Velomar.dat", Record(30) + Record(10));
  LoadRides();
  AddRide(20, 1);
  EXPECT_EQ(ChainDates(), (std::vector<DayNumber>{20, 30, 10}));
  WriteFile("Velomar.dat", Record(10) + Record(30));
  LoadRides();
  AddRide(20, 1);
  AddRide(40, 2);
  EXPECT_EQ(ChainDates(), (std::vector<DayNumber>{10, 20, 30, 40}));
  // Every ride deleted, the chain is in order again whatever it was.
  FreeAllRides();
  WriteFile("Velomar.dat", Record(30) + Record(10));
  LoadRides();
  for (int i = 0; i < 2; ++i) {
    currentRide = firstRide;
    DeleteCurrentRide();
  }
  AddRide(50, 1);
  AddRide(45, 2);
  EXPECT_EQ(ChainDates(), (std::vector<DayNumber>{45, 50}));
}

TEST_F(RidesTest, ARideWithANewDateMovesInTheChainAndTheFile) {
  AddRide(10, 1);
  AddRide(20, 2);
  AddRide(30, 3);
  // Edit the first ride to a later day the way Edit Ride does: unlink, re-link.
  currentRide = firstRide;
  RideRecord copy = *currentRide;
  DeleteCurrentRide();
  currentRide = AllocateRide();
  *currentRide = copy;
  currentRide->rideDate = 25;
  InsertRideByDate();
  SaveRides();
  const std::string file = ReadFile("Velomar.dat");
  ASSERT_EQ(file.size(), 3 * kRideFileRecordSize);
  EXPECT_EQ(file[25], 2);
  EXPECT_EQ(file[31 + 25], 1);
  EXPECT_EQ(file[62 + 25], 3);
}

TEST_F(RidesTest, DeleteUnlinksFromEveryPlace) {
  const struct {
    int which;  // index of the ride deleted in a chain of 1 or 3
    int count;
    std::vector<DayNumber> left;
  } cases[] = {
      {0, 1, {}},
      {0, 3, {2, 3}},
      {2, 3, {1, 2}},
      {1, 3, {1, 3}},
  };
  for (const auto& c : cases) {
    FreeAllRides();
    for (int i = 1; i <= c.count; ++i) AddRide(i);
    currentRide = firstRide;
    for (int i = 0; i < c.which; ++i) currentRide = currentRide->nextRide;
    DeleteCurrentRide();
    EXPECT_EQ(currentRide, nullptr);
    EXPECT_EQ(ChainDates(), c.left);
    if (c.left.empty()) {
      EXPECT_EQ(lastRide, nullptr);
    }
  }
}

TEST_F(RidesTest, DeleteOnAnEmptyChainShowsItsNotice) {
  std::vector<std::string> frames;
  const auto notices = NoticesShown(
      console, 14, [] { DeleteCurrentRide(); }, &frames);
  EXPECT_EQ(notices, std::vector<std::string>{"Currently no rides to delete"});
  EXPECT_EQ(frames, std::vector<std::string>{"25 4/7"});
  console.Key(13);
  DeleteCurrentRide();
  EXPECT_EQ(console.Pending(), 0u);  // one event closes it
  EXPECT_EQ(firstRide, nullptr);
}

TEST_F(RidesTest, NoMemoryForANewRideYieldsNoRecord) {
  SetRideAllocationLimit(0);
  NewRide();
  EXPECT_EQ(currentRide, nullptr);
  SetRideAllocationLimit(1);
  RideRecord* one = AllocateRide();
  EXPECT_NE(one, nullptr);
  EXPECT_EQ(AllocateRide(), nullptr);
  ReleaseRide(one);
}

TEST_F(RidesTest, MemoryRunningOutWhileLoadingKeepsTheRidesReadAndTheWholeFile) {
  std::string file;
  for (int i = 1; i <= 5; ++i) file += Record(i);
  WriteFile("Velomar.dat", file);

  // Exactly enough memory: no notice.
  SetRideAllocationLimit(5);
  LoadRides();
  EXPECT_EQ(ChainDates().size(), 5u);

  auto load = [] {
    SetRideAllocationLimit(2);
    LoadRides();
  };
  std::vector<std::string> frames;
  const auto notices = NoticesShown(console, 14, load, &frames);
  EXPECT_EQ(notices, (std::vector<std::string>{
                         "Out of memory to store new rides - Sorry you have maxxed out",
                         "Refer to documentation for suggestions on how to handle  this!",
                         "All rides of the file are kept in Velomar.bak",
                     }));
  // Red on light grey; the third notice centred.
  EXPECT_EQ(frames, (std::vector<std::string>{"10 4/7", "8 4/7", "16 4/7"}));
  EXPECT_EQ(ChainDates(), (std::vector<DayNumber>{1, 2}));
  EXPECT_EQ(currentRide, lastRide);
  EXPECT_EQ(ReadFile("Velomar.bak"), file);

  // Saving writes only the chain; the copy keeps every ride.
  SaveRides();
  EXPECT_EQ(ReadFile("Velomar.dat").size(), 2 * kRideFileRecordSize);
  EXPECT_EQ(ReadFile("Velomar.bak"), file);

  // A later shortage with different content never overwrites the earlier copy.
  WriteFile("Velomar.dat", file + Record(6));
  console.Keys({13, 13, 13});
  load();
  EXPECT_EQ(ReadFile("Velomar.bak"), file);
  EXPECT_EQ(ReadFile("Velomar.b01"), file + Record(6));
  // The same shortage again reuses the copy that holds the same bytes.
  console.Keys({13, 13, 13});
  load();
  EXPECT_FALSE(std::filesystem::exists(dir / "Velomar.b02"));

  // No memory at all: the notices, an empty chain.
  console.Keys({13, 13, 13});
  SetRideAllocationLimit(0);
  LoadRides();
  EXPECT_EQ(firstRide, nullptr);
  EXPECT_EQ(currentRide, nullptr);
}

TEST_F(RidesTest, LongJournalsLoadWholeAndInOrderUpToTheMemoryThereIs) {
  // Sizes around the 2114 records read at once and the 1024 records of one
  // block of the store; caps that end memory inside a read, exactly at its end
  // and at the end of a block.
  const struct {
    long rides;
    long cap;  // negative: none
    long loaded;
  } cases[] = {
      {2114, -1, 2114},   {2115, -1, 2115},   {65535, -1, 65535}, {65536, -1, 65536},
      {70001, -1, 70001}, {5000, 3000, 3000}, {5000, 2114, 2114}, {4228, 4228, 4228},
      {1024, -1, 1024},   {1025, -1, 1025},   {3000, 1024, 1024}, {3000, 2049, 2049},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rides << " rides, cap " << c.cap);
    std::string file;
    file.reserve(static_cast<size_t>(c.rides) * kRideFileRecordSize);
    for (long i = 0; i < c.rides; ++i) file += Record(static_cast<DayNumber>(i / 3), 0, static_cast<uint8_t>(i));
    WriteFile("Velomar.dat", file);
    if (c.loaded < c.rides) console.Keys({13, 13, 13});  // the out-of-memory notices
    SetRideAllocationLimit(c.cap);
    LoadRides();
    SetRideAllocationLimit(-1);
    long count = 0;
    const RideRecord* prev = nullptr;
    bool linked = true, decoded = true;
    for (RideRecord* r = firstRide; r != nullptr; r = r->nextRide, ++count) {
      linked &= r->prevRide == prev;
      decoded &= r->rideDate == count / 3 && r->pulse == static_cast<uint8_t>(72 + count) &&
                 r->user2 == static_cast<uint8_t>(9 + count);
      prev = r;
    }
    EXPECT_TRUE(linked);
    EXPECT_TRUE(decoded);
    EXPECT_EQ(count, c.loaded);
    EXPECT_EQ(lastRide, prev);
    EXPECT_EQ(currentRide, c.loaded < c.rides ? lastRide : firstRide);
    EXPECT_EQ(console.Pending(), 0u);
    // Today's ride after the last of a long journal.
    AddRide(static_cast<DayNumber>(c.rides), 1);
    EXPECT_EQ(lastRide, currentRide);
    EXPECT_EQ(lastRide->prevRide, prev);
  }
}

TEST_F(RidesTest, ARideStaysWhereItIsWhileTheJournalGrows) {
  AddRide(1, 99);
  RideRecord* first = currentRide;
  // Past many blocks of the store: no ride already there moves.
  for (int i = 0; i < 200000; ++i) {
    currentRide = AllocateRide();
    ASSERT_NE(currentRide, nullptr);
    currentRide->rideDate = 2;
    LinkRideAtEnd(currentRide);
  }
  EXPECT_EQ(firstRide, first);
  EXPECT_EQ(first->pulse, 99);
  EXPECT_EQ(first->nextRide->prevRide, first);
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(RidesTest, ReleasedRidesAndUnusedStoreAreOutOfBoundsForTheSanitizer) {
  RideRecord* ride = AllocateRide();
  ASSERT_NE(ride, nullptr);
  RideRecord* next = AllocateRide();
  ReleaseRide(ride);
  const auto read = [](const RideRecord* r) { return *reinterpret_cast<const volatile uint8_t*>(&r->pulse); };
  EXPECT_DEATH(read(ride), "use-after-poison");
  EXPECT_DEATH(read(next + 1), "use-after-poison");  // never handed out
  EXPECT_EQ(read(next), 0);
  // Handed out again, it is a ride like any other.
  EXPECT_EQ(AllocateRide(), ride);
  EXPECT_EQ(read(ride), 0);
  ReleaseRide(ride);
  ReleaseRide(next);
}
#endif

TEST_F(RidesTest, ARideIsSmall) {
  // A ride and both its links in 40 bytes, and no bookkeeping beside it: rides
  // taken one after another lie side by side.
  EXPECT_LE(sizeof(RideRecord), 40u);
  RideRecord* a = AllocateRide();
  RideRecord* b = AllocateRide();
  EXPECT_EQ(b, a + 1);
  ReleaseRide(a);
  ReleaseRide(b);
}

TEST_F(RidesTest, AFileOfMoreRidesThanTheStoreHoldsLoadsAsWhenMemoryRunsOut) {
  // One ride beyond the bound, in a file with holes: its records read as zeros
  // and take no room on disk.
  WriteFile("Velomar.dat", "");
  std::filesystem::resize_file(dir / "Velomar.dat", (kMostRides + 1) * kRideFileRecordSize);
  EXPECT_FALSE(ReadRideFile());
  size_t count = 0;
  for (const RideRecord* r = firstRide; r != nullptr; r = r->nextRide) ++count;
  EXPECT_EQ(count, kMostRides);
  EXPECT_EQ(currentRide, lastRide);
  // Nor is a ride added beyond it; below it again, rides come as before.
  EXPECT_EQ(AllocateRide(), nullptr);
  currentRide = lastRide;
  DeleteCurrentRide();
  RideRecord* ride = AllocateRide();
  EXPECT_NE(ride, nullptr);
  ReleaseRide(ride);
}

}  // namespace

}  // namespace velomar
