// Saves that do not finish: a process killed while it saves, a full disk and
// a read-only file system. After each, the files on disk are whole: the old
// content or the new, never a part.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "base/program_exit.h"
#include "core/journal.h"
#include "core/lists.h"
#include "core/rides.h"
#include "support/fixtures.h"

namespace velomar {

namespace {

void MakeChain(int rides, uint8_t mark) {
  FreeAllRides();
  for (int i = 0; i < rides; ++i) {
    currentRide = AllocateRide();
    currentRide->rideDate = 30000 + i;
    currentRide->miles = DoubleToReal6(10 + i % 50);
    currentRide->bike = 1;
    currentRide->reportMark = mark;
    InsertRideByDate();
  }
  currentRide = nullptr;
}

void MarkAll(uint8_t mark) {
  for (RideRecord* r = firstRide; r != nullptr; r = r->nextRide) r->reportMark = mark;
}

std::string ChainBytes() {
  std::string bytes;
  uint8_t record[kRideFileRecordSize];
  for (RideRecord* r = firstRide; r != nullptr; r = r->nextRide) {
    EncodeRide(*r, record);
    bytes.append(reinterpret_cast<char*>(record), sizeof record);
  }
  return bytes;
}

void FillList(AttributeList& list, const std::string& prefix) {
  for (int i = 0; i < 199; ++i) list.items[i] = prefix + std::to_string(i);
  list.items[199] = kAddNewOption;
  list.listCount = 200;
}

std::string ListBytes(const AttributeList& list) {
  std::string bytes;
  for (int i = 0; i < list.listCount; ++i) bytes += list.items[i] + "\r\n";
  return bytes;
}

class KilledSaveTest : public DataTest {};

TEST_F(KilledSaveTest, AKillDuringASaveLeavesTheOldFileOrTheNewOneWhole) {
  constexpr int kRides = 3000;
  constexpr int kKills = 150;
  MakeChain(kRides, 0);
  const std::string ridesA = ChainBytes();
  MarkAll(1);
  const std::string ridesB = ChainBytes();
  MarkAll(0);
  SaveRides();
  AttributeList& bike = attributeLists[Bike];
  FillList(bike, "Bike A ");
  const std::string listA = ListBytes(bike);
  FillList(bike, "Bike B ");
  const std::string listB = ListBytes(bike);
  FillList(bike, "Bike A ");
  SaveList(listFileNames[Bike], bike.items, bike.listCount);

  // Kills land anywhere from before the first save to a few saves in, on a
  // fast disk or a slow one.
  const auto t0 = std::chrono::steady_clock::now();
  SaveRides();
  SaveList(listFileNames[Bike], bike.items, bike.listCount);
  const auto oneRound = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
  const unsigned maxDelay = static_cast<unsigned>(std::max<long>(2000, 3 * oneRound.count()));
  std::mt19937 random(12345);
  int sawA = 0, sawB = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Saves for ever, alternating the two contents of each file.
      close(ready[0]);
      if (write(ready[1], "r", 1) != 1) _exit(2);
      for (uint8_t mark = 1;; mark ^= 1) {
        MarkAll(mark);
        SaveRides();
        FillList(bike, mark ? "Bike B " : "Bike A ");
        SaveList(listFileNames[Bike], bike.items, bike.listCount);
      }
    }
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    usleep(std::uniform_int_distribution<unsigned>(0, maxDelay)(random));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended on its own: " << status;

    const std::string rides = ReadFile("Velomar.dat");
    ASSERT_TRUE(rides == ridesA || rides == ridesB) << "kill " << kill << ": ride file of " << rides.size() << " bytes";
    (rides == ridesA ? sawA : sawB)++;
    const std::string list = ReadFile("Bike.VM");
    ASSERT_TRUE(list == listA || list == listB) << "kill " << kill << ": list file of " << list.size() << " bytes";
  }
  int leftovers = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string()[0] == '.') ++leftovers;
  std::cout << kKills << " kills within " << maxDelay << " us: old content " << sawA << " times, new " << sawB
            << " times; " << leftovers << " temporary files left by kills mid-save\n";
  // The next save clears what the killed processes left.
  SaveRides();
  SaveList(listFileNames[Bike], bike.items, bike.listCount);
  for (const auto& e : std::filesystem::directory_iterator(dir)) EXPECT_NE(e.path().filename().string()[0], '.');
  // The kills must have landed while saves were under way, not only between them.
  EXPECT_GT(sawA, 0);
  EXPECT_GT(sawB, 0);
}

