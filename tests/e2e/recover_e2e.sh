#!/usr/bin/env bash
# A change cut short whose new content never arrived (a synced folder without
# its hidden files): the menu program refuses to start on it, with the files
# named and the way out; velomar recover shows it, --discard gives it up, and
# the menu program then opens the journal as it is.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/cli_lib.sh"

export TZ=UTC0
cli_gpx 1497261600 60 10 >"$VM_TMP/ride.gpx"
cli_run first --dir "$VM_WORK" import --bike Road "$VM_TMP/ride.gpx"
cli_expect_rc 0 first
printf 'Velomar change 2\nreplace .Bike.VM.4711-0.tmp Bike.VM 29 0a0b0c0d\nreplace .Velomar.dat.4711-0.tmp Velomar.dat 62 0d0c0b0a\nend\n' \
  >"$VM_WORK/.Velomar.change"
before=$(cli_folder_sum "$VM_WORK")

vm_start
vm_skip_opening
vm_expect_exit 3
vm_expect_terminal_restored
grep -qF 'Velomar run-time error while finishing the change in ".Velomar.change": the new content of Bike.VM, Velomar.dat is missing; nothing was changed. "velomar recover" shows the change, "velomar recover --discard" gives it up' \
  "$VM_TMP/stderr" || vm_fail "stderr: $(cat "$VM_TMP/stderr")"
[ "$(cli_folder_sum "$VM_WORK")" = "$before" ] || vm_fail "the refused start changed the folder"
vm_tmux kill-server

cli_run show --dir "$VM_WORK" recover
cli_expect_rc 0 show
for said in "A change of 2 files was cut short in $VM_WORK (.Velomar.change, version 2):" \
  "  replace Bike.VM      MISSING .Bike.VM.4711-0.tmp is missing, and Bike.VM holds other content" \
  "  replace Velomar.dat  MISSING .Velomar.dat.4711-0.tmp is missing, and Velomar.dat holds other content" \
  "It cannot be finished: the new content of Bike.VM, Velomar.dat is missing"; do
  grep -qF -- "$said" "$VM_TMP/show.out" || vm_fail "recover did not say: $said; it said: $(cat "$VM_TMP/show.out")"
done
cli_run summary --dir "$VM_WORK" summary
cli_expect_rc 3 summary
[ "$(cli_folder_sum "$VM_WORK")" = "$before" ] || vm_fail "recover or summary changed the folder"

cli_run discard --dir "$VM_WORK" recover --discard
cli_expect_rc 0 discard
grep -qF "would have replaced Bike.VM" "$VM_TMP/discard.out" || vm_fail "discard: $(cat "$VM_TMP/discard.out")"
grep -qF "set aside as Velomar.change.discarded, and the files stay as they are" "$VM_TMP/discard.out" ||
  vm_fail "discard: $(cat "$VM_TMP/discard.out")"
[ ! -e "$VM_WORK/.Velomar.change" ] && [ -f "$VM_WORK/Velomar.change.discarded" ] || vm_fail "the record was not set aside"

vm_start
vm_skip_opening
vm_wait_for "Graphic Reports"
vm_exit_via_menu
cli_run export --dir "$VM_WORK" export
cli_expect_rc 0 export
grep -q "^2017-06-12,Road," "$VM_TMP/export.out" || vm_fail "export: $(cat "$VM_TMP/export.out")"
vm_pass
