// The journal's files as one whole: changes spanning the ride file and a list
// file, interrupted at every step or refused before any step; the new item that
// rides without a value must not take over; the temporary file's mode; what is
// not a regular file; loading for a reader that writes nothing.
#include "core/journal.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/program_exit.h"
#include "core/app.h"
#include "platform/file_change.h"
#include "rides/ride_fixtures.h"

namespace velomar {

namespace {

namespace fs = std::filesystem;

std::string ListBytes(const AttributeList& list) {
  std::string bytes;
  for (int i = 0; i < list.listCount; ++i) bytes += list.items[i] + "\r\n";
  return bytes;
}

std::string ChainBytes() {
  std::string bytes;
  for (RideRecord* r = firstRide; r != nullptr; r = r->nextRide) bytes += RideBytes(*r);
  return bytes;
}

// Every entry of the directory and its bytes: what a reader must not change.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string bytes;
    if (e.is_regular_file()) {
      std::FILE* f = std::fopen(e.path().c_str(), "rb");
      char buf[4096];
      size_t n;
      while (f != nullptr && (n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
      if (f != nullptr) std::fclose(f);
    }
    files[e.path().filename().string()] = bytes;
  }
  return files;
}

// The rider's bikes Alpha, Beta, Gamma, Delta; four rides on Alpha, Gamma,
// Delta and Alpha, so Beta is used by none.
class JournalTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    FreshLists();
    FillList(Bike, {"Alpha", "Beta", "Gamma", "Delta"});
    for (const uint8_t bike : std::initializer_list<uint8_t>{1, 3, 4, 1}) AppendRide(kFirstDay + ++rides)->bike = bike;
    for (int kind = Bike; kind <= User2; ++kind) {
      const AttributeList& list = ListOf(static_cast<ListKind>(kind));
      SaveList(listFileNames[kind], list.items, list.listCount);
    }
    SaveRides();
    oldRides = ReadFile("Velomar.dat");
    oldList = ReadFile("Bike.VM");
  }
  void TearDown() override {
    SetFileChangeHook(nullptr);
    SetTemporaryFileHook(nullptr);
    for (const std::string& path : mounts) umount2(path.c_str(), MNT_DETACH);
    DataTest::TearDown();
  }

  // What the next start reads: the Bike list's file and the ride file ("" when there is none).
  std::pair<std::string, std::string> Pair() const {
    return {ReadFile("Bike.VM"), fs::exists(dir / "Velomar.dat") ? ReadFile("Velomar.dat") : std::string("-")};
  }
  // The same as a reader loads it, without touching the files.
  std::pair<std::string, std::string> PairAsReaderLoads() {
    LoadJournal(JournalAccess::Reader, nullptr);
    const std::string chain = ChainBytes();
    return {ListBytes(ListOf(Bike)), chain.empty() ? std::string("-") : chain};
  }
  // The same as a reading that hands the rides over loads them (the chain
  // left as it is); `readings` gets how many readings were begun, and
  // `whileReading` is called once, when the first rides are handed over.
  std::pair<std::string, std::string> PairAsHandedOver(int* readings = nullptr,
                                                       const std::function<void()>& whileReading = {}) {
    int begun = 0;
    bool interrupted = false;
    std::string handed;
    ReadJournalRides(
        nullptr,
        [&] {
          ++begun;
          handed.clear();
        },
        [&](const RideRecord* batch, size_t count) {
          for (size_t i = 0; i < count; ++i) handed += RideBytes(batch[i]);
          if (whileReading && !interrupted) whileReading(), interrupted = true;
        });
    if (readings != nullptr) *readings = begun;
    return {ListBytes(ListOf(Bike)), handed.empty() ? std::string("-") : handed};
  }
  size_t LeftOvers() const {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string()[0] == '.';
    return n;
  }

