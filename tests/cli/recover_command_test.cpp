// velomar recover on a change of five files (four lists and the rides) cut
// short, with one file's new content missing in turn, as a sync client that
// has not delivered it yet leaves the folder: recovery and readers refuse and
// name the file, recover shows it, --discard settles it; never a mixed pair
// taken for a whole one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/program_exit.h"
#include "cli/commands.h"
#include "core/journal.h"
#include "platform/file_change.h"
#include "rides/ride_fixtures.h"

namespace velomar {

namespace {

namespace fs = std::filesystem;

const std::vector<ListKind> kChangedLists = {Bike, Start, Route, Weather};
// The order is the order in which the save puts the files in place, with the rides last. The test
// relies on it when it counts the first `renamed` entries as done, so an entry moved here breaks
// the expected states.
const char* const kFiles[] = {"Bike.VM", "Starts.VM", "Routes.VM", "Weather.VM", "Velomar.dat"};

class RecoverTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    FreshLists();
    FillList(Bike, {"Alpha", "Beta"});
    FillList(Start, {"Home"});
    FillList(Route, {"Loop"});
    FillList(Weather, {"Sun"});
    MakeRides(3);
    SaveListsAndRides({Bike, Start, Finish, Route, Weather, User1, User2});
    // The bytes of the first save serve twice: to put the folder back before each case, and to
    // check that a discard left the unreplaced files alone.
    for (const char* f : kFiles) oldFiles[f] = ReadFile(f);
  }

  // The change: every list gets a new first item, the rides follow, one more ride.
  void SaveStoppedAtStep(int stopAt) {
    FillList(Bike, {"Gamma", "Alpha", "Beta"});
    FillList(Start, {"Work", "Home"});
    FillList(Route, {"Hill", "Loop"});
    FillList(Weather, {"Rain", "Sun"});
    // Items count from 1, so a new first item moves the others up by one: a ride that pointed at
    // item 1, Alpha, must now point at item 2. New lists beside old rides would therefore load but
    // name the wrong items.
    for (RideRecord* r = firstRide; r != nullptr; r = r->nextRide) ++r->bike, ++r->startLoc, ++r->route, ++r->weather;
    AppendRide(kFirstDay + 9);
    // Static, because the hook below captures nothing and can reach only variables of static
    // storage. It is set before the fork so that the child inherits the value.
    static int stepToStop;
    stepToStop = stopAt;
    // The save runs in a child process, so that it can stop dead halfway while the test lives on.
    // The parent's lists and rides keep the change in memory.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Exit code 0 means that the save reached the wanted step, 1 that it ran to its end without
      // meeting it. _exit skips destructors and exit handlers, so nothing tidies up the folder.
      SetFileChangeHook([](int step) {
        if (step == stepToStop) _exit(0);
      });
      SaveListsAndRides(kChangedLists);
      _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  // Finds names such as ".Bike.VM.", something, ".tmp", and returns an empty string if there is
  // none. The size test comes before the subtraction, which would wrap round for a name shorter
  // than four characters.
  std::string TemporaryFileOf(const std::string& file) const {
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string n = e.path().filename();
      if (n.rfind("." + file + ".", 0) == 0 && n.size() > 4 && n.compare(n.size() - 4, 4, ".tmp") == 0) return n;
    }
    return {};
  }

  // Names and contents together, hidden files included, so comparing two snapshots reveals a file
  // added, removed or altered.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename()] = ReadFile(e.path().filename());
    return files;
  }

  std::string Recover(bool discard, int& code) {
    CommandLine line;
    line.command = Command::Recover;
    line.discard = discard;
    char* data = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&data, &size);
    code = RecoverCommand(line, {out, stderr, false});
    // The stream sets data and size for good only when it is closed, so the text is copied after
    // this. The buffer then belongs to the caller, who frees it.
    std::fclose(out);
    std::string text(data, size);
    std::free(data);
    return text;
  }

  std::map<std::string, std::string> oldFiles;
};

