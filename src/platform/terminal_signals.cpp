#include "platform/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/exit_codes.h"

namespace velomar {

namespace {

int wakePipe[2] = {-1, -1};
volatile sig_atomic_t stopSignal = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t suspendAsked = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t armed = 0;

// Filled before `armed` is set, read only by handlers after that.
int ttyFd = -1;
struct termios ttyOriginal;
char restoreBytes[512];
size_t restoreLength = 0;

struct sigaction previous[NSIG];
// Signals of course End that the program was started with ignored.
bool ignoredAtStart[NSIG];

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

void Unblock(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void Handle(int sig, void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, &previous[sig]);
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

void OnSuspend(int);

// The default stop, from a handler or from ordinary code: SIGTSTP goes to its
// default action for as long as the process is stopped.
void StopNow() {
  const int saved = errno;
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  Unblock(SIGTSTP);
  // Stopped here; continued, the handler is ours again.
  Handle(SIGTSTP, OnSuspend);
  errno = saved;
}

void OnSuspend(int) {
  if (!armed) {
    // The terminal is not in the program's modes: stop at once as usual.
    StopNow();
    return;
  }
  suspendAsked = 1;
  Wake();
}

void OnContinue(int) {
  continued = 1;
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

bool IsRealTime(int sig) { return sig >= SIGRTMIN && sig <= SIGRTMAX; }

}  // namespace

SignalCourse CourseOfSignal(int sig) {
  switch (sig) {
    case SIGHUP:
    case SIGINT:
    case SIGQUIT:
    case SIGTERM:
    case SIGUSR1:
    case SIGUSR2:
    case SIGPIPE:
    case SIGALRM:
    case SIGVTALRM:
    case SIGPROF:
    case SIGXCPU:
    case SIGIO:
#ifdef SIGPWR
    case SIGPWR:
#endif
#ifdef SIGSTKFLT
    case SIGSTKFLT:
#endif
      return SignalCourse::End;
    case SIGSEGV:
    case SIGABRT:
    case SIGBUS:
    case SIGFPE:
    case SIGILL:
    case SIGTRAP:
    case SIGSYS: return SignalCourse::Crash;
    case SIGXFSZ: return SignalCourse::Ignore;
    case SIGTSTP: return SignalCourse::Suspend;
    case SIGCONT: return SignalCourse::Continue;
    case SIGWINCH: return SignalCourse::Resize;
    default:
      // Nobody sends real-time signals to this program; their default is to end it.
      return IsRealTime(sig) ? SignalCourse::End : SignalCourse::Leave;
  }
}

void InstallTerminalSignals() {
  if (wakePipe[0] < 0 && pipe(wakePipe) == 0) {
    for (int fd : wakePipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  for (int sig = 1; sig < NSIG; ++sig) {
    switch (CourseOfSignal(sig)) {
      case SignalCourse::End:
        Handle(sig, OnStop);
        ignoredAtStart[sig] = previous[sig].sa_handler == SIG_IGN;
        if (ignoredAtStart[sig]) sigaction(sig, &previous[sig], nullptr);
        break;
      case SignalCourse::Crash: Handle(sig, OnCrash); break;
      case SignalCourse::Ignore: signal(sig, SIG_IGN); break;
      case SignalCourse::Suspend: Handle(sig, OnSuspend); break;
      case SignalCourse::Continue: Handle(sig, OnContinue); break;
      case SignalCourse::Resize: Handle(sig, OnResize); break;
      case SignalCourse::Leave: break;
    }
  }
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
  for (int sig = 1; sig < NSIG; ++sig)
    if ((CourseOfSignal(sig) == SignalCourse::End && !ignoredAtStart[sig]) ||
        CourseOfSignal(sig) == SignalCourse::Suspend)
      signal(sig, SIG_DFL);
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

bool TakeSuspend() {
  if (!suspendAsked) return false;
  suspendAsked = 0;
  return true;
}

bool TakeContinued() {
  if (!continued) return false;
  continued = 0;
  return true;
}

void StopUntilContinued() { StopNow(); }

void EndBySignal(int sig) {
  signal(sig, SIG_DFL);
  Unblock(sig);
  raise(sig);
  _exit(kExitBySignal + sig);
}

}  // namespace velomar
