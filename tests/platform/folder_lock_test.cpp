#include "platform/folder_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "base/program_exit.h"

namespace velomar {

namespace {

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velomar-lock-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
};

TEST_F(FolderTest, OneHolderAtATimeAndNothingLeftInTheFolder) {
  {
    FolderLock first(dir);
    EXPECT_TRUE(first.Held());
    // Another open of the folder is another holder, as another process would be.
    FolderLock second(dir);
    EXPECT_FALSE(second.Held());
    // And another process is refused too.
    const pid_t child = fork();
    if (child == 0) _exit(FolderLock(dir).Held() ? 1 : 0);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Released with its holder, and no lock file anywhere.
  FolderLock again(dir);
  EXPECT_TRUE(again.Held());
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(FolderTest, AFolderThatCannotBeOpenedIsARunTimeError) {
  EXPECT_THROW(FolderLock(dir + "/missing"), RunTimeError);
  const std::string file = dir + "/plain";
  std::FILE* f = std::fopen(file.c_str(), "w");
  std::fclose(f);
  EXPECT_THROW(FolderLock{file}, RunTimeError);
}

}  // namespace

}  // namespace velomar
