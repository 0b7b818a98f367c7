/*
 * Drives the list files through disk: a test writes raw bytes, calls LoadLists, and compares the
 * global attributeLists with the items expected, often going on to SaveList and reading the bytes
 * back. Load must come before such a save, since the saved items are taken straight from the
 * loaded arrays. Loading covers seven files at once, so tests about one list usually write valid
 * copies of the others first. Together the cases fix the limits the two calls share: 20 characters
 * an item, 199 items plus a closing "Add New Option", and a backup when a file holds more.
 */
#include "core/lists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/rides.h"
#include "screen/screen.h"
#include "support/fixtures.h"

namespace velomar {

namespace {

// Indexed by list number. The empty string at index 0 only fills the slot, so that Bike.VM sits at
// index 1, and loops here run from Bike to User2.
const char* const kNames[8] = {"",          "Bike.VM",    "Starts.VM", "Finishes.VM",
                               "Routes.VM", "Weather.VM", "User1.VM",  "User2.VM"};
const std::string kAdd = "Add New Option";

std::vector<std::string> Items(const AttributeList& list) {
  // Copies just the first listCount slots, so a comparison checks number and order of items as
  // well as their text. The array counts from 0, while Item() counts from 1.
  return std::vector<std::string>(list.items, list.items + list.listCount);
}

std::set<std::string> DirectoryNames(const std::filesystem::path& dir) {
  std::set<std::string> names;
  // Keeps names exactly as the directory spells them, which lets a test tell BIKE.VM from Bike.VM.
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class ListsTest : public DataTest {
 protected:
  // Writes the six other lists so only Bike is under test.
  void OtherListsPresent() {
    for (int k = Start; k <= User2; ++k) WriteFile(kNames[k], kAdd + "\r\n");
  }
};

TEST_F(ListsTest, FirstRunLeavesSevenOneLineFilesAndNoRideFile) {
  // The program's own table has to agree with kNames before the loops below can use kNames to
  // stand for it.
  for (int k = Bike; k <= User2; ++k) EXPECT_EQ(listFileNames[k], kNames[k]);
  LoadLists();
  LoadRides();
  std::set<std::string> expected;
  for (int k = Bike; k <= User2; ++k) {
    expected.insert(kNames[k]);
    EXPECT_EQ(ReadFile(kNames[k]), "Add New Option\r\n");
    EXPECT_EQ(Items(attributeLists[k]), std::vector<std::string>{kAdd});
  }
  // Comparing the whole directory, not just the seven names, also catches a ride file or backup
  // that loading should not have created.
  EXPECT_EQ(DirectoryNames(dir), expected);
  EXPECT_EQ(firstRide, nullptr);
}

TEST_F(ListsTest, LineRules) {
  // Each row gives the bytes of Bike.VM and the items they must load as. In "Road\r\r\n" the first
  // CR ends "Road" and the CR LF pair ends a second, empty line, hence the items "Road" and "".
  // When adding rows, mind that a \x escape takes in every hex digit after it: "\x1aJunk" works
  // because J is not one.
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> items;
  } cases[] = {
      {"CR LF", "Road\r\nMountain\r\nAdd New Option\r\n", {"Road", "Mountain", kAdd}},
      {"CR alone", "Road\rMountain\rAdd New Option\r", {"Road", "Mountain", kAdd}},
      {"last line without end", "Road\r\nAdd New Option", {"Road", kAdd}},
      {"empty line in the middle", "Road\r\n\r\nMountain\r\nAdd New Option\r\n", {"Road", "", "Mountain", kAdd}},
      {"empty line by CR CR LF", "Road\r\r\nAdd New Option\r\n", {"Road", "", kAdd}},
      {"Ctrl-Z ends the file", "Road\r\nAdd New Option\r\n\x1aJunk\r\nMore\r\n", {"Road", kAdd}},
      {"Ctrl-Z inside a line", "Road\r\nAdd New Option\x1aJunk", {"Road", kAdd}},
      {"25 characters keep 20", "ABCDEFGHIJKLMNOPQRSTUVWXY\r\nAdd New Option\r\n", {"ABCDEFGHIJKLMNOPQRST", kAdd}},
      {"lone LF ends a line", "Road\nMountain\nAdd New Option\n", {"Road", "Mountain", kAdd}},
      {"blanks are kept", " Road \r\nAdd New Option\r\n", {" Road ", kAdd}},
      {"code page 437 bytes", "Caf\x82\r\nAdd New Option\r\n", {"Caf\x82", kAdd}},
      // The entry the program relies on is supplied when the file lacks it.
      {"no entry at the end", "Road\r\nMountain\r\n", {"Road", "Mountain", kAdd}},
      {"entry not last", "Road\r\nAdd New Option\r\nMountain\r\n", {"Road", kAdd, "Mountain", kAdd}},
      {"empty file", "", {kAdd}},
      {"only Ctrl-Z", "\x1a", {kAdd}},
      {"one empty line", "\r\n", {kAdd}},
      // Empty lines at the end of a file are no items, and blanks after the
      // entry do not hide it: neither may leave a second entry behind.
      {"empty line after the entry", "Road\r\nAdd New Option\r\n\r\n", {"Road", kAdd}},
      {"empty lines of every ending", "Road\r\nAdd New Option\r\n\r\r\n\n\r", {"Road", kAdd}},
      {"empty line before Ctrl-Z", "Road\r\nAdd New Option\r\n\r\n\x1a\r\nJunk", {"Road", kAdd}},
      {"blank after the entry", "Road\r\nAdd New Option \r\n", {"Road", kAdd}},
      {"blanks after the entry, no line end", "Road\r\nAdd New Option      ", {"Road", kAdd}},
      {"blanks and an empty line", "Road\r\nAdd New Option  \r\n\r\n", {"Road", kAdd}},
      {"empty lines without the entry", "Road\r\n\r\n\r\n", {"Road", kAdd}},
      {"empty lines only", "\r\n\r\n", {kAdd}},
      {"blank before the entry", "Road\r\n Add New Option\r\n", {"Road", " Add New Option", kAdd}},
      {"blank after an earlier entry", "Add New Option \r\nRoad\r\n", {"Add New Option ", "Road", kAdd}},
  };
  // The cases share one directory and the same global lists, so files are rewritten each time, and
  // a load must fully replace what the case before left in the list.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OtherListsPresent();
    WriteFile("Bike.VM", c.bytes);
    LoadLists();
    EXPECT_EQ(Items(attributeLists[Bike]), c.items);
    // Loading never rewrites a list file.
    EXPECT_EQ(ReadFile("Bike.VM"), c.bytes);
    EXPECT_FALSE(std::filesystem::exists(dir / "Bike.bak"));
  }
}

// Files are read in pieces; a line end or a long line cut by a piece's end
// reads as if it were whole.
TEST_F(ListsTest, LineRulesHoldAcrossThePiecesAFileIsReadIn) {
  // The cuts lie on both sides of 4096 and just below 8192. With cut 4096, CR is byte 4095, the
  // last of the first 4096 bytes, and LF begins the next 4096.
  for (int cut : {4094, 4095, 4096, 4097, 8191}) {
    SCOPED_TRACE(cut);
    // Short lines up to the cut, then CR at byte `cut` - 1 and LF at `cut`.
    std::string bytes;
    std::vector<std::string> items;
    const std::string line(40, 'a');  // lines long enough that fewer than 199 fill the pieces
    // Each round adds 42 bytes and stops within 80 of the cut, which leaves a filler of 38 to 79
    // characters: never negative, and always longer than the 20 that are kept. For 4096 that is 96
    // lines, 4032 bytes and a filler of 63. The largest cut, 8191, takes 194 lines, so the list
    // still fits its slots.
    while (bytes.size() + 2 * line.size() < static_cast<size_t>(cut)) {
      bytes += line + "\r\n";
      items.push_back(line.substr(0, 20));
    }
    const std::string filler(static_cast<size_t>(cut - 1) - bytes.size(), 'x');
    // If the LF after the cut were taken for a line end of its own, an empty item would appear
    // before the y's. Their 30 characters also check that cutting to 20 starts afresh on the new
    // line.
    bytes += filler + "\r\n" + std::string(30, 'y') + "\r\nAdd New Option\r\n";
    items.push_back(filler.substr(0, 20));
    items.push_back(std::string(20, 'y'));
    items.push_back(kAdd);
    OtherListsPresent();
    WriteFile("Bike.VM", bytes);
    LoadLists();
    EXPECT_EQ(Items(attributeLists[Bike]), items);
  }
}

TEST_F(ListsTest, SaveListWritesEachItemWithCrLf) {
  const std::string items[] = {"ABCDEFGHIJKLMNOPQRST", "", "Road", kAdd};
  // The first item has exactly 20 characters and must come out uncut, and the empty one must still
  // get its CR LF.
  SaveList("Routes.VM", items, 4);
  EXPECT_EQ(ReadFile("Routes.VM"), "ABCDEFGHIJKLMNOPQRST\r\n\r\nRoad\r\nAdd New Option\r\n");
  // A count of zero leaves an empty file in place of the old content; the file is not removed.
  SaveList("Routes.VM", items, 0);
  EXPECT_EQ(ReadFile("Routes.VM"), "");
  // No working file or backup may stay behind after saving.
  EXPECT_EQ(DirectoryNames(dir), std::set<std::string>{"Routes.VM"});
}

TEST_F(ListsTest, ListsTheOriginalWroteComeBackByteForByte) {
  std::string bytes;
  // 199 items and the entry make 200, the fullest list that loads without a backup.
  for (int i = 1; i <= 199; ++i) bytes += "Item " + std::to_string(i) + "\r\n";
  bytes += "Add New Option\r\n";
  OtherListsPresent();
  WriteFile("Bike.VM", bytes);
  WriteFile("Starts.VM", "Home\r\nWork\r\nAdd New Option\r\n");
  LoadLists();
  EXPECT_EQ(attributeLists[Bike].listCount, 200);
  SaveList(listFileNames[Bike], attributeLists[Bike].items, attributeLists[Bike].listCount);
  SaveList(listFileNames[Start], attributeLists[Start].items, attributeLists[Start].listCount);
  EXPECT_EQ(ReadFile("Bike.VM"), bytes);
  EXPECT_EQ(ReadFile("Starts.VM"), "Home\r\nWork\r\nAdd New Option\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "Bike.bak"));
}

TEST_F(ListsTest, AnEntryLineWithBlanksOrEmptyLinesAfterItIsSavedInTheNormalForm) {
  // The last sample has no entry at all: its empty line is dropped and the entry supplied, so it
  // saves to the same bytes as the other three.
  for (const char* bytes : {"Road\r\nAdd New Option\r\n\r\n", "Road\r\nAdd New Option \r\n",
                            "Road\r\nAdd New Option \r\n\n\n", "Road\r\n\r\n"}) {
    SCOPED_TRACE(bytes);
    OtherListsPresent();
    WriteFile("Bike.VM", bytes);
    LoadLists();
    SaveList(listFileNames[Bike], attributeLists[Bike].items, attributeLists[Bike].listCount);
    EXPECT_EQ(ReadFile("Bike.VM"), "Road\r\nAdd New Option\r\n");
  }
}

// Empty lines at the end hold nothing a save could lose, so they never make a
// full list look too long for its slots.
TEST_F(ListsTest, EmptyLinesAfterAFullListNeedNoBackup) {
  std::string bytes;
  for (int i = 1; i <= 199; ++i) bytes += "Item " + std::to_string(i) + "\r\n";
  bytes += "Add New Option\r\n";
  // The file now has 230 lines, but only the first 200 count towards the limit.
  for (int i = 0; i < 30; ++i) bytes += "\r\n";
  OtherListsPresent();
  WriteFile("Bike.VM", bytes);
  LoadLists();
  EXPECT_EQ(attributeLists[Bike].listCount, 200);
  EXPECT_EQ(attributeLists[Bike].Item(200), kAdd);
  EXPECT_FALSE(std::filesystem::exists(dir / "Bike.bak"));
}

TEST_F(ListsTest, ALongLineIsSavedBackCut) {
  OtherListsPresent();
  // This line has 24 characters; the cut after 20 falls right behind the hyphen, so "five" is lost
  // on saving.
  WriteFile("Bike.VM", "A bicycle of twenty-five\r\nAdd New Option\r\n");
  LoadLists();
  SaveList(listFileNames[Bike], attributeLists[Bike].items, attributeLists[Bike].listCount);
  EXPECT_EQ(ReadFile("Bike.VM"), "A bicycle of twenty-\r\nAdd New Option\r\n");
}

TEST_F(ListsTest, ExistingNamesAreMatchedWithoutRegardToCase) {
  // Only two of the seven files exist here, so loading has to create the other five, which gives
  // the total of 7 checked at the end.
  WriteFile("BIKE.VM", "Road\r\nAdd New Option\r\n");
  WriteFile("starts.vm", "Home\r\nAdd New Option\r\n");
  LoadLists();
  EXPECT_EQ(Items(attributeLists[Bike]), (std::vector<std::string>{"Road", kAdd}));
  EXPECT_EQ(Items(attributeLists[Start]), (std::vector<std::string>{"Home", kAdd}));
  const std::string items[] = {"Road", "Track", kAdd};
  // The table says Bike.VM, yet the save must go into the existing BIKE.VM and not start a second
  // file beside it.
  SaveList(listFileNames[Bike], items, 3);
  EXPECT_EQ(ReadFile("BIKE.VM"), "Road\r\nTrack\r\nAdd New Option\r\n");
  const auto names = DirectoryNames(dir);
  EXPECT_TRUE(names.count("BIKE.VM") && names.count("starts.vm"));
  EXPECT_FALSE(names.count("Bike.VM") || names.count("Starts.VM"));
  EXPECT_EQ(names.size(), 7u);
}

TEST_F(ListsTest, AFileTooLongForAListIsKeptWholeAndTheRiderIsTold) {
  // The entry does not count towards the limit. 199 lines fit with or without it, because a
  // missing entry is supplied and both reach 200 items; the 200th ordinary line is what overflows.
  const struct {
    int lines;
    bool endsWithEntry;
    bool overflows;
  } cases[] = {
      {199, true, false}, {199, false, false}, {200, true, true}, {200, false, true}, {250, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << (c.endsWithEntry ? " + entry" : ""));
    std::error_code ec;
    // A backup left by the previous case would blur the checks below. The error_code form reports
    // a failure without throwing.
    std::filesystem::remove(dir / "Bike.bak", ec);
    std::string bytes;
    for (int i = 1; i <= c.lines; ++i) bytes += "Item " + std::to_string(i) + "\r\n";
    if (c.endsWithEntry) bytes += "Add New Option\r\n";
    OtherListsPresent();
    WriteFile("Bike.VM", bytes);
    if (c.overflows) {
      // The notice waits for a key; the script has none, so it is still up.
      EXPECT_THROW(LoadLists(), ScriptEnded);
      // FindOnRow gives 0 when the text is not on the row.
      EXPECT_NE(FindOnRow(13, "  Bike.VM has over 199 items: the whole file is kept in Bike.bak  "), 0);
      EXPECT_EQ(ReadFile("Bike.bak"), bytes);
    } else {
      LoadLists();
      EXPECT_FALSE(std::filesystem::exists(dir / "Bike.bak"));
    }
    // These checks also run after LoadLists has thrown, so the Bike list must already be complete
    // when the notice goes up.
    const AttributeList& bike = attributeLists[Bike];
    // On overflow the list keeps the first 199 lines and puts the entry in slot 200; with 250
    // lines, 200 to 250 survive only in the files.
    EXPECT_EQ(bike.listCount, c.overflows ? 200 : c.lines + 1);
    EXPECT_EQ(bike.Item(1), "Item 1");
    EXPECT_EQ(bike.Item(199), "Item 199");
    EXPECT_EQ(bike.Item(bike.listCount), kAdd);
    EXPECT_EQ(ReadFile("Bike.VM"), bytes);
  }
}

TEST_F(ListsTest, ItemNumbersOutsideTheListReadAsEmpty) {
  OtherListsPresent();
  WriteFile("Bike.VM", "Road\r\nAdd New Option\r\n");
  LoadLists();
  const AttributeList& bike = attributeLists[Bike];
  EXPECT_EQ(bike.Item(1), "Road");
  EXPECT_EQ(bike.Item(2), kAdd);
  // 3 is just past the end of this two-item list, 200 is the last slot of a full one, and 255 and
  // -1 lie outside any list.
  for (int n : {0, 3, 199, 200, 255, -1}) EXPECT_EQ(bike.Item(n), "") << n;
}

}  // namespace

}  // namespace velomar
