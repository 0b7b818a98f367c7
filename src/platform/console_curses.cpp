#include "platform/console_curses.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "base/grid.h"
#include "base/keys.h"
#include "platform/chart_display.h"
#include "platform/cp437.h"
#include "platform/terminal_input.h"
#include "platform/terminal_signals.h"

namespace velomar {

bool IsTerminal(int fd) { return isatty(fd) == 1; }

const char* const kEnlargeWindowMessage =
    "Velomar needs a window of at least 80 columns and 25 rows. Please make this window larger.";

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for a sequence split over a slow connection, short enough that
// Esc feels immediate.
constexpr auto kEscDelay = std::chrono::milliseconds(50);
// How long a terminal gets to answer the device attributes query.
constexpr int kQueryWaitMs = 400;

// Ctrl+L, which redraws the whole screen as in most terminal programs.
constexpr uint8_t kRedrawKey = 12;

// All-motion mouse reports in SGR encoding, and Alt sending Esc + key.
constexpr const char* kModesOn = "\x1b[?1003h\x1b[?1006h\x1b[?1036h";
constexpr const char* kModesOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?1036l";

std::string CapString(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

// The shape the cursor had before the program set one. Where shapes are set
// with DECSCUSR, 0 is the terminal's own default (the user's choice, in tmux,
// VTE, kitty and xterm alike); xterm's description gives the steady block
// instead, which is not what every user had.
std::string CursorStyleReset(const std::string& set, const std::string& reset) {
  if (set.find(" q") != std::string::npos) return "\x1b[0 q";
  return reset;
}

}  // namespace

struct CursesConsole::State {
  int inFd = 0, outFd = 1;
  FILE* inFile = nullptr;
  FILE* outFile = nullptr;
  SCREEN* screen = nullptr;
  bool active = false;
  bool handleSignals = true;
  bool utf8 = false;
  ColourDepth depth = ColourDepth::None;
  termios original{};
  bool haveOriginal = false;

  TerminalInputOptions input;
  std::string pending;  // bytes read but not yet decoded
  Clock::time_point pendingSince;

  wchar_t glyph[256] = {};
  attr_t glyphAttr[256] = {};

  CellGrid last{};  // the screen as the program last presented it
  bool haveLast = false;
  int lastCol = 1, lastRow = 1;
  CursorShape lastShape = CursorShape::Normal;
  // What the terminal shows and how it stands; the console writes every
  // byte of the screen itself once curses has set the terminal up.
  TerminalCaps caps;
  TerminalState shown;
  bool outputTaken = false;
  bool repaintAll = false;
  bool tooSmall = false;

  std::string setCursorStyle, resetCursorStyle;
  std::string modesOn, modesOff;  // empty for a terminal without mouse reports
  int shownStyle = -1;
  bool hasExitCa = false;
  bool kittyImageShown = false;
  // The chart on show until the next Present, kept to show it again after a resize.
  std::vector<uint8_t> image;
  int imageWidth = 0, imageHeight = 0;
  bool imageShowing = false;
  bool DrawImage(std::string* reason);
  TerminalFacts ChartTerminalFacts();
  bool DrawChartGraphics(ChartOutput output, const TerminalFacts& facts);
  bool DrawChartSymbols(std::string* reason);
  bool ResolveTerminal(const char* term, std::string* error);
  bool StartCurses(const char* term, std::string* error);
  void TakeTtyModes();
  void SetUpColourPairs();
  void BuildGlyphTable();
  void ReadCapabilities();
  void ArmRestore();
  void GiveBack();
  void TakeBack();
  void Suspend();
  bool NextPendingEvent(InputEvent& event);
  int WaitMs(bool limited, Clock::time_point deadline, Clock::time_point now) const;
  void ServeSignalFlags();
  bool ReadInput();
  bool queriedAttributes = false;
  std::string deviceAttributes;

  void WriteRaw(const std::string& bytes) const {
    const char* p = bytes.data();
    size_t n = bytes.size();
    while (n > 0) {
      ssize_t k = write(outFd, p, n);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) return;
      p += k;
      n -= static_cast<size_t>(k);
    }
  }

