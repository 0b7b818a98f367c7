#!/bin/bash
# The real terminal: the menu bar's characters and colours, leaving by the
# menu, and the terminal given back afterwards.
. "$(dirname "$0")/lib.sh"

vm_start
# The console asks the terminal at start whether it repeats any glyph; the
# answer is no key: the opening screen still waits for one.
vm_wait_for "Written in C++20"
vm_settled
vm_expect "Written in C++20"
vm_skip_to_menu
# The shaded background below the bar, white on blue, the whole row (tmux
# before 3.5 repeats no ▒: the console must have found that out).
[ "$(vm_row 5)" = "$(printf '▒%.0s' $(seq 80))" ] || vm_fail "row 5 is not 80 shade characters: $(vm_row 5)"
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
