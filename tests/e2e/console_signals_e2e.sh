#!/bin/bash
# Stopping the program from outside leaves a working terminal.
. "$(dirname "$0")/lib.sh"

for sig in TERM HUP INT; do
  vm_start
  vm_skip_opening
  vm_wait_row 2 "ride Data"
  vm_keys d
  vm_wait_for "Add Ride"
  vm_log "sending SIG$sig"
  vm_signal "$sig"
  vm_wait_exit
  case $sig in TERM) want=143 ;; HUP) want=129 ;; INT) want=130 ;; esac
  [ "$VM_RC" = "$want" ] || vm_fail "SIG$sig gave exit code $VM_RC, expected $want"
  vm_expect_terminal_restored
  vm_tmux kill-server
done

# A crash: the terminal is put back before the signal takes its course. The
# sanitizer would report the signal as a fault of its own, so it leaves it alone.
VM_ASAN_OPTIONS=handle_segv=0 vm_start
vm_skip_opening
vm_wait_row 2 "ride Data"
vm_keys d
vm_wait_for "Add Ride"
vm_log "sending SIGSEGV"
vm_signal SEGV
vm_expect_exit 139
vm_expect_terminal_restored
vm_tmux kill-server

# Ctrl+C from the keyboard stops it the same way.
vm_start
vm_skip_opening
vm_wait_row 2 "ride Data"
vm_keys C-c
vm_expect_exit 130
vm_expect_terminal_restored
vm_pass
