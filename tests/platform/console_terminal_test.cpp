// The terminal console itself on a pseudo-terminal.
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
#include <string>
#include <thread>

#include "platform/console_terminal.h"
#include "platform/cp437.h"

namespace velomar {

namespace {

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
  std::unique_ptr<TerminalConsole> Open(PtyTerminal& tty, const char* term) {
    TerminalConsoleOptions options;
    options.term = term;
    options.handleSignals = false;
    std::string error;
    auto console = TerminalConsole::Open(tty.slave(), tty.slave(), options, &error);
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
    TerminalConsoleOptions options;
    options.term = c.term;
    options.handleSignals = false;
    std::string error;
    EXPECT_EQ(TerminalConsole::Open(tty.slave(), tty.slave(), options, &error), nullptr) << c.term;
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

// In a locale that is not UTF-8: the line drawing the terminal's own set has
// (its acsc), ASCII stand-ins for the rest (xterm's set has no arrows and no
// block), so nothing outside ASCII reaches the terminal.
TEST_F(RealConsoleTest, WithoutUtf8TheTerminalsOwnLineDrawingOrAscii) {
  setenv("LC_ALL", "C", 1);
  PtyTerminal tty(25, 80);
  ASSERT_TRUE(tty.ok());
  auto console = Open(tty, "xterm-256color");
  ASSERT_NE(console, nullptr);
  static CellGrid cells{};
  const struct {
    uint8_t byte;
    char32_t shown;
  } kCases[] = {{0xC4, U'─'}, {0xB3, U'│'}, {0xDA, U'┌'}, {0xB1, U'▒'}, {0xDB, U'#'}, {0x18, U'^'}, {0x82, U'e'}};
  for (size_t i = 0; i < std::size(kCases); ++i) cells[3][i] = Cell{kCases[i].byte, 0x07};
  console->Present(cells, 1, 1, CursorShape::Normal);
  const std::string sent = tty.Output();
  for (char ch : sent) EXPECT_LT(static_cast<unsigned char>(ch), 0x80) << "a byte outside ASCII";
  Emulator emulator(25, 80);
  emulator.Feed(sent);
  for (size_t i = 0; i < std::size(kCases); ++i)
    EXPECT_EQ(emulator.At(3, static_cast<int>(i)).glyph, kCases[i].shown) << "byte " << int{kCases[i].byte};
  console->Restore();
}

// terminfo's rep names its character in one byte, and some terminals repeat
// no other (tmux before 3.5): the console asks at start, and repeats the
// background's ▒ only where the terminal answers that it does. The answer is
// no key for the program.
TEST_F(RealConsoleTest, TheBackgroundIsRepeatedOnlyWhereTheTerminalShowedItRepeatsIt) {
  struct Case {
    const char* term;
    const char* answer;  // where the cursor went after ▒ and its repeat; null: no answer
    bool asked, repeated;
  } cases[] = {
      {"xterm-256color", "\x1b[2;3R", true, true},
      {"xterm-256color", "\x1b[2;2R", true, false},
      {"xterm-256color", nullptr, true, false},
      {"tmux-256color", nullptr, false, false},  // no rep in its description
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.term) + (c.answer != nullptr ? " answering" : " silent");
    PtyTerminal tty(25, 80);
    ASSERT_TRUE(tty.ok());
    auto console = Open(tty, c.term);
    ASSERT_NE(console, nullptr);
    if (c.answer != nullptr) {
      // The key typed after the answer comes once the answer has been read.
      tty.Type(std::string(c.answer) + "x");
      InputEvent e = console->ReadEvent(30000);
      EXPECT_EQ(e.kind, InputEvent::Key) << what;
      EXPECT_EQ(e.key, 'x') << what;
    }
    static CellGrid cells;
    FillLikeTheProgram(cells);
    console->Present(cells, 5, 6, CursorShape::Normal);
    const std::string sent = tty.Output();
    EXPECT_EQ(sent.find("\x1b[6n") != std::string::npos, c.asked) << what;
    EXPECT_EQ(sent.find("▒\x1b[79b") != std::string::npos, c.repeated) << what;
    Emulator emulator(25, 80);
    emulator.Feed(sent);
    static GlyphGrid glyphs;
    ToGlyphs(cells, glyphs);
    ExpectShows(emulator, glyphs, console->Depth(), what);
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

}  // namespace velomar
