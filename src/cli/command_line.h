// Velomar's command line: the menu program when no command is given, and the
// commands import, export, summary and recover, which run without a terminal.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/lists.h"

namespace velomar {

enum class Command { Menu, Help, Version, Import, Export, Summary, Recover };

// What summary groups by: the date or one of the seven lists.
enum class SummaryGrouping { Year, Month, List };

// NOLINTNEXTLINE(bugprone-reserved-identifier): __i0 is the loop of the copy the compiler writes for attributes.
struct CommandLine {
  Command command = Command::Menu;
  std::optional<std::string> dir;           // --dir; otherwise VELOMAR_DIR, otherwise the current folder
  std::optional<std::string> units, dates;  // --units, --dates as typed (checked with the other sources)
  // import
  std::optional<std::string> attributes[8];  // by ListKind, as typed (UTF-8)
  bool dryRun = false;
  bool anySport = false;           // --any-sport: every activity is a ride
  int threads = 0;                 // reading threads; 0: one a core
  std::vector<std::string> files;  // as given
  std::vector<std::string> paths;  // the same, taken from the caller's folder (set before the command runs)
  // export and summary
  std::string format;  // export: csv or json; summary: text or csv
  std::optional<std::string> output;
  SummaryGrouping grouping = SummaryGrouping::Year;
  ListKind groupList = Bike;            // with SummaryGrouping::List
  std::optional<std::string> from, to;  // as typed
  // recover
  bool discard = false;
};

// The reason a command line cannot be run, in one line.
struct UsageError {
  std::string reason;
};

// `args` without the program's name. Throws UsageError.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text --help prints: every command and option.
extern const char* const kUsageText;

// Runs what the command line asks for; `menuProgram` is the menu program,
// started in the data folder once the folder's lock is ours. Returns the exit code.
int RunCommandLine(int argc, char** argv, int (*menuProgram)());

}  // namespace velomar
