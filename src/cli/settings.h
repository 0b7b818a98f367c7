// The display settings (distance unit, date order) from wherever the rider set
// them, strongest first: an option before the command, the environment, the
// rider's config file; otherwise the original program's miles and MM/DD/YY.
#pragma once
#include <optional>
#include <string>

#include "base/units.h"
#include "cli/command_line.h"

namespace velomar {

// Each place a setting can come from; what is not set there is empty.
struct SettingSources {
  std::optional<std::string> unitsOption, datesOption;      // --units, --dates
  std::optional<std::string> unitsVariable, datesVariable;  // VELOMAR_UNITS, VELOMAR_DATES
  std::string configPath;                                   // named in messages
  std::optional<std::string> configText;                    // the config file, when there is one
};

// Every source is checked, even one a stronger source overrides: a bad value
// anywhere throws UsageError naming where it stands.
DisplaySettings ResolveDisplaySettings(const SettingSources& sources);

// This run's sources: the options of `line`, the environment (an empty
// variable counts as unset) and the config file. Throws RunTimeError when the
// config file is there but cannot be read.
SettingSources GatherSettingSources(const CommandLine& line);

}  // namespace velomar
