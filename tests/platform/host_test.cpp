/*
 * Checks that ReadRegularFile returns a regular file's content and throws RunTimeError for a FIFO,
 * a directory, a device or a missing path. Each test works in its own temporary folder, deleted
 * afterwards. One test covers what is read or refused, the other the fields of the error.
 */
#include "platform/host.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/program_exit.h"

namespace velomar {

namespace {

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velomar-host-XXXXXX";
    // mkdtemp overwrites the X's in place, so the pattern must be a writable array and is copied
    // to dir only afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
};

TEST_F(HostTest, ReadsOnlyRegularFiles) {
  const std::string file = dir + "/ride.gpx";
  std::FILE* f = std::fopen(file.c_str(), "w");
  std::fputs("<gpx/>", f);
  // Closing flushes the buffered text, which the read below depends on.
  std::fclose(f);
  EXPECT_EQ(ReadRegularFile(file), "<gpx/>");
  // A link counts as what it points to.
  std::filesystem::create_symlink(file, dir + "/link.gpx");
  EXPECT_EQ(ReadRegularFile(dir + "/link.gpx"), "<gpx/>");
  // A FIFO would wait for a writer forever; a device could never end.
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  for (const std::string& name : {dir + "/fifo", dir, std::string("/dev/zero"), dir + "/missing"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(ReadRegularFile(name), RunTimeError);
  }
}

// A file named on the command line is refused in the words a data file is.
TEST_F(HostTest, RefusesInTheWordsOfTheDataFiles) {
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  // A directory has its own reason, apart from the other non-regular files.
  const struct {
    std::string name;
    const char* reason;
  } cases[] = {
      {dir + "/fifo", "Not a regular file"},
      {"/dev/zero", "Not a regular file"},
      {dir, "Is a directory"},
      {dir + "/missing", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ReadRegularFile(c.name);
      // Without this, a read that threw nothing would pass unnoticed.
      ADD_FAILURE() << "read";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.operation, "opening");
      EXPECT_EQ(e.file, c.name);
      EXPECT_EQ(e.reason, c.reason);
    }
  }
}

}  // namespace

}  // namespace velomar
