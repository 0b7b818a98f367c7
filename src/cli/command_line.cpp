/*
 * Parses the arguments with CLI11 into a CommandLine, then carries it out and turns failures into
 * exit codes. Parsing goes in two steps: CLI11 fills TypedOptions and a few plain flags, and the
 * Take functions copy over what the chosen command needs; anything wrong is thrown as UsageError.
 * Running settles the display settings, makes file names absolute, changes into the data folder,
 * locks it if the command writes, and only then starts the menu program or the command. That order
 * matters: relative FILE names belong to the starting folder, which is lost once the directory
 * changes.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/exit_codes.h"
#include "base/program_exit.h"
#include "base/shown_text.h"
#include "cli/commands.h"
#include "cli/settings.h"
#include "core/app.h"
#include "platform/console_terminal.h"
#include "platform/folder_lock.h"
#include "platform/host.h"

namespace velomar {

// Kept by hand: an option added to the CLI11 set-up below does not show up here by itself, and the
// defaults named here must agree with those in TypedOptions.
const char* const kUsageText =
    "Usage: velomar [--dir DIR]                 the menu program (needs a terminal)\n"
    "       velomar [--dir DIR] import [OPTIONS] FILE...\n"
    "       velomar [--dir DIR] export [--format csv|json] [--output FILE]\n"
    "       velomar [--dir DIR] summary [--by GROUP] [--from DATE] [--to DATE] [--format text|csv]\n"
    "       velomar [--dir DIR] recover [--discard]\n"
    "       velomar --help | --version\n"
    "Before the command, like --dir, for the menu program and every command:\n"
    "       [--units km|miles] [--dates mdy|dmy]\n"
    "\n"
    "Velomar, a ride journal for cyclists. The journal is the folder DIR (--dir, else the\n"
    "environment variable VELOMAR_DIR, else the current folder). FILE arguments are taken\n"
    "from the folder velomar was started in.\n"
    "\n"
    "--units  distances and speeds in km and km/h, or in miles and mph\n"
    "--dates  dates shown and typed as MM/DD/YY (mdy) or as DD/MM/YY (dmy)\n"
    "         Without the option, the environment variable VELOMAR_UNITS or VELOMAR_DATES\n"
    "         decides, else the line \"units = km\" or \"dates = dmy\" of the config file\n"
    "         $XDG_CONFIG_HOME/velomar/config (else ~/.config/velomar/config; a line\n"
    "         starting with # is a comment), else miles and mdy. A journal's files are the\n"
    "         same in every setting: distances are kept in miles.\n"
    "\n"
    "import   adds rides from bike computer files (FIT activities, GPX tracks, TCX\n"
    "         activities), from CSV and JSON files as export writes them (one ride per\n"
    "         row or object, in miles or in km), from gzip files and zip archives of them\n"
    "         (zips in zips too), from folders (walked in name order), from a ride\n"
    "         service's bulk export (read through its activities.csv) and from another\n"
    "         journal's folder. Only cycling is taken; other sports are skipped with a\n"
    "         word. A recorded ride already there (same date, miles, hours and minutes)\n"
    "         is skipped, and so is a row or another journal's ride equal in every field.\n"
    "         The files are read on every core; all rides are saved together at the end.\n"
    "  --bike TEXT, --start TEXT, --finish TEXT, --route TEXT, --weather TEXT,\n"
    "  --user1 TEXT, --user2 TEXT\n"
    "           the ride's attribute by its text: an item of that list with the same\n"
    "           text, else a new item (cut to 20 characters); not given: not defined,\n"
    "           or a CSV row's own text\n"
    "  --any-sport  takes every activity, whatever its sport\n"
    "  --dry-run  says what would be imported and saves nothing\n"
    "\n"
    "export   writes every ride in date order to standard output or a file.\n"
    "  --format csv|json  CSV with the header line\n"
    "           date,bike,miles,hours,minutes,start,finish,route,weather,user1,user2,weight,pulse\n"
    "           or a JSON array of objects with the same keys (default csv); with\n"
    "           --units km the column and the key are km in place of miles\n"
    "  --output FILE      the file to write (replaced whole); default standard output\n"
    "\n"
    "summary  rides, distance, riding time and average speed per group, and the total:\n"
    "         miles and mph, with --units km kilometres and km/h.\n"
    "  --by year|month|bike|start|finish|route|weather|user1|user2  (default year)\n"
    "  --from DATE, --to DATE  only rides on or after / on or before DATE\n"
    "           (YYYY-MM-DD, or MM/DD/YY; with --dates dmy DD/MM/YY)\n"
    "  --format text|csv  aligned text (default) or CSV with the header\n"
    "           group,rides,miles,minutes,mph (with --units km group,rides,km,minutes,kmh)\n"
    "\n"
    "recover  shows a change of several files that was cut short and could not be\n"
    "         finished (the record .Velomar.change): what it would change and how each\n"
    "         of its files stands. The next import or start finishes a change that can be.\n"
    "  --discard  gives the change up: says what it would have changed, sets the\n"
    "           record aside and leaves the files as they are\n"
    "\n"
    "Exit codes: 0 done; 3 run-time error (a file could not be read or written);\n"
    "4 the menu program has no terminal; 64 wrong usage; 65 a file was refused\n"
    "(the others were imported); 75 the folder is in use by another Velomar.\n"
    "See velomar(1).\n";

namespace {

const char* const kTryHelp = "try velomar --help";

// Thrown by the --version flag's callback to leave app.parse at once. It is not a CLI::ParseError,
// so ParseCommandLine can tell it from a wrong command line.
struct VersionAsked {};

// CLI11 words some reasons over several lines; the user gets the first.
std::string FirstLine(const std::string& text) {
  const size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end);
}

// The options as typed, before they are checked and taken into the CommandLine.
struct TypedOptions {
  // CLI11 writes into these members through references, so the object must outlive the parse.
  std::string dir, units, dates;
  // Indexed by ListKind, whose values run from 1 to 7, hence eight elements for seven lists.
  std::string attributes[8];
  // The initial values here and in the next line are the defaults: they stay when the option is
  // not given, and the Take functions copy them without asking whether it was.
  std::string exportFormat = "csv", output;
  std::string by = "year", summaryFormat = "text", from, to;
};

// Binds the import options to `typed` and `line` by reference; the returned pointer belongs to
// `app`. The two flags go straight into `line`, while the attribute texts wait in `typed` until
// TakeImport knows which were given. FILE is required, so import without one ends as a UsageError.
CLI::App* AddImportCommand(CLI::App& app, TypedOptions& typed, CommandLine& line) {
  CLI::App* import = app.add_subcommand("import");
  for (const ListKind kind : kAllLists)
    import->add_option(std::string("--") + DescriptorOf(kind).option, typed.attributes[kind])->type_name("TEXT");
  import->add_flag("--dry-run", line.dryRun);
  import->add_flag("--any-sport", line.anySport);
  import->add_option("FILE", line.files)->required();
  return import;
}

CLI::App* AddExportCommand(CLI::App& app, TypedOptions& typed) {
  CLI::App* exportCommand = app.add_subcommand("export");
  // A typed value outside the set fails the parse, so TakeExport can copy the format without
  // checking it again.
  exportCommand->add_option("--format", typed.exportFormat)->check(CLI::IsMember({"csv", "json"}));
  exportCommand->add_option("--output", typed.output)->type_name("FILE");
  return exportCommand;
}

CLI::App* AddSummaryCommand(CLI::App& app, TypedOptions& typed) {
  CLI::App* summary = app.add_subcommand("summary");
  // The accepted words are year, month and the option names of the lists, so a list added to
  // kAllLists is accepted here without a change.
  std::vector<std::string> groupings = {"year", "month"};
  for (const ListKind kind : kAllLists) groupings.emplace_back(DescriptorOf(kind).option);
  summary->add_option("--by", typed.by)->check(CLI::IsMember(groupings));
  // The dates are taken as plain text here; no format is checked during the parse.
  summary->add_option("--from", typed.from)->type_name("DATE");
  summary->add_option("--to", typed.to)->type_name("DATE");
  summary->add_option("--format", typed.summaryFormat)->check(CLI::IsMember({"text", "csv"}));
  return summary;
}

// The flag lands directly in `line`, which is why recover has no Take function of its own.
CLI::App* AddRecoverCommand(CLI::App& app, CommandLine& line) {
  CLI::App* recover = app.add_subcommand("recover");
  recover->add_flag("--discard", line.discard);
  return recover;
}

// An attribute is set only if its option was given. The optional thus keeps `--bike ""` (an empty
// text) apart from no --bike at all.
void TakeImport(const CLI::App& import, const TypedOptions& typed, CommandLine& line) {
  line.command = Command::Import;
  for (const ListKind kind : kAllLists)
    if (import.count(std::string("--") + DescriptorOf(kind).option) > 0) line.attributes[kind] = typed.attributes[kind];
}

void TakeExport(const CLI::App& exportCommand, const TypedOptions& typed, CommandLine& line) {
  line.command = Command::Export;
  line.format = typed.exportFormat;
  if (exportCommand.count("--output") > 0) {
    // An empty name must stop here: FromCallersFolder would turn it into the starting folder
    // itself, for example "/home/ann/", which is no file to write.
    if (typed.output.empty()) throw UsageError{"--output: the file name is empty"};
    line.output = typed.output;
  }
}

void TakeSummary(const CLI::App& summary, const TypedOptions& typed, CommandLine& line) {
  line.command = Command::Summary;
  line.format = typed.summaryFormat;
  if (typed.by == "year") {
    line.grouping = SummaryGrouping::Year;
  } else if (typed.by == "month") {
    line.grouping = SummaryGrouping::Month;
  } else {
    // IsMember has already refused other words, so what is left is a list's option name: `--by
    // start` matches the descriptor of Start and sets groupList to it.
    line.grouping = SummaryGrouping::List;
    for (const ListKind kind : kAllLists)
      if (typed.by == DescriptorOf(kind).option) line.groupList = kind;
  }
  if (summary.count("--from") > 0) line.from = typed.from;
  if (summary.count("--to") > 0) line.to = typed.to;
}

}  // namespace

// Declares the options, lets CLI11 parse, then copies the results of the one command that was
// used. Help and version return early, with only the command meaningful in the result.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  TypedOptions typed;
  // CLI11's own -h and --help, here and in every command, end in kUsageText.
  CLI::App app{"Velomar, a ride journal for cyclists", "velomar"};
  // No command or one. With none, line.command keeps its initial value, Menu.
  app.require_subcommand(0, 1);
  app.add_option("--dir", typed.dir)->type_name("DIR");
  app.add_option("--units", typed.units)->type_name("km|miles");
  app.add_option("--dates", typed.dates)->type_name("mdy|dmy");
  app.add_flag_callback("--version", [] { throw VersionAsked{}; });
  CLI::App* import = AddImportCommand(app, typed, line);
  CLI::App* exportCommand = AddExportCommand(app, typed);
  CLI::App* summary = AddSummaryCommand(app, typed);
  CLI::App* recover = AddRecoverCommand(app, line);

  // CLI11 takes a vector's arguments from the back, so they are handed over in reverse: {"import",
  // "a.fit"} becomes {"a.fit", "import"}.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    // The order of the handlers below matters: both help exceptions derive from CLI::ParseError,
    // so catching that one first would report --help as a usage error.
    app.parse(reversed);
  } catch (const VersionAsked&) {
    line.command = Command::Version;
    return line;
  } catch (const CLI::CallForHelp&) {
    line.command = Command::Help;
    return line;
  } catch (const CLI::CallForAllHelp&) {
    line.command = Command::Help;
    return line;
  } catch (const CLI::ParseError& e) {
    throw UsageError{FirstLine(e.what())};
  }

  if (app.count("--dir") > 0) {
    // An empty --dir is an error, whereas an empty VELOMAR_DIR counts as not set (see
    // RunInFolder).
    if (typed.dir.empty()) throw UsageError{"--dir: the folder name is empty"};
    line.dir = typed.dir;
  }
  if (app.count("--units") > 0) line.units = typed.units;
  if (app.count("--dates") > 0) line.dates = typed.dates;
  // When none of these branches applies, no command was given and the menu program is meant.
  if (import->parsed()) {
    TakeImport(*import, typed, line);
  } else if (exportCommand->parsed()) {
    TakeExport(*exportCommand, typed, line);
  } else if (summary->parsed()) {
    TakeSummary(*summary, typed, line);
  } else if (recover->parsed()) {
    line.command = Command::Recover;
  }
  return line;
}

namespace {

// A name given on the command line means a file in the folder velomar was
// started in, whatever the data folder is.
std::string FromCallersFolder(const std::string& name, const std::string& callersFolder) {
  // From /home/ann, "rides/a.fit" becomes "/home/ann/rides/a.fit", while "/tmp/a.fit" stays as it
  // is. Parts such as ".." are left in the path for the system to resolve.
  if (!name.empty() && name[0] == '/') return name;
  return callersFolder + "/" + name;
}

// Every text of a message that may come from outside (names, option values,
// reasons quoted from the system or a library) goes through ShownText.
void ReportRunTimeError(const RunTimeError& e) {
  // The temporary strings from ShownText live until the fprintf call ends, so their c_str()
  // pointers stay valid for it.
  std::fprintf(stderr, "Velomar run-time error while %s \"%s\": %s\n", ShownText(e.operation).c_str(),
               ShownText(e.file).c_str(), ShownText(e.reason).c_str());
}

void ReportUsageError(const UsageError& e) {
  std::fprintf(stderr, "velomar: %s\n%s\n", ShownText(e.reason).c_str(), kTryHelp);
}

// Does everything that depends on the current directory, then runs the command. `line` is changed
// on the way: paths is filled and output made absolute, as the commands expect.
int RunInFolder(CommandLine& line, int (*menuProgram)()) {
  // Must be read before ChangeDirectory below; afterwards the starting folder can no longer be
  // asked for.
  const std::string callersFolder = CurrentDirectory();
  for (const std::string& file : line.files) line.paths.push_back(FromCallersFolder(file, callersFolder));
  if (line.output) *line.output = FromCallersFolder(*line.output, callersFolder);

  // --dir wins over VELOMAR_DIR, and without either the program stays where it is. A relative
  // folder is taken from the starting folder, since the directory has not changed yet.
  std::string folder = ".";
  if (line.dir) {
    folder = *line.dir;
  } else if (const char* env = std::getenv("VELOMAR_DIR"); env != nullptr && *env != '\0') {
    folder = env;
  }
  if (folder != ".") ChangeDirectory(folder);
  // Asked again after the change, so that the message below names the folder in full even when
  // --dir was relative.
  const std::string shownFolder = CurrentDirectory();

  // Only a writer locks: export and summary read a journal that a writer
  // replaces file by file, atomically, and the reader re-reads a change
  // caught half-way, so they can run beside the menu program.
  const bool writes = line.command == Command::Menu || (line.command == Command::Import && !line.dryRun) ||
                      (line.command == Command::Recover && line.discard);
  // Declared outside the if so that the lock is held until this function returns, that is, until
  // the menu program or command has finished. For a reader it stays empty.
  std::optional<FolderLock> lock;
  if (writes) {
    lock.emplace(".");
    if (!lock->Held()) {
      std::fprintf(stderr, "velomar: Velomar is already open in %s; close it there first\n",
                   ShownText(shownFolder).c_str());
      return kExitFolderInUse;
    }
  }
  // Progress depends on standard error alone, so it can still be shown while standard output goes
  // to a file or a pipe.
  const CommandStreams streams{stdout, stderr, IsTerminal(kStandardErrorFd)};
  switch (line.command) {
    case Command::Menu: return menuProgram();
    case Command::Import: return ImportCommand(line, streams);
    case Command::Export: return ExportCommand(line, streams);
    case Command::Summary: return SummaryCommand(line, streams);
    case Command::Recover: return RecoverCommand(line, streams);
    // Help and Version were answered in RunCommandLine before any folder was touched.
    default: return kExitOk;
  }
}

}  // namespace

// Every exception type caught here becomes a message on standard error and an exit code.
// ProgramExit is not among them and does not derive from std::exception, so it passes through to
// the caller.
int RunCommandLine(int argc, char** argv, int (*menuProgram)()) {
  // With argc 0 the min makes the range empty instead of starting past its end; with argc 3 it
  // takes argv[1] and argv[2].
  std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  CommandLine line;
  try {
    line = ParseCommandLine(args);
  } catch (const UsageError& e) {
    ReportUsageError(e);
    return kExitUsage;
  }
  if (line.command == Command::Help) {
    std::fputs(kUsageText, stdout);
    // Standard output may be buffered, so a full disk can show only at the flush; its result
    // decides the exit code.
    return std::fflush(stdout) == 0 ? kExitOk : kExitRunTimeError;
  }
  if (line.command == Command::Version) {
    std::printf("%s\n", kProgramTitle);
    return std::fflush(stdout) == 0 ? kExitOk : kExitRunTimeError;
  }
  try {
    // Set before RunInFolder, so the unit and date order are in force before anything is shown. A
    // UsageError is still possible after the parse because some values are taken as typed, hence
    // the second handler for it.
    displaySettings = ResolveDisplaySettings(GatherSettingSources(line));
    return RunInFolder(line, menuProgram);
  } catch (const UsageError& e) {
    ReportUsageError(e);
    return kExitUsage;
  } catch (const RunTimeError& e) {
    ReportRunTimeError(e);
    return kExitRunTimeError;
  } catch (const std::bad_alloc&) {
    // Memory out on a huge file, above all: a run-time error like any other.
    std::fprintf(stderr, "Velomar run-time error: out of memory\n");
    return kExitRunTimeError;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Velomar run-time error: %s\n", ShownText(e.what()).c_str());
    return kExitRunTimeError;
  }
}

}  // namespace velomar
