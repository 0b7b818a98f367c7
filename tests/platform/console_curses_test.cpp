// The pure parts of the terminal console (the code page table, the decoding of
// what terminals send, the colour mapping), and the console itself on a
// pseudo-terminal.
// The emulator before curses, whose macros would rename libvterm's callbacks.
#include "support/terminal_emulator.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/console_curses.h"
#include "platform/cp437.h"
#include "platform/terminal_input.h"
#include "base/keys.h"

namespace {

TEST(Cp437, EveryByteHasItsOwnPrintableGlyph) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    char32_t u = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_TRUE(seen.insert(u).second) << "byte " << b << " shares its glyph";
    EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u < 0xA0)) << "byte " << b << " would reach the terminal as a control";
    EXPECT_FALSE(u >= 0xD800 && u < 0xE000) << "byte " << b;
  }
  EXPECT_EQ(Cp437ToUnicode(1), U'☺');
  EXPECT_EQ(Cp437ToUnicode(16), U'►');
  EXPECT_EQ(Cp437ToUnicode(127), U'⌂');
  EXPECT_EQ(Cp437ToUnicode(177), U'▒');
  EXPECT_EQ(Cp437ToUnicode(205), U'═');
  EXPECT_EQ(Cp437ToUnicode(219), U'█');
  EXPECT_EQ(Cp437ToUnicode(130), U'é');
}

TEST(Cp437, TypedCharactersComeBackAsTheirByte) {
  for (int b = 32; b < 256; ++b) {
    if (b == 127) continue;
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b) << "byte " << b;
  }
  // The control bytes' glyphs would read as control keys; characters the code
  // page lacks are refused.
  for (char32_t u : {U'☺', U'⌂', U'►', U'€', U'ł', U'中', char32_t{0x9B}}) EXPECT_EQ(UnicodeToCp437(u), -1);
  EXPECT_EQ(UnicodeToCp437(U'β'), 225);
}

TEST(Cp437, StandInsArePrintableAscii) {
  for (int b = 0; b < 256; ++b) {
    Cp437StandIn s = Cp437ToStandIn(static_cast<uint8_t>(b));
    EXPECT_TRUE(s.ascii >= 32 && s.ascii <= 126) << "byte " << b;
    if (s.acs != 0) {
      EXPECT_NE(std::string("`~-.+,}axukjmlvwtqn0{gzyf").find(s.acs), std::string::npos) << b;
    }
  }
  EXPECT_EQ(Cp437ToStandIn('A').ascii, 'A');
  EXPECT_EQ(Cp437ToStandIn(196).acs, 'q');
  EXPECT_EQ(Cp437ToStandIn(186).acs, 'x');
  EXPECT_EQ(Cp437ToStandIn(201).acs, 'l');
  EXPECT_EQ(Cp437ToStandIn(130).ascii, 'e');
}

// The small dots (250 fills an empty input field) stay dots: the line-drawing
// set's bullet, or a full stop, never a star that reads as a password mask.
TEST(Cp437, DotsStandInAsDots) {
  for (uint8_t b : {uint8_t{249}, uint8_t{250}}) {
    SCOPED_TRACE(static_cast<int>(b));
    const Cp437StandIn s = Cp437ToStandIn(b);
    EXPECT_EQ(s.ascii, '.');
    EXPECT_EQ(s.acs, '~');
  }
}

TEST(AltLetters, FollowTheKeyboardRows) {
  EXPECT_EQ(AltLetterKey('D'), KeyAltD);
  EXPECT_EQ(AltLetterKey('e'), KeyAltE);
  EXPECT_EQ(AltLetterKey('Q'), KeyAltQ);
  EXPECT_EQ(AltLetterKey('P'), 153);
  EXPECT_EQ(AltLetterKey('L'), 166);
  EXPECT_EQ(AltLetterKey('Z'), KeyAltZ);
  EXPECT_EQ(AltLetterKey('M'), 178);
  EXPECT_EQ(AltLetterKey('1'), 0);
}

std::vector<uint8_t> Keys(std::string_view bytes, const TerminalInputOptions& options = {}) {
  std::vector<uint8_t> keys;
  for (const InputEvent& e : DecodeAll(bytes, options)) keys.push_back(e.kind == InputEvent::Key ? e.key : 0);
  return keys;
}

