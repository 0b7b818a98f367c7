#!/bin/bash
# About and the help pages from the first pull-down.
. "$(dirname "$0")/lib.sh"

vm_start_menu

# About: the maker's screen, left with a key, back to the same pull-down.
vm_keys v Enter
vm_wait_row 7 "Velomar Version 2.2"
vm_wait_row 9 "written & distributed by"
vm_wait_row 11 "Tandrel Software, Millbrook"
vm_row 1 | grep -q "Velomar Version 2.2" || vm_fail "About is not on the standard screen"
vm_keys Space
vm_wait_gone "written & distributed by"
vm_wait_row 4 "►About Velomar◄"

# Help: page 1, PgDn/PgUp and the arrows, wrapping both ways.
vm_keys Down Enter
vm_wait_row 5 "Velomar HELP                       page 1"
# The line fills columns 1 to 79, its last character a blank; column 80 keeps
# the shading of the screen behind it.
vm_wait_row 24 " Press PAGEDOWN for the next HELP Screen or PAGEUP for Previous -> END to Quit"
[ "$(vm_row 24)" = " Press PAGEDOWN for the next HELP Screen or PAGEUP for Previous -> END to Quit ▒" ] ||
  vm_fail "row 24 of the help pages reads \"$(vm_row 24)\""
page() { vm_wait_row 5 "page $1"; }
vm_keys NPage;  page 2
vm_keys Right;  page 3
vm_keys PPage;  page 2
vm_keys Left Left; page 7
vm_row 5 | grep -q "Lists Maintenance" || vm_fail "page 7 title"
vm_keys NPage;  page 1
vm_keys PPage;  page 7
# Esc and Enter do not leave the help pages.
# (Sent one at a time: Esc with a key straight after it reads as Alt+key.)
for key in Escape Enter q; do vm_key_alone "$key"; done
page 7
vm_expect "PAGEDOWN"
# Only End does.
vm_keys End
vm_wait_gone "PAGEDOWN"
vm_wait_row 5 "►Help          ◄"

# The next Help starts on page 1 again.
vm_keys Enter
page 1
vm_keys End
vm_wait_gone "PAGEDOWN"

vm_keys Down Enter
vm_wait_for "Thank You for using Velomar by Tandrel Software"
vm_keys Space
vm_expect_exit 0
vm_pass
