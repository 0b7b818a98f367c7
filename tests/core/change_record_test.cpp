// Change records from elsewhere (a shared, synced or unpacked folder) through
// a writer and through a reader: a record that names anything but the
// journal's files and their temporary files, or is damaged, changes nothing
// outside the folder (a tree beside it is compared whole), touches no other
// file in it, loses no data file, and leaves the folder usable.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/program_exit.h"
#include "core/journal.h"
#include "platform/file_change.h"
#include "rides/ride_fixtures.h"

namespace velomar {

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Every entry under `root`, with its kind and content (a link: where it points).
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path rel = it->path().lexically_relative(root);
    const fs::file_status st = it->symlink_status();
    if (fs::is_symlink(st))
      tree[rel] = "link " + fs::read_symlink(it->path()).string();
    else if (fs::is_directory(st))
      tree[rel] = "folder";
    else if (fs::is_regular_file(st))
      tree[rel] = "file " + Bytes(it->path());
    else
      tree[rel] = "other";
  }
  return tree;
}

class ChangeRecordTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    FreshLists();
    FillList(Bike, {"Alpha", "Beta"});
    MakeRides(3);
    SaveListsAndRides({Bike, Start, Finish, Route, Weather, User1, User2});
    // Beside the folder: what no record may reach.
    sentinel = dir.string() + "-sentinel";
    fs::create_directories(sentinel / "out");
    Put(sentinel / "victim", "SECRET\n");
    Put(sentinel / "out" / "victim", "keep me\n");
    fs::create_symlink(sentinel / "victim", sentinel / "link");
    // In the folder, beside the journal: what no record may touch.
    Put(dir / "notes.txt", "a rider's notes\n");
    fs::create_directory(dir / "photos");
    Put(dir / "photos" / "a.jpg", "jpeg");
    fs::create_symlink("notes.txt", dir / "latest");
    fs::create_symlink(sentinel / "victim", dir / "outside");
    // A temporary file a planter left, in the pattern the program makes.
    Put(dir / ".Velomar.dat.1-0.tmp", "planted bytes");
    Put(dir / ".Bike.VM.1-0.tmp", "Planted\r\nAdd New Option\r\n");
    sentinelBefore = Tree(sentinel);
    folderBefore = Tree(dir);
  }
  void TearDown() override {
    fs::remove_all(sentinel);
    DataTest::TearDown();
  }

  // The folder as it was, the record and what recovery set aside apart.
  void ExpectFolderAsItWas(const std::string& stage) {
    std::map<std::string, std::string> now = Tree(dir);
    now.erase(kChangeRecordName);
    for (auto it = now.begin(); it != now.end();)
      it = it->first.rfind("Velomar.change.", 0) == 0 ? now.erase(it) : ++it;
    std::map<std::string, std::string> before = folderBefore;
    before.erase(kChangeRecordName);
    EXPECT_EQ(now, before) << stage;
    EXPECT_EQ(Tree(sentinel), sentinelBefore) << stage << ": outside the folder";
  }

  fs::path sentinel;
  std::map<std::string, std::string> sentinelBefore, folderBefore;
};

std::string Record(const std::string& steps) { return "Velomar change 2\n" + steps + "end\n"; }

struct Crafted {
  const char* what;
  std::string record;
  bool foreign;  // names other files; else damaged
};

std::vector<Crafted> CraftedRecords(const fs::path& sentinel) {
  const std::string abs = sentinel.string();
  const std::string rel = "../" + sentinel.filename().string();
  std::string binary(4096, '\0');
  std::mt19937 random(18);
  for (char& c : binary) c = static_cast<char>(random());
  return {
      {"an absolute path", "Velomar change 1\nerase " + abs + "/victim\nend\n", true},
      {"an absolute target", Record("replace .Velomar.dat.1-0.tmp " + abs + "/victim 13 00000000\n"), true},
      {"..", "Velomar change 1\nerase " + rel + "/victim\nend\n", true},
      {"a planted file onto ../out/victim",
       "Velomar change 1\nreplace .Velomar.dat.1-0.tmp " + rel + "/out/victim\nend\n", true},
      {"an encoded separator", "Velomar change 1\nerase ..%2F" + sentinel.filename().string() + "%2Fvictim\nend\n",
       true},
      {"an encoded absolute path", "Velomar change 1\nerase %2Ftmp%2Fvictim\nend\n", true},
      {"a NUL", Record("erase Velomar.dat%00.txt\nreplace .Bike.VM.1-0.tmp Bike.VM 1 00000000\n"), true},
      {"a raw NUL", Record(std::string("erase Velomar.dat\0x\n", 20) + "replace .Bike.VM.1-0.tmp Bike.VM 1 00000000\n"),
       true},
      {"control bytes", Record("replace .Bike.VM.1-0.tmp Bike.VM%1B]0;pwned%07 1 00000000\n"), true},
      {"a raw escape", Record("replace .Bike.VM.1-0.tmp \x1b]0;pwned\a 1 00000000\n"), true},
      {"a file not the journal's", "Velomar change 1\nerase notes.txt\nreplace .Bike.VM.1-0.tmp Bike.VM\nend\n", true},
      {"the record itself", Record("erase .Velomar.change\nreplace .Bike.VM.1-0.tmp Bike.VM 1 00000000\n"), true},
      {"a folder", "Velomar change 1\nerase photos\nreplace .Bike.VM.1-0.tmp Bike.VM\nend\n", true},
      {"a link", "Velomar change 1\nerase latest\nreplace .Bike.VM.1-0.tmp Bike.VM\nend\n", true},
      {"a link out", "Velomar change 1\nreplace .Bike.VM.1-0.tmp outside\nend\n", true},
      {"a data file as a temporary file", Record("replace Velomar.dat Bike.VM 1 00000000\n"), true},
      {"another file's temporary file", Record("replace .Bike.VM.1-0.tmp Velomar.dat 26 00000000\n"), true},
      {"a temporary file not in the pattern", Record("replace .Bike.VM.tmp Bike.VM 1 00000000\n"), true},
      {"one file twice",
       Record("replace .Bike.VM.1-0.tmp Bike.VM 1 00000000\nreplace .BIKE.VM.1-1.tmp BIKE.VM 1 00000000\n"), true},
      {"an erasure alone", "Velomar change 1\nerase Velomar.dat\nend\n", false},
      {"two erasures",
       "Velomar change 1\nerase Velomar.dat\nerase Bike.VM\nreplace .Routes.VM.1-0.tmp Routes.VM\nend\n", false},
      {"no step", Record(""), false},
      {"truncated", Record("replace .Bike.VM.1-0.tmp Bike.VM 27 0a0b0c0d\n").substr(0, 40), false},
      {"without its last line", "Velomar change 2\nreplace .Bike.VM.1-0.tmp Bike.VM 27 0a0b0c0d\n", false},
      {"a checksum of another form", Record("replace .Bike.VM.1-0.tmp Bike.VM 27 0A0B0C0D\n"), false},
      {"an unknown step", Record("move Bike.VM Routes.VM\n"), false},
      {"a later version", "Velomar change 3\nerase Velomar.dat\nend\n", false},
      {"huge", Record(std::string(2 << 20, 'x') + "\n"), false},
      {"binary", binary, false},
      {"empty", "", false},
  };
}