  // Stops this process from writing `name`: a read-only bind mount for root,
  // whom a file's mode does not stop, the mode for anyone else.
  bool MakeReadOnly(const std::string& name) {
    const std::string path = (dir / name).string();
    if (geteuid() != 0) return chmod(path.c_str(), 0444) == 0;
    if (mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    mounts.push_back(path);
    return mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }

  int rides = 0;
  std::string oldRides, oldList;
  std::vector<std::string> mounts;
};

// List maintenance's two changes and the last ride's deletion with a new list.
void DeleteBeta() {
  AttributeList& list = ListOf(Bike);
  for (int h = 2; h < list.listCount; ++h) list.items[h - 1] = list.items[h];
  list.items[--list.listCount].clear();
  for (RideRecord* r = firstRide; r != nullptr; r = r->nextRide)
    if (r->bike > 2) --r->bike;
}
void MoveGammaToTop() {
  AttributeList& list = ListOf(Bike);
  const std::string gamma = list.items[2];
  list.items[2] = list.items[1];
  list.items[1] = list.items[0];
  list.items[0] = gamma;
  for (RideRecord* r = firstRide; r != nullptr; r = r->nextRide)
    r->bike = static_cast<uint8_t>(r->bike < 3 ? r->bike + 1 : r->bike == 3 ? 1 : r->bike);
}
void DeleteEveryRideAndRenameAlpha() {
  FreeAllRides();
  ListOf(Bike).items[0] = "Omega";
}

struct Change {
  const char* name;
  void (*make)();
};
const Change kChanges[] = {
    {"delete Beta", DeleteBeta},
    {"move Gamma to the top", MoveGammaToTop},
    {"erase the ride file", DeleteEveryRideAndRenameAlpha},
};

// A process that saves the Bike list and the rides as one change and ends at
// `stopAt` of the change's steps, as a kill there would leave the folder.
// True when that process ended as planned.
bool SaveStoppedAtStep(int stopAt) {
  static int stepToStop;
  stepToStop = stopAt;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    SetFileChangeHook([](int step) {
      if (step == stepToStop) _exit(0);
    });
    SaveListsAndRides({Bike});
    _exit(0);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status);
}

// A kill at each step of the change: before the intent record is in place the
// next start finds the old pair, from then on the new pair, whole.
TEST_F(JournalTest, AChangeKilledAtAnyStepIsOldAndOldOrNewAndNew) {
  for (const Change& change : kChanges) {
    for (int killAt = 0; killAt <= 5; ++killAt) {
      SCOPED_TRACE(std::string(change.name) + ", killed at step " + std::to_string(killAt));
      WriteFile("Bike.VM", oldList);
      WriteFile("Velomar.dat", oldRides);
      const std::pair<std::string, std::string> oldPair = Pair();
      LoadJournal(JournalAccess::Writer, nullptr);
      change.make();
      const std::string newRides = ChainBytes();
      const std::pair<std::string, std::string> newPair{ListBytes(ListOf(Bike)), newRides.empty() ? "-" : newRides};

      ASSERT_TRUE(SaveStoppedAtStep(killAt));

      const auto& expected = killAt == 0 ? oldPair : newPair;
      const auto before = Snapshot(dir);
      EXPECT_EQ(PairAsReaderLoads(), expected) << "as a reader loads it";
      EXPECT_EQ(Snapshot(dir), before) << "the reader wrote";
      RecoverInterruptedChange();
      EXPECT_EQ(Pair(), expected) << "after recovery";
      EXPECT_EQ(LeftOvers(), 0u) << "record or temporary files left";
    }
  }
}

// Rides handed over one reading at a time come from the change as recovery
// will leave it, like a loaded chain, and the reader writes nothing; a change
// whose new content is missing is refused.
TEST_F(JournalTest, RidesHandedOverAreThoseOfAPendingChangeAsRecoveryWillLeaveIt) {
  for (const Change& change : kChanges) {
    for (int killAt = 0; killAt <= 5; ++killAt) {
      SCOPED_TRACE(std::string(change.name) + ", killed at step " + std::to_string(killAt));
      WriteFile("Bike.VM", oldList);
      WriteFile("Velomar.dat", oldRides);
      const std::pair<std::string, std::string> oldPair = Pair();
      LoadJournal(JournalAccess::Writer, nullptr);
      change.make();
      const std::string newRides = ChainBytes();
      const std::pair<std::string, std::string> newPair{ListBytes(ListOf(Bike)), newRides.empty() ? "-" : newRides};

      ASSERT_TRUE(SaveStoppedAtStep(killAt));

      const auto before = Snapshot(dir);
      EXPECT_EQ(PairAsHandedOver(), killAt == 0 ? oldPair : newPair);
      EXPECT_EQ(ChainBytes(), newRides) << "the chain was touched";
      EXPECT_EQ(Snapshot(dir), before) << "the reader wrote";
      RecoverInterruptedChange();
    }
  }
  WriteFile("Bike.VM", oldList);
  WriteFile("Velomar.dat", oldRides);
  LoadJournal(JournalAccess::Writer, nullptr);
  DeleteBeta();
  ASSERT_TRUE(SaveStoppedAtStep(1));
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(".Velomar.dat.", 0) == 0) fs::remove(e.path());
  const auto before = Snapshot(dir);
  try {
    PairAsHandedOver();
    ADD_FAILURE() << "read without the new ride file";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.file, kChangeRecordName);
    EXPECT_NE(e.reason.find("the new content of Velomar.dat is missing"), std::string::npos) << e.reason;
  }
  EXPECT_EQ(Snapshot(dir), before);
}

