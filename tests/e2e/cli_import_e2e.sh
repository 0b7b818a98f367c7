#!/usr/bin/env bash
# A rider imports a ride from a GPX track into an empty folder, opens the menu
# program and finds the ride in View Rides with its values; importing the same
# file again adds nothing. --help, --version and bad usage need no terminal.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/cli_lib.sh"

export TZ=UTC0
files=$VM_TMP/files
mkdir -p "$files"
# 2017-06-12 10:00 UTC, one hour, 0.10 degree north: 6.91 miles.
cli_gpx 1497261600 60 10 >"$files/morning ride.gpx"

cli_run help --help
cli_expect_rc 0 help
grep -q "velomar \[--dir DIR\] import" "$VM_TMP/help.out" || vm_fail "--help: $(cat "$VM_TMP/help.out")"
[ ! -s "$VM_TMP/help.err" ] || vm_fail "--help wrote to stderr"
cli_run version --version
cli_expect_rc 0 version
[ "$(cat "$VM_TMP/version.out")" = "Velomar Version 2.2" ] || vm_fail "--version: $(cat "$VM_TMP/version.out")"
cli_run usage import --colour red x.gpx
cli_expect_rc 64 usage
[ "$(sed -n 2p "$VM_TMP/usage.err")" = "try velomar --help" ] || vm_fail "usage: $(cat "$VM_TMP/usage.err")"
[ "$(wc -l <"$VM_TMP/usage.err")" = 2 ] || vm_fail "usage: $(cat "$VM_TMP/usage.err")"

cli_run nodir --dir "$VM_TMP/no such folder" summary
cli_expect_rc 3 nodir
grep -qF "no such folder" "$VM_TMP/nodir.err" || vm_fail "nodir: $(cat "$VM_TMP/nodir.err")"

# The file is named from where the rider stands; the journal is --dir.
cd "$files" || exit 1
cli_run import --dir "$VM_WORK" import --bike "Gravel" --weather "Sunny" "morning ride.gpx"
cli_expect_rc 0 import
[ "$(cat "$VM_TMP/import.out")" = "morning ride.gpx: imported 2017-06-12, 6.91 miles, 1 h 00 min" ] ||
  vm_fail "import said: $(cat "$VM_TMP/import.out")"
[ "$(stat -c %s "$VM_WORK/Velomar.dat")" = 31 ] || vm_fail "Velomar.dat is not one ride"
[ "$(printf 'Gravel\r\nAdd New Option\r\n')" = "$(cat "$VM_WORK/Bike.VM")" ] || vm_fail "Bike.VM: $(od -c "$VM_WORK/Bike.VM")"

# Again, named through VELOMAR_DIR: already there, nothing written.
before=$(cli_folder_sum "$VM_WORK")
VELOMAR_DIR=$VM_WORK cli_run again import "morning ride.gpx"
cli_expect_rc 0 again
grep -q "^morning ride.gpx: skipped, already there" "$VM_TMP/again.out" || vm_fail "again: $(cat "$VM_TMP/again.out")"
[ "$(cli_folder_sum "$VM_WORK")" = "$before" ] || vm_fail "the second import changed the folder"

# The menu program shows the ride as if it had been typed.
cd "$VM_WORK" || exit 1
vm_start_menu
vm_keys d
vm_wait_for "View Rides"
vm_keys v
vm_wait_until 'vm_screen_has "Press any key or mouse button" || vm_screen_has "Select a ride"' "the ride or the picker"
if vm_screen_has "Select a ride"; then vm_keys Enter; vm_wait_for "Press any key or mouse button"; fi
for t in "06/12/17" "6.91" "Gravel" "Sunny" "Speed:" "6.91"; do vm_expect "$t"; done
vm_row 7 | grep -q "Hours: *1.*Minutes: *0" || vm_fail "row 7: $(vm_row 7)"
vm_keys Space
vm_wait_gone "Press any key or mouse button"
vm_exit_via_menu "View Rides"

# Many files from a terminal: progress on stderr while it runs, gone when it
# is done, then the account; the results on stdout. With stderr not a
# terminal, no progress, only the account.
mkdir -p "$VM_TMP/many"
for i in $(seq 1 30); do cli_gpx $((1497261600 + i * 86400)) 30 5 >"$VM_TMP/many/ride$i.gpx"; done
vm_tmux pipe-pane -o -t "$VM_SESSION" "cat >> '$VM_TMP/pane.log'"
vm_type "'$VELOMAR' import '$VM_TMP'/many/*.gpx > '$VM_TMP/many.out'; echo done-\$?"
vm_keys Enter
vm_wait_for "done-0"
grep -qE "importing [0-9]+ of 30 files, [0-9]+ rides?" "$VM_TMP/pane.log" ||
  vm_fail "no progress shown: $(head -c 400 "$VM_TMP/pane.log")"
grep -q "importing 30 of 30 files, 30 rides" "$VM_TMP/pane.log" || vm_fail "progress did not reach the last file"
grep -q "30 rides imported, 0 already there, 0 skipped (not rides), 0 refused" "$VM_TMP/pane.log" ||
  vm_fail "no account at the end: $(tail -c 400 "$VM_TMP/pane.log")"
vm_expect_not "importing"
[ "$(grep -c ': imported ' "$VM_TMP/many.out")" = 30 ] || vm_fail "many: $(cat "$VM_TMP/many.out")"
rm -f "$VM_WORK/Velomar.dat"
cli_run quiet import "$VM_TMP"/many/*.gpx
cli_expect_rc 0 quiet
[ "$(cat "$VM_TMP/quiet.err")" = "30 rides imported, 0 already there, 0 skipped (not rides), 0 refused" ] ||
  vm_fail "progress without a terminal: $(head -c 300 "$VM_TMP/quiet.err")"
vm_pass
