#!/bin/bash
# The menu bar and the main loop, as a rider meets them.
. "$(dirname "$0")/lib.sh"

vm_start
vm_wait_for "Velomar Version 2.2"
vm_wait_for "Tandrel Software"
vm_wait_for "Screen toolkit"
vm_skip_opening

# The bar on rows 1-3 over the shaded blue background, the maker's line on row 25.
vm_wait_row 2 "│   Velomar    ride Data    Text Reports    Graphic Reports   Lists  │"
vm_row 1 | grep -q "^┌─*┐▒*$" || vm_fail "row 1 is not the bar's top border"
vm_row 3 | grep -q "^└─*┘▒*$" || vm_fail "row 3 is not the bar's bottom border"
vm_row 4 | grep -q "^▒\{80\}$" || vm_fail "row 4 is not the shaded background"
vm_row_has_sgr 4 44 || vm_fail "background not blue"
vm_row 25 | grep -q "^ *Tandrel Software  -  a ride journal for cyclists *$" || vm_fail "maker's line missing"
vm_expect_not "About Velomar"

# Every pull-down by its hot letter; Esc closes it and leaves the bar.
check_pulldown() {  # letter, row 4 text, last item
  vm_keys "$1"
  vm_wait_row 4 "$2"
  vm_expect "$3"
  vm_keys Escape
  vm_wait_gone "$3"
}
check_pulldown v "│►About Velomar◄ │" "Exit"
check_pulldown d "│►Add Ride      ◄│" "Delete Ride"
check_pulldown T "│►Mileage       ◄│" "All"
check_pulldown g "│►Mileage       ◄│" "Pulse"
check_pulldown l "│►Bike           ◄│" "User Def. #2"
# The Lists pull-down stands out past the bar's end.
vm_keys l
vm_wait_row 3 "┬─────────┴───────┐▒▒"
vm_keys Escape
vm_wait_row 3 "──┘▒▒▒▒▒▒▒▒▒▒"

# Arrows and Enter: Home to the first pick, Enter opens, Down moves, Right
# moves the pull-down along the bar.
vm_keys Home Enter
vm_wait_row 4 "►About Velomar◄"
vm_keys Down
vm_wait_row 5 "►Help          ◄"
vm_keys Right
vm_wait_row 4 "►Add Ride      ◄"
vm_keys Left
vm_wait_row 5 "►Help          ◄"
vm_keys Up Up
vm_wait_row 6 "►Exit          ◄"

# Esc twice: nothing runs; the next pass opens the first pull-down at once,
# at the item last highlighted.
vm_keys Escape
vm_wait_gone "Exit"
vm_keys Escape
vm_wait_row 6 "►Exit          ◄"

# Exit: the closing screen, exit code 0, the terminal as it was.
vm_keys Enter
vm_wait_for "Thank You for using Velomar by Tandrel Software"
vm_keys Space
vm_expect_exit 0
vm_expect_terminal_restored
vm_pass
