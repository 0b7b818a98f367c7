// Signals while the program owns the terminal. The handlers only note the
// signal and write a byte to a pipe that the console's event wait watches; the
// terminal is put back by ordinary code. Only for signals after which no
// ordinary code can run (crashes, or a second request to stop while the first
// is still unanswered) does the handler itself write the prepared restore bytes
// and the saved tty settings, both safe to do there, before the signal goes on.
#pragma once
#include <string>
struct termios;

namespace velomar {

// What the console makes of each signal.
enum class SignalCourse {
  Leave,     // its default action neither ends the program nor concerns the terminal
  Ignore,    // a file size limit: the write fails with EFBIG and is reported like any failed write
  End,       // would end the program: the terminal is given back first, then the signal ends it
  Crash,     // a fault: the terminal is given back in the handler, then the fault takes its course
  Suspend,   // Ctrl+Z: the terminal is given back and the process stops until it is continued
  Continue,  // continued after a stop nobody announced: the terminal is taken back
  Resize,    // the window changed size
};
SignalCourse CourseOfSignal(int signal);

// Installs the handlers and creates the pipe. Call once, before the terminal
// is taken over. A signal the program was started with ignored (nohup) stays
// ignored.
void InstallTerminalSignals();

// What a handler needs to put the terminal back in an emergency: the bytes
// that switch the terminal's modes off, and the tty settings found at start.
void ArmTerminalRestore(int ttyFd, const termios& original, const std::string& restoreBytes);
// The terminal was restored the ordinary way: handlers restore nothing more,
// and signals that end or stop the program take their default course again.
void DisarmTerminalRestore();

// Readable when a signal has arrived; ReadEvent polls it beside the terminal.
int SignalWakeFd();
// Empties the pipe.
void DrainSignalWake();
// The first signal of course End not yet acted on, or 0.
int PendingStopSignal();
// True once after each SIGWINCH.
bool TakeResize();
// True once after each Ctrl+Z (SIGTSTP) that arrived while the terminal was ours.
bool TakeSuspend();
// True once after each SIGCONT.
bool TakeContinued();

// Stops the process as SIGTSTP would (the terminal must have been given back)
// and returns once it has been continued.
void StopUntilContinued();

// Ends the process by `signal` with its default action, the way the sender
// expects (the terminal must have been restored).
[[noreturn]] void EndBySignal(int signal);

}  // namespace velomar
