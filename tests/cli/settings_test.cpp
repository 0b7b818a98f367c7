// Where the distance unit and the date order come from: option, environment,
// config file, default, strongest first; and every bad value refused with the
// place it came from.
#include "cli/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/program_exit.h"
#include "platform/user_config.h"

namespace velomar {

namespace {

const char* const kConfig = "/home/rider/.config/velomar/config";

SettingSources Sources(std::optional<std::string> unitsOption, std::optional<std::string> unitsVariable,
                       std::optional<std::string> config, std::optional<std::string> datesOption = {},
                       std::optional<std::string> datesVariable = {}) {
  SettingSources s;
  s.unitsOption = std::move(unitsOption);
  s.unitsVariable = std::move(unitsVariable);
  s.datesOption = std::move(datesOption);
  s.datesVariable = std::move(datesVariable);
  s.configPath = kConfig;
  s.configText = std::move(config);
  return s;
}

TEST(ResolveDisplaySettings, TheStrongestSourceOfEachSettingWins) {
  using U = DistanceUnit;
  using D = DateOrder;
  const std::nullopt_t none = std::nullopt;
  const struct {
    SettingSources sources;
    U unit;
    D dates;
  } cases[] = {
      // Nothing set anywhere: the original program's miles and MM/DD/YY.
      {Sources(none, none, none), U::Miles, D::Mdy},
      {Sources(none, none, "# nothing but a comment\n\n"), U::Miles, D::Mdy},
      {Sources(none, none, "units = km\ndates = dmy\n"), U::Km, D::Dmy},
      {Sources(none, "km", "units = miles\n"), U::Km, D::Mdy},
      {Sources("miles", "km", "units = km\n"), U::Miles, D::Mdy},
      {Sources("km", none, none), U::Km, D::Mdy},
      // Each setting on its own: the unit from the option, the order from the file.
      {Sources("km", none, "dates = dmy\n"), U::Km, D::Dmy},
      {Sources(none, none, "dates = dmy\n", "mdy"), U::Miles, D::Mdy},
      {Sources(none, none, "dates = mdy\n", none, "dmy"), U::Miles, D::Dmy},
      {Sources(none, none, "dates = dmy\n", "mdy", "dmy"), U::Miles, D::Mdy},
      // The file's own forms: blanks anywhere, indentation, CR LF lines, a later line overriding.
      {Sources(none, none, "units=km\n  dates   =   dmy  \n"), U::Km, D::Dmy},
      {Sources(none, none, "# mine\r\nunits = km\r\n\r\n"), U::Km, D::Mdy},
      {Sources(none, none, "units = miles\nunits = km"), U::Km, D::Mdy},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.sources.configText.value_or("(no file)"));
    const DisplaySettings settings = ResolveDisplaySettings(k.sources);
    EXPECT_EQ(settings.unit, k.unit);
    EXPECT_EQ(settings.dates, k.dates);
  }
}

TEST(ResolveDisplaySettings, ABadValueAnywhereIsRefusedNamingItsPlace) {
  const std::nullopt_t none = std::nullopt;
  const std::string file = kConfig;
  const struct {
    SettingSources sources;
    std::string reason;
  } cases[] = {
      {Sources("kms", none, none), "--units: \"kms\" is not a distance unit; use km or miles"},
      {Sources("KM", none, none), "--units: \"KM\" is not a distance unit; use km or miles"},
      {Sources("", none, none), "--units: \"\" is not a distance unit; use km or miles"},
      {Sources(none, "metric", none), "VELOMAR_UNITS: \"metric\" is not a distance unit; use km or miles"},
      {Sources(none, none, none, "ymd"), "--dates: \"ymd\" is not a date order; use mdy or dmy"},
      {Sources(none, none, none, none, "iso"), "VELOMAR_DATES: \"iso\" is not a date order; use mdy or dmy"},
      {Sources(none, none, "units = furlongs\n"),
       file + ": units: \"furlongs\" is not a distance unit; use km or miles"},
      {Sources(none, none, "dates =\n"), file + ": dates: \"\" is not a date order; use mdy or dmy"},
      // A comment after the value is no comment: the value is refused whole.
      {Sources(none, none, "units = km # metric\n"),
       file + ": units: \"km # metric\" is not a distance unit; use km or miles"},
      // A bad value is refused even where a stronger source overrides it.
      {Sources("km", "kilometres", none), "VELOMAR_UNITS: \"kilometres\" is not a distance unit; use km or miles"},
      {Sources("km", none, "units = leagues\n"), file + ": units: \"leagues\" is not a distance unit; use km or miles"},
      {Sources(none, none, "# units\nunit = km\n"),
       file + ": \"unit\" is not a setting; the settings are units and dates"},
      {Sources(none, none, "[velomar]\nunits = km\n"),
       file + ": \"units\" stands under [velomar]; the settings take no section"},
      {Sources(none, none, "units = km\nkm\n"), file + ", line 2: not a setting of the form name = value"},
      // A control character in a value reaches the message as '?', not the terminal.
      {Sources("k\x1b]0;x\x07", none, none), "--units: \"k?]0;x?\" is not a distance unit; use km or miles"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.reason);
    try {
      ResolveDisplaySettings(k.sources);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
      EXPECT_EQ(e.reason, k.reason);
    }
  }
}

// The environment of one test, put back afterwards.
class Environment {
 public:
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old == nullptr ? std::nullopt : std::optional<std::string>(old)});
    if (value == nullptr)
      unsetenv(name);
    else
      setenv(name, value, 1);
  }
  ~Environment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class UserConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "velomar-config-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void Write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  std::filesystem::path dir;
  Environment env;
};

