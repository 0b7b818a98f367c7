// Ways the program ends early. They are thrown, so every exit goes back through
// main(), which restores the terminal before anything is printed.
#pragma once
#include <stdexcept>
#include <string>

namespace velomar {

// A planned end with an exit code (base/exit_codes.h) and a message for
// standard output.
struct ProgramExit {
  int code;
  std::string message;  // printed after the terminal is restored; may be empty
};

// A failed file, printer or arithmetic operation: the run-time error report.
struct RunTimeError : std::runtime_error {
  RunTimeError(std::string whatWasDone, std::string fileName, std::string why)
      : std::runtime_error(whatWasDone + " " + fileName + ": " + why),
        operation(std::move(whatWasDone)),
        file(std::move(fileName)),
        reason(std::move(why)) {}
  std::string operation;  // what was being done, e.g. "writing"
  std::string file;       // the file or device
  std::string reason;     // the system's reason
};

}  // namespace velomar
