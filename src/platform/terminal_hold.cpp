#include "platform/terminal_hold.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal_signals.h"

namespace velomar {

namespace {

// All-motion mouse reports in SGR encoding, and Alt sending Esc + key.
// terminfo names none of them: XM, where an entry has it, asks for button
// presses only, and smm makes Alt set the eighth bit, which the decoder does
// not read. Sent only where the description names a mouse key; a terminal
// that sends no mouse reports might show them (a VT100).
constexpr const char* kModesOn = "\x1b[?1003h\x1b[?1006h\x1b[?1036h";
constexpr const char* kModesOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?1036l";

// The shape the cursor had before the program set one. Where shapes are set
// with DECSCUSR, 0 is the terminal's own default (the user's choice, in tmux,
// VTE, kitty and xterm alike); xterm's description gives the steady block
// instead, which is not what every user had.
std::string CursorStyleReset(const std::string& set, const std::string& reset) {
  if (set.find(" q") != std::string::npos) return "\x1b[0 q";
  return ExpandCap(reset);
}

// Ctrl+C stops the program and Ctrl+Z suspends it; every other control key
// is a key for it. Nothing is echoed, keys come one by one, and CR and LF
// reach the terminal as sent, so a line feed only moves down.
termios ProgramModes(termios t) {
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  // Keys typed ahead are kept when a signal comes.
  t.c_lflag |= ISIG | NOFLSH;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR);
  t.c_oflag &= ~static_cast<tcflag_t>(ONLCR | OCRNL | ONOCR | ONLRET);
  t.c_cc[VQUIT] = _POSIX_VDISABLE;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

}  // namespace

TerminalHold::TerminalHold(int inFd, int outFd, bool handleSignals)
    : inFd_(inFd), outFd_(outFd), handleSignals_(handleSignals) {
  haveFound_ = tcgetattr(inFd_, &found_) == 0;
  if (haveFound_) program_ = ProgramModes(found_);
  if (handleSignals_) InstallTerminalSignals();
}

void TerminalHold::Describe(const TerminalCaps& caps, const TerminalModes& modes) {
  const std::string on = modes.mouse ? kModesOn : "";
  const std::string off = modes.mouse ? kModesOff : "";
  const std::string styleReset = CursorStyleReset(modes.setCursorStyle, modes.resetCursorStyle);
  // Cells are written over, never pushed aside; the last column wraps as the
  // description says; the keypad keeps its usual keys (the decoder reads both
  // kinds of cursor keys, and its digits stay digits).
  start_ = ExpandCap(modes.smcup) + ExpandCap(modes.rmir) + (caps.autoMargins ? ExpandCap(caps.smam) : "") +
           ExpandCap(modes.rmkx) + on;
  end_ = ExpandCap(modes.rmcup) + ExpandCap(modes.rmkx) + off + styleReset;
  emergency_ = off + styleReset + ExpandCap(caps.sgr0) + ExpandCap(caps.cnorm) + ExpandCap(modes.rmcup);
}

std::string TerminalHold::Take() {
  if (haveFound_) tcsetattr(inFd_, TCSADRAIN, &program_);
  if (handleSignals_ && haveFound_) ArmTerminalRestore(outFd_, found_, emergency_);
  return start_;
}

void TerminalHold::GiveBack(const std::string& leaving) {
  Write(leaving + end_);
  if (haveFound_) tcsetattr(inFd_, TCSADRAIN, &found_);
}

std::string TerminalHold::Suspend(const std::string& leaving) {
  // Ctrl+Z stops a wrapper script of the same job at once, and its shell may
  // take the terminal while it is still in our modes. With SIGTTOU blocked the
  // terminal is given back all the same instead of stopping halfway, raw.
  sigset_t ttou, mask;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &mask);
  GiveBack(leaving);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  // A second Ctrl+Z meanwhile asks for the same stop, not for one after fg.
  TakeSuspend();
  StopUntilContinued();
  TakeContinued();
  return Take();
}

void TerminalHold::Release() {
  if (handleSignals_) DisarmTerminalRestore();
}

void TerminalHold::Write(const std::string& bytes) const {
  const char* p = bytes.data();
  size_t n = bytes.size();
  while (n > 0) {
    ssize_t k = write(outFd_, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return;
    p += k;
    n -= static_cast<size_t>(k);
  }
}

}  // namespace velomar
