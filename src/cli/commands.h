// The commands. Each runs in the data folder (the current directory)
// with every FILE and --output already made absolute, and returns the exit code.
#pragma once
#include <cstdio>

#include "cli/command_line.h"

namespace velomar {

struct CommandStreams {
  std::FILE* out;     // results
  std::FILE* err;     // refusals, notices, progress
  bool showProgress;  // err is a terminal
};

int ImportCommand(const CommandLine& line, const CommandStreams& streams);
int ExportCommand(const CommandLine& line, const CommandStreams& streams);
int SummaryCommand(const CommandLine& line, const CommandStreams& streams);
int RecoverCommand(const CommandLine& line, const CommandStreams& streams);

}  // namespace velomar