TEST(TerminalInput, KeysOfXtermVt220RxvtAndTheLinuxConsole) {
  struct Case {
    const char* bytes;
    uint8_t key;
  } cases[] = {
      {"\x1b[A", KeyUp},        {"\x1bOA", KeyUp},          {"\x1b[B", KeyDown},       {"\x1b[C", KeyRight},
      {"\x1b[D", KeyLeft},      {"\x1b[H", KeyHome},        {"\x1bOH", KeyHome},       {"\x1b[F", KeyEnd},
      {"\x1bOF", KeyEnd},       {"\x1b[1~", KeyHome},       {"\x1b[4~", KeyEnd},       {"\x1b[7~", KeyHome},
      {"\x1b[8~", KeyEnd},      {"\x1b[2~", KeyIns},        {"\x1b[3~", KeyDel},       {"\x1b[5~", KeyPgUp},
      {"\x1b[6~", KeyPgDn},     {"\x1bOP", KeyF1},          {"\x1bOS", 190},           {"\x1b[11~", KeyF1},
      {"\x1b[15~", 191},        {"\x1b[17~", 192},          {"\x1b[21~", KeyF10},      {"\x1b[[A", KeyF1},
      {"\x1b[[E", 191},         {"\x1b[Z", KeyShiftTab},    {"\x1b[1;5D", KeyCtrlLeft}, {"\x1b[1;5C", KeyCtrlRight},
      {"\x1bOd", KeyCtrlLeft},  {"\x1bOc", KeyCtrlRight},   {"\x1b[1;2C", KeyRight},   {"\x1b[3;5~", KeyDel},
      {"\x1b[5^", KeyPgUp},     {"\x1b[3$", KeyDel},        {"\x1b[a", KeyUp},         {"\x1b[1;5H", KeyHome},
      {"\x1b" "d", KeyAltD},    {"\x1b" "E", KeyAltE},      {"\x1b" "x", 173},         {"\x7f", KeyBackspace},
      {"\x08", KeyBackspace},   {"\r", KeyEnter},           {"\n", KeyEnter},          {"\t", KeyTab},
      {"\x1b", KeyEsc},         {"a", 'a'},                 {"~", '~'},                {"\x03", 3},
      {"\x1bOM", KeyEnter},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Keys(c.bytes), std::vector<uint8_t>{c.key}) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(TerminalInput, SequencesArriveWholeOrWaitForTheirRest) {
  TerminalInputOptions options;
  for (std::string_view prefix : {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;", "\x1b[1;5", "\x1bO", "\x1b[<0;1", "\xc3",
                                  "\xe2\x96", "\x1b[M", "\x1b[M !"})
    EXPECT_EQ(DecodeTerminalInput(prefix, false, options).kind, DecodedInput::NeedMore)
        << testing::PrintToString(std::string(prefix));
  // After the Esc delay a lone Esc is the key, and a broken sequence is dropped.
  DecodedInput esc = DecodeTerminalInput("\x1b", true, options);
  EXPECT_EQ(esc.kind, DecodedInput::Event);
  EXPECT_EQ(esc.event.key, KeyEsc);
  EXPECT_EQ(DecodeTerminalInput("\x1b[1;", true, options).kind, DecodedInput::Skip);
  // Several keys in one read, Esc twice, a sequence after an unfinished one.
  EXPECT_EQ(Keys("\x1b[Ba\x1b[1~\r"), (std::vector<uint8_t>{KeyDown, 'a', KeyHome, KeyEnter}));
  EXPECT_EQ(Keys("\x1b\x1b"), (std::vector<uint8_t>{KeyEsc, KeyEsc}));
  EXPECT_EQ(Keys("\x1b[1\x1b[A"), (std::vector<uint8_t>{KeyUp}));
}

TEST(TerminalInput, RefusedAndIgnoredInputGivesNoKey) {
  // Characters outside the code page, replies to queries, focus reports,
  // unknown keys, Alt with anything but a letter, invalid UTF-8.
  for (std::string_view bytes : std::initializer_list<std::string_view>{"\xe2\x82\xac", "\xe4\xb8\xad", "\x1b[?62;4c", "\x1b[I", "\x1b[O", "\x1b[99~",
                                 "\x1b" "1", "\xff", "\x80", std::string_view("\0", 1), "\xc2\x9b"})
    EXPECT_TRUE(Keys(bytes).empty()) << testing::PrintToString(std::string(bytes));
  EXPECT_EQ(Keys("\xe2\x82\xac" "b"), std::vector<uint8_t>{'b'});
}

// A typed character beyond ASCII would share its code page byte with a mouse
// move or an extended key (é 130 MouseLeft, á 160 Alt+D, ä 132 the right
// button), so it is dropped whole, in UTF-8 and in Latin-1 alike.
TEST(TerminalInput, CharactersBeyondAsciiNeverActAsKeys) {
  for (std::string_view bytes : {"\xc3\xa9", "\xc3\xa1", "\xc3\xa4", "\xc3\xa0", "\xc3\xbc", "\xe2\x96\x92"})
    EXPECT_TRUE(Keys(bytes).empty()) << testing::PrintToString(std::string(bytes));
  EXPECT_EQ(Keys("Caf\xc3\xa9 x"), (std::vector<uint8_t>{'C', 'a', 'f', ' ', 'x'}));
  TerminalInputOptions latin1;
  latin1.utf8 = false;
  EXPECT_EQ(Keys("\xe9" "a\xc4\xfc", latin1), std::vector<uint8_t>{'a'});
}

TEST(TerminalInput, TheTerminalDescriptionAddsKeys) {
  TerminalInputOptions options;
  options.extraKeys = {{"\x1b[=a", KeyIns}, {"\x1b[A", KeyF10}};
  EXPECT_EQ(Keys("\x1b[=a", options), std::vector<uint8_t>{KeyIns});
  EXPECT_TRUE(Keys("\x1b[=a").empty());
  // The built-in reading of a sequence wins over a description's.
  EXPECT_EQ(Keys("\x1b[A", options), std::vector<uint8_t>{KeyUp});
}

TEST(TerminalInput, MouseReports) {
  struct Case {
    const char* bytes;
    InputEvent::Kind kind;
    uint8_t key;
    int col, row;
  } cases[] = {
      {"\x1b[<0;10;5M", InputEvent::Key, MouseLeftButton, 0, 0},
      {"\x1b[<2;10;5M", InputEvent::Key, MouseRightButton, 0, 0},
      {"\x1b[<64;10;5M", InputEvent::Key, MouseUp, 0, 0},
      {"\x1b[<65;10;5M", InputEvent::Key, MouseDown, 0, 0},
      {"\x1b[<35;12;7M", InputEvent::MouseMove, 0, 12, 7},
      {"\x1b[<32;3;4M", InputEvent::MouseMove, 0, 3, 4},        // dragging with the left button
      {"\x1b[<35;200;90M", InputEvent::MouseMove, 0, 80, 25},   // beyond the 80 x 25 screen
      {"\x1b[<16;10;5M", InputEvent::Key, MouseLeftButton, 0, 0},  // Ctrl+click
      {"\x1b[M \x2a\x25", InputEvent::Key, MouseLeftButton, 0, 0},  // X10 encoding
      {"\x1b[MC\x2a\x25", InputEvent::MouseMove, 0, 10, 5},
  };
  for (const Case& c : cases) {
    auto events = DecodeAll(c.bytes);
    ASSERT_EQ(events.size(), 1u) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(events[0].kind, c.kind) << testing::PrintToString(std::string(c.bytes));
    if (c.kind == InputEvent::Key) {
      EXPECT_EQ(events[0].key, c.key) << testing::PrintToString(std::string(c.bytes));
    }
    if (c.kind == InputEvent::MouseMove) {
      EXPECT_EQ(events[0].col, c.col);
      EXPECT_EQ(events[0].row, c.row);
    }
  }
  // Releases, the middle button and extra buttons give nothing.
  for (const char* bytes : {"\x1b[<0;10;5m", "\x1b[<2;10;5m", "\x1b[<1;10;5M", "\x1b[<128;1;1M", "\x1b[#\x2a\x25"})
    EXPECT_TRUE(DecodeAll(bytes).empty()) << testing::PrintToString(std::string(bytes));
}

TEST(Colours, PcColoursAreTheTerminalsOwnAnsiColours) {
  // PC: 0 black 1 blue 2 green 3 cyan 4 red 5 magenta 6 brown 7 grey, +8 bright.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(AnsiColourOfPc(pc), expected[pc]) << pc;

  CellLook whiteOnBlue = LookOfAttribute(15 + 16 * 1, ColourDepth::Sixteen);
  EXPECT_EQ(whiteOnBlue, (CellLook{15, 4, false, false, false}));
  // Eight colours: a bright foreground is the base colour in bold.
  EXPECT_EQ(LookOfAttribute(14 + 16 * 4, ColourDepth::Eight), (CellLook{3, 1, true, false, false}));
  EXPECT_EQ(LookOfAttribute(9 + 16 * 12, ColourDepth::Eight), (CellLook{4, 1, true, false, false}));
  // Same colour on same colour shows only the background.
  EXPECT_TRUE(LookOfAttribute(0x11, ColourDepth::Sixteen).hideText);
  EXPECT_FALSE(LookOfAttribute(0x11, ColourDepth::Eight).bold);
}

TEST(Colours, WithoutColoursDarkOnLightAndColouredBackgroundsAreReverse) {
  struct Case {
    int fg, bg;
    bool reverse, bold, hide;
  } cases[] = {
      {7, 0, false, false, false},   // normal text
      {15, 0, false, true, false},   // bright
      {0, 7, true, false, false},    // the monochrome highlight
      {0, 3, true, false, false},    // a colour menu's highlight, black on cyan
      {3, 0, false, false, false},   // cyan text
      {14, 0, false, true, false},   // yellow hot letter
      {15, 1, false, true, false},   // the standard screen, white on blue
      {4, 7, true, false, false},    // red on light grey notices
      {15, 4, true, false, false},   // white on red: a missing value in the ride form
      {15, 2, true, false, false},   // white on green, white on magenta: opening windows
      {15, 5, true, false, false},
      {7, 7, true, false, true},     // a light grey area with nothing on it
  };
  for (const Case& c : cases) {
    CellLook look = LookOfAttribute(static_cast<uint8_t>(c.fg + 16 * c.bg), ColourDepth::None);
    EXPECT_EQ(look.reverse, c.reverse) << c.fg << " on " << c.bg;
    EXPECT_EQ(look.bold, c.bold) << c.fg << " on " << c.bg;
    EXPECT_EQ(look.hideText, c.hide) << c.fg << " on " << c.bg;
    EXPECT_EQ(look.fg, -1);
  }
}

// The real console on a pseudo-terminal of a given size; a thread keeps
// reading what it sends, so a full screen never blocks it.
class PtyTerminal {
 public:
  PtyTerminal(unsigned short rows, unsigned short cols) {
    winsize ws{};
    ws.ws_row = rows;
    ws.ws_col = cols;
    ok_ = openpty(&master_, &slave_, nullptr, nullptr, &ws) == 0;
    if (ok_) reader_ = std::thread([this] { Drain(); });
  }
  ~PtyTerminal() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (ok_) {
      close(slave_);
      close(master_);
    }
  }
  bool ok() const { return ok_; }
  int slave() const { return slave_; }
  // Bytes as if typed at the terminal.
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything the console has sent so far. The console writes from this
  // thread, so a mark written behind it comes out after its last byte: once
  // the mark has been read, so has everything before it, however long the
  // kernel and the reader took on a busy machine.
  std::string Output() {
    const std::string mark = "\x1b_sync " + std::to_string(++marks_) + "\x1b\\";
    EXPECT_EQ(write(slave_, mark.data(), mark.size()), static_cast<ssize_t>(mark.size()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        const size_t at = output_.find(mark);
        if (at != std::string::npos) {
          output_.erase(at, mark.size());
          return output_;
        }
        if (std::chrono::steady_clock::now() > deadline) {
          ADD_FAILURE() << "the terminal never showed what was sent";
          return output_;
        }
      }
      usleep(1000);
    }
  }

 private:
  void Drain() {
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      output_.append(buf, static_cast<size_t>(n));
    }
  }
  int master_ = -1, slave_ = -1;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::mutex mutex_;
  std::string output_;
  int marks_ = 0;
};

// The console reads the locale; these tests need a UTF-8 one.
class RealConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* lc = std::getenv("LC_ALL");
    if (lc != nullptr) savedLcAll_ = lc, hadLcAll_ = true;
    setenv("LC_ALL", "C.UTF-8", 1);
  }
  void TearDown() override {
    if (hadLcAll_)
      setenv("LC_ALL", savedLcAll_.c_str(), 1);
    else
      unsetenv("LC_ALL");
    std::setlocale(LC_CTYPE, "C");
  }
  std::unique_ptr<CursesConsole> Open(PtyTerminal& tty, const char* term) {
    CursesConsoleOptions options;
    options.term = term;
    options.handleSignals = false;
    std::string error;
    auto console = CursesConsole::Open(tty.slave(), tty.slave(), options, &error);
    EXPECT_NE(console, nullptr) << term << ": " << error;
    return console;
  }

 private:
  std::string savedLcAll_;
  bool hadLcAll_ = false;
};

