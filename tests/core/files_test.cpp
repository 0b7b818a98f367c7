// The file stand-in the data layer is built on: names matched without regard
// to case, whole-file replacement, erasing, and the errors they report.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/program_exit.h"
#include "support/fixtures.h"

namespace {

// Each test starts from the folder the fixture provides in dir. Counting its entries shows a stray
// temporary file whatever name it was given.
class FilesTest : public DataTest {
 protected:
  // Counts direct children only, folders included, so a folder standing in for a data file counts
  // as one entry.
  size_t EntryCount() const {
    return static_cast<size_t>(
        std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
  }
};

TEST_F(FilesTest, NamesMatchWithoutRegardToCase) {
  EXPECT_EQ(FindFileName("Velomar.dat"), "");
  EXPECT_FALSE(PlatformFileExists("Velomar.dat"));
  WriteFile("VELOMAR.DAT", "x");
  EXPECT_EQ(FindFileName("Velomar.dat"), "VELOMAR.DAT");
  EXPECT_EQ(FindFileName("velomar.dat"), "VELOMAR.DAT");
  EXPECT_TRUE(PlatformFileExists("Velomar.Dat"));
  // A name that is only the beginning of an existing one must not match; the whole name is
  // compared.
  EXPECT_EQ(FindFileName("Velomar.da"), "");
  // Where the file system holds two spellings, the exact one wins, else the first in byte order.
  WriteFile("velomar.dat", "y");
  EXPECT_EQ(FindFileName("velomar.dat"), "velomar.dat");
  // This spelling equals neither file exactly, so byte order decides: 'V' (0x56) sorts before 'v'
  // (0x76), which puts VELOMAR.DAT first.
  EXPECT_EQ(FindFileName("Velomar.dat"), "VELOMAR.DAT");
}

TEST_F(FilesTest, AReplacementIsInvisibleUntilCommittedAndLeavesNoTemporaryFile) {
  WriteFile("Bike.VM", "old\r\n");
  {
    ReplacementFile f("bike.vm");
    // The replacement takes the spelling found on disk, so committing it cannot leave a second
    // file that differs only in case.
    EXPECT_EQ(f.Name(), "Bike.VM");
    f.Write("new\r\n");
    EXPECT_EQ(ReadFile("Bike.VM"), "old\r\n");
    // Dropped without Commit: the old file stays, the temporary file goes.
  }
  EXPECT_EQ(ReadFile("Bike.VM"), "old\r\n");
  EXPECT_EQ(EntryCount(), 1u);
  {
    ReplacementFile f("BIKE.VM");
    std::string big(200000, 'z');  // more than the write buffer
    f.Write(big);
    f.Commit();
  }
  EXPECT_EQ(ReadFile("Bike.VM"), std::string(200000, 'z'));
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(FilesTest, AReplacedFileKeepsItsPermissions) {
  WriteFile("Routes.VM", "a");
  // The mode is 0640, which differs from the usual 0644 of a new file, so a replacement that
  // ignored the old mode would show.
  std::filesystem::permissions(dir / "Routes.VM", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                                       std::filesystem::perms::group_read);
  ReplacementFile f("Routes.VM");
  f.Write("b");
  f.Commit();
  struct stat st;
  ASSERT_EQ(stat((dir / "Routes.VM").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(FilesTest, ReadingInPieces) {
  WriteFile("Velomar.dat", "0123456789");
  InputFile in("VELOMAR.dat");
  char buf[4];
  // Ten bytes through a four-byte buffer come as 4, 4 and 2; only the 0 after that marks the end.
  EXPECT_EQ(in.Read(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "0123");
  EXPECT_EQ(in.Read(buf, 4), 4u);
  EXPECT_EQ(in.Read(buf, 4), 2u);
  EXPECT_EQ(in.Read(buf, 4), 0u);
  in.Close();
}

TEST_F(FilesTest, EraseRemovesTheFileWhateverItsCase) {
  WriteFile("VELOMAR.DAT", "x");
  EraseFile("velomar.dat");
  EXPECT_EQ(EntryCount(), 0u);
  EraseFile("velomar.dat");  // nothing there: nothing to do
}

TEST_F(FilesTest, FailuresNameTheOperationTheFileAndTheReason) {
  try {
    InputFile in("Missing.VM");
    FAIL();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.operation, "opening");
    EXPECT_EQ(e.file, "Missing.VM");
    EXPECT_EQ(e.reason, "No such file or directory");
  }
  std::filesystem::create_directory(dir / "Bike.VM");
  try {
    // On Linux a folder can be opened read-only and only read() fails, so the error expected here
    // is from reading, not opening. It carries the name on disk, not the one asked for.
    InputFile in("bike.vm");
    char c;
    in.Read(&c, 1);
    FAIL();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.operation, "reading");
    EXPECT_EQ(e.file, "Bike.VM");
    EXPECT_EQ(e.reason, "Is a directory");
  }
  try {
    ReplacementFile f("Bike.VM");
    f.Write("x");
    f.Commit();
    FAIL();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.operation, "replacing");
    EXPECT_EQ(e.file, "Bike.VM");
    EXPECT_EQ(e.reason, "Is a directory");
  }
  // The one entry left is the folder itself.
  EXPECT_EQ(EntryCount(), 1u);  // the temporary file is gone
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Bike.VM"));
}

TEST_F(FilesTest, BackupCopiesTakeAFreeNameAndReuseAnIdenticalOne) {
  WriteFile("Velomar.dat", "one");
  EXPECT_EQ(KeepBackupCopy("velomar.DAT"), "Velomar.bak");
  EXPECT_EQ(KeepBackupCopy("Velomar.dat"), "Velomar.bak");
  // Content decides the name: "two" differs from the copy in Velomar.bak, so it goes to
  // Velomar.b01, while going back to "one" finds Velomar.bak again and adds no third copy.
  WriteFile("Velomar.dat", "two");
  EXPECT_EQ(KeepBackupCopy("Velomar.dat"), "Velomar.b01");
  WriteFile("Velomar.dat", "one");
  EXPECT_EQ(KeepBackupCopy("Velomar.dat"), "Velomar.bak");
  EXPECT_EQ(ReadFile("Velomar.bak"), "one");
  EXPECT_EQ(ReadFile("Velomar.b01"), "two");
  WriteFile("Finishes.VM", "x");
  EXPECT_EQ(KeepBackupCopy("Finishes.VM"), "Finishes.bak");
}

}  // namespace
