// What taking the terminal and giving it back costs: opening the real console
// on a pseudo-terminal and restoring it, per terminal type (the description is
// read once); and a stopped program continued, from SIGCONT until its whole
// screen has arrived again, with the bytes that repaint takes.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/console_terminal.h"
#include "pty_terminal.h"

namespace velomar {

namespace {

void BM_OpenAndRestore(benchmark::State& state, const char* term) {
  setenv("LC_ALL", "C.UTF-8", 1);
  PtyTerminal tty;
  if (!tty.Open()) {
    state.SkipWithError(tty.error.c_str());
    return;
  }
  tty.console->Restore();
  tty.console.reset();
  TerminalConsoleOptions options;
  options.term = term;
  options.handleSignals = false;
  for (auto _ : state) {
    std::string error;
    auto console = TerminalConsole::Open(tty.slave, tty.slave, options, &error);
    if (!console) {
      state.SkipWithError(error.c_str());
      return;
    }
    console->Restore();
  }
}
BENCHMARK_CAPTURE(BM_OpenAndRestore, xterm_256color, "xterm-256color")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OpenAndRestore, vt100, "vt100")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OpenAndRestore, linux, "linux")->Unit(benchmark::kMicrosecond);

constexpr const char kLastRow[] = "LAST ROW OF THE SCREEN";

// The console in a child of its own process group, a full screen of text on
// show, waiting for events.
[[noreturn]] void RunConsole(int slave) {
  setpgid(0, 0);
  TerminalConsoleOptions options;
  options.term = "xterm-256color";
  std::string error;
  auto console = TerminalConsole::Open(slave, slave, options, &error);
  if (!console) _exit(90);
  static CellGrid cells{};
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c) cells[r][c] = Cell{static_cast<uint8_t>('A' + (r + c) % 26), 0x1E};
  for (int i = 0; kLastRow[i] != 0; ++i) cells[kScreenRows - 1][i] = Cell{static_cast<uint8_t>(kLastRow[i]), 0x4F};
  console->Present(cells, 1, 1, CursorShape::Normal);
  for (;;) console->ReadEvent(-1);
}

// Reads until `text` has arrived; the bytes read are added to `bytes`.
bool ReadUntil(int master, const std::string& text, long* bytes) {
  std::string got;
  while (got.find(text) == std::string::npos) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return false;
    char buf[8192];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return false;
    got.append(buf, static_cast<size_t>(n));
    *bytes += n;
  }
  return true;
}

void BM_ContinuedRepaint(benchmark::State& state) {
  setenv("LC_ALL", "C.UTF-8", 1);
  winsize ws{};
  ws.ws_row = kScreenRows;
  ws.ws_col = kScreenCols;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    state.SkipWithError("openpty failed");
    return;
  }
  const pid_t pid = fork();
  if (pid == 0) RunConsole(slave);
  long bytes = 0;
  if (!ReadUntil(master, kLastRow, &bytes)) state.SkipWithError("the console did not start");
  long repaintBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    kill(pid, SIGSTOP);
    int status = 0;
    waitpid(pid, &status, WUNTRACED);
    state.ResumeTiming();
    kill(pid, SIGCONT);
    if (!ReadUntil(master, kLastRow, &repaintBytes)) {
      state.SkipWithError("no repaint after SIGCONT");
      break;
    }
  }
  state.counters["bytes_per_repaint"] =
      benchmark::Counter(static_cast<double>(repaintBytes), benchmark::Counter::kAvgIterations);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(slave);
  close(master);
}
BENCHMARK(BM_ContinuedRepaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

}  // namespace velomar
