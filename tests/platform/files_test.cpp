// The file stand-in the data layer is built on: names matched without regard
// to case, whole-file replacement, erasing, and the errors they report.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/program_exit.h"
#include "core/rides.h"
#include "support/fixtures.h"

namespace velomar {

namespace {

class FilesTest : public DataTest {
 protected:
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
  EXPECT_EQ(FindFileName("Velomar.da"), "");
  // Where the file system holds two spellings, the exact one wins, else the first in byte order.
  WriteFile("velomar.dat", "y");
  EXPECT_EQ(FindFileName("velomar.dat"), "velomar.dat");
  EXPECT_EQ(FindFileName("Velomar.dat"), "VELOMAR.DAT");
  // A folder of the same name is passed over while a file matches.
  std::filesystem::create_directory(dir / "BIKE.VM");
  EXPECT_EQ(FindFileName("Bike.VM"), "BIKE.VM");
  WriteFile("bike.vm", "z");
  EXPECT_EQ(FindFileName("Bike.VM"), "bike.vm");
}

TEST_F(FilesTest, AReplacementIsInvisibleUntilCommittedAndLeavesNoTemporaryFile) {
  WriteFile("Bike.VM", "old\r\n");
  {
    ReplacementFile f("bike.vm");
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
  std::filesystem::permissions(dir / "Routes.VM", std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_write |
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
  EXPECT_EQ(EntryCount(), 1u);  // the temporary file is gone
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Bike.VM"));
}

TEST_F(FilesTest, BackupCopiesTakeAFreeNameAndReuseAnIdenticalOne) {
  WriteFile("Velomar.dat", "one");
  EXPECT_EQ(KeepBackupCopy("velomar.DAT"), "Velomar.bak");
  EXPECT_EQ(KeepBackupCopy("Velomar.dat"), "Velomar.bak");
  WriteFile("Velomar.dat", "two");
  EXPECT_EQ(KeepBackupCopy("Velomar.dat"), "Velomar.b01");
  WriteFile("Velomar.dat", "one");
  EXPECT_EQ(KeepBackupCopy("Velomar.dat"), "Velomar.bak");
  EXPECT_EQ(ReadFile("Velomar.bak"), "one");
  EXPECT_EQ(ReadFile("Velomar.b01"), "two");
  WriteFile("Finishes.VM", "x");
  EXPECT_EQ(KeepBackupCopy("Finishes.VM"), "Finishes.bak");
}

// A data file linked to another file of the folder stays linked: saves land in
// the file the link names, never in a plain file put in its place.
TEST_F(FilesTest, ALinkedFileIsWrittenWhereTheLinkPointsInTheFolder) {
  namespace fs = std::filesystem;
  fs::create_directory(dir / "elsewhere");
  WriteFile("rides.dat", "old");
  fs::create_symlink("rides.dat", dir / "VELOMAR.DAT");
  fs::create_symlink("../Routes.real", dir / "elsewhere" / "routes.link");
  fs::create_symlink("elsewhere/routes.link", dir / "Routes.VM");  // a chain of two links, back into the folder
  WriteFile("Routes.real", "a\r\n");
  // The folder by another path: its own name seen from its parent, and absolute.
  fs::create_symlink("../" + dir.filename().string() + "/starts.real", dir / "Starts.VM");
  fs::create_symlink(dir / "weather.real", dir / "Weather.VM");

  EXPECT_TRUE(PlatformFileExists("Velomar.dat"));
  {
    ReplacementFile f("Velomar.dat");
    EXPECT_EQ(f.Name(), "VELOMAR.DAT");
    f.Write("new");
    f.Commit();
  }
  EXPECT_TRUE(fs::is_symlink(dir / "VELOMAR.DAT"));
  EXPECT_EQ(ReadFile("rides.dat"), "new");
  for (const char* name : {"routes.vm", "Starts.VM", "Weather.VM"}) {
    ReplacementFile f(name);
    f.Write("b\r\n");
    f.Commit();
  }
  EXPECT_TRUE(fs::is_symlink(dir / "Routes.VM"));
  EXPECT_TRUE(fs::is_symlink(dir / "elsewhere" / "routes.link"));
  EXPECT_EQ(ReadFile("Routes.real"), "b\r\n");
  EXPECT_EQ(ReadFile("starts.real"), "b\r\n");
  EXPECT_EQ(ReadFile("weather.real"), "b\r\n");
  {
    InputFile in("starts.vm");
    char buf[8];
    EXPECT_EQ(in.Read(buf, sizeof buf), 3u);
  }

  // Erasing removes the journal and keeps the link; the link then names no file,
  // and the next save creates the file where it points.
  EraseFile("velomar.dat");
  EXPECT_TRUE(fs::is_symlink(dir / "VELOMAR.DAT"));
  EXPECT_FALSE(fs::exists(dir / "rides.dat"));
  EXPECT_FALSE(PlatformFileExists("Velomar.dat"));
  EraseFile("velomar.dat");  // nothing left to erase
  {
    ReplacementFile f("Velomar.Dat");
    f.Write("again");
    f.Commit();
  }
  EXPECT_TRUE(fs::is_symlink(dir / "VELOMAR.DAT"));
  EXPECT_EQ(ReadFile("rides.dat"), "again");

  // No temporary file is left in either directory.
  for (const fs::path& d : {dir, dir / "elsewhere"})
    for (const auto& e : fs::directory_iterator(d)) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();

  // A link that leads round in a circle is reported, not followed for ever.
  fs::create_symlink("Loop.VM", dir / "Loop.VM");
  EXPECT_FALSE(PlatformFileExists("Loop.VM"));
  try {
    ReplacementFile f("Loop.VM");
    FAIL();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.reason, "Too many levels of symbolic links");
  }
}

// A data file linked out of the folder (into a folder of its own, beside it,
// anywhere) is neither read, nor written, nor erased, nor copied: the folder
// lock covers this folder only. The rider is told to link the folder.
TEST_F(FilesTest, ALinkOutOfTheFolderIsRefused) {
  namespace fs = std::filesystem;
  const fs::path outside = dir.string() + "-outside";
  fs::create_directories(outside);
  fs::create_directory(dir / "sub");
  std::FILE* f = std::fopen((outside / "rides.dat").c_str(), "w");
  std::fputs("outside", f);
  std::fclose(f);
  WriteFile("sub/rides.dat", "sub");
  const struct {
    const char* what;
    fs::path link;
  } cases[] = {
      {"a folder inside", "sub/rides.dat"},
      {"a folder beside", "../" + outside.filename().string() + "/rides.dat"},
      {"an absolute path", outside / "rides.dat"},
      {"a file not there yet", outside / "new.dat"},
      {"a link through a folder inside", "sub/../sub/rides.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir / "Velomar.dat");
    fs::create_symlink(c.link, dir / "Velomar.dat");
    EXPECT_TRUE(PlatformFileExists("Velomar.dat")) << "a reader must be told, not find no rides";
    const std::function<void()> attempts[] = {
        [] { InputFile in("Velomar.dat"); },
        [] {
          ReplacementFile out("velomar.dat");
          out.Write("x");
          out.Commit();
        },
        [] { EraseFile("Velomar.dat"); },
        [] { KeepBackupCopy("Velomar.dat"); },
    };
    for (const auto& attempt : attempts) {
      try {
        attempt();
        ADD_FAILURE() << "followed the link";
      } catch (const RunTimeError& e) {
        EXPECT_EQ(e.file, "Velomar.dat");
        EXPECT_NE(e.reason.find("link the folder instead"), std::string::npos) << e.reason;
      }
    }
    EXPECT_TRUE(fs::is_symlink(dir / "Velomar.dat"));
  }
  EXPECT_EQ(ReadFile(outside / "rides.dat"), "outside");
  EXPECT_EQ(ReadFile("sub/rides.dat"), "sub");
  EXPECT_FALSE(fs::exists(outside / "new.dat"));
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "sub"), fs::directory_iterator()), 1);
  EXPECT_EQ(EntryCount(), 2u);  // the link and sub: no temporary file, no backup copy
  fs::remove_all(outside);
}

// The ride chain through a linked ride file: loaded, saved, emptied, saved again.
TEST_F(FilesTest, TheRideFileThroughALink) {
  namespace fs = std::filesystem;
  fs::create_symlink("all.dat", dir / "Velomar.dat");
  LoadRides();  // the link names no file yet: no rides
  EXPECT_EQ(firstRide, nullptr);
  NewRide();
  InsertRideByDate();
  SaveRides();
  EXPECT_TRUE(fs::is_symlink(dir / "Velomar.dat"));
  EXPECT_EQ(ReadFile("all.dat").size(), kRideFileRecordSize);
  LoadRides();
  ASSERT_NE(firstRide, nullptr);
  DeleteCurrentRide();
  SaveRides();
  EXPECT_TRUE(fs::is_symlink(dir / "Velomar.dat"));
  EXPECT_FALSE(fs::exists(dir / "all.dat"));
  FreeAllRides();
}

// A file the rider made read-only is neither replaced nor erased, as it could
// not have been opened for writing. Root may write anything, so as root the
// check runs in a child process that has given up its privileges.
TEST_F(FilesTest, AReadOnlyFileIsNeitherReplacedNorErased) {
  WriteFile("Velomar.dat", "kept");
  WriteFile("Bike.VM", "kept\r\n");
  std::filesystem::permissions(dir / "Velomar.dat", std::filesystem::perms::owner_read);
  std::filesystem::permissions(dir / "Bike.VM", std::filesystem::perms::owner_read);
  auto attempts = []() -> int {
    int refused = 0;
    try {
      ReplacementFile f("Bike.VM");
      f.Write("new\r\n");
      f.Commit();
    } catch (const RunTimeError& e) {
      if (e.operation == "writing" && e.reason == "Permission denied") ++refused;
    }
    try {
      EraseFile("velomar.dat");
    } catch (const RunTimeError& e) {
      if (e.operation == "erasing" && e.reason == "Permission denied") ++refused;
    }
    return refused;
  };
  int refused = 0;
  if (geteuid() != 0) {
    refused = attempts();
  } else {
    const uid_t nobody = 65534;
    for (const char* n : {"", "Velomar.dat", "Bike.VM"}) ASSERT_EQ(chown((dir / n).c_str(), nobody, nobody), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(100);
      _exit(attempts());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    refused = WEXITSTATUS(status);
    ASSERT_NE(refused, 100) << "could not give up root";
  }
  EXPECT_EQ(refused, 2);
  EXPECT_EQ(ReadFile("Velomar.dat"), "kept");
  EXPECT_EQ(ReadFile("Bike.VM"), "kept\r\n");
  EXPECT_EQ(EntryCount(), 2u);
}

// Root passes every permission check, but a file nobody may write was still
// made read-only by its rider: as root too it is neither replaced nor erased.
// A file someone may write is root's to write.
TEST_F(FilesTest, AFileNobodyMayWriteIsReadOnlyForEveryone) {
  const struct {
    std::filesystem::perms mode;
    bool refused;
  } cases[] = {
      {std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read,
       true},
      {std::filesystem::perms::none, true},
      {std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    WriteFile("Bike.VM", "kept\r\n");
    WriteFile("Velomar.dat", "kept");
    std::filesystem::permissions(dir / "Bike.VM", c.mode);
    std::filesystem::permissions(dir / "Velomar.dat", c.mode);
    int refused = 0;
    try {
      ReplacementFile f("Bike.VM");
      f.Write("new\r\n");
      f.Commit();
    } catch (const RunTimeError& e) {
      refused += e.operation == "writing" && e.reason == "Permission denied";
    }
    try {
      EraseFile("Velomar.dat");
    } catch (const RunTimeError& e) {
      refused += e.operation == "erasing" && e.reason == "Permission denied";
    }
    EXPECT_EQ(refused, c.refused ? 2 : 0);
    if (c.refused) {
      EXPECT_EQ(ReadFile("Bike.VM"), "kept\r\n");
      EXPECT_EQ(ReadFile("Velomar.dat"), "kept");
    }
    for (const char* n : {"Bike.VM", "Velomar.dat"})
      if (std::filesystem::exists(dir / n)) std::filesystem::permissions(dir / n, std::filesystem::perms::owner_all);
  }
  EXPECT_LE(EntryCount(), 2u);
}

// A save cut short by a kill leaves its temporary file behind; the next save of
// the same file removes those of processes that are gone, and nothing else.
TEST_F(FilesTest, TheNextSaveRemovesOnlyTheTemporaryFilesOfProcessesThatAreGone) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::string gone = std::to_string(child);
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {".Bike.VM." + gone + "-0.tmp", true},
      {".Bike.VM." + gone + "-17.tmp", true},
      {".Bike.VM." + std::to_string(getppid()) + "-0.tmp", false},  // its saver still runs
      {".Bike.VM." + std::to_string(getpid()) + "-0.tmp", false},   // this process's own
      {".Bike.VM." + gone + ".tmp", false},
      {".Bike.VM." + gone + "-x.tmp", false},
      {".Bike.VM.x" + gone + "-0.tmp", false},
      {".Bike.VM." + gone + "-0.tnp.tmp", false},
      {".Bike.VM.99999999999999999999-0.tmp", false},
      {".Bike.VM." + gone + "-99999999999999999999.tmp", false},
      {".Bike.VM.0-0.tmp", false},
      {".Bike.VM.-" + gone + "-0.tmp", false},
      {".Lady.VM." + gone + "-0.tmp", false},  // another file's
  };
  WriteFile("Bike.VM", "old\r\n");
  for (const auto& c : cases) WriteFile(c.name, "part");
  ReplacementFile f("Bike.VM");
  f.Write("new\r\n");
  f.Commit();
  for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(dir / c.name), !c.removed) << c.name;
  EXPECT_EQ(ReadFile("Bike.VM"), "new\r\n");
}

}  // namespace

}  // namespace velomar
