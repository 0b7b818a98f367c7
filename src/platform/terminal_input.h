// Turning the bytes a terminal sends into the PC's key and mouse events.
// A pure function over a byte buffer, so every sequence can be tested without
// a terminal; the console feeds it what it reads from standard input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console.h"

namespace velomar {

struct TerminalInputOptions {
  // Characters above ASCII arrive as UTF-8; otherwise each high byte is one
  // Latin-1 character (a terminal in a non-UTF-8 locale).
  bool utf8 = true;
  // Sequences the terminal description adds to the built-in xterm, VT220,
  // rxvt and Linux console ones, with the KeyCode each stands for.
  std::vector<std::pair<std::string, uint8_t>> extraKeys;
};

struct DecodedInput {
  enum Kind : uint8_t {
    NeedMore,  // the bytes so far begin a sequence; wait for the rest
    Event,     // `event` holds a key or a mouse move
    Skip,      // bytes that give no event (releases, replies, refused characters)
  };
  Kind kind = NeedMore;
  InputEvent event;
  size_t used = 0;  // bytes consumed (0 with NeedMore)
};

// Decodes the first event at the start of `bytes`. `complete` says that no
// more bytes follow soon (the Esc delay has passed), so a lone Esc is the Esc
// key and an unfinished sequence is given up. Empty input gives NeedMore.
// Refused typed characters (no code page 437 equivalent) are skipped.
DecodedInput DecodeTerminalInput(std::string_view bytes, bool complete, const TerminalInputOptions& options);

// Convenience for tests and tools: every event of a complete buffer.
std::vector<InputEvent> DecodeAll(std::string_view bytes, const TerminalInputOptions& options = {});

}  // namespace velomar
