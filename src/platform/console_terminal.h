// The console on a real terminal, opened the way tmux opens one: its terminfo
// description and the tty's modes, nothing more. The cell grid goes out
// through terminal_output (only what changed), keys and the mouse come in
// through terminal_input, Ctrl+L redraws everything, and charts are shown
// through chart_display.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/terminal_caps.h"

namespace velomar {

struct TerminalConsoleOptions {
  const char* term = nullptr;  // terminal type; null: $TERM
  bool handleSignals = true;   // the program's console; off for benchmarks
};

// The program's own terminal: standard input and output.
constexpr int kStandardInputFd = 0;
constexpr int kStandardOutputFd = 1;
bool IsTerminal(int fd);

class TerminalConsole : public Console {
 public:
  // Takes over the terminal on inFd / outFd. Returns null with a plain reason
  // when the terminal cannot be used (unknown type, no cursor addressing),
  // before the terminal is touched.
  static std::unique_ptr<TerminalConsole> Open(int inFd, int outFd, const TerminalConsoleOptions& options,
                                               std::string* error);
  ~TerminalConsole() override;

  bool HasColours() const override;
  void Present(const CellGrid& cells, int cursorCol, int cursorRow, CursorShape shape) override;
  InputEvent ReadEvent(int timeoutMs) override;
  void Beep(int hz, int ms) override;
  bool ShowImage(const uint8_t* pixels, int width, int height, std::string* reason) override;
  void Restore() override;

  ColourDepth Depth() const;

  struct State;

 private:
  explicit TerminalConsole(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

// Shown instead of the screen while the window is smaller than 80 x 25.
extern const char* const kEnlargeWindowMessage;

}  // namespace velomar