// A writer's commit while the rides are handed over: they are handed over
// again from the first ride, with the lists of the same change.
TEST_F(JournalTest, RidesHandedOverAreReadAgainWhenAWriterCommitsMeanwhile) {
  std::pair<std::string, std::string> committed;
  int readings = 0;
  const std::pair<std::string, std::string> handed = PairAsHandedOver(&readings, [&] {
    DeleteBeta();
    SaveListsAndRides({Bike});
    committed = {ListBytes(ListOf(Bike)), ChainBytes()};
  });
  EXPECT_EQ(readings, 2);
  EXPECT_NE(committed.first, oldList);
  EXPECT_EQ(handed, committed);
}

// A failure found before anything is replaced replaces nothing, whichever of
// the two files cannot be written.
TEST_F(JournalTest, AChangeThatCannotWriteEveryFileReplacesNothing) {
  struct Case {
    const char* readOnly;
    void (*make)();
  };
  const Case cases[] = {
      {"Velomar.dat", DeleteBeta},
      {"Bike.VM", DeleteBeta},
      {"Velomar.dat", MoveGammaToTop},
      {"Bike.VM", MoveGammaToTop},
      {"Velomar.dat", DeleteEveryRideAndRenameAlpha},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.readOnly);
    LoadJournal(JournalAccess::Writer, nullptr);
    if (!MakeReadOnly(c.readOnly)) GTEST_SKIP() << "cannot make a file read-only here";
    c.make();
    try {
      SaveListsAndRides({Bike});
      ADD_FAILURE() << "the change was made";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.file, c.readOnly);
    }
    EXPECT_EQ(ReadFile("Bike.VM"), oldList);
    EXPECT_EQ(ReadFile("Velomar.dat"), oldRides);
    EXPECT_EQ(LeftOvers(), 0u);
    for (const std::string& path : mounts) umount2(path.c_str(), MNT_DETACH);
    mounts.clear();
    chmod((dir / c.readOnly).c_str(), 0644);
  }
}

TEST_F(JournalTest, ARecordLeftBehindIsCarriedOutAtTheNextStartOfTheMenuProgram) {
  DeleteBeta();
  ASSERT_TRUE(SaveStoppedAtStep(1));
  ASSERT_TRUE(fs::exists(dir / kChangeRecordName));
  const std::string newList = ListBytes(ListOf(Bike));
  FreeAllRides();
  StartUp([] {});
  EXPECT_FALSE(fs::exists(dir / kChangeRecordName));
  EXPECT_EQ(ReadFile("Bike.VM"), newList);
  EXPECT_EQ(ListOf(Bike).Item(firstRide->nextRide->bike), "Gamma");
}

