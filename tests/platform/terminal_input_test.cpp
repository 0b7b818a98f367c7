// The decoding of what terminals send into key codes and mouse events.
#include "platform/terminal_input.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/keys.h"

namespace velomar {

namespace {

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
      {"\x1b[A", KeyUp},
      {"\x1bOA", KeyUp},
      {"\x1b[B", KeyDown},
      {"\x1b[C", KeyRight},
      {"\x1b[D", KeyLeft},
      {"\x1b[H", KeyHome},
      {"\x1bOH", KeyHome},
      {"\x1b[F", KeyEnd},
      {"\x1bOF", KeyEnd},
      {"\x1b[1~", KeyHome},
      {"\x1b[4~", KeyEnd},
      {"\x1b[7~", KeyHome},
      {"\x1b[8~", KeyEnd},
      {"\x1b[2~", KeyIns},
      {"\x1b[3~", KeyDel},
      {"\x1b[5~", KeyPgUp},
      {"\x1b[6~", KeyPgDn},
      {"\x1bOP", KeyF1},
      {"\x1bOS", 190},
      {"\x1b[11~", KeyF1},
      {"\x1b[15~", 191},
      {"\x1b[17~", 192},
      {"\x1b[21~", KeyF10},
      {"\x1b[[A", KeyF1},
      {"\x1b[[E", 191},
      {"\x1b[Z", KeyShiftTab},
      {"\x1b[1;5D", KeyCtrlLeft},
      {"\x1b[1;5C", KeyCtrlRight},
      {"\x1bOd", KeyCtrlLeft},
      {"\x1bOc", KeyCtrlRight},
      {"\x1b[1;2C", KeyRight},
      {"\x1b[3;5~", KeyDel},
      {"\x1b[5^", KeyPgUp},
      {"\x1b[3$", KeyDel},
      {"\x1b[a", KeyUp},
      {"\x1b[1;5H", KeyHome},
      {"\x1b"
       "d",
       KeyAltD},
      {"\x1b"
       "E",
       KeyAltE},
      {"\x1b"
       "x",
       173},
      {"\x7f", KeyBackspace},
      {"\x08", KeyBackspace},
      {"\r", KeyEnter},
      {"\n", KeyEnter},
      {"\t", KeyTab},
      {"\x1b", KeyEsc},
      {"a", 'a'},
      {"~", '~'},
      {"\x03", 3},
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
  for (std::string_view bytes : std::initializer_list<std::string_view>{
           "\xe2\x82\xac", "\xe4\xb8\xad", "\x1b[?62;4c", "\x1b[I", "\x1b[O", "\x1b[99~",
           "\x1b"
           "1",
           "\xff", "\x80", std::string_view("\0", 1), "\xc2\x9b"})
    EXPECT_TRUE(Keys(bytes).empty()) << testing::PrintToString(std::string(bytes));
  EXPECT_EQ(Keys("\xe2\x82\xac"
                 "b"),
            std::vector<uint8_t>{'b'});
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
  EXPECT_EQ(Keys("\xe9"
                 "a\xc4\xfc",
                 latin1),
            std::vector<uint8_t>{'a'});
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
      {"\x1b[<32;3;4M", InputEvent::MouseMove, 0, 3, 4},            // dragging with the left button
      {"\x1b[<35;200;90M", InputEvent::MouseMove, 0, 80, 25},       // beyond the 80 x 25 screen
      {"\x1b[<16;10;5M", InputEvent::Key, MouseLeftButton, 0, 0},   // Ctrl+click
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

}  // namespace

}  // namespace velomar
