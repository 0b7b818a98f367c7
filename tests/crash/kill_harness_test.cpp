// The real program, typed at through a terminal of its own and killed at any
// moment of a change that spans the ride file and the Bike list: a list
// maintenance deletion, a move to the top, and a new bike added in the ride
// form while rides saved without a bike hold the entry's number. After every
// kill the two files, as the next start finds them, are both old or both new.
// With either file read-only the change is refused whole: exit code 3, both
// files as they were.
//
// VELOMAR_KILLS sets the kills per change (default 20); VELOMAR_KILL_SEED the seed.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/journal.h"
#include "platform/file_change.h"

namespace velomar {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRides = 20000;  // 620 KB: a save takes long enough to be hit
const char* const kDown = "\033OB";
const char* const kEnd = "\033OF";
// How long a step may take before the run counts as hung. A loaded two-core
// machine running the sanitized binary next to other tests needs far more
// than an idle one; a working run never waits this long.
constexpr std::chrono::seconds kPatience{90};
constexpr int kPatienceMs = 90000;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "-";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
uintmax_t SizeOf(const fs::path& path) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  return ec ? 0 : size;
}
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string Lines(std::initializer_list<const char*> items) {
  std::string bytes;
  for (const char* item : items) bytes += std::string(item) + "\r\n";
  return bytes;
}

// Rides whose bike numbers repeat `bikes`; everything else fixed.
std::string RideFile(const std::vector<uint8_t>& bikes) {
  std::string bytes;
  for (int n = 0; n < kRides; ++n) {
    uint8_t r[31] = {};
    const int32_t day = 30000 + n / 3;
    std::memcpy(r + 4, &day, 4);
    const uint8_t miles[6] = {0x84, 0, 0, 0, 0, 0x48};
    std::memcpy(r + 8, miles, 6);
    r[14] = 1;
    for (int k = 16; k <= 22; ++k) r[k] = 1;
    r[16] = bikes[static_cast<size_t>(n) % bikes.size()];
    bytes.append(reinterpret_cast<char*>(r), sizeof r);
  }
  return bytes;
}

std::string Renumbered(const std::string& rides, const std::function<uint8_t(uint8_t)>& map) {
  std::string out = rides;
  for (size_t i = 16; i < out.size(); i += 31) out[i] = static_cast<char>(map(static_cast<uint8_t>(out[i])));
  return out;
}

struct Scenario {
  const char* name;
  std::string list, rides;        // before
  std::string newList, newRides;  // after the change
  std::string keys;
  bool addsARide;  // the keys go on to save a ride after the change
};

std::vector<Scenario> Scenarios() {
  const std::string four = Lines({"Alpha", "Beta", "Gamma", "Delta", "Add New Option"});
  const std::string rides = RideFile({1, 3, 4});  // Beta used by none, Gamma by some
  const std::string two = Lines({"Alpha", "Beta", "Add New Option"});
  const std::string withoutBike = RideFile({1, 3, 3});  // 3: no bike
  return {
      {"deletion", four, rides, Lines({"Alpha", "Gamma", "Delta", "Add New Option"}),
       Renumbered(rides, [](uint8_t b) { return b > 2 ? b - 1 : b; }), std::string(" lb") + kDown + "\r\ry", false},
      {"move to the top", four, rides, Lines({"Gamma", "Alpha", "Beta", "Delta", "Add New Option"}),
       Renumbered(rides, [](uint8_t b) { return b < 3    ? b + 1
                                                : b == 3 ? 1
                                                         : b; }),
       std::string(" lb") + kDown + kDown + "\r\ry", false},
      {"new item in the ride form", two, withoutBike, Lines({"Alpha", "Beta", "B", "Add New Option"}),
       Renumbered(withoutBike, [](uint8_t b) { return b == 3 ? 4 : b; }),
       std::string(" dab") + kEnd + "\rB\rm10\rt1\r\rv", true},
  };
}

// The real binary on a terminal of its own; what it shows is read away so it never waits to write.
struct Program {
  pid_t pid = -1;
  int master = -1;
  std::thread drain;
  std::string output;

  void Start(const fs::path& dir, const std::vector<std::string>& prefix = {}) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid = forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(120);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      // A killed run cannot report leaks; one that ends on its own still reports errors.
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      std::vector<std::string> args = prefix;
      args.push_back(VELOMAR_BINARY);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    drain = std::thread([this] {
      char buf[8192];
      for (;;) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) return;
        output.append(buf, static_cast<size_t>(n));
      }
    });
    // Keys typed before the program has set up its terminal would be read in
    // the old mode: echoed, and Enter turned into a line feed, on which the
    // form would wait for good. Curses sends its first bytes before it
    // switches the modes, so what counts is the terminal's state, not output.
    const auto deadline = Clock::now() + kPatience;
    while (!InProgramModes() && Clock::now() < deadline) usleep(1000);
    ASSERT_TRUE(InProgramModes()) << "the program never set up its terminal";
  }
  // Character at a time, no echo, Enter kept as a carriage return.
  bool InProgramModes() const {
    termios t{};
    if (tcgetattr(master, &t) != 0) return false;
    return (t.c_lflag & (ICANON | ECHO)) == 0 && (t.c_iflag & ICRNL) == 0;
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Waits for the end; returns the wait status.
  int Wait() {
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);  // ends the drain once the program has gone
    if (drain.joinable()) drain.join();
    return status;
  }
  void Kill() { kill(pid, SIGKILL); }
};