TEST_F(RealConsoleTest, TerminalsWithoutASizeInTheirDescriptionAreUsed) {
  // The Linux console's description names no lines or columns; the window
  // size comes from the terminal.
  PtyTerminal tty(30, 100);
  ASSERT_TRUE(tty.ok());
  auto console = Open(tty, "linux");
  ASSERT_NE(console, nullptr);
  EXPECT_EQ(console->Depth(), ColourDepth::Eight);
  EXPECT_TRUE(console->HasColours());
}

TEST_F(RealConsoleTest, ColourDepthFollowsTheDescription) {
  struct Case {
    const char* term;
    ColourDepth depth;
  } cases[] = {
      {"xterm-256color", ColourDepth::Sixteen},
      {"xterm", ColourDepth::Eight},  // 8 colours, 64 pairs
      {"vt100", ColourDepth::None},
  };
  for (const Case& c : cases) {
    PtyTerminal tty(25, 80);
    ASSERT_TRUE(tty.ok());
    auto console = Open(tty, c.term);
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->Depth(), c.depth) << c.term;
  }
}

TEST_F(RealConsoleTest, TerminalsThatCannotMoveTheCursorAreRefusedUntouched) {
  struct Case {
    const char* term;
    const char* reason;
  } cases[] = {
      {"dumb", "cannot move the cursor"},
      {"no-such-terminal", "is unknown"},
  };
  for (const Case& c : cases) {
    PtyTerminal tty(25, 80);
    ASSERT_TRUE(tty.ok());
    termios before{};
    tcgetattr(tty.slave(), &before);
    CursesConsoleOptions options;
    options.term = c.term;
    options.handleSignals = false;
    std::string error;
    EXPECT_EQ(CursesConsole::Open(tty.slave(), tty.slave(), options, &error), nullptr) << c.term;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.term << ": " << error;
    EXPECT_EQ(tty.Output(), "") << c.term;
    termios after{};
    tcgetattr(tty.slave(), &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << c.term;
    EXPECT_EQ(after.c_iflag, before.c_iflag) << c.term;
  }
}

TEST_F(RealConsoleTest, XtermModesOnlyForTerminalsWithMouseReportsAndTheCursorLeftInItsOwnShape) {
  struct Case {
    const char* term;
    bool mouse;         // the description names a mouse key
    bool cursorShapes;  // it sets cursor shapes (DECSCUSR)
  } cases[] = {
      {"xterm-256color", true, true},
      {"linux", true, false},
      {"vt100", false, false},
  };
  for (const Case& c : cases) {
    PtyTerminal tty(25, 80);
    ASSERT_TRUE(tty.ok());
    auto console = Open(tty, c.term);
    ASSERT_NE(console, nullptr);
    static CellGrid cells{};
    console->Present(cells, 1, 1, CursorShape::Block);
    console->Present(cells, 1, 1, CursorShape::Normal);
    console->Restore();
    const std::string sent = tty.Output();
    for (const char* mode : {"\x1b[?1003h", "\x1b[?1006h", "\x1b[?1036h", "\x1b[?1003l", "\x1b[?1006l", "\x1b[?1036l"})
      EXPECT_EQ(sent.find(mode) != std::string::npos, c.mouse) << c.term << ": " << mode + 1;
    // The last shape sent is the terminal's own default, not xterm's steady block.
    const size_t last = sent.rfind(" q");
    if (c.cursorShapes) {
      ASSERT_NE(last, std::string::npos) << c.term;
      ASSERT_GE(last, 3u);
      EXPECT_EQ(sent.substr(last - 3, 5), "\x1b[0 q") << c.term;
    } else {
      EXPECT_EQ(sent.find("\x1b[0 q"), std::string::npos) << c.term;
    }
  }
}

TEST_F(RealConsoleTest, EveryByteIsSentAsItsGlyphAndNeverAsAControl) {
  for (const char* term : {"xterm-256color", "xterm", "vt100", "linux"}) {
    PtyTerminal tty(25, 80);
    ASSERT_TRUE(tty.ok());
    auto console = Open(tty, term);
    ASSERT_NE(console, nullptr);
    tty.Output();
    static CellGrid cells{};
    for (int b = 0; b < 256; ++b) cells[b / 64 * 2][b % 64] = Cell{static_cast<uint8_t>(b), 0x07};
    console->Present(cells, 1, 1, CursorShape::Normal);
    std::string sent = tty.Output();
    for (int b = 0; b < 256; ++b) {
      if (b == ' ') continue;
      char32_t u = Cp437ToUnicode(static_cast<uint8_t>(b));
      std::string utf8;
      if (u < 0x80) {
        utf8 += static_cast<char>(u);
      } else if (u < 0x800) {
        utf8 += static_cast<char>(0xC0 | (u >> 6));
        utf8 += static_cast<char>(0x80 | (u & 0x3F));
      } else {
        utf8 += static_cast<char>(0xE0 | (u >> 12));
        utf8 += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (u & 0x3F));
      }
      EXPECT_NE(sent.find(utf8), std::string::npos) << term << ": byte " << b << " not shown as its glyph";
    }
    // The terminal's own controls for moving, shifting character sets and
    // beginning sequences may appear; the code page's control bytes may not.
    for (char ch : sent) {
      auto c = static_cast<uint8_t>(ch);
      bool control = c < 0x20 || c == 0x7F;
      bool allowed = c == 0x1B || c == '\r' || c == '\n' || c == '\b' || c == '\t' || c == 0x0E || c == 0x0F;
      EXPECT_FALSE(control && !allowed) << term << ": raw control byte " << int{c};
    }
    console->Restore();
  }
}

