#!/usr/bin/env bash
# One writer per folder: while the menu program is open, an import into its
# folder (however the folder is named) and a second menu program are refused
# with exit code 75 and change nothing; export and summary still read it. Once
# the menu program has ended, the import goes through.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/cli_lib.sh"

export TZ=UTC0
cli_gpx 1497261600 60 10 >"$VM_TMP/ride.gpx"

vm_start_menu
before=$(cli_folder_sum "$VM_WORK")

cli_run busy --dir "$VM_WORK" import "$VM_TMP/ride.gpx"
cli_expect_rc 75 busy
grep -qF "Velomar is already open in $VM_WORK" "$VM_TMP/busy.err" || vm_fail "busy: $(cat "$VM_TMP/busy.err")"
[ ! -s "$VM_TMP/busy.out" ] || vm_fail "busy wrote: $(cat "$VM_TMP/busy.out")"
(cd /tmp && VELOMAR_DIR=$VM_WORK cli_run busy2 import "$VM_TMP/ride.gpx")
cli_expect_rc 75 busy2
(cd "$VM_WORK/.." && cli_run busy3 --dir work import "$VM_TMP/ride.gpx")
cli_expect_rc 75 busy3
[ "$(cli_folder_sum "$VM_WORK")" = "$before" ] || vm_fail "a refused import changed the folder"

# Readers need no lock.
cli_run export --dir "$VM_WORK" export
cli_expect_rc 0 export
[ "$(tr -d '\r' <"$VM_TMP/export.out")" = "date,bike,miles,hours,minutes,start,finish,route,weather,user1,user2,weight,pulse" ] ||
  vm_fail "export: $(cat "$VM_TMP/export.out")"
cli_run summary --dir "$VM_WORK" summary
cli_expect_rc 0 summary
# A dry run only reads as well.
cli_run dry --dir "$VM_WORK" import --dry-run "$VM_TMP/ride.gpx"
cli_expect_rc 0 dry
grep -q "would import 2017-06-12" "$VM_TMP/dry.out" || vm_fail "dry run: $(cat "$VM_TMP/dry.out")"

# A second menu program, in a real terminal of its own, is refused before it
# takes the terminal over.
vm_tmux new-window -d -t "$VM_SESSION" -n second \
  "cd '$VM_WORK' && TERM=xterm-256color '$VELOMAR' 2>'$VM_TMP/second.err'; echo \$? > '$VM_TMP/second.rc'; sleep 30"
vm_wait_until '[ -s "$VM_TMP/second.rc" ]' "the second menu program to end"
[ "$(cat "$VM_TMP/second.rc")" = 75 ] || vm_fail "second menu program: exit $(cat "$VM_TMP/second.rc")"
grep -qF "Velomar is already open in $VM_WORK" "$VM_TMP/second.err" || vm_fail "second: $(cat "$VM_TMP/second.err")"
[ "$(vm_tmux capture-pane -p -t "$VM_SESSION:second" | grep -c .)" = 0 ] ||
  vm_fail "the second program drew: $(vm_tmux capture-pane -p -t "$VM_SESSION:second")"
vm_tmux kill-window -t "$VM_SESSION:second"

# The first one was not disturbed, and once it has ended the folder is free.
vm_keys d
vm_wait_for "View Rides"
vm_exit_via_menu "View Rides"
[ "$(cli_folder_sum "$VM_WORK")" = "$before" ] || vm_fail "the folder changed"
cli_run free --dir "$VM_WORK" import "$VM_TMP/ride.gpx"
cli_expect_rc 0 free
[ "$(stat -c %s "$VM_WORK/Velomar.dat")" = 31 ] || vm_fail "the import after the end stored nothing"
vm_pass