// Watches the folder for the first temporary file, the sign a save has begun.
struct SaveWatch {
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  explicit SaveWatch(const fs::path& dir) { inotify_add_watch(fd, dir.c_str(), IN_CREATE); }
  ~SaveWatch() { close(fd); }
  bool WaitForSave(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      alignas(inotify_event) char buf[4096];
      const ssize_t n = read(fd, buf, sizeof buf);
      for (ssize_t i = 0; i < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + i);
        if (e->len > 0 && e->name[0] == '.') return true;
        i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    return false;
  }
};

class KillHarnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    std::string templ = (fs::temp_directory_path() / "velomar-kill-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ;
  }
  void TearDown() override {
    for (const std::string& m : mounts) umount2(m.c_str(), MNT_DETACH);
    fs::current_path(previous);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void Prepare(const Scenario& s) {
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    for (const char* name : {"Starts.VM", "Finishes.VM", "Routes.VM", "Weather.VM", "User1.VM", "User2.VM"})
      Write(dir / name, Lines({"Somewhere", "Add New Option"}));
    Write(dir / "Bike.VM", s.list);
    Write(dir / "Velomar.dat", s.rides);
  }
  // The files as the next start finds them, after its recovery.
  // `decided`: an intent record was found; `cut`: only temporary files of a save cut short.
  std::pair<std::string, std::string> Recovered(bool& decided, bool& cut) {
    decided = fs::exists(dir / kChangeRecordName);
    cut = false;
    for (const auto& e : fs::directory_iterator(dir)) cut |= !decided && e.path().filename().string()[0] == '.';
    fs::current_path(dir);
    RecoverInterruptedChange();
    fs::current_path(previous);
    for (const auto& e : fs::directory_iterator(dir))
      EXPECT_NE(e.path().filename().string()[0], '.') << "left after recovery: " << e.path();
    return {Read(dir / "Bike.VM"), Read(dir / "Velomar.dat")};
  }
  // The change is in both files: the new list, and for a ride form the ride saved after it.
  bool Landed(const Scenario& s) const {
    return Read(dir / "Bike.VM") == s.newList &&
           (!s.addsARide || SizeOf(dir / "Velomar.dat") == s.newRides.size() + 31);
  }
  fs::path dir, previous;
  std::vector<std::string> mounts;
};

int EnvNumber(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != 0 ? std::atoi(v) : fallback;
}

TEST_F(KillHarnessTest, KilledAtAnyMomentTheRideFileAndListAreBothOldOrBothNew) {
  const int kills = EnvNumber("VELOMAR_KILLS", 20);
  std::mt19937 random(static_cast<unsigned>(EnvNumber("VELOMAR_KILL_SEED", 2026)));
  for (const Scenario& s : Scenarios()) {
    SCOPED_TRACE(s.name);
    // One run to its end measures how long the keys take to land.
    Prepare(s);
    const auto t0 = Clock::now();
    long long changeMicros = 0, saveMicros = 0;
    {
      SaveWatch watch(dir);
      Program p;
      p.Start(dir);
      p.Type(s.keys);
      ASSERT_TRUE(watch.WaitForSave(kPatienceMs)) << "the change never began";
      const auto saveStart = Clock::now();
      const auto deadline = Clock::now() + kPatience;
      while (Read(dir / "Bike.VM") != s.newList && Clock::now() < deadline) usleep(100);
      saveMicros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - saveStart).count();
      if (s.addsARide)
        // The size alone: reading the whole file this often would take the CPU the program needs.
        while (SizeOf(dir / "Velomar.dat") != s.newRides.size() + 31 && Clock::now() < deadline) usleep(200);
      changeMicros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
      p.Kill();
      p.Wait();
      bool decided, cut;
      const auto pair = Recovered(decided, cut);
      ASSERT_EQ(pair.first, s.newList);
      ASSERT_TRUE(pair.second.compare(0, s.newRides.size(), s.newRides) == 0) << "the rides were not renumbered";
    }

    int oldPairs = 0, newPairs = 0, decidedKills = 0, cutKills = 0;
    for (int k = 0; k < kills; ++k) {
      Prepare(s);
      SaveWatch watch(dir);
      Program p;
      p.Start(dir);
      p.Type(s.keys);
      // Half the kills land anywhere in the run, half within a few milliseconds of the save's start.
      if (k % 2 == 0) {
        // A measuring run slowed by a busy machine would push these kills far
        // past the change; one that has landed leaves nothing more to cut.
        const auto killAt = Clock::now() + std::chrono::microseconds(std::uniform_int_distribution<long long>(
                                               0, changeMicros * 3 / 2)(random));
        while (Clock::now() < killAt && !Landed(s)) usleep(200);
      } else {
        watch.WaitForSave(kPatienceMs);
        usleep(std::uniform_int_distribution<unsigned>(0, static_cast<unsigned>(saveMicros) * 5 / 4)(random));
      }
      p.Kill();
      const int status = p.Wait();
      EXPECT_TRUE(WIFSIGNALED(status)) << "run " << k << " ended on its own: " << status << p.output.substr(0, 2000);
      bool decided = false, cut = false;
      const auto [list, rides] = Recovered(decided, cut);
      decidedKills += decided;
      cutKills += cut;
      const bool oldPair = list == s.list && rides == s.rides;
      const bool newPair =
          list == s.newList && (rides == s.newRides || (s.addsARide && rides.size() == s.newRides.size() + 31 &&
                                                        rides.compare(0, s.newRides.size(), s.newRides) == 0));
      ASSERT_TRUE(oldPair || newPair) << "kill " << k << ": list "
                                      << (list == s.list      ? "old"
                                          : list == s.newList ? "new"
                                                              : "other")
                                      << ", rides of " << rides.size() << " bytes, "
                                      << (rides == s.rides      ? "old"
                                          : rides == s.newRides ? "new"
                                                                : "other");
      (oldPair ? oldPairs : newPairs)++;
    }
    std::cout << s.name << ": " << kills << " kills (the change lands " << changeMicros / 1000
              << " ms after the start, " << saveMicros / 1000 << " ms after its first temporary file): old+old "
              << oldPairs << ", new+new " << newPairs << "; " << cutKills
              << " cut a save short (its temporary files removed), " << decidedKills
              << " left a decided change that recovery finished\n";
  }
}