// The program's screen as the console would show it in a UTF-8 locale.
void ToGlyphs(const CellGrid& cells, GlyphGrid& glyphs) {
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c) glyphs[r][c] = GlyphCell{Cp437ToUnicode(cells[r][c].ch), cells[r][c].attr};
}

void FillLikeTheProgram(CellGrid& cells) {
  for (auto& row : cells)
    for (Cell& cell : row) cell = Cell{177, 0x17};
  const char* text = "Velomar  ride Data  Text Reports";
  for (int c = 0; text[c] != 0; ++c) cells[1][3 + c] = Cell{static_cast<uint8_t>(text[c]), 0x70};
  for (int c = 0; c < 20; ++c) cells[5][10 + c] = Cell{205, 0x1F};
}

TEST_F(RealConsoleTest, CtrlLSendsTheWholeScreenAgain) {
  for (const char* term : {"xterm-256color", "linux", "vt100"}) {
    PtyTerminal tty(25, 80);
    ASSERT_TRUE(tty.ok());
    auto console = Open(tty, term);
    ASSERT_NE(console, nullptr);
    static CellGrid cells;
    FillLikeTheProgram(cells);
    console->Present(cells, 5, 6, CursorShape::Normal);
    Emulator emulator(25, 80);
    emulator.Feed(tty.Output());
    // Something else writes over the window; the console cannot know.
    const size_t seen = tty.Output().size();
    emulator.Feed("\x1b[2J\x1b[1;31mnoise\x1b[10;10Hmore noise");
    tty.Type("\x0c");
    InputEvent e = console->ReadEvent(300);
    EXPECT_EQ(e.kind, InputEvent::None) << term << ": Ctrl+L is the console's, not the program's";
    emulator.Feed(tty.Output().substr(seen));
    static GlyphGrid glyphs;
    ToGlyphs(cells, glyphs);
    ExpectShows(emulator, glyphs, console->Depth(), term);
    EXPECT_EQ(emulator.Cursor().row, 5) << term;
    EXPECT_EQ(emulator.Cursor().col, 4) << term;
    console->Restore();
  }
}

TEST_F(RealConsoleTest, TheRestoreLeavesAttributesResetAndTheCursorShown) {
  for (const char* term : {"xterm-256color", "tmux-256color", "linux", "vt100"}) {
    PtyTerminal tty(25, 80);
    ASSERT_TRUE(tty.ok());
    auto console = Open(tty, term);
    ASSERT_NE(console, nullptr);
    static CellGrid cells;
    FillLikeTheProgram(cells);
    cells[24][79] = Cell{'x', 0x4F};  // the last cell sent: white on red, bold on eight colours
    console->Present(cells, 1, 1, CursorShape::Hidden);
    console->Restore();
    Emulator emulator(25, 80);
    emulator.Feed(tty.Output());
    EXPECT_TRUE(emulator.PenIsReset()) << term;
    EXPECT_TRUE(emulator.CursorVisible()) << term;
  }
}

}  // namespace
