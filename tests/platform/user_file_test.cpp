#include "platform/user_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/program_exit.h"

namespace velomar {

namespace {

class UserFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velomar-user-file-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    return dir + "/" + name;
  }
  std::string dir;
};

// Only a regular file is opened, in the words ReadRegularFile has for the rest.
TEST_F(UserFileTest, OpensOnlyRegularFiles) {
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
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
      UserFile file(c.name);
      ADD_FAILURE() << "opened";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.reason, c.reason);
    }
  }
  EXPECT_TRUE(IsFolder(dir));
  EXPECT_FALSE(IsFolder(dir + "/fifo"));
  EXPECT_FALSE(IsFolder(dir + "/missing"));
}

// What another program does to a file while it is read only changes what is
// read: a file cut meanwhile gives fewer bytes (a mapping of it would end the
// process with SIGBUS), one grown meanwhile gives them all.
TEST_F(UserFileTest, AFileCutOrGrownWhileOpenGivesWhatIsThere) {
  const std::string text(100000, 'r');
  const std::string path = Write("rides.csv", text);
  UserFile file(path);
  FileContent before(file);
  EXPECT_EQ(before.Bytes(), text);
  ASSERT_EQ(truncate(path.c_str(), 5000), 0);
  char buffer[100];
  EXPECT_EQ(file.ReadAt(4950, buffer, sizeof buffer), 50u);
  EXPECT_EQ(file.ReadAt(6000, buffer, sizeof buffer), 0u);
  EXPECT_EQ(FileContent(file).Bytes(), text.substr(0, 5000));
  EXPECT_EQ(file.ReadFrom(4000), text.substr(0, 1000));
  // Read before the cut, the bytes stay what they were.
  EXPECT_EQ(before.Bytes(), text);

  std::ofstream(path, std::ios::binary | std::ios::app) << std::string(300000, 'g');
  const std::string grown = text.substr(0, 5000) + std::string(300000, 'g');
  EXPECT_EQ(FileContent(file).Bytes(), grown);
  EXPECT_EQ(file.ReadFrom(0), grown);
  EXPECT_EQ(FileContent(UserFile(Write("empty", ""))).Bytes(), "");
}

// A reader that has gone through the bytes lets go of them; the rest stays.
TEST_F(UserFileTest, ReleasedBytesLeaveTheRestAsItWas) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += std::to_string(i) + ",";
  FileContent content(UserFile(Write("rides.csv", text)));
  for (const size_t at : {size_t{0}, size_t{100}, size_t{70000}, size_t{70001}, text.size() / 2, text.size() + 99}) {
    content.ReleaseBefore(at);
    if (at < text.size()) {
      EXPECT_EQ(content.Bytes().substr(at), std::string_view(text).substr(at)) << at;
    }
  }
  EXPECT_EQ(content.Bytes().size(), text.size());
}

}  // namespace

}  // namespace velomar