TEST_F(ChangeRecordTest, ARecordFromElsewhereIsSetAsideAndReachesNothing) {
  for (const Crafted& c : CraftedRecords(sentinel)) {
    SCOPED_TRACE(c.what);
    Put(dir / kChangeRecordName, c.record);

    // A reader passes it over, says so, and writes nothing.
    static std::vector<std::string> notices;
    notices.clear();
    ASSERT_NO_THROW(LoadJournal(JournalAccess::Reader, [](const std::string& text) { notices.push_back(text); }));
    EXPECT_EQ(ChainRides().size(), 3u);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], std::string(".Velomar.change ") + (c.foreign ? "names other files" : "is damaged") +
                              ": passed over (the next import or start of Velomar sets it aside)");
    EXPECT_EQ(Bytes(dir / kChangeRecordName), c.record);
    ExpectFolderAsItWas("after the reader");

    // A writer sets it aside and goes on.
    EXPECT_EQ(RecoverInterruptedChange(), std::string(".Velomar.change ") +
                                              (c.foreign ? "names other files" : "is damaged") +
                                              ": set aside as Velomar.change.refused");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / kChangeRecordName)));
    EXPECT_EQ(Bytes(dir / "Velomar.change.refused"), c.record);
    ExpectFolderAsItWas("after the writer");
    LoadJournal(JournalAccess::Writer, nullptr);
    EXPECT_EQ(ChainRides().size(), 3u);
    fs::remove(dir / "Velomar.change.refused");
  }
  // Usable: a change of several files goes through.
  AppendRide(kFirstDay + 9);
  SaveListsAndRides({Bike});
  LoadJournal(JournalAccess::Reader, nullptr);
  EXPECT_EQ(ChainRides().size(), 4u);
  EXPECT_EQ(Tree(sentinel), sentinelBefore);
  EXPECT_EQ(Bytes(dir / "notes.txt"), "a rider's notes\n");
}

// A record that is no regular file is never opened, and is set aside as it is.
TEST_F(ChangeRecordTest, ARecordThatIsNoFileIsSetAsideUnopened) {
  const struct {
    const char* what;
    void (*make)(const fs::path& record, const fs::path& sentinel);
  } cases[] = {
      {"a folder", [](const fs::path& r, const fs::path&) { fs::create_directory(r); }},
      {"a link out", [](const fs::path& r, const fs::path& s) { fs::create_symlink(s / "victim", r); }},
      {"a FIFO", [](const fs::path& r, const fs::path&) { mkfifo(r.c_str(), 0644); }},
  };
  alarm(20);  // an open() waiting on the FIFO ends the test rather than hanging it
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make(dir / kChangeRecordName, sentinel);
    ASSERT_NO_THROW(LoadJournal(JournalAccess::Reader, nullptr));
    EXPECT_EQ(RecoverInterruptedChange(), ".Velomar.change is damaged: set aside as Velomar.change.refused");
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir / "Velomar.change.refused")));
    fs::remove_all(dir / "Velomar.change.refused");
    ExpectFolderAsItWas("");
  }
  alarm(0);
}

// Set aside records keep their names: the next one takes the next free name.
TEST_F(ChangeRecordTest, SetAsideRecordsTakeFreeNames) {
  for (const char* expected : {"Velomar.change.refused", "Velomar.change.refused-2", "Velomar.change.refused-3"}) {
    Put(dir / kChangeRecordName, "Velomar change 2\nend\n");
    EXPECT_EQ(RecoverInterruptedChange(), std::string(".Velomar.change is damaged: set aside as ") + expected);
  }
  Put(dir / kChangeRecordName, "junk");
  EXPECT_EQ(DiscardInterruptedChange(), "Velomar.change.discarded");
  EXPECT_EQ(DiscardInterruptedChange(), "");
}

}  // namespace

}  // namespace velomar