// While a change waits to be finished, a save of another file does not take
// the change's temporary files for leftovers; a damaged record is never
// guessed at: it is set aside under a name that says so, with a warning, and
// the folder is usable again.
TEST_F(JournalTest, APendingChangeKeepsItsTemporaryFilesAndADamagedOneIsSetAside) {
  DeleteBeta();
  const std::string newList = ListBytes(ListOf(Bike));
  ASSERT_TRUE(SaveStoppedAtStep(1));
  const std::string record = ReadFile(kChangeRecordName);
  SaveRides();  // another writer's single save, as before recovery
  SaveList("Bike.VM", ListOf(Bike).items, ListOf(Bike).listCount);
  EXPECT_EQ(LeftOvers(), 3u);  // the record and the change's two temporary files
  EXPECT_EQ(RecoverInterruptedChange(), "");
  EXPECT_EQ(ReadFile("Bike.VM"), newList);
  EXPECT_EQ(LeftOvers(), 0u);

  const auto before = Snapshot(dir);
  for (const std::string& damaged :
       {record.substr(0, record.size() - 4), std::string("Velomar change 1\nmove a b\nend\n"),
        std::string("Velomar change 1\nerase %G1\nend\n")}) {
    SCOPED_TRACE(damaged);
    WriteFile(kChangeRecordName, damaged);
    EXPECT_EQ(RecoverInterruptedChange(), ".Velomar.change is damaged: set aside as Velomar.change.refused");
    EXPECT_EQ(ReadFile("Velomar.change.refused"), damaged);
    fs::remove(dir / "Velomar.change.refused");
    EXPECT_EQ(Snapshot(dir), before);
    SaveListsAndRides({Bike});
  }
}

// A folder or a FIFO in the place of a file of the change stops its recovery
// before any step, rather than half-way through it.
TEST_F(JournalTest, AChangeIsNotFinishedHalfWayWhenAFileIsNoFile) {
  DeleteBeta();
  ASSERT_TRUE(SaveStoppedAtStep(1));
  fs::remove(dir / "Velomar.dat");
  fs::create_directory(dir / "Velomar.dat");
  const auto before = Snapshot(dir);
  try {
    RecoverInterruptedChange();
    ADD_FAILURE() << "recovered";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.file, "Velomar.dat");
    EXPECT_EQ(e.reason, "Is a directory");
  }
  EXPECT_EQ(Snapshot(dir), before);
  EXPECT_EQ(ReadFile("Bike.VM"), oldList);
}

// A journal linked to files of its own folder whose names have blanks and a
// per cent sign: the record names the journal's files, and recovery renames
// onto the files the links name.
TEST_F(JournalTest, AChangeOfLinkedFilesIsCarriedOutWhereTheLinksPoint) {
  fs::rename(dir / "Velomar.dat", dir / "my rides 100%.dat");
  fs::create_symlink("my rides 100%.dat", dir / "Velomar.dat");
  fs::rename(dir / "Bike.VM", dir / "bikes");
  fs::create_symlink("../" + dir.filename().string() + "/bikes", dir / "Bike.VM");
  DeleteBeta();
  const std::string newRides = ChainBytes();
  ASSERT_TRUE(SaveStoppedAtStep(1));
  const std::string record = ReadFile(kChangeRecordName);
  EXPECT_NE(record.find(" Velomar.dat "), std::string::npos) << record;
  EXPECT_NE(record.find(" Bike.VM "), std::string::npos) << record;
  EXPECT_EQ(RecoverInterruptedChange(), "");
  EXPECT_TRUE(fs::is_symlink(dir / "Velomar.dat"));
  EXPECT_TRUE(fs::is_symlink(dir / "Bike.VM"));
  EXPECT_TRUE(ReadFile("my rides 100%.dat") == newRides);
  EXPECT_EQ(ReadFile("bikes"), ListBytes(ListOf(Bike)));
  EXPECT_EQ(LeftOvers(), 0u);
}

