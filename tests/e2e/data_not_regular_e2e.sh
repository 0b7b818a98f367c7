#!/usr/bin/env bash
# A FIFO named Velomar.dat, or a list file linked to /dev/zero, is no journal:
# the program ends at once with the run-time error naming the file, exit 3,
# and gives the terminal back; the FIFO stays a FIFO.
. "$(dirname "$0")/lib.sh"

cd "$VM_WORK" || exit 1
mkfifo Velomar.dat
vm_start
vm_skip_opening
# A program that read the FIFO would hang there, and the wait fails.
vm_expect_exit 3
vm_expect_terminal_restored
grep -qF 'Velomar run-time error while opening "Velomar.dat": Not a regular file' "$VM_TMP/stderr" ||
  vm_fail "stderr: $(cat "$VM_TMP/stderr")"
[ -p Velomar.dat ] || vm_fail "Velomar.dat is no longer a FIFO"

vm_tmux kill-server
rm Velomar.dat Bike.VM
ln -s /dev/zero Bike.VM
vm_start
vm_skip_opening
vm_expect_exit 3
grep -qF 'Velomar run-time error while opening "Bike.VM": Not a regular file' "$VM_TMP/stderr" ||
  vm_fail "stderr: $(cat "$VM_TMP/stderr")"
[ -L Bike.VM ] || vm_fail "Bike.VM is no longer the link"
vm_pass
