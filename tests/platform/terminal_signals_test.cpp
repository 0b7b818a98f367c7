// Signals against the console on a pseudo-terminal: the program runs in a
// child process, is signalled from outside, and the tty it leaves is read.
#include "platform/terminal_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console_terminal.h"

namespace velomar {

namespace {

constexpr const char* kShownText = "RIDE JOURNAL ON SHOW";

bool SameTty(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The program's console on a fresh pseudo-terminal, in a child process of its
// own process group (so that a stop is not discarded as it would be for an
// orphaned group). It shows one line and waits for events until a signal ends it.
class ConsoleChild {
 public:
  explicit ConsoleChild(int signalToDefault = 0) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
    tcgetattr(slave_, &found_);
    pid_ = fork();
    if (pid_ == 0) Run(signalToDefault);
  }
  ~ConsoleChild() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  bool ok() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const termios& found() const { return found_; }
  termios Now() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  void SetTty(const termios& t) { tcsetattr(slave_, TCSANOW, &t); }

  // Reads what the console sends until `text` has come (true) or a minute has
  // passed: a bound for a hang, which a loaded two-core machine must never reach.
  bool WaitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (output_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Drain(50);
    }
    return true;
  }
  // Everything read since the last call.
  std::string TakeOutput() {
    Drain(0);
    std::string out;
    out.swap(output_);
    return out;
  }
  // Waits for the child to end or stop, reading its output meanwhile.
  int Wait(int options = 0) {
    int status = 0;
    for (;;) {
      Drain(20);
      pid_t r = waitpid(pid_, &status, WNOHANG | options);
      if (r == pid_) break;
      if (r < 0) return -1;
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) ended_ = true;
    Drain(0);
    return status;
  }

 private:
  [[noreturn]] void Run(int signalToDefault) {
    setpgid(0, 0);
    close(master_);
    // Whatever the test runner ignores, the signal under test has its default.
    if (signalToDefault != 0) signal(signalToDefault, SIG_DFL);
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    setenv("LC_ALL", "C.UTF-8", 1);
    TerminalConsoleOptions options;
    options.term = "xterm-256color";
    std::string error;
    auto console = TerminalConsole::Open(slave_, slave_, options, &error);
    if (!console) _exit(90);
    static CellGrid cells{};
    for (size_t i = 0; kShownText[i] != 0; ++i) cells[3][i] = Cell{static_cast<uint8_t>(kShownText[i]), 0x1E};
    console->Present(cells, 1, 1, CursorShape::Block);
    for (;;) console->ReadEvent(-1);
  }

  void Drain(int waitMs) {
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, waitMs) > 0) {
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return;
      output_.append(buf, static_cast<size_t>(n));
      waitMs = 0;
    }
  }

  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  termios found_{};
  std::string output_;
};

TEST(SignalCourse, EverySignalThatEndsAProgramByDefaultIsHandled) {
  // What each signal's default action does is asked of the system itself: a
  // child raises it and the way it ends tells.
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setpgid(0, 0);
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      signal(sig, SIG_DFL);
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, sig);
      sigprocmask(SIG_UNBLOCK, &set, nullptr);
      raise(sig);
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, WUNTRACED);
    const SignalCourse course = CourseOfSignal(sig);
    if (WIFSTOPPED(status)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      EXPECT_TRUE(course == SignalCourse::Suspend || course == SignalCourse::Leave) << strsignal(sig);
    } else if (WIFSIGNALED(status)) {
      EXPECT_TRUE(course == SignalCourse::End || course == SignalCourse::Crash || sig == SIGXFSZ)
          << strsignal(sig) << " ends a program and would leave the terminal raw";
    } else {
      EXPECT_TRUE(course == SignalCourse::Leave || course == SignalCourse::Continue || course == SignalCourse::Resize)
          << strsignal(sig);
    }
  }
  struct Case {
    int sig;
    SignalCourse course;
  } cases[] = {
      {SIGXFSZ, SignalCourse::Ignore},  {SIGTSTP, SignalCourse::Suspend}, {SIGCONT, SignalCourse::Continue},
      {SIGWINCH, SignalCourse::Resize}, {SIGSEGV, SignalCourse::Crash},   {SIGABRT, SignalCourse::Crash},
      {SIGQUIT, SignalCourse::End},     {SIGPIPE, SignalCourse::End},     {SIGTTIN, SignalCourse::Leave},
      {SIGTTOU, SignalCourse::Leave},
  };
  for (const Case& c : cases) EXPECT_EQ(CourseOfSignal(c.sig), c.course) << strsignal(c.sig);
}