// Bikes Trek and Cube; rides 1 and 3 were saved without a bike, so they hold
// the entry's number, 3.
TEST_F(JournalTest, ANewItemLeavesRidesWithoutAValueOnTheEntry) {
  struct Case {
    const char* name;
    int forRide;             // the ride the item is added for (0: a ride not in the chain)
    bool withCopy;           // a copy of ride 2 kept for Quit, holding the entry's number
    std::vector<int> bikes;  // the four rides' bike numbers afterwards
    int moved;
  };
  const Case cases[] = {
      {"a new ride", 0, false, {4, 1, 4, 2}, 2},
      {"ride 1 gets the item", 1, false, {3, 1, 4, 2}, 1},
      {"ride 3 gets it, the copy follows", 3, true, {4, 1, 3, 2}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeAllRides();
    FillList(Bike, {"Trek", "Cube"});
    for (const uint8_t bike : std::initializer_list<uint8_t>{3, 1, 3, 2}) AppendRide(kFirstDay)->bike = bike;
    const std::vector<RideRecord*> chain = ChainRides();
    RideRecord copy = *chain[2];
    RideRecord* forRide = c.forRide == 0 ? nullptr : chain[static_cast<size_t>(c.forRide - 1)];
    int moved = -1;
    EXPECT_EQ(AddItemBeforeEntry(Bike, "Fox", forRide, c.withCopy ? &copy : nullptr, &moved), 3);
    EXPECT_EQ(moved, c.moved);
    EXPECT_EQ(ListBytes(ListOf(Bike)), "Trek\r\nCube\r\nFox\r\nAdd New Option\r\n");
    std::vector<int> bikes;
    for (RideRecord* r : chain) bikes.push_back(r->bike);
    EXPECT_EQ(bikes, c.bikes);
    if (c.withCopy) {
      EXPECT_EQ(copy.bike, 4);
    }
  }
  // A list whose file was emptied: the item comes first, the entry behind it.
  ListOf(Route) = AttributeList{};
  EXPECT_EQ(AddItemBeforeEntry(Route, "A name longer than twenty", nullptr), 1);
  EXPECT_EQ(ListBytes(ListOf(Route)), "A name longer than t\r\nAdd New Option\r\n");
  EXPECT_EQ(firstRide->route, 2);
  // A full list takes nothing.
  AttributeList& weather = ListOf(Weather);
  for (int i = 0; i < kListSlots; ++i) weather.items[i] = "w" + std::to_string(i);
  weather.listCount = kListSlots;
  EXPECT_EQ(AddItemBeforeEntry(Weather, "Sun", nullptr), 0);
  EXPECT_EQ(weather.items[kListSlots - 1], "w199");
  EXPECT_EQ(firstRide->weather, 1);
}

mode_t modeAtCreation;
void NoteModeAtCreation(int fd) {
  struct stat st;
  modeAtCreation = fstat(fd, &st) == 0 ? st.st_mode & 07777 : 07777;
}

// The temporary file that will replace a journal is never open to more people
// than the journal, not even for the moment before its mode is set.
TEST_F(JournalTest, TheTemporaryFileIsNeverWiderThanTheFileItReplaces) {
  struct Case {
    mode_t mode;  // of the file replaced; 0: a new file
    mode_t umask;
    mode_t final;
  };
  const Case cases[] = {
      {0600, 022, 0600}, {0640, 022, 0640}, {0644, 077, 0644}, {0666, 022, 0666}, {0, 022, 0644}, {0, 077, 0600},
  };
  SetTemporaryFileHook(NoteModeAtCreation);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " under umask " + std::to_string(c.umask));
    fs::remove(dir / "User1.VM");
    if (c.mode != 0) {
      WriteFile("User1.VM", "x\r\n");
      ASSERT_EQ(chmod((dir / "User1.VM").c_str(), c.mode), 0);
    }
    const mode_t previous = umask(c.umask);
    modeAtCreation = 07777;
    SaveList("User1.VM", ListOf(User1).items, 1);
    umask(previous);
    EXPECT_EQ(modeAtCreation & ~c.final, 0u) << "created as " << std::oct << modeAtCreation;
    struct stat st;
    ASSERT_EQ(stat((dir / "User1.VM").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.final);
  }
  // Root keeps a rider's file theirs; until it is, nobody else may read it.
  if (geteuid() != 0) return;
  ASSERT_EQ(chown((dir / "User1.VM").c_str(), 4321, 4321), 0);
  ASSERT_EQ(chmod((dir / "User1.VM").c_str(), 0640), 0);
  SaveList("User1.VM", ListOf(User1).items, 1);
  EXPECT_EQ(modeAtCreation & 077, 0u);
  struct stat st;
  ASSERT_EQ(stat((dir / "User1.VM").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4321u);
}

// A FIFO would hold the start in open(); a device would be read for ever.
TEST_F(JournalTest, OnlyRegularFilesAreReadOrReplaced) {
  struct Case {
    const char* name;
    std::function<void()> make;
    std::function<void()> act;
    const char* operation;
  };
  const Case cases[] = {
      {"Velomar.dat", [&] { mkfifo("Velomar.dat", 0644); }, [] { ReadRideFile(); }, "opening"},
      {"Bike.VM", [&] { fs::create_symlink("/dev/zero", "Bike.VM"); }, [] { LoadLists(); }, "opening"},
      {"Routes.VM", [&] { mkfifo("Routes.VM", 0644); }, [] { SaveList("Routes.VM", ListOf(Route).items, 1); },
       "replacing"},
      {"Velomar.dat",
       [&] {
         mkfifo("fifo", 0644);
         fs::create_symlink("fifo", "Velomar.dat");
       },
       [] {
         FreeAllRides();
         SaveRides();
       },
       "erasing"},
      {"Velomar.dat", [&] { mkfifo("Velomar.dat", 0644); },
       [] {
         FreeAllRides();
         SaveListsAndRides({Bike});
       },
       "erasing"},
  };
  alarm(20);  // a wait in open() ends the test rather than hanging it
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + c.name);
    fs::remove(dir / c.name);
    c.make();
    try {
      c.act();
      ADD_FAILURE() << "no error";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.operation, c.operation);
      EXPECT_EQ(e.file, c.name);
      EXPECT_EQ(e.reason, "Not a regular file");
    }
    EXPECT_FALSE(fs::is_regular_file(dir / c.name)) << "replaced by a file";
    fs::remove(dir / c.name);
    fs::remove(dir / "fifo");
  }
  alarm(0);
  EXPECT_EQ(ReadFile("Bike.VM"), "");
  EXPECT_EQ(LeftOvers(), 0u);
}

