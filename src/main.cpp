// Velomar: the program entry. The command line decides what runs; the menu
// program takes over the terminal, runs, and gives the terminal back before
// anything is printed, however the run ends.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "base/exit_codes.h"
#include "base/program_exit.h"
#include "base/shown_text.h"
#include "cli/command_line.h"
#include "core/app.h"
#include "help/help.h"
#include "main_menu.h"
#include "platform/console_terminal.h"

namespace velomar {

namespace {

// Started by the command line in the data folder, with the folder's lock held.
int RunMenuProgram() {
  if (!IsTerminal(kStandardInputFd)) {
    std::fprintf(stderr, "velomar: standard input is not a terminal; start Velomar from a terminal window\n");
    return kExitNoTerminal;
  }
  if (!IsTerminal(kStandardOutputFd)) {
    std::fprintf(stderr, "velomar: standard output is not a terminal; start Velomar from a terminal window\n");
    return kExitNoTerminal;
  }
  std::string error;
  std::unique_ptr<TerminalConsole> console = TerminalConsole::Open(kStandardInputFd, kStandardOutputFd, {}, &error);
  if (!console) {
    std::fprintf(stderr, "velomar: %s\n", ShownText(error).c_str());
    return kExitNoTerminal;
  }
  SetConsole(console.get());
  try {
    StartUp(ShowOpeningScreen);
    RunMainLoop(kMainMenu);
    ShutDown(ShowClosingScreen);
    console->Restore();
    return kExitOk;
  } catch (const ProgramExit& e) {
    console->Restore();
    if (!e.message.empty()) std::printf("\n%s\n", e.message.c_str());
    std::fflush(stdout);
    return e.code;
  } catch (const RunTimeError& e) {
    console->Restore();
    // The file and the reason may come from outside: never a raw control byte.
    std::fprintf(stderr, "\nVelomar run-time error while %s \"%s\": %s\n", ShownText(e.operation).c_str(),
                 ShownText(e.file).c_str(), ShownText(e.reason).c_str());
    return kExitRunTimeError;
  } catch (const std::exception& e) {
    console->Restore();
    std::fprintf(stderr, "\nVelomar run-time error: %s\n", ShownText(e.what()).c_str());
    return kExitRunTimeError;
  } catch (...) {
    // Left to the runtime, this would end in abort() with the terminal still ours.
    console->Restore();
    std::fprintf(stderr, "\nVelomar run-time error: an unexpected failure\n");
    return kExitRunTimeError;
  }
}

}  // namespace

}  // namespace velomar

using namespace velomar;  // NOLINT: the entry points below are outside the namespace

int main(int argc, char** argv) { return RunCommandLine(argc, argv, RunMenuProgram); }
