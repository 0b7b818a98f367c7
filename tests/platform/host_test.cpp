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
  std::fclose(f);
  EXPECT_EQ(ReadRegularFile(file), "<gpx/>");
  std::filesystem::create_symlink(file, dir + "/link.gpx");
  EXPECT_EQ(ReadRegularFile(dir + "/link.gpx"), "<gpx/>");
  // A FIFO would wait for a writer forever; a device could never end.
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  for (const std::string& name : {dir + "/fifo", dir, std::string("/dev/zero"), dir + "/missing"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(ReadRegularFile(name), RunTimeError);
  }
}

}  // namespace

}  // namespace velomar
