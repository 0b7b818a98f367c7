#!/bin/bash
# The real terminal: the menu bar's characters and colours, leaving by the
# menu, and the terminal given back afterwards.
. "$(dirname "$0")/lib.sh"

vm_start_menu
# The shaded background below the bar, white on blue.
vm_row 5 | grep -q '▒▒▒▒▒▒▒▒' || vm_fail "no shade characters on row 5"
vm_row_has_sgr 5 44 || vm_fail "row 5 has no blue background"
[ "$(vm_pane_flag alternate_on)" = 1 ] || vm_fail "not on the alternate screen"
[ "$(vm_pane_flag mouse_all_flag)" = 1 ] || vm_fail "all-motion mouse reports not on"
[ "$(vm_pane_flag mouse_sgr_flag)" = 1 ] || vm_fail "SGR mouse encoding not on"

# V opens the first pull-down; Home and End (VT220 sequences inside tmux) move in it.
vm_keys v
vm_wait_for "About Velomar"
vm_keys End
vm_wait_for "►Exit"
vm_keys Home
vm_wait_for "►About Velomar"
vm_keys Up
vm_wait_for "►Exit"
vm_keys Enter
vm_skip_closing
vm_expect_exit 0
vm_expect_terminal_restored
vm_pass
