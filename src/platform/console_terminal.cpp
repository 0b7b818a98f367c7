#include "platform/console_terminal.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/chart_display.h"
#include "platform/cp437.h"
#include "platform/terminal_chart.h"
#include "platform/terminal_hold.h"
#include "platform/terminal_output.h"
#include "platform/terminal_reader.h"
#include "platform/terminal_signals.h"

namespace velomar {

bool IsTerminal(int fd) { return isatty(fd) == 1; }

const char* const kEnlargeWindowMessage =
    "Velomar needs a window of at least 80 columns and 25 rows. Please make this window larger.";

namespace {

using Clock = std::chrono::steady_clock;

// How long a terminal gets to answer the device attributes query.
constexpr int kQueryWaitMs = 400;

// Ctrl+L, which redraws the whole screen as in most terminal programs.
constexpr uint8_t kRedrawKey = 12;

// The row the terminal is asked on whether it repeats any glyph: not the
// first, where the answer (ESC [ 1 ; 3 R) would read as Alt+F3.
constexpr int kAskRow = 2;
constexpr const char* kShade = "\xe2\x96\x92";  // ▒, the glyph that matters: the screens' background

// How a code page byte is shown: its own glyph in a UTF-8 locale (where one
// column wide), else the terminal's line drawing or an ASCII stand-in.
char32_t GlyphOfByte(uint8_t b, bool utf8, const TerminalModes& modes) {
  const char32_t u = Cp437ToUnicode(b);
  if (utf8 && wcwidth(static_cast<wchar_t>(u)) == 1) return u;
  const Cp437StandIn standIn = Cp437ToStandIn(b);
  if (standIn.acs != 0 && !utf8) {
    const char drawn = modes.lineDrawing[static_cast<unsigned char>(standIn.acs)];
    if (drawn >= 32 && drawn <= 126) return kLineDrawingGlyph | static_cast<unsigned char>(drawn);
  }
  return static_cast<char32_t>(standIn.ascii);
}

CursorLook LookOfCursor(CursorShape shape) {
  switch (shape) {
    case CursorShape::Hidden: return CursorLook::Hidden;
    case CursorShape::Normal: return CursorLook::Normal;
    case CursorShape::Half:
    case CursorShape::Block: return CursorLook::VeryVisible;
  }
  return CursorLook::Normal;
}

}  // namespace

struct TerminalConsole::State {
  State(int inFd, int outputFd, bool handleSignals, const TerminalDescription& description, bool utf8Locale)
      : hold(inFd, outputFd, handleSignals),
        reader(inFd, TerminalInputOptions{utf8Locale, description.modes.keys}, handleSignals),
        caps(description.caps),
        modes(description.modes),
        outFd(outputFd),
        utf8(utf8Locale) {
    hold.Describe(caps, modes);
    for (int b = 0; b < 256; ++b) glyphs[b] = GlyphOfByte(static_cast<uint8_t>(b), utf8, modes);
  }

  TerminalHold hold;      // the tty and the terminal's modes, taken and given back
  TerminalReader reader;  // what the terminal sends
  TerminalChart chart;    // the chart on show
  TerminalCaps caps;
  TerminalModes modes;
  int outFd;
  bool utf8;
  bool active = false;
  char32_t glyphs[256] = {};

  CellGrid last{};  // the screen as the program last presented it
  bool haveLast = false;
  int lastCol = 1, lastRow = 1;
  CursorShape lastShape = CursorShape::Normal;
  TerminalState shown;         // what the terminal shows and how it stands
  bool repaintAll = false;     // the terminal may hold anything: send it all again
  bool screenTouched = false;  // something of ours is on the screen
  bool tooSmall = false;
  int shownStyle = -1;                // the cursor style last set
  std::string repeatsYes, repeatsNo;  // the answers still awaited to AskWhetherRepeatsAnyGlyph
  std::string ahead;                  // to go out first with the next bytes sent
  bool queriedAttributes = false;
  std::string deviceAttributes;

  void Send(const std::string& out);
  void Afresh(std::string& out);
  void Paint(const CellGrid& cells, int col, int row, CursorShape shape);
  void SetCursorStyle(CursorShape shape, std::string& out);
  void ShowEnlargeRequest();
  void ReadWindowSize();
  void CheckSize();
  void AskWhetherRepeatsAnyGlyph();
  void TakeRepeatAnswer();
  std::string Leaving();
  void GiveBack();
  void TakeBack();
  void ServeSignalFlags();
  bool NextPendingEvent(InputEvent& event);
  std::string DeviceAttributes();
  TerminalFacts ChartTerminalFacts();
  bool DrawImage(std::string* reason);
};

TerminalConsole::TerminalConsole(std::unique_ptr<State> state) : s_(std::move(state)) {}

// ---- the screen ---------------------------------------------------------------

// One write for what goes together: the terminal's modes taken back, the
// screen, the cursor's style.
void TerminalConsole::State::Send(const std::string& out) {
  hold.Write(ahead + out);
  ahead.clear();
}

// After a resize, a stop or Ctrl+L the terminal may hold anything: its
// scrolling region is the whole window again (so a line feed only ever moves
// down), and every cell is sent again.
void TerminalConsole::State::Afresh(std::string& out) {
  if (!repaintAll) return;
  repaintAll = false;
  out += ExpandCap(modes.csr, 0, caps.rows - 1);
  shown.Forget();
}

void TerminalConsole::State::Paint(const CellGrid& cells, int col, int row, CursorShape shape) {
  std::string out;
  chart.Leave(out);
  Afresh(out);
  static GlyphGrid next;
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c) next[r][c] = GlyphCell{glyphs[cells[r][c].ch], cells[r][c].attr};
  EncodeUpdate(next, row - 1, col - 1, LookOfCursor(shape), caps, shown, out);
  SetCursorStyle(shape, out);
  Send(out);
  screenTouched = true;
}