  // Curses keeps some of its start-up sequences (scroll region, margins)
  // until its first refresh of the empty screen; from then on the output is
  // ours, written over the terminal's own capabilities.
  void TakeOutput() {
    if (outputTaken) return;
    outputTaken = true;
    wnoutrefresh(stdscr);
    doupdate();
    caps = ReadTerminalCaps(depth, COLS, LINES);
    shown.Forget();
  }

  char32_t GlyphOf(uint8_t ch) const {
    return (glyphAttr[ch] & A_ALTCHARSET) != 0 ? kLineDrawingGlyph | static_cast<char32_t>(glyph[ch])
                                               : static_cast<char32_t>(glyph[ch]);
  }

  static CursorLook LookOfCursor(CursorShape shape) {
    switch (shape) {
      case CursorShape::Hidden: return CursorLook::Hidden;
      case CursorShape::Normal: return CursorLook::Normal;
      case CursorShape::Half:
      case CursorShape::Block: return CursorLook::VeryVisible;
    }
    return CursorLook::Normal;
  }

  // Hands the terminal back to curses for its ending: attributes reset, the
  // cursor shown at the top left where curses last put it, and without a
  // separate screen to leave, ours cleared so what follows is readable. Taken
  // again (after a stop), curses first sets the terminal up once more.
  void LeaveOutput() {
    if (!outputTaken) return;
    outputTaken = false;
    std::string out;
    if (!hasExitCa)
      EncodeClear(caps, shown, out);
    else
      EncodeAttributeReset(caps, shown, out);
    out += ExpandCap(caps.home.empty() ? caps.cup : caps.home) + ExpandCap(caps.cnorm);
    WriteRaw(out);
    shown.Forget();
  }

  // The PC's cursor is an underline; its half and full sizes read best as a block.
  void SetCursorStyle(CursorShape shape) {
    if (shape == CursorShape::Hidden || setCursorStyle.empty()) return;
    int style = shape == CursorShape::Normal ? 3 : 1;
    if (style == shownStyle) return;
    shownStyle = style;
    const char* s = tiparm(setCursorStyle.c_str(), style);
    if (s != nullptr) WriteRaw(s);
  }

