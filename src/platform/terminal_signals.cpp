#include "platform/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

int wakePipe[2] = {-1, -1};
volatile sig_atomic_t stopSignal = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t armed = 0;

// Filled before `armed` is set, read only by handlers after that.
int ttyFd = -1;
struct termios ttyOriginal;
char restoreBytes[512];
size_t restoreLength = 0;

struct sigaction previous[NSIG];

void WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t k = write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return;
    p += k;
    n -= static_cast<size_t>(k);
  }
}

void EmergencyRestore() {
  if (!armed) return;
  armed = 0;
  WriteAll(ttyFd, restoreBytes, restoreLength);
  tcsetattr(ttyFd, TCSAFLUSH, &ttyOriginal);
}

void Wake() {
  int saved = errno;
  char c = 's';
  if (wakePipe[1] >= 0) (void)!write(wakePipe[1], &c, 1);
  errno = saved;
}

void OnStop(int sig) {
  if (stopSignal != 0 || !armed) {
    // Asked again, or nobody is waiting for keys: end now.
    EmergencyRestore();
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  stopSignal = sig;
  Wake();
}

void OnResize(int) {
  resized = 1;
  Wake();
}

void OnCrash(int sig) {
  EmergencyRestore();
  // Whatever was there before (the default, or a sanitizer's report) takes over.
  sigaction(sig, &previous[sig], nullptr);
  raise(sig);
}

void Handle(int sig, void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, &previous[sig]);
}

}  // namespace

void InstallTerminalSignals() {
  if (wakePipe[0] < 0 && pipe(wakePipe) == 0) {
    for (int fd : wakePipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  for (int sig : kStopSignals) Handle(sig, OnStop);
  for (int sig : kCrashSignals) Handle(sig, OnCrash);
  Handle(SIGWINCH, OnResize);
  // Suspending would leave the terminal in the program's modes under the shell.
  signal(SIGTSTP, SIG_IGN);
  signal(SIGTTIN, SIG_IGN);
  signal(SIGTTOU, SIG_IGN);
}

void ArmTerminalRestore(int fd, const termios& original, const std::string& bytes) {
  armed = 0;
  ttyFd = fd;
  ttyOriginal = original;
  restoreLength = bytes.size() < sizeof restoreBytes ? bytes.size() : sizeof restoreBytes;
  std::memcpy(restoreBytes, bytes.data(), restoreLength);
  armed = 1;
}

void DisarmTerminalRestore() {
  armed = 0;
  for (int sig : kStopSignals) signal(sig, SIG_DFL);
}

int SignalWakeFd() { return wakePipe[0]; }

void DrainSignalWake() {
  char buf[64];
  while (wakePipe[0] >= 0 && read(wakePipe[0], buf, sizeof buf) > 0) {
  }
}

int PendingStopSignal() { return stopSignal; }

bool TakeResize() {
  if (!resized) return false;
  resized = 0;
  return true;
}

void EndBySignal(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}