// The PC's cursor is an underline; its half and full sizes read best as a block.
void TerminalConsole::State::SetCursorStyle(CursorShape shape, std::string& out) {
  if (shape == CursorShape::Hidden || modes.setCursorStyle.empty()) return;
  const int style = shape == CursorShape::Normal ? 3 : 1;
  if (style == shownStyle) return;
  shownStyle = style;
  out += ExpandCap(modes.setCursorStyle, style);
}

void TerminalConsole::State::ShowEnlargeRequest() {
  std::string out;
  Afresh(out);
  EncodeClear(caps, shown, out);
  const int width = std::max(caps.cols, 1);
  const std::string text = kEnlargeWindowMessage;
  int y = 0;
  size_t start = 0;
  while (start < text.size() && y < caps.rows) {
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
  Send(out);
  screenTouched = true;
  shown.Forget();
}

// The window's size as the terminal tells it; where it tells none, as the
// description names it (else as it was).
void TerminalConsole::State::ReadWindowSize() {
  winsize ws{};
  if (ioctl(outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    caps.rows = ws.ws_row;
    caps.cols = ws.ws_col;
  } else if (modes.namedRows > 0 && modes.namedCols > 0) {
    caps.rows = modes.namedRows;
    caps.cols = modes.namedCols;
  }
}

void TerminalConsole::State::CheckSize() {
  ReadWindowSize();
  tooSmall = caps.rows < kScreenRows || caps.cols < kScreenCols;
  repaintAll = true;
  if (tooSmall)
    ShowEnlargeRequest();
  else if (chart.showing())
    DrawImage(nullptr);
  else if (haveLast)
    Paint(last, lastCol, lastRow, lastShape);
}

// Whether the terminal repeats glyphs beyond ASCII. terminfo's rep names its
// character in one byte, and terminals that take it may repeat ASCII only
// (tmux before 3.5 repeats nothing after ▒): asked once, by writing ▒ with a
// repeat and asking where the cursor went. The answer comes with the keys;
// until it has come, only ASCII is repeated.
void TerminalConsole::State::AskWhetherRepeatsAnyGlyph() {
  if (!utf8 || caps.rep.empty() || ExpandCap(modes.cursorReport) != "\x1b[6n" || caps.rows < kAskRow || caps.cols < 3)
    return;
  const std::string repeat = RepeatAfterGlyph(caps, 2);
  if (repeat.empty()) return;
  Send(ExpandCap(caps.cup, kAskRow - 1, 0) + kShade + repeat + ExpandCap(modes.cursorReport));
  screenTouched = true;
  repeatsYes = "\x1b[" + std::to_string(kAskRow) + ";3R";
  repeatsNo = "\x1b[" + std::to_string(kAskRow) + ";2R";
}

void TerminalConsole::State::TakeRepeatAnswer() {
  if (repeatsYes.empty()) return;
  const bool yes = reader.TakeAnswer(repeatsYes);
  if (!yes && !reader.TakeAnswer(repeatsNo)) return;
  caps.repeatsAnyGlyph = yes;
  repeatsYes.clear();
  repeatsNo.clear();
}

// ---- taking and giving back ----------------------------------------------------

// What ends the screen: attributes reset and the cursor shown; without a
// screen of its own to leave, ours cleared so what follows is readable, from
// the last row on.
std::string TerminalConsole::State::Leaving() {
  std::string out;
  out.swap(ahead);
  chart.Leave(out);
  if (screenTouched) {
    if (modes.rmcup.empty()) {
      EncodeClear(caps, shown, out);
      out += ExpandCap(caps.cup, caps.rows - 1, 0);
    } else {
      EncodeAttributeReset(caps, shown, out);
    }
  }
  out += ExpandCap(caps.cnorm);
  screenTouched = false;
  shown.Forget();
  shownStyle = -1;
  return out;
}

void TerminalConsole::State::GiveBack() { hold.GiveBack(Leaving()); }

// The terminal may have been used by anything meanwhile: its modes are set
// again and every cell is sent again.
void TerminalConsole::State::TakeBack() {
  ahead = hold.Take();
  CheckSize();
}

void TerminalConsole::State::ServeSignalFlags() {
  if (TakeSuspend()) {
    ahead = hold.Suspend(Leaving());
    CheckSize();
  } else if (TakeContinued()) {
    TakeBack();  // stopped by someone else: whatever ran meanwhile may have changed the terminal
  }
  if (TakeResize()) CheckSize();
}

// ---- input --------------------------------------------------------------------

// Decodes the bytes read so far: false when they hold no event yet.
bool TerminalConsole::State::NextPendingEvent(InputEvent& event) {
  for (;;) {
    TakeRepeatAnswer();
    const DecodedInput d = reader.Next();
    if (d.kind == DecodedInput::NeedMore) return false;
    if (d.kind != DecodedInput::Event) continue;
    if (d.event.kind == InputEvent::Key && d.event.key == kRedrawKey) {
      // Whatever garbled the window (another program, a noisy line), all of it is sent again.
      CheckSize();
      continue;
    }
    // Keys typed while the window is too small to see the screen are dropped.
    if (!tooSmall) {
      event = d.event;
      return true;
    }
  }
}

// ---- charts -------------------------------------------------------------------

// Asks once. ESC [ c is the query every VT100 descendant answers; terminfo
// names it (u9) in only some of their descriptions.
std::string TerminalConsole::State::DeviceAttributes() {
  if (queriedAttributes) return deviceAttributes;
  queriedAttributes = true;
  Send("\x1b[c");
  deviceAttributes = reader.AwaitDeviceAttributes(kQueryWaitMs);
  return deviceAttributes;
}

// The facts chafa and the chart's placement need; inside tmux no more than
// the environment, since graphics are never used there.
TerminalFacts TerminalConsole::State::ChartTerminalFacts() {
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

bool TerminalConsole::State::DrawImage(std::string* reason) {
  std::string out;
  Afresh(out);
  const TerminalFacts facts = ChartTerminalFacts();
  const bool drawn = chart.Encode(facts, caps, utf8, shown, out, reason);
  Send(out);
  screenTouched = true;
  return drawn;
}

// ---- the console --------------------------------------------------------------

std::unique_ptr<TerminalConsole> TerminalConsole::Open(int inFd, int outFd, const TerminalConsoleOptions& options,
                                                       std::string* error) {
  // Only the character set follows the locale; numbers are formatted the program's own way.
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const char* term = options.term != nullptr ? options.term : std::getenv("TERM");
  // The description alone first: a terminal that cannot be used is refused untouched.
  TerminalDescription description;
  if (!ReadTerminalDescription(term, description, error)) return nullptr;
  auto s = std::make_unique<State>(inFd, outFd, options.handleSignals, description, utf8);
  s->ahead = s->hold.Take();
  s->active = true;
  s->ReadWindowSize();
  s->AskWhetherRepeatsAnyGlyph();
  s->CheckSize();
  return std::unique_ptr<TerminalConsole>(new TerminalConsole(std::move(s)));
}

TerminalConsole::~TerminalConsole() {
  // This class's own restore: a derived console is already gone by now.
  TerminalConsole::Restore();
}

bool TerminalConsole::HasColours() const { return s_->caps.depth != ColourDepth::None; }
ColourDepth TerminalConsole::Depth() const { return s_->caps.depth; }

void TerminalConsole::Present(const CellGrid& cells, int cursorCol, int cursorRow, CursorShape shape) {
  std::memcpy(s_->last, cells, sizeof s_->last);
  s_->haveLast = true;
  s_->lastCol = cursorCol;
  s_->lastRow = cursorRow;
  s_->lastShape = shape;
  s_->chart.Drop();
  if (!s_->active || s_->tooSmall) return;
  s_->Paint(cells, cursorCol, cursorRow, shape);
}

InputEvent TerminalConsole::ReadEvent(int timeoutMs) {
  State& s = *s_;
  if (!s.active) return {};
  const bool limited = timeoutMs >= 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
  for (;;) {
    InputEvent event;
    if (s.NextPendingEvent(event)) return event;
    if (limited && Clock::now() >= deadline) return {};
    const bool connected = s.reader.Wait(limited, deadline);
    if (s.hold.handleSignals()) {
      if (int sig = PendingStopSignal(); sig != 0) {
        Restore();
        EndBySignal(sig);
      }
      s.ServeSignalFlags();
    }
    if (!connected) {
      // The terminal has gone away: end as a hang-up would.
      Restore();
      EndBySignal(SIGHUP);
    }
  }
}

void TerminalConsole::Beep(int, int) {
  if (s_->active) s_->Send(ExpandCap(s_->modes.bel.empty() ? s_->modes.flash : s_->modes.bel));
}

bool TerminalConsole::ShowImage(const uint8_t* pixels, int width, int height, std::string* reason) {
  State& s = *s_;
  if (!s.active || s.tooSmall) {
    if (reason) *reason = "the window is smaller than 80 x 25";
    return false;
  }
  s.chart.Keep(pixels, width, height);
  if (s.DrawImage(reason)) return true;
  s.chart.Drop();
  return false;
}

void TerminalConsole::Restore() {
  State& s = *s_;
  if (!s.active) return;
  s.active = false;
  s.GiveBack();
  s.hold.Release();
}

}  // namespace velomar
