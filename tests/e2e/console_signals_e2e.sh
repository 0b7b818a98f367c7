#!/bin/bash
# Stopping the program from outside leaves a working terminal.
. "$(dirname "$0")/lib.sh"

# Every signal whose default action ends a program: the same tty settings as
# before, then the end the sender asked for (128 + the signal's number).
for sig in TERM HUP INT USR1 USR2 ALRM PIPE VTALRM PROF XCPU; do
  vm_start_menu
  vm_keys d
  vm_wait_for "Add Ride"
  vm_log "sending SIG$sig"
  vm_signal "$sig"
  vm_wait_exit
  want=$((128 + $(kill -l "$sig")))
  [ "$VM_RC" = "$want" ] || vm_fail "SIG$sig gave exit code $VM_RC, expected $want"
  vm_expect_terminal_restored
  vm_tmux kill-server
done

# A crash: the terminal is put back before the signal takes its course. The
# sanitizer would report the signal as a fault of its own, so it leaves it alone.
VM_ASAN_OPTIONS=handle_segv=0 vm_start_menu
vm_keys d
vm_wait_for "Add Ride"
vm_log "sending SIGSEGV"
vm_signal SEGV
vm_expect_exit 139
vm_expect_terminal_restored
vm_tmux kill-server

# A file size limit below the ride file's size: the save fails like any write
# that cannot be done (the run-time error report, exit code 3), not as a death
# by SIGXFSZ; the old file stays and no temporary file is left.
ride() { vm_ride_record "$1" 850000000020 1 20 1 1 1 1 1 1 1 160; }
cd "$VM_WORK" || exit 1
ride 33787 > Velomar.dat
# 100,000 rides, 3.1 MB.
for _ in $(seq 17); do cat Velomar.dat Velomar.dat > twice && mv twice Velomar.dat; done
head -c $((31 * 100000)) Velomar.dat > rides && mv rides Velomar.dat
cp Velomar.dat "$VM_TMP/rides"
VM_ULIMIT_F=2048 vm_start_menu   # 1 MB
vm_keys d
vm_wait_for "Delete Ride"
vm_keys d
vm_wait_for "Select a ride by using the UP and DOWN" 60
vm_keys Enter
vm_wait_for "Delete this ride"
vm_keys y
vm_expect_exit 3 60
grep -q 'Velomar run-time error while writing "Velomar.dat": File too large' "$VM_TMP/stderr" ||
  vm_fail "no run-time error report for the file size limit: $(cat "$VM_TMP/stderr")"
cmp -s Velomar.dat "$VM_TMP/rides" || vm_fail "the ride file changed"
leftover=$(ls -A | grep -v -x -e Velomar.dat -e '[A-Za-z0-9]*\.VM')
[ -z "$leftover" ] || vm_fail "left behind: $leftover"
vm_expect_terminal_restored
vm_tmux kill-server

# Ctrl+C from the keyboard stops it the same way.
vm_start_menu
vm_keys C-c
vm_expect_exit 130
vm_expect_terminal_restored
vm_pass