TEST_F(JournalTest, AReaderWritesNothingAndReadsMissingListsAsTheEntry) {
  fs::remove(dir / "Weather.VM");
  fs::remove(dir / "User2.VM");
  std::string big;
  for (int i = 0; i < 250; ++i) big += "Bike " + std::to_string(i) + "\r\n";
  WriteFile("Bike.VM", big);
  const auto before = Snapshot(dir);
  static std::vector<std::string> notices;
  notices.clear();
  LoadJournal(JournalAccess::Reader, [](const std::string& text) { notices.push_back(text); });
  EXPECT_EQ(Snapshot(dir), before);
  EXPECT_EQ(ListOf(Weather).listCount, 1);
  EXPECT_EQ(ListOf(Weather).items[0], kAddNewOption);
  EXPECT_EQ(ListOf(Bike).listCount, kListSlots);
  EXPECT_EQ(notices, (std::vector<std::string>{"Bike.VM has over 199 items: only the first 199 are read"}));
  EXPECT_EQ(ChainBytes(), oldRides);

  // A writer loads as the menu program starts: the lists are made, the copy kept.
  notices.clear();
  LoadJournal(JournalAccess::Writer, [](const std::string& text) { notices.push_back(text); });
  EXPECT_EQ(ReadFile("Weather.VM"), "Add New Option\r\n");
  EXPECT_EQ(ReadFile("Bike.bak"), big);
  EXPECT_EQ(notices, (std::vector<std::string>{"Bike.VM has over 199 items: the whole file is kept in Bike.bak"}));
}

// A writer commits the journal back and forth between two states in which
// every ride is on the bike X: X first and the rides on 1, or X second and
// the rides on 2. A reader must never see a ride on Y.
TEST_F(JournalTest, AReaderNeverMixesTwoChanges) {
  FillList(Bike, {"X", "Y"});
  for (RideRecord* r = firstRide; r != nullptr; r = r->nextRide) r->bike = 1;
  SaveListsAndRides({Bike});
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int state = 1;; state ^= 1) {
      FillList(Bike, {state ? "Y" : "X", state ? "X" : "Y"});
      for (RideRecord* r = firstRide; r != nullptr; r = r->nextRide) r->bike = static_cast<uint8_t>(1 + state);
      SaveListsAndRides({Bike});
    }
  }
  int firstSeen = 0;
  for (int read = 0; read < 300; ++read) {
    LoadJournal(JournalAccess::Reader, nullptr);
    ASSERT_NE(firstRide, nullptr);
    for (RideRecord* r = firstRide; r != nullptr; r = r->nextRide)
      ASSERT_EQ(ListOf(Bike).Item(r->bike), "X") << "read " << read << ": list and rides of two changes";
    firstSeen += firstRide->bike == 1;
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  std::printf("300 reads during commits: %d of the first state, %d of the second\n", firstSeen, 300 - firstSeen);
}

}  // namespace

}  // namespace velomar