TEST_F(RecoverTest, AChangeWithoutOneFilesNewContentIsRefusedShownAndDiscarded) {
  const struct {
    int stopAt;
    size_t renamed;  // files whose new content is in place already
  } stops[] = {{1, 0}, {4, 3}};
  for (const auto& stop : stops) {
    // Files already in place have no temporary file left to lose. Stopped at step 1 all five can
    // be missing, at step 4 only Weather.VM and Velomar.dat: seven choices, each removed and cut
    // short, make 14 cases.
    for (size_t missing = stop.renamed; missing < 5; ++missing) {
      for (const bool truncated : {false, true}) {
        SCOPED_TRACE(std::string(kFiles[missing]) + (truncated ? " cut short" : " missing") + ", stopped at step " +
                     std::to_string(stop.stopAt));
        // The case before left its change both in the folder and in memory. Without restoring and
        // reloading, the ride numbers would go up a second time and another ride would be added.
        for (const auto& [name, bytes] : oldFiles) WriteFile(name, bytes);
        LoadJournal(JournalAccess::Writer, nullptr);
        SaveStoppedAtStep(stop.stopAt);
        const std::string temporary = TemporaryFileOf(kFiles[missing]);
        ASSERT_FALSE(temporary.empty());
        if (truncated)
          WriteFile(temporary, ReadFile(temporary).substr(0, 5));
        else
          fs::remove(dir / temporary);
        // Taken after the damage is done, so that later differences come from recovery, reading or
        // showing alone.
        const auto before = Files();

        for (const bool writer : {true, false}) {
          try {
            if (writer)
              RecoverInterruptedChange();
            else
              LoadJournal(JournalAccess::Reader, nullptr);
            ADD_FAILURE() << (writer ? "recovered" : "read") << " without " << kFiles[missing];
          } catch (const RunTimeError& e) {
            EXPECT_EQ(e.file, kChangeRecordName);
            EXPECT_EQ(e.reason, std::string("the new content of ") + kFiles[missing] +
                                    " is missing; nothing was changed. \"velomar recover\" shows the change, "
                                    "\"velomar recover --discard\" gives it up");
          }
          EXPECT_EQ(Files(), before) << (writer ? "the writer" : "the reader") << " changed the folder";
        }

        int code = -1;
        const std::string shown = Recover(false, code);
        EXPECT_EQ(code, 0);
        for (size_t f = 0; f < 5; ++f) {
          const std::string state = f == missing ? "MISSING" : f < stop.renamed ? "done   " : "to do  ";
          // Names are padded to 12 columns: Bike.VM gets five spaces, then one more before the
          // state. The longest name has 11 characters, so the subtraction stays above zero.
          EXPECT_NE(
              shown.find(std::string(kFiles[f]) + std::string(12 - std::string(kFiles[f]).size(), ' ') + " " + state),
              std::string::npos)
              << shown;
        }
        EXPECT_NE(shown.find(std::string("the new content of ") + kFiles[missing] + " is missing"), std::string::npos)
            << shown;
        EXPECT_EQ(Files(), before) << "recover changed the folder";

        const std::string discarded = Recover(true, code);
        EXPECT_EQ(code, 0);
        EXPECT_NE(discarded.find(std::string("would have replaced ") + kFiles[missing]), std::string::npos)
            << discarded;
        EXPECT_NE(discarded.find("set aside as Velomar.change.discarded"), std::string::npos) << discarded;
        EXPECT_FALSE(fs::exists(dir / kChangeRecordName));
        // Settled: the files stay as they were, the folder is usable again.
        for (size_t f = 0; f < 5; ++f)
          if (f >= stop.renamed) {
            // Files renamed before the stop are left out, since they already held their new
            // content when the change was given up.
            EXPECT_EQ(ReadFile(kFiles[f]), oldFiles[kFiles[f]]) << kFiles[f];
          }
        EXPECT_EQ(RecoverInterruptedChange(), "");
        EXPECT_NO_THROW(LoadJournal(JournalAccess::Writer, nullptr));
        // All cases share one folder, so the record set aside goes before the next case starts.
        fs::remove(dir / "Velomar.change.discarded");
      }
    }
  }
}

TEST_F(RecoverTest, ShowsAChangeThatCanBeFinishedAndANoneAtAll) {
  int code = -1;
  EXPECT_NE(Recover(false, code).find("No change was cut short in "), std::string::npos);
  EXPECT_EQ(Recover(true, code), "No change was cut short: there is nothing to discard.\n");
  SaveStoppedAtStep(3);
  const std::string shown = Recover(false, code);
  EXPECT_NE(shown.find("A change of 5 files was cut short"), std::string::npos) << shown;
  EXPECT_NE(shown.find("It can be finished"), std::string::npos) << shown;
  EXPECT_TRUE(fs::exists(dir / kChangeRecordName));
  // Every new content is still there, so this call finishes the change: three rides and the added
  // one make four, and Rain comes first.
  EXPECT_EQ(RecoverInterruptedChange(), "");
  LoadJournal(JournalAccess::Reader, nullptr);
  EXPECT_EQ(ChainRides().size(), 4u);
  EXPECT_EQ(ListOf(Weather).Item(1), "Rain");

  // A hand-written record whose path lies outside the folder and holds two control bytes, escape
  // and bell. Each must come out as a question mark, or a terminal would obey the sequence instead
  // of showing it.
  WriteFile(kChangeRecordName, "Velomar change 1\nerase /tmp/\x1b]0;pwned\x07\nend\n");
  const std::string foreign = Recover(false, code);
  EXPECT_NE(foreign.find("is not a change Velomar would carry out: it names \"/tmp/?]0;pwned?\""), std::string::npos)
      << foreign;
  EXPECT_EQ(foreign.find('\x1b'), std::string::npos);
}

}  // namespace

}  // namespace velomar
