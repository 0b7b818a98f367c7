// A pseudo-terminal of 80 x 25 with the real console on it (xterm-256color)
// and a thread that counts what arrives, so a benchmark can see how many
// bytes a screen costs.
#pragma once
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/console_terminal.h"

namespace velomar {

struct PtyTerminal {
  int master = -1, slave = -1;
  std::atomic<long> bytes{0};
  std::thread reader;
  std::unique_ptr<TerminalConsole> console;
  std::string error;

  bool Open() {
    winsize ws{};
    ws.ws_row = kScreenRows;
    ws.ws_col = kScreenCols;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
      error = "openpty failed";
      return false;
    }
    reader = std::thread([this] {
      char buffer[4096];
      for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        Count(buffer, n);
      }
      std::lock_guard lock(markMutex_);
      closed_ = true;
      markSeen_.notify_all();
    });
    TerminalConsoleOptions options;
    // Other terminal kinds for a run by hand: VELOMAR_BENCH_TERM=vt100.
    const char* term = std::getenv("VELOMAR_BENCH_TERM");
    options.term = term != nullptr && *term != '\0' ? term : "xterm-256color";
    options.handleSignals = false;
    console = TerminalConsole::Open(slave, slave, options, &error);
    return console != nullptr;
  }

  // Bytes as typed at the terminal's keyboard (or sent by the terminal itself).
  void Type(const std::string& typed) const {
    for (size_t at = 0; at < typed.size();) {
      const ssize_t k = write(master, typed.data() + at, typed.size() - at);
      if (k <= 0) return;
      at += static_cast<size_t>(k);
    }
  }

  // Answers the console's question at start, whether the terminal repeats any
  // glyph (the cursor after ▒ and its repeat at row 2: column 3), as xterm,
  // VTE and kitty do; unanswered, the console repeats ASCII only, as tmux
  // before 3.5 does.
  void AnswerRepeatsAnyGlyph() {
    Type("\x1b[2;3R");
    console->ReadEvent(100);
  }

  // The count once the reader has caught up: it has stayed put for a while.
  long SettledBytes() const {
    long seen = bytes.load();
    for (int quiet = 0; quiet < 3;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const long now = bytes.load();
      quiet = now == seen ? quiet + 1 : 0;
      seen = now;
    }
    return seen;
  }

  // The exact count of what the console has written so far: a mark written
  // behind its bytes comes out of the pty behind them, so once the reader has
  // seen the mark it has counted them all. Marks are not counted. Unlike
  // SettledBytes this holds however late the reader thread is scheduled.
  long SyncedBytes() {
    long wanted;
    {
      std::lock_guard lock(markMutex_);
      wanted = ++marksWritten_;
    }
    const char* p = kMark;
    size_t n = sizeof kMark - 1;
    while (n > 0) {
      const ssize_t k = write(slave, p, n);
      if (k <= 0) return bytes.load();
      p += k;
      n -= static_cast<size_t>(k);
    }
    std::unique_lock lock(markMutex_);
    markSeen_.wait(lock, [&] { return marksSeen_ >= wanted || closed_; });
    return bytes.load();
  }

  ~PtyTerminal() {
    if (console) console->Restore();
    console.reset();
    if (slave >= 0) close(slave);
    if (reader.joinable()) reader.join();
    if (master >= 0) close(master);
  }

 private:
  // Starts with a byte no console output contains, so a partial match is
  // never the start of another mark.
  static constexpr char kMark[] = "\x01velomar-bench-mark\x02";

  void Count(const char* buffer, ssize_t n) {
    long data = 0;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == kMark[matched_]) {
        if (++matched_ == sizeof kMark - 1) {
          matched_ = 0;
          bytes += data;
          data = 0;
          std::lock_guard lock(markMutex_);
          ++marksSeen_;
          markSeen_.notify_all();
        }
        continue;
      }
      data += static_cast<long>(matched_);
      matched_ = buffer[i] == kMark[0] ? 1 : 0;
      if (matched_ == 0) ++data;
    }
    bytes += data;
  }

  size_t matched_ = 0;
  std::mutex markMutex_;
  std::condition_variable markSeen_;
  long marksWritten_ = 0, marksSeen_ = 0;
  bool closed_ = false;
};

}  // namespace velomar
