/*
 * Sets up and clears the global state that the tests share: console, clock, display settings,
 * rides, lists and working directory. DataTest builds on ScreenTest, so it sets up after it and
 * tears down before it.
 */
#include "support/fixtures.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/units.h"
#include "core/lists.h"
#include "core/rides.h"
#include "screen/screen.h"
#include "widgets/menu_bar.h"
#include "widgets/pick_list.h"
#include "widgets/prompts.h"

namespace velomar {

void ScreenTest::SetUp() {
  displaySettings = DisplaySettings{};
  SetConsole(&console);
  SetClock(&clock);
  InitScreenServices();
  InitMenuBarSettings();
  InitPickListSettings();
  InitPromptSettings();
}

void ScreenTest::TearDown() {
  displaySettings = DisplaySettings{};
  // The clock and console are members of the fixture and die with it, so the globals must let go
  // of them here.
  SetClock(nullptr);
  SetConsole(nullptr);
}

void DataTest::SetUp() {
  ScreenTest::SetUp();
  previousDir = std::filesystem::current_path();
  std::string templ = (std::filesystem::temp_directory_path() / "velomar-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so templ holds the real name afterwards.
  if (mkdtemp(templ.data()) == nullptr) std::abort();
  dir = templ;
  std::filesystem::current_path(dir);
  FreeAllRides();
  SetRideAllocationLimit(-1);
  for (auto& list : attributeLists) list = AttributeList{};
  SetListFileNames();
}

void DataTest::TearDown() {
  FreeAllRides();
  SetRideAllocationLimit(-1);
  // The working directory is left before it is removed; the error code then keeps a failed removal
  // from throwing.
  std::filesystem::current_path(previousDir);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  ScreenTest::TearDown();
}

std::string DataTest::ReadFile(const std::string& name) const {
  std::ifstream in(dir / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void DataTest::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(dir / name, std::ios::binary);
  out << bytes;
}

}  // namespace velomar
