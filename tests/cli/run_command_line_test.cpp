// The command line as a whole, with its standard output and error as a
// terminal would get them: no message lets a control byte from outside
// through, and a journal that does not fit in memory fails every command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "core/journal.h"
#include "platform/file_change.h"
#include "rides/ride_fixtures.h"

namespace velomar {

namespace {

namespace fs = std::filesystem;

int NoMenuProgram() { return 99; }

class RunCommandLineTest : public DataTest {
 protected:
  // Runs velomar with `args`; its standard output and error land in out and err.
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "velomar");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = dup(1), savedErr = dup(2);
    std::FILE* outFile = std::tmpfile();
    std::FILE* errFile = std::tmpfile();
    dup2(fileno(outFile), 1);
    dup2(fileno(errFile), 2);
    const int code = RunCommandLine(static_cast<int>(argv.size()), argv.data(), NoMenuProgram);
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    out = Contents(outFile);
    err = Contents(errFile);
    return code;
  }
  static std::string Contents(std::FILE* f) {
    std::string text;
    std::rewind(f);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
  }
  std::string out, err;
};

bool HasControlByte(const std::string& text) {
  for (const char c : text)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) return true;
  return false;
}

TEST_F(RunCommandLineTest, NoMessageShowsAControlByteFromOutside) {
  const std::string escape = "\x1b]0;pwned\x07";
  WriteFile("ride.csv", "not a ride\n");
  const struct {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"import", "--bike", escape, "ride.csv"}, 64},
      {{"export", "--format", escape}, 64},
      {{"summary", "--from", escape}, 64},
      {{"summary", "--by", escape}, 64},
      {{"--dir", "/nowhere/" + escape, "export"}, 3},
      {{"--dir", dir.string(), "export", "--output", "/nowhere/" + escape}, 3},
      {{"--dir", dir.string(), "import", "ride.csv", escape + ".gpx"}, 65},
      {{"--" + escape}, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(Run(c.args), c.code) << err;
    EXPECT_FALSE(HasControlByte(out)) << out;
    EXPECT_FALSE(HasControlByte(err)) << err;
    EXPECT_NE(err.find("?]0;pwned?"), std::string::npos) << err;
  }
  // A record naming such a path is set aside by a writer, passed over by a reader.
  WriteFile(kChangeRecordName, "Velomar change 1\nerase " + escape + "\nend\n");
  EXPECT_EQ(Run({"--dir", dir.string(), "recover"}), 0);
  EXPECT_FALSE(HasControlByte(out)) << out;
  EXPECT_NE(out.find("it names \"?]0;pwned?\""), std::string::npos) << out;
  EXPECT_EQ(Run({"--dir", dir.string(), "summary"}), 0);
  EXPECT_FALSE(HasControlByte(err)) << err;
  EXPECT_EQ(Run({"--dir", dir.string(), "import", "ride.csv"}), 65);
  EXPECT_EQ(err.substr(0, err.find('\n') + 1),
            "velomar: .Velomar.change names other files: set aside as Velomar.change.refused\n");
}

// Exporting or saving the rides that fitted as if they were all would be a
// silent partial result: each command stops with exit code 3. A summary holds
// no ride: it sums up every one.
TEST_F(RunCommandLineTest, AJournalThatDoesNotFitInMemoryFailsEveryCommandButTheSummary) {
  FreshLists();
  MakeRides(4);
  SaveListsAndRides({Bike});
  const std::string rides = ReadFile("Velomar.dat");
  WriteFile("ride.csv",
            "date,bike,miles,hours,minutes,start,finish,route,weather,user1,user2,weight,pulse\n"
            "2020-01-02,Red,10,1,0,,,,,,,,\n");
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"export"}, {"import", "ride.csv"}, {"import", "--dry-run", "ride.csv"}}) {
    SCOPED_TRACE(args.front() + " " + args.back());
    SetRideAllocationLimit(2);
    std::vector<std::string> all = {"--dir", dir.string()};
    all.insert(all.end(), args.begin(), args.end());
    EXPECT_EQ(Run(all), 3);
    SetRideAllocationLimit(-1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err,
              "Velomar run-time error while reading \"Velomar.dat\": it holds more rides than this run can hold in "
              "memory; nothing was done\n");
    EXPECT_EQ(ReadFile("Velomar.dat"), rides);
    EXPECT_FALSE(fs::exists(dir / "Velomar.bak"));
  }
  SetRideAllocationLimit(0);
  EXPECT_EQ(Run({"--dir", dir.string(), "summary", "--format", "csv"}), 0);
  SetRideAllocationLimit(-1);
  EXPECT_EQ(err, "");
  EXPECT_NE(out.find("\nTotal,4,"), std::string::npos) << out;
}

}  // namespace

}  // namespace velomar
