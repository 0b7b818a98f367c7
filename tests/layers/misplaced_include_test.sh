#!/usr/bin/env bash
# tools/check_layers.sh on a scratch copy of src/: the tree as it is passes, and
# each misplaced include (or link) put into the copy is named, however it is spelt.
#   misplaced_include_test.sh <project source dir>
set -euo pipefail
root=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$root/src" "$scratch/src"
copy=$scratch/src
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

check() {
  "$root/tools/check_layers.sh" "$copy" >"$scratch/out" 2>&1
}

if ! check; then
  fail "the tree as it is does not pass:"
  cat "$scratch/out"
fi

# Each case: the file of the copy, the line added to it, the offence expected.
cases=(
  'reports/report_selection.cpp|#include "rides/ride_commands.h"|sideways include'
  'lists/list_maintenance.cpp|#include "help/help.h"|sideways include'
  'exchange/texts.cpp|#include "reports/text_reports.h"|sideways include'
  'core/app.cpp|#include "rides/ride_commands.h"|upward include'
  'platform/clock.cpp|#include "screen/screen.h"|upward include'
  'base/dates.cpp|#include "platform/clock.h"|upward include'
  'cli/summary.cpp|#include "main_menu.h"|upward include'
  'reports/text_reports.cpp|#  include "rides/ride_view.h"|sideways include'
  'reports/text_reports.cpp|#	include "rides/ride_view.h"|sideways include'
  'reports/text_reports.cpp|  #  include  "rides/ride_view.h"|sideways include'
  'widgets/menu_bar.cpp|#include"core/app.h"|upward include'
  'reports/graph_reports.cpp|#include "../rides/ride_entry.h"|sideways include'
  'screen/screen.cpp|#include "../widgets/../core/app.h"|upward include'
  'help/help.cpp|#include <rides/ride_view.h>|sideways include'
  'core/lists.cpp|#include <unistd.h>|system header above the platform'
  'widgets/prompts.cpp|# include <curses.h>|system header above the platform'
  'screen/screen.cpp|#include <term.h>|system header above the platform'
  'reports/text_reports.cpp|#include <cups/cups.h>|system header above the platform'
  'reports/graph_reports.cpp|#include <chafa.h>|system header above the platform'
  'cli/command_line.cpp|#	include <sys/stat.h>|system header above the platform'
  'rides/ride_view.cpp|#include "fcntl.h"|system header above the platform'
  'main.cpp|#include <termios.h>|system header above the platform'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file line offence <<<"$entry"
  cp "$copy/$file" "$scratch/kept"
  printf '%s\n' "$line" >>"$copy/$file"
  if check; then
    fail "$file with '$line' passes"
  elif ! grep -qF "$offence: $file:" "$scratch/out"; then
    fail "$file with '$line' is not named as '$offence':"
    cat "$scratch/out"
  fi
  cp "$scratch/kept" "$copy/$file"
done

# Includes that stay in their folder or point down pass, however spelt.
for entry in 'reports/text_reports.cpp|#  include "report_selection.h"' \
  'rides/ride_view.cpp|# include "../core/app.h"' \
  'platform/clock.cpp|#include <unistd.h>' \
  'main.cpp|#include "cli/commands.h"'; do
  IFS='|' read -r file line <<<"$entry"
  cp "$copy/$file" "$scratch/kept"
  printf '%s\n' "$line" >>"$copy/$file"
  check || fail "$file with '$line' is refused: $(cat "$scratch/out")"
  cp "$scratch/kept" "$copy/$file"
done

# A library linked beside itself, a source left out of the lists, a folder the
# layers do not know.
cp "$copy/reports/CMakeLists.txt" "$scratch/kept"
sed -i 's/BELOW velomar_core/BELOW velomar_rides velomar_core/' "$copy/reports/CMakeLists.txt"
if check || ! grep -qF "library velomar_reports links to velomar_rides, which is not below it" "$scratch/out"; then
  fail "reports linked to rides is not named: $(cat "$scratch/out")"
fi
cp "$scratch/kept" "$copy/reports/CMakeLists.txt"
echo 'int Forgotten() { return 0; }' >"$copy/rides/ride_forgotten.cpp"
if check || ! grep -qF "source in no library: rides/ride_forgotten.cpp" "$scratch/out"; then
  fail "a source in no library's list is not named: $(cat "$scratch/out")"
fi
rm "$copy/rides/ride_forgotten.cpp"
mkdir "$copy/charts"
echo '#include "core/app.h"' >"$copy/charts/chart.cpp"
if check || ! grep -qF "folder outside the layers: charts/chart.cpp" "$scratch/out"; then
  fail "a folder outside the layers is not named: $(cat "$scratch/out")"
fi

[ "$failures" -eq 0 ] && echo "every misplaced include named"
exit $((failures > 0))
