#include "cli/settings.h"

#include <ini.h>

#include <cstdlib>
#include <initializer_list>

#include "base/shown_text.h"
#include "platform/user_config.h"

namespace velomar {

namespace {

const char* const kUnitsChoice = "km or miles";
const char* const kDatesChoice = "mdy or dmy";

// `where` is how the message names the source: "--units", "VELOMAR_UNITS", a file's setting.
DistanceUnit UnitOf(const std::string& value, const std::string& where) {
  if (value == "miles") return DistanceUnit::Miles;
  if (value == "km") return DistanceUnit::Km;
  throw UsageError{where + ": \"" + ShownText(value) + "\" is not a distance unit; use " + kUnitsChoice};
}

DateOrder OrderOf(const std::string& value, const std::string& where) {
  if (value == "mdy") return DateOrder::Mdy;
  if (value == "dmy") return DateOrder::Dmy;
  throw UsageError{where + ": \"" + ShownText(value) + "\" is not a date order; use " + kDatesChoice};
}

// The settings of the config file, as written there.
struct ConfigValues {
  std::optional<std::string> units, dates;
  std::optional<std::string> fault;  // the first line that is no setting of ours
};

int TakeConfigLine(void* user, const char* section, const char* name, const char* value) {
  auto& values = *static_cast<ConfigValues*>(user);
  const std::string key = name;
  if (values.fault) return 1;
  if (*section != '\0')
    values.fault = "\"" + ShownText(key) + "\" stands under [" + ShownText(section) + "]; the settings take no section";
  else if (key == "units")
    values.units = value;
  else if (key == "dates")
    values.dates = value;
  else
    values.fault = "\"" + ShownText(key) + "\" is not a setting; the settings are units and dates";
  return 1;
}

// Indentation means nothing in the file; to the parser an indented line would
// continue the value of the line before it.
std::string WithoutIndentation(const std::string& text) {
  std::string lines;
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && (c == ' ' || c == '\t')) continue;
    lineStart = c == '\n';
    lines += c;
  }
  return lines;
}

ConfigValues ReadConfig(const std::string& path, const std::string& text) {
  ConfigValues values;
  const int faultyLine = ini_parse_string(WithoutIndentation(text).c_str(), TakeConfigLine, &values);
  const std::string file = ShownText(path);
  if (faultyLine > 0)
    throw UsageError{file + ", line " + std::to_string(faultyLine) + ": not a setting of the form name = value"};
  if (faultyLine < 0) throw UsageError{file + ": the file cannot be read"};
  if (values.fault) throw UsageError{file + ": " + *values.fault};
  return values;
}

struct Source {
  const std::optional<std::string>& value;
  std::string where;
};

// The value of the strongest source that holds one (they come strongest
// first), else `otherwise`. Every source's value is read, so a bad one is
// refused even where a stronger source overrides it.
template <typename Value>
Value Strongest(Value (*read)(const std::string&, const std::string&), Value otherwise,
                std::initializer_list<Source> sources) {
  std::optional<Value> strongest;
  for (const Source& s : sources) {
    if (!s.value) continue;
    const Value value = read(*s.value, s.where);
    if (!strongest) strongest = value;
  }
  return strongest.value_or(otherwise);
}

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

DisplaySettings ResolveDisplaySettings(const SettingSources& sources) {
  ConfigValues config;
  if (sources.configText) config = ReadConfig(sources.configPath, *sources.configText);
  const std::string file = ShownText(sources.configPath);
  DisplaySettings settings;
  settings.unit = Strongest(
      UnitOf, settings.unit,
      {{sources.unitsOption, "--units"}, {sources.unitsVariable, "VELOMAR_UNITS"}, {config.units, file + ": units"}});
  settings.dates = Strongest(
      OrderOf, settings.dates,
      {{sources.datesOption, "--dates"}, {sources.datesVariable, "VELOMAR_DATES"}, {config.dates, file + ": dates"}});
  return settings;
}

SettingSources GatherSettingSources(const CommandLine& line) {
  SettingSources sources;
  sources.unitsOption = line.units;
  sources.datesOption = line.dates;
  sources.unitsVariable = Variable("VELOMAR_UNITS");
  sources.datesVariable = Variable("VELOMAR_DATES");
  sources.configPath = UserConfigPath();
  if (!sources.configPath.empty()) sources.configText = ReadFileIfThere(sources.configPath);
  return sources;
}

}  // namespace velomar