TEST(TerminalSignals, SignalsIgnoredAtStartStayIgnored) {
  // Started under nohup, the program keeps running when the terminal hangs up.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGHUP, SIG_IGN);
    signal(SIGUSR1, SIG_DFL);
    InstallTerminalSignals();
    struct sigaction hup = {}, usr1 = {}, xfsz = {}, hupAfter = {};
    sigaction(SIGHUP, nullptr, &hup);
    sigaction(SIGUSR1, nullptr, &usr1);
    sigaction(SIGXFSZ, nullptr, &xfsz);
    DisarmTerminalRestore();
    sigaction(SIGHUP, nullptr, &hupAfter);
    int faults = (hup.sa_handler != SIG_IGN) + 2 * (usr1.sa_handler == SIG_DFL || usr1.sa_handler == SIG_IGN) +
                 4 * (xfsz.sa_handler != SIG_IGN) + 8 * (hupAfter.sa_handler != SIG_IGN);
    _exit(faults);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  const int faults = WEXITSTATUS(status);
  EXPECT_EQ(faults & 1, 0) << "SIGHUP ignored at start was caught";
  EXPECT_EQ(faults & 2, 0) << "SIGUSR1 not caught";
  EXPECT_EQ(faults & 4, 0) << "SIGXFSZ not ignored";
  EXPECT_EQ(faults & 8, 0) << "SIGHUP ignored at start was set to its default when the terminal was given back";
}

TEST(TerminalSignals, EveryEndingSignalGivesTheTerminalBackThenEndsByIt) {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (CourseOfSignal(sig) != SignalCourse::End) continue;
    ConsoleChild child(sig);
    ASSERT_TRUE(child.ok());
    ASSERT_TRUE(child.WaitFor(kShownText)) << strsignal(sig);
    child.TakeOutput();
    kill(child.pid(), sig);
    int status = child.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(sig) << ": status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_TRUE(SameTty(child.Now(), child.found())) << strsignal(sig) << " left the tty in the program's modes";
    std::string out = child.TakeOutput();
    EXPECT_NE(out.find("\x1b[?1003l"), std::string::npos) << strsignal(sig) << ": mouse reports left on";
    EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos) << strsignal(sig) << ": alternate screen left on";
  }
}

TEST(TerminalSignals, SuspendGivesTheTerminalBackAndContinueTakesItAndRepaints) {
  ConsoleChild child;
  ASSERT_TRUE(child.ok());
  ASSERT_TRUE(child.WaitFor(kShownText));
  child.TakeOutput();
  // The suspend key reaches the program as the signal.
  termios running = child.Now();
  EXPECT_NE(running.c_lflag & ISIG, 0u);
  EXPECT_NE(running.c_cc[VSUSP], _POSIX_VDISABLE);
  EXPECT_EQ(running.c_lflag & ICANON, 0u);

  kill(child.pid(), SIGTSTP);
  int status = child.Wait(WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
  EXPECT_TRUE(SameTty(child.Now(), child.found())) << "suspended with the tty in the program's modes";
  std::string given = child.TakeOutput();
  for (const char* seq : {"\x1b[?1003l", "\x1b[?1049l", "\x1b[0 q"})
    EXPECT_NE(given.find(seq), std::string::npos) << "not sent on suspend: " << seq + 1;

  kill(child.pid(), SIGCONT);
  ASSERT_TRUE(child.WaitFor(kShownText)) << "the screen was not drawn again";
  std::string taken = child.TakeOutput();
  for (const char* seq : {"\x1b[?1003h", "\x1b[?1049h"})
    EXPECT_NE(taken.find(seq), std::string::npos) << "not sent on continuing: " << seq + 1;
  EXPECT_TRUE(SameTty(child.Now(), running));

  // Stopped by someone else while a shell put the tty back its way: continued,
  // the program takes its modes and its screen back all the same.
  kill(child.pid(), SIGSTOP);
  status = child.Wait(WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(status));
  child.SetTty(child.found());
  kill(child.pid(), SIGCONT);
  ASSERT_TRUE(child.WaitFor(kShownText)) << "the screen was not drawn again after SIGCONT";
  EXPECT_TRUE(SameTty(child.Now(), running)) << "the program's tty modes were not taken back";

  kill(child.pid(), SIGTERM);
  status = child.Wait();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(SameTty(child.Now(), child.found()));
}

}  // namespace

}  // namespace velomar
