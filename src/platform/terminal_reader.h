// The bytes the terminal sends, read as they come and kept until they make
// whole events (a short Esc delay tells a lone Esc from the start of a
// sequence); the terminal's answers to the console's questions are taken out
// of them. Only the console includes this.
#pragma once
#include <chrono>
#include <string>

#include "platform/terminal_input.h"

namespace velomar {

class TerminalReader {
 public:
  using Clock = std::chrono::steady_clock;

  // watchSignals: a wait also ends when a signal has come (terminal_signals).
  TerminalReader(int inFd, TerminalInputOptions options, bool watchSignals);

  // Decodes the first event of the bytes read so far; NeedMore when they
  // hold none yet.
  DecodedInput Next();

  // Waits until bytes come, a signal comes, or `deadline` (when limited)
  // passes, and no longer than the Esc delay of bytes still waiting for the
  // rest of their sequence; keeps what was read. False once the terminal has
  // gone away.
  bool Wait(bool limited, Clock::time_point deadline);

  // The answer to the device attributes query (ESC [ ? ... c), just sent,
  // within waitMs; empty when none came. Whatever else arrives meanwhile
  // stays for Next.
  std::string AwaitDeviceAttributes(int waitMs);

  // True once `answer` has come: it is taken out of the bytes read.
  bool TakeAnswer(const std::string& answer);

 private:
  void Keep(const char* bytes, size_t n);

  int inFd_;
  TerminalInputOptions options_;
  bool watchSignals_;
  std::string pending_;  // bytes read but not yet decoded
  Clock::time_point pendingSince_;
};

}  // namespace velomar