// Stops the program from writing `name`: for root a read-only bind mount (a
// file's mode does not stop root), for anyone else the mode.
bool MakeReadOnly(const fs::path& path, std::vector<std::string>& mounts) {
  if (geteuid() != 0) return chmod(path.c_str(), 0444) == 0;
  if (mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
  mounts.push_back(path.string());
  return mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

TEST_F(KillHarnessTest, AReadOnlyRideFileOrListRefusesTheWholeChange) {
  struct Way {
    const char* name;
    bool asOtherUser;  // root: run as nobody with the file's mode 0444; else a read-only mount
  };
  std::vector<Way> ways = {{"read-only", false}};
  // Where the build lies in a folder others may not enter, nobody cannot run it.
  const std::string nobodyCanRun =
      std::string("setpriv --reuid=65534 --regid=65534 --clear-groups -- test -x ") + VELOMAR_BINARY + " 2>/dev/null";
  if (geteuid() == 0 && std::system(nobodyCanRun.c_str()) == 0) ways.push_back({"mode 0444 for nobody", true});
  int refused = 0;
  for (const Way& way : ways) {
    for (const Scenario& s : Scenarios()) {
      for (const char* readOnly : {"Velomar.dat", "Bike.VM"}) {
        SCOPED_TRACE(std::string(s.name) + ", " + readOnly + " " + way.name);
        Prepare(s);
        std::vector<std::string> prefix;
        if (way.asOtherUser) {
          for (const auto& e : fs::directory_iterator(dir)) ASSERT_EQ(chown(e.path().c_str(), 65534, 65534), 0);
          ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
          ASSERT_EQ(chmod((dir / readOnly).c_str(), 0444), 0);
          prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
        } else if (!MakeReadOnly(dir / readOnly, mounts)) {
          GTEST_SKIP() << "cannot make a file read-only here";
        }
        Program p;
        p.Start(dir, prefix);
        p.Type(s.keys);
        const auto deadline = Clock::now() + kPatience;
        int status = 0;
        pid_t ended = 0;
        while ((ended = waitpid(p.pid, &status, WNOHANG)) == 0 && Clock::now() < deadline) usleep(2000);
        const bool hung = ended == 0;
        if (hung) {
          p.Kill();
          waitpid(p.pid, &status, 0);
        }
        close(p.master);
        p.drain.join();
        ASSERT_FALSE(hung) << "still running after " << kPatience.count()
                           << " s: " << p.output.substr(p.output.size() > 3000 ? p.output.size() - 3000 : 0);
        ASSERT_TRUE(WIFEXITED(status)) << p.output.substr(p.output.size() > 3000 ? p.output.size() - 3000 : 0);
        EXPECT_EQ(WEXITSTATUS(status), 3);
        EXPECT_NE(p.output.find("Velomar run-time error while writing \"" + std::string(readOnly) + "\""),
                  std::string::npos)
            << p.output.substr(p.output.size() > 600 ? p.output.size() - 600 : 0);
        for (const std::string& m : mounts) umount2(m.c_str(), MNT_DETACH);
        mounts.clear();
        EXPECT_EQ(Read(dir / "Bike.VM"), s.list);
        EXPECT_TRUE(Read(dir / "Velomar.dat") == s.rides) << "the ride file was replaced";
        for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
        chmod((dir / readOnly).c_str(), 0644);
        ++refused;
      }
    }
  }
  std::cout << refused << " changes refused whole with exit code 3\n";
}

}  // namespace

}  // namespace velomar