  void Paint(const CellGrid& cells, int col, int row, CursorShape shape) {
    TakeOutput();
    std::string out;
    if (kittyImageShown) {
      out += "\x1b_Ga=d\x1b\\";
      kittyImageShown = false;
    }
    if (repaintAll) {
      shown.Forget();
      repaintAll = false;
    }
    static GlyphGrid next;
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenCols; ++c) next[r][c] = GlyphCell{GlyphOf(cells[r][c].ch), cells[r][c].attr};
    EncodeUpdate(next, row - 1, col - 1, LookOfCursor(shape), caps, shown, out);
    WriteRaw(out);
    SetCursorStyle(shape);
  }

  void ShowEnlargeRequest() {
    TakeOutput();
    std::string out;
    EncodeClear(caps, shown, out);
    int width = std::max(COLS, 1);
    std::string text = kEnlargeWindowMessage;
    int y = 0;
    size_t start = 0;
    while (start < text.size() && y < LINES) {
      size_t end = std::min(text.size(), start + static_cast<size_t>(width));
      if (end < text.size()) {
        size_t space = text.rfind(' ', end);
        if (space != std::string::npos && space > start) end = space;
      }
      out += ExpandCap(caps.cup, y++, 0) + text.substr(start, end - start);
      start = end;
      while (start < text.size() && text[start] == ' ') ++start;
    }
    out += ExpandCap(caps.civis);
    WriteRaw(out);
    shown.Forget();
  }

  void CheckSize() {
    winsize ws{};
    if (ioctl(outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resize_term(ws.ws_row, ws.ws_col);
    tooSmall = LINES < kScreenRows || COLS < kScreenCols;
    caps.cols = COLS;
    caps.rows = LINES;
    repaintAll = true;
    if (tooSmall)
      ShowEnlargeRequest();
    else if (imageShowing)
      DrawImage(nullptr);
    else if (haveLast)
      Paint(last, lastCol, lastRow, lastShape);
  }

  // Asks once; whatever else arrives meanwhile stays for ReadEvent.
  std::string DeviceAttributes() {
    if (queriedAttributes) return deviceAttributes;
    queriedAttributes = true;
    WriteRaw("\x1b[c");
    auto deadline = Clock::now() + std::chrono::milliseconds(kQueryWaitMs);
    std::string got;
    for (;;) {
      size_t at = got.find("\x1b[?");
      if (at != std::string::npos) {
        size_t end = got.find('c', at);
        if (end != std::string::npos) {
          deviceAttributes = got.substr(at, end + 1 - at);
          got.erase(at, end + 1 - at);
          break;
        }
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      pollfd p{inFd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[256];
      ssize_t n = read(inFd, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    if (!got.empty()) {
      if (pending.empty()) pendingSince = Clock::now();
      pending += got;
    }
    return deviceAttributes;
  }
};

CursesConsole::CursesConsole(std::unique_ptr<State> state) : s_(std::move(state)) {}

// The type must be known and able to move the cursor: on a dumb terminal or a
// printing one, curses would start and the screen would stay blank. Asked of
// the description alone, before curses touches the tty.
bool CursesConsole::State::ResolveTerminal(const char* term, std::string* error) {
  if (term == nullptr || *term == '\0') {
    if (error) *error = "the terminal type is not known (TERM is not set)";
    return false;
  }
  // The window size comes from the terminal itself, not from LINES or COLUMNS,
  // and not from the description either: the Linux console's names no size.
  use_env(TRUE);
  use_tioctl(TRUE);
  int found = 0;
  if (setupterm(term, outFd, &found) != OK) {
    if (error) *error = std::string("the terminal type \"") + term + "\" is unknown or cannot move the cursor";
    return false;
  }
  const bool addressable = !CapString("cup").empty();
  del_curterm(cur_term);
  if (!addressable) {
    if (error)
      *error = std::string("the terminal type \"") + term +
               "\" cannot move the cursor; start Velomar in a terminal such as xterm or the Linux console";
    return false;
  }
  return true;
}

bool CursesConsole::State::StartCurses(const char* term, std::string* error) {
  inFile = fdopen(dup(inFd), "r");
  outFile = fdopen(dup(outFd), "w");
  if (inFile == nullptr || outFile == nullptr) {
    if (error) *error = std::string("cannot open the terminal: ") + std::strerror(errno);
    return false;
  }
  screen = newterm(term, outFile, inFile);
  if (screen == nullptr) {
    if (error) *error = std::string("the terminal type \"") + term + "\" is unknown or cannot move the cursor";
    return false;
  }
  set_term(screen);
  active = true;
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  typeahead(-1);
  scrollok(stdscr, FALSE);
  return true;
}

void CursesConsole::State::TakeTtyModes() {
  termios t{};
  if (tcgetattr(inFd, &t) != 0) return;
  // Ctrl+C stops the program and Ctrl+Z suspends it; every other control key
  // is a key for it.
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR);
  t.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
  t.c_cc[VQUIT] = _POSIX_VDISABLE;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(inFd, TCSANOW, &t);
  def_prog_mode();
}

void CursesConsole::State::SetUpColourPairs() {
  if (!has_colors() || start_color() != OK) return;
  // Pair 0 is black on black, sent as those colours and never as "the
  // terminal's default", which under a light theme would not be black.
  int colours = COLORS >= 16 && COLOR_PAIRS >= 256 ? 16 : COLORS >= 8 && COLOR_PAIRS >= 64 ? 8 : 0;
  if (colours == 0) return;
  depth = colours == 16 ? ColourDepth::Sixteen : ColourDepth::Eight;
  assume_default_colors(COLOR_BLACK, COLOR_BLACK);
  for (int bg = 0; bg < colours; ++bg)
    for (int fg = 0; fg < colours; ++fg)
      if (fg + bg > 0) init_pair(static_cast<short>(fg + colours * bg), static_cast<short>(fg), static_cast<short>(bg));
}

void CursesConsole::State::BuildGlyphTable() {
  for (int b = 0; b < 256; ++b) {
    char32_t u = Cp437ToUnicode(static_cast<uint8_t>(b));
    if (utf8 && wcwidth(static_cast<wchar_t>(u)) == 1) {
      glyph[b] = static_cast<wchar_t>(u);
      continue;
    }
    Cp437StandIn standIn = Cp437ToStandIn(static_cast<uint8_t>(b));
    if (standIn.acs != 0 && !utf8) {
      chtype v = NCURSES_ACS(standIn.acs);
      glyph[b] = static_cast<wchar_t>(v & A_CHARTEXT);
      glyphAttr[b] = v & A_ALTCHARSET;
      if (glyph[b] < 32 || glyph[b] > 126) glyph[b] = standIn.ascii, glyphAttr[b] = 0;
    } else {
      glyph[b] = standIn.ascii;
    }
  }
}

void CursesConsole::State::ReadCapabilities() {
  // Keys the terminal's description names, for terminals the built-in table misses.
  static constexpr struct {
    const char* cap;
    uint8_t key;
  } kKeyCaps[] = {
      {"khome", KeyHome},    {"kend", KeyEnd},       {"kpp", KeyPgUp},        {"knp", KeyPgDn},   {"kich1", KeyIns},
      {"kdch1", KeyDel},     {"kcuu1", KeyUp},       {"kcud1", KeyDown},      {"kcub1", KeyLeft}, {"kcuf1", KeyRight},
      {"kcbt", KeyShiftTab}, {"kLFT5", KeyCtrlLeft}, {"kRIT5", KeyCtrlRight}, {"kf1", KeyF(1)},   {"kf2", KeyF(2)},
      {"kf3", KeyF(3)},      {"kf4", KeyF(4)},       {"kf5", KeyF(5)},        {"kf6", KeyF(6)},   {"kf7", KeyF(7)},
      {"kf8", KeyF(8)},      {"kf9", KeyF(9)},       {"kf10", KeyF10},
  };
  for (const auto& k : kKeyCaps) {
    std::string seq = CapString(k.cap);
    if (!seq.empty()) input.extraKeys.emplace_back(seq, k.key);
  }
  setCursorStyle = CapString("Ss");
  resetCursorStyle = CursorStyleReset(setCursorStyle, CapString("Se"));
  hasExitCa = !CapString("rmcup").empty();
  // A terminal whose description names no mouse key sends no mouse reports;
  // the xterm modes would only be noise to it (a VT100 may show them).
  if (!CapString("kmous").empty()) {
    modesOn = kModesOn;
    modesOff = kModesOff;
  }
}

void CursesConsole::State::ArmRestore() {
  WriteRaw(modesOn);
  if (handleSignals && haveOriginal)
    ArmTerminalRestore(outFd, original,
                       modesOff + resetCursorStyle + CapString("sgr0") + CapString("cnorm") + CapString("rmcup"));
}

void CursesConsole::State::GiveBack() {
  if (kittyImageShown) WriteRaw("\x1b_Ga=d\x1b\\");
  kittyImageShown = false;
  LeaveOutput();
  endwin();
  WriteRaw(modesOff + resetCursorStyle);
  shownStyle = -1;
  if (haveOriginal) tcsetattr(inFd, TCSADRAIN, &original);
}

// The terminal may have been used by anything meanwhile: its modes are set
// again and every cell is sent again.
void CursesConsole::State::TakeBack() {
  reset_prog_mode();
  WriteRaw(modesOn);
  shownStyle = -1;
  CheckSize();
}

void CursesConsole::State::Suspend() {
  // Ctrl+Z stops a wrapper script of the same job at once, and its shell may
  // take the terminal while it is still in our modes. With SIGTTOU blocked the
  // restore is done all the same instead of stopping halfway, raw.
  sigset_t ttou, mask;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &mask);
  GiveBack();
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  // A second Ctrl+Z meanwhile asks for the same stop, not for one after fg.
  TakeSuspend();
  StopUntilContinued();
  TakeContinued();
  TakeBack();
}

std::unique_ptr<CursesConsole> CursesConsole::Open(int inFd, int outFd, const CursesConsoleOptions& options,
                                                   std::string* error) {
  auto s = std::make_unique<State>();
  s->inFd = inFd;
  s->outFd = outFd;
  s->handleSignals = options.handleSignals;
  // Only the character set follows the locale; numbers are formatted the program's own way.
  std::setlocale(LC_CTYPE, "");
  s->utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  s->input.utf8 = s->utf8;
  s->haveOriginal = tcgetattr(inFd, &s->original) == 0;
  // Ours before curses starts, so curses leaves them to us.
  if (s->handleSignals) InstallTerminalSignals();

  const char* term = options.term != nullptr ? options.term : std::getenv("TERM");
  if (!s->ResolveTerminal(term, error) || !s->StartCurses(term, error)) return nullptr;
  s->TakeTtyModes();
  s->SetUpColourPairs();
  s->BuildGlyphTable();
  s->ReadCapabilities();
  s->ArmRestore();
  s->CheckSize();
  return std::unique_ptr<CursesConsole>(new CursesConsole(std::move(s)));
}

CursesConsole::~CursesConsole() {
  // This class's own restore: a derived console is already gone by now.
  CursesConsole::Restore();
  if (s_->screen != nullptr) delscreen(s_->screen);
  if (s_->inFile != nullptr) fclose(s_->inFile);
  if (s_->outFile != nullptr) fclose(s_->outFile);
}

bool CursesConsole::HasColours() const { return s_->depth != ColourDepth::None; }
ColourDepth CursesConsole::Depth() const { return s_->depth; }

void CursesConsole::Present(const CellGrid& cells, int cursorCol, int cursorRow, CursorShape shape) {
  std::memcpy(s_->last, cells, sizeof s_->last);
  s_->haveLast = true;
  s_->lastCol = cursorCol;
  s_->lastRow = cursorRow;
  s_->lastShape = shape;
  s_->imageShowing = false;
  if (!s_->active || s_->tooSmall) return;
  s_->Paint(cells, cursorCol, cursorRow, shape);
}

// Decodes the bytes read so far: false when they hold no event yet.
bool CursesConsole::State::NextPendingEvent(InputEvent& event) {
  while (!pending.empty()) {
    bool complete = Clock::now() - pendingSince >= kEscDelay;
    DecodedInput d = DecodeTerminalInput(pending, complete, input);
    if (d.kind == DecodedInput::NeedMore) return false;
    pending.erase(0, d.used);
    if (d.kind == DecodedInput::Event && d.event.kind == InputEvent::Key && d.event.key == kRedrawKey) {
      // Whatever garbled the window (another program, a noisy line), all of it is sent again.
      CheckSize();
      continue;
    }
    // Keys typed while the window is too small to see the screen are dropped.
    if (d.kind == DecodedInput::Event && !tooSmall) {
      event = d.event;
      return true;
    }
  }
  return false;
}

// Until the caller's deadline, and no longer than the Esc delay of bytes still
// waiting for the rest of their sequence; -1 waits for ever.
int CursesConsole::State::WaitMs(bool limited, Clock::time_point deadline, Clock::time_point now) const {
  int waitMs = -1;
  if (limited) waitMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
  if (!pending.empty()) {
    auto escLeft = std::chrono::ceil<std::chrono::milliseconds>(pendingSince + kEscDelay - now).count();
    int e = static_cast<int>(std::max<long long>(escLeft, 0));
    waitMs = waitMs < 0 ? e : std::min(waitMs, e);
  }
  return waitMs;
}

void CursesConsole::State::ServeSignalFlags() {
  if (TakeSuspend())
    Suspend();
  else if (TakeContinued())
    TakeBack();  // stopped by someone else: whatever ran meanwhile may have changed the terminal
  if (TakeResize()) CheckSize();
}

// False once the terminal has gone away.
bool CursesConsole::State::ReadInput() {
  char buf[512];
  ssize_t n = read(inFd, buf, sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) return false;
  if (pending.empty()) pendingSince = Clock::now();
  pending.append(buf, static_cast<size_t>(n));
  return true;
}

InputEvent CursesConsole::ReadEvent(int timeoutMs) {
  State& s = *s_;
  if (!s.active) return {};
  const bool limited = timeoutMs >= 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
  for (;;) {
    InputEvent event;
    if (s.NextPendingEvent(event)) return event;
    auto now = Clock::now();
    if (limited && now >= deadline) return {};
    pollfd fds[2] = {{s.inFd, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
    int nfds = s.handleSignals && fds[1].fd >= 0 ? 2 : 1;
    int r = poll(fds, static_cast<nfds_t>(nfds), s.WaitMs(limited, deadline, now));
    if (nfds == 2 && (r > 0 && (fds[1].revents & POLLIN))) DrainSignalWake();
    if (s.handleSignals) {
      if (int sig = PendingStopSignal(); sig != 0) {
        Restore();
        EndBySignal(sig);
      }
      s.ServeSignalFlags();
    }
    if (r > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !s.ReadInput()) {
      // The terminal has gone away: end as a hang-up would.
      Restore();
      EndBySignal(SIGHUP);
    }
  }
}

void CursesConsole::Beep(int, int) {
  if (s_->active) beep();
}

bool CursesConsole::ShowImage(const uint8_t* pixels, int width, int height, std::string* reason) {
  State& s = *s_;
  if (!s.active || s.tooSmall) {
    if (reason) *reason = "the window is smaller than 80 x 25";
    return false;
  }
  s.image.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
  s.imageWidth = width;
  s.imageHeight = height;
  s.imageShowing = s.DrawImage(reason);
  return s.imageShowing;
}

// The facts chafa and the chart's placement need; inside tmux no more than
// the environment, since graphics are never used there.
TerminalFacts CursesConsole::State::ChartTerminalFacts() {
  TerminalFacts facts = TerminalFactsFromEnvironment();
  if (!facts.inTmux) {
    facts.deviceAttributes = DeviceAttributes();
    winsize ws{};
    if (ioctl(outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
      facts.pixelWidth = ws.ws_xpixel * kScreenCols / ws.ws_col;
      facts.pixelHeight = ws.ws_ypixel * kScreenRows / ws.ws_row;
    }
  }
  return facts;
}

// False where no sequence could be made: the symbols stand in.
bool CursesConsole::State::DrawChartGraphics(ChartOutput output, const TerminalFacts& facts) {
  std::string seq = ChartToGraphicsSequence(image.data(), imageWidth, imageHeight, output, kScreenCols, kScreenRows,
                                            facts.pixelWidth, facts.pixelHeight);
  if (seq.empty()) return false;
  std::string out;
  EncodeClear(caps, shown, out);
  out += ExpandCap(caps.civis);
  WriteRaw(out + "\x1b[H" + seq);
  kittyImageShown = output == ChartOutput::Kitty;
  // What the image covers is not known cell by cell.
  shown.Forget();
  return true;
}

bool CursesConsole::State::DrawChartSymbols(std::string* reason) {
  std::vector<SymbolCell> cells = ChartToSymbols(image.data(), imageWidth, imageHeight, kScreenCols, kScreenRows, utf8);
  if (cells.size() != static_cast<size_t>(kScreenCols) * kScreenRows) {
    if (reason) *reason = "no graphics output";
    return false;
  }
  static GlyphGrid symbols;
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c) {
      const SymbolCell& cell = cells[GridIndex(c, r, kScreenCols)];
      wchar_t ch = L' ';
      if (!cell.utf8.empty()) {
        std::mbstate_t state{};
        wchar_t w = 0;
        size_t n = std::mbrtowc(&w, cell.utf8.data(), cell.utf8.size(), &state);
        if (n != static_cast<size_t>(-1) && n != static_cast<size_t>(-2) && w >= 32 && wcwidth(w) == 1) ch = w;
      }
      symbols[r][c] = GlyphCell{static_cast<char32_t>(ch), static_cast<uint8_t>((cell.fg & 15) + 16 * (cell.bg & 15))};
    }
  // The symbols are cells like any other: the next Present sends only what differs from them.
  std::string out;
  EncodeUpdate(symbols, 0, 0, CursorLook::Hidden, caps, shown, out);
  WriteRaw(out);
  return true;
}

bool CursesConsole::State::DrawImage(std::string* reason) {
  TakeOutput();
  // After a resize the terminal may hold anything: send every cell again.
  if (repaintAll) shown.Forget(), repaintAll = false;
  const TerminalFacts facts = ChartTerminalFacts();
  const ChartOutput output = ChooseChartOutput(facts);
  if (output != ChartOutput::Symbols && DrawChartGraphics(output, facts)) return true;
  return DrawChartSymbols(reason);
}

void CursesConsole::Restore() {
  State& s = *s_;
  if (!s.active) return;
  s.active = false;
  s.GiveBack();
  if (s.handleSignals) DisarmTerminalRestore();
}

}  // namespace velomar
