// Taking the terminal and giving it back: the tty's modes, the terminal's own
// (alternate screen, keypad, mouse reports), the signals after which it must
// be given back however the program ends, and the stop that Ctrl+Z asks for.
// Only the console includes this.
#pragma once
#include <termios.h>

#include <string>

#include "platform/terminal_caps.h"

namespace velomar {

class TerminalHold {
 public:
  // Notes the tty as found and, for the program's own console, installs the
  // signal handlers, before anything is touched.
  TerminalHold(int inFd, int outFd, bool handleSignals);

  // The sequences that set the terminal up and end it, from its description.
  void Describe(const TerminalCaps& caps, const TerminalModes& modes);

  // The tty in the program's modes (started in the background, the program
  // stops here, before a byte is written); from now on a signal that ends the
  // program gives the terminal back. Returns what sets the terminal's modes,
  // for the caller to send before anything else.
  std::string Take();

  // Writes `leaving` (what ends the program's screen), switches the
  // terminal's modes off and puts the tty back as it was found.
  void GiveBack(const std::string& leaving);

  // Ctrl+Z: the terminal given back (see GiveBack), the process stopped until
  // it is continued, and the terminal taken again (see Take). The screen is
  // the caller's.
  std::string Suspend(const std::string& leaving);

  // Given back for good: signals restore nothing more.
  void Release();

  void Write(const std::string& bytes) const;
  bool handleSignals() const { return handleSignals_; }

 private:
  int inFd_, outFd_;
  bool handleSignals_;
  termios found_{}, program_{};
  bool haveFound_ = false;
  std::string start_, end_, emergency_;
};

}  // namespace velomar
