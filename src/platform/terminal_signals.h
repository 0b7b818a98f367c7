// Signals while the program owns the terminal. The handlers only note the
// signal and write a byte to a pipe that the console's event wait watches; the
// terminal is put back by ordinary code. Only for signals after which no
// ordinary code can run (crashes, or a second request to stop while the first
// is still unanswered) does the handler itself write the prepared restore bytes
// and the saved tty settings, both safe to do there, before the signal goes on.
#pragma once
#include <string>

struct termios;

// Installs the handlers and creates the pipe. Call once, before the terminal
// is taken over.
void InstallTerminalSignals();

// What a handler needs to put the terminal back in an emergency: the bytes
// that switch the terminal's modes off, and the tty settings found at start.
void ArmTerminalRestore(int ttyFd, const termios& original, const std::string& restoreBytes);
// The terminal was restored the ordinary way: handlers restore nothing more,
// and stop signals take their default course again.
void DisarmTerminalRestore();

// Readable when a signal has arrived; ReadEvent polls it beside the terminal.
int SignalWakeFd();
// Empties the pipe.
void DrainSignalWake();
// The first SIGTERM, SIGHUP, SIGINT or SIGQUIT not yet acted on, or 0.
int PendingStopSignal();
// True once after each SIGWINCH.
bool TakeResize();

// Ends the process by `signal` with its default action, the way the sender
// expects (the terminal must have been restored).
[[noreturn]] void EndBySignal(int signal);
