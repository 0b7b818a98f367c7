#!/bin/bash
# The menu bar on a terminal without colours: the monochrome defaults, and
# every pull-down still opens and closes.
. "$(dirname "$0")/lib.sh"

vm_start "$VM_MONO_TERM"
vm_wait_for "Velomar Version 2.2"
vm_skip_opening
vm_wait_row 2 "Velomar    ride Data    Text Reports    Graphic Reports   Lists"
vm_row_has_sgr 2 44 && vm_fail "colours sent to a terminal without them"
for pick in "v:About Velomar" "d:Delete Ride" "t:Weight/Pulse" "g:Pulse" "l:User Def. #2"; do
  vm_keys "${pick%%:*}"
  vm_wait_for "${pick#*:}"
  vm_expect "►"
  vm_keys Escape
  vm_wait_gone "${pick#*:}"
done
vm_keys Home Down Down
vm_wait_row 5 "Help"
vm_keys Enter
vm_wait_row 24 "Press PAGEDOWN for the next HELP Screen"
vm_keys End
vm_wait_gone "PAGEDOWN"
vm_keys v e
vm_wait_for "Thank You"
vm_keys Space
vm_expect_exit 0
vm_expect_terminal_restored
vm_pass