TEST_F(UserConfigTest, TheFileIsFoundByTheXdgRules) {
  env.Set("HOME", (dir / "home").c_str());
  env.Set("XDG_CONFIG_HOME", (dir / "xdg").c_str());
  EXPECT_EQ(UserConfigPath(), (dir / "xdg/velomar/config").string());
  // Unset, empty or relative, the variable is passed over for ~/.config.
  for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/config"}) {
    env.Set("XDG_CONFIG_HOME", xdg);
    EXPECT_EQ(UserConfigPath(), (dir / "home/.config/velomar/config").string());
  }
  env.Set("HOME", nullptr);
  EXPECT_EQ(UserConfigPath(), "");
}

TEST_F(UserConfigTest, ThisRunsSourcesComeFromTheOptionsTheEnvironmentAndTheFile) {
  env.Set("XDG_CONFIG_HOME", dir.c_str());
  env.Set("VELOMAR_UNITS", nullptr);
  env.Set("VELOMAR_DATES", "");  // empty counts as unset
  CommandLine line;
  line.dates = "dmy";
  SettingSources s = GatherSettingSources(line);
  EXPECT_EQ(s.configPath, (dir / "velomar/config").string());
  EXPECT_FALSE(s.configText);  // no file: nothing to read, nothing wrong
  EXPECT_FALSE(s.unitsOption);
  EXPECT_EQ(s.datesOption, "dmy");
  EXPECT_FALSE(s.unitsVariable);
  EXPECT_FALSE(s.datesVariable);

  Write(dir / "velomar/config", "units = km\n");
  env.Set("VELOMAR_UNITS", "miles");
  s = GatherSettingSources(CommandLine{});
  EXPECT_EQ(s.configText, "units = km\n");
  EXPECT_EQ(s.unitsVariable, "miles");
  EXPECT_EQ(ResolveDisplaySettings(s).unit, DistanceUnit::Miles);
}

TEST_F(UserConfigTest, AConfigThatIsThereButCannotBeReadIsAnError) {
  std::filesystem::create_directories(dir / "velomar/config");  // a folder in the file's place
  EXPECT_THROW(ReadFileIfThere((dir / "velomar/config").string()), RunTimeError);
  EXPECT_FALSE(ReadFileIfThere((dir / "velomar/config/inside").string()));
  EXPECT_FALSE(ReadFileIfThere((dir / "nowhere/config").string()));
}

}  // namespace

}  // namespace velomar