// A small file system of its own, mounted over a folder of the test directory
// (needs root, as CI has; skipped elsewhere).
class SmallFileSystemTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    fs = dir / "fs";
    std::filesystem::create_directory(fs);
  }
  void TearDown() override {
    std::filesystem::current_path(dir);
    if (mounted) umount2(fs.c_str(), MNT_DETACH);
    DataTest::TearDown();
  }
  bool Mount(const char* options) {
    if (geteuid() != 0) return false;
    mounted = mount("tmpfs", fs.c_str(), "tmpfs", 0, options) == 0;
    if (mounted) std::filesystem::current_path(fs);
    return mounted;
  }
  std::string Read(const std::string& name) { return ReadFile("fs/" + name); }
  size_t Entries() {
    return static_cast<size_t>(
        std::distance(std::filesystem::directory_iterator(fs), std::filesystem::directory_iterator()));
  }
  // Runs a save that must fail and returns the reason it gave.
  template <typename F>
  std::string FailingSave(F save) {
    try {
      save();
    } catch (const RunTimeError& e) {
      std::cout << "  run-time error: " << e.what() << "\n";
      return e.reason;
    }
    ADD_FAILURE() << "the save did not fail";
    return {};
  }
  std::filesystem::path fs;
  bool mounted = false;
};

TEST_F(SmallFileSystemTest, ASaveOntoAFullDiskFailsAndKeepsTheOldFiles) {
  if (!Mount("size=64k,nr_inodes=64")) GTEST_SKIP() << "needs root to mount a small tmpfs";
  MakeChain(10, 0);
  SaveRides();
  const std::string oldRides = ChainBytes();
  const std::string oldList = "Road\r\nAdd New Option\r\n";
  WriteFile("fs/Bike.VM", oldList);

  MakeChain(5000, 1);  // 155 000 bytes: more than the disk holds
  EXPECT_EQ(FailingSave([] { SaveRides(); }), "No space left on device");
  EXPECT_EQ(Read("Velomar.dat"), oldRides);
  EXPECT_EQ(Entries(), 2u);  // no temporary file stays behind

  // Fill the rest of the disk, then save a list.
  {
    std::FILE* filler = std::fopen("filler", "wb");
    ASSERT_NE(filler, nullptr);
    std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }
  AttributeList& bike = attributeLists[Bike];
  FillList(bike, "A rather long name ");
  EXPECT_EQ(FailingSave([&] { SaveList("Bike.VM", bike.items, bike.listCount); }), "No space left on device");
  EXPECT_EQ(Read("Bike.VM"), oldList);
  EXPECT_EQ(Entries(), 3u);
}

// A change of the ride file and a list that runs out of room anywhere before its
// intent record is in place (the new ride file too big, or no inode left for
// the record itself) replaces neither file.
TEST_F(SmallFileSystemTest, AChangeOfSeveralFilesOntoAFullDiskReplacesNothing) {
  struct Case {
    const char* what;
    const char* options;
    int newRides;
  };
  const Case cases[] = {
      {"the new ride file does not fit", "size=64k,nr_inodes=64", 5000},
      // The root, the two files and their two temporary files: no inode for the record.
      {"the intent record does not fit", "size=1m,nr_inodes=5", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!Mount(c.options)) GTEST_SKIP() << "needs root to mount a small tmpfs";
    MakeChain(10, 0);
    SaveRides();
    const std::string oldRides = ChainBytes();
    const std::string oldList = "Road\r\nAdd New Option\r\n";
    WriteFile("fs/Bike.VM", oldList);
    MakeChain(c.newRides, 1);
    FillList(attributeLists[Bike], "Bike ");
    EXPECT_EQ(FailingSave([] { SaveListsAndRides({Bike}); }), "No space left on device");
    EXPECT_EQ(Read("Velomar.dat"), oldRides);
    EXPECT_EQ(Read("Bike.VM"), oldList);
    EXPECT_EQ(Entries(), 2u);  // no temporary file, no record
    std::filesystem::current_path(dir);
    ASSERT_EQ(umount2(fs.c_str(), MNT_DETACH), 0);
    mounted = false;
  }
}

TEST_F(SmallFileSystemTest, ASaveOntoAReadOnlyFileSystemFailsAndKeepsTheOldFiles) {
  const std::string oldList = "Road\r\nAdd New Option\r\n";
  if (geteuid() == 0) {
    // Permissions do not stop root; a read-only mount does.
    if (!Mount("size=1m")) GTEST_SKIP() << "cannot mount a tmpfs here";
  } else {
    std::filesystem::current_path(fs);
  }
  MakeChain(10, 0);
  SaveRides();
  const std::string oldRides = ChainBytes();
  WriteFile("fs/Bike.VM", oldList);
  if (mounted) {
    ASSERT_EQ(mount(nullptr, fs.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  } else {
    std::filesystem::permissions(fs, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  const std::string reason = mounted ? "Read-only file system" : "Permission denied";

  MakeChain(20, 1);
  EXPECT_EQ(FailingSave([] { SaveRides(); }), reason);
  FreeAllRides();  // an empty chain erases the file: refused as well
  EXPECT_EQ(FailingSave([] { SaveRides(); }), reason);
  const std::string items[] = {"Track", kAddNewOption};
  EXPECT_EQ(FailingSave([&] { SaveList("Bike.VM", items, 2); }), reason);

  EXPECT_EQ(Read("Velomar.dat"), oldRides);
  EXPECT_EQ(Read("Bike.VM"), oldList);
  EXPECT_EQ(Entries(), 2u);
  if (!mounted) std::filesystem::permissions(fs, std::filesystem::perms::owner_all);
}

}  // namespace

}  // namespace velomar
