#!/usr/bin/env bash
# A folder of symbolic links to another folder's journal is refused, by the
# commands and by the menu program, with the advice to link the folder: the
# lock covers one folder, so such links would let two writers at one journal.
# A link to the folder itself is the way, and its lock is the folder's
# whatever path leads to it.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/cli_lib.sh"

export TZ=UTC0
cli_gpx 1497261600 60 10 >"$VM_TMP/ride.gpx"
cli_gpx 1497348000 30 5 >"$VM_TMP/other.gpx"
real=$VM_TMP/real
mkdir "$real"
cli_run first --dir "$real" import "$VM_TMP/ride.gpx"
cli_expect_rc 0 first
for f in "$real"/*; do ln -s "$f" "$VM_WORK/$(basename "$f")"; done
before=$(cli_folder_sum "$real")
advice='a link that leads out of the data folder; link the folder instead (--dir or VELOMAR_DIR may be a link)'

cli_run links --dir "$VM_WORK" import "$VM_TMP/other.gpx"
cli_expect_rc 3 links
grep -qF "Velomar run-time error while opening \"Bike.VM\": $advice" "$VM_TMP/links.err" ||
  vm_fail "import: $(cat "$VM_TMP/links.err")"
cli_run export --dir "$VM_WORK" export
cli_expect_rc 3 export
grep -qF "$advice" "$VM_TMP/export.err" || vm_fail "export: $(cat "$VM_TMP/export.err")"
[ "$(cli_folder_sum "$real")" = "$before" ] || vm_fail "the linked journal changed"

vm_start
vm_skip_opening
vm_expect_exit 3
vm_expect_terminal_restored
grep -qF "$advice" "$VM_TMP/stderr" || vm_fail "menu program: $(cat "$VM_TMP/stderr")"
[ "$(cli_folder_sum "$real")" = "$before" ] || vm_fail "the menu program changed the linked journal"
for f in "$VM_WORK"/*; do [ -L "$f" ] || vm_fail "$f is no longer a link"; done
vm_tmux kill-server

# The folder linked instead: its journal, and its lock, whatever the path.
rm "$VM_WORK"/*
ln -s "$real" "$VM_TMP/linked"
VM_WORK=$real vm_start
vm_skip_opening
vm_wait_for "Graphic Reports"
cli_run busy --dir "$VM_TMP/linked" import "$VM_TMP/other.gpx"
cli_expect_rc 75 busy
(cd /tmp && VELOMAR_DIR=$VM_TMP/linked cli_run busy2 import "$VM_TMP/other.gpx")
cli_expect_rc 75 busy2
vm_exit_via_menu
cli_run linked --dir "$VM_TMP/linked" import "$VM_TMP/other.gpx"
cli_expect_rc 0 linked
[ "$(stat -c %s "$real/Velomar.dat")" = 62 ] || vm_fail "the import through the linked folder stored nothing"
vm_pass
