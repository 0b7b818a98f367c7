#!/usr/bin/env bash
# The link checks of cmake/layers.cmake on a project of four small layers laid
# out as the program's are (core below rides and reports, main_menu above both):
# it builds as it is, and a call sideways, a call upward, and a call behind an
# include spelt with spaces each fail the build at the link.
#   misplaced_call_test.sh <project source dir>
set -euo pipefail
root=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
project=$scratch/project
mkdir -p "$project"
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

cat >"$project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(layers LANGUAGES CXX)
add_library(velomar_options INTERFACE)
include($root/cmake/layers.cmake)
velomar_layer(core SOURCES core.cpp)
velomar_layer(rides SOURCES rides.cpp BELOW velomar_core)
velomar_layer(reports SOURCES reports.cpp BELOW velomar_core)
velomar_layer(main_menu SOURCES main_menu.cpp BELOW velomar_rides velomar_reports)
CMAKE
# Each layer calls the one below it; main_menu calls both commands.
write_sources() {
  printf 'int Core() { return 1; }\n' >"$project/core.cpp"
  printf 'int Core();\nint Rides() { return Core() + 1; }\n' >"$project/rides.cpp"
  printf 'int Core();\nint Reports() { return Core() + 2; }\n' >"$project/reports.cpp"
  printf 'int Rides();\nint Reports();\nint MainMenu() { return Rides() + Reports(); }\n' >"$project/main_menu.cpp"
  printf 'int Rides();\n' >"$project/rides.h"
  printf 'int MainMenu();\n' >"$project/main_menu.h"
}

build() {
  cmake --build "$scratch/build" >"$scratch/out" 2>&1
}

write_sources
cmake -S "$project" -B "$scratch/build" >"$scratch/out" 2>&1 || {
  cat "$scratch/out"
  exit 1
}
if ! build; then
  fail "the layers as they are do not build:"
  cat "$scratch/out"
fi

# Each case: the file, what it becomes, the check that must fail to link.
cases=(
  'reports.cpp|int Rides();\nint Reports() { return Rides(); }\n|velomar_reports_layer_check|Rides()'
  'core.cpp|int MainMenu();\nint Core() { return MainMenu(); }\n|velomar_core_layer_check|MainMenu()'
  'rides.cpp|#  include "main_menu.h"\nint Rides() { return MainMenu(); }\n|velomar_rides_layer_check|MainMenu()'
  'reports.cpp|#\tinclude "rides.h"\nint Reports() { return Rides(); }\n|velomar_reports_layer_check|Rides()'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file text check symbol <<<"$entry"
  write_sources
  # shellcheck disable=SC2059 # the text holds the escapes of printf
  printf "$text" >"$project/$file"
  if build; then
    fail "$file calling $symbol builds"
  elif ! grep -q "undefined reference to \`$symbol'" "$scratch/out" || ! grep -q "$check" "$scratch/out"; then
    fail "$file calling $symbol does not fail in the link of $check:"
    cat "$scratch/out"
  fi
done

write_sources
build || fail "the layers put back do not build: $(cat "$scratch/out")"
[ "$failures" -eq 0 ] && echo "every misplaced call fails to link"
exit $((failures > 0))
