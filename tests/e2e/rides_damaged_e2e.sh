#!/usr/bin/env bash
# A ride file damaged to a distance of about 1.7e38 in one minute: the ride
# form, the ride view and the speed report show each value cut to its column,
# and nothing beyond a value's column or window is written over.
. "$(dirname "$0")/lib.sh"

# A ride record: day number, Real6 miles (12 hex digits), hours, minutes.
ride() { vm_ride_record "$1" "$2" "$3" "$4"; }

# Characters COL (1-based) to COL + LEN - 1 of a row (bash counts characters in UTF-8).
cells() {
  local line
  line=$(vm_row "$1")
  printf '%s' "${line:$(($2 - 1)):$3}"
}
expect_cells() {
  local got
  got=$(cells "$1" "$2" "${#4}")
  [ "$got" = "$4" ] || vm_fail "$3: row $1 from column $2 reads \"$got\", expected \"$4\""
}

cd "$VM_WORK" || exit 1
for f in Bike Starts Finishes Routes Weather User1 User2; do printf 'Something\r\nAdd New Option\r\n' > $f.VM; done
ride 33787 ffffffffff7f 0 1 > Velomar.dat   # 07/04/92, 1.7e38 miles in a minute
cp Velomar.dat "$VM_TMP/before"

vm_start_menu
vm_keys d
vm_wait_for "Delete Ride"

# The ride form: distance and speed end at column 50, the instruction window and
# its shadow are whole.
vm_keys e
vm_wait_for "Ride Info Input"
vm_wait_for "press ENTER to select."
expect_cells 10 30 "ride form distance" "170141183460314489226▒▒█  are highlighted in red ▒▒"
expect_cells 20 30 "ride form speed" " Avg. Spd. = 10208471▒▒█  press ENTER to select. ▒▒"
vm_keys q
vm_wait_gone "Ride Info Input"
vm_wait_for "Delete Ride"

# The ride view: six places for the distance and for the speed.
vm_keys v
vm_wait_for "Press any key or mouse button to continue"
expect_cells 5 40 "ride view distance" "Miles:    170141                   ║"
expect_cells 13 40 "ride view speed" "Speed:    102084                   ║"
vm_keys Space
vm_wait_gone "Press any key or mouse button to continue"

# The speed report: each number in its six-character column, the frame whole.
vm_keys Escape
vm_wait_gone "Delete Ride"
vm_keys t
vm_wait_for "Weight/Pulse"
vm_keys s
vm_wait_for "Report on ALL RIDES?"
vm_keys y
vm_wait_for "Ride Speed"
expect_cells 3 1 "speed report" "║     07/04/92  Something            170141  00:01       102084       102084   ║"
vm_keys Space
vm_wait_for "Do you wish to print this report"
vm_keys n
vm_wait_gone "Do you wish to print this report"

vm_exit_via_menu "Weight/Pulse"
cmp -s Velomar.dat "$VM_TMP/before" || vm_fail "looking at the ride changed Velomar.dat"
vm_pass
