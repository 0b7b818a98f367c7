// Every code a run of velomar ends with, the menu program's and the commands'.
// Where the BSD <sysexits.h> convention has a code for the case, it is that one;
// the codes below 64 are the program's own. The man page lists each of them
// (tests/cli/install_check.sh reads them from here).
#pragma once

namespace velomar {

constexpr int kExitOk = 0;  // done (EX_OK)

// The program's own.
constexpr int kExitGraphicsDriver = 1;  // the graphics driver could not be registered
constexpr int kExitStrokedFont = 2;     // the stroked font could not be registered
constexpr int kExitRunTimeError = 3;    // a file, the printer or the memory failed: the run-time error report
constexpr int kExitNoTerminal = 4;      // standard input or output is no terminal, or the terminal cannot be used
constexpr int kExitFormError = 10;      // the entry form's tables were used wrongly
constexpr int kExitMenuError = 12;      // a menu definition error, or a failed screen copy

// The command line's, after <sysexits.h>.
constexpr int kExitUsage = 64;        // EX_USAGE: the command line itself is wrong
constexpr int kExitDataRefused = 65;  // EX_DATAERR: a file was refused (the others were still imported)
constexpr int kExitFolderInUse = 75;  // EX_TEMPFAIL: another Velomar writes to the folder

// Ended by signal n: this + n, as a shell reports a process a signal ended.
constexpr int kExitBySignal = 128;

}  // namespace velomar
