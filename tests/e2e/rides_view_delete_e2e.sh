#!/usr/bin/env bash
# View Rides shows the thirteen fields and the speed; Delete Ride with N keeps
# the ride, with Y removes it, and deleting the last ride removes the file.
. "$(dirname "$0")/lib.sh"


# A ride record: day number, Real6 miles (12 hex digits), hours, minutes, bike, weight, pulse.
ride() { vm_ride_record "$1" "$2" "$3" "$4" "$5" 1 1 1 1 1 1 "$6" "$7"; }
M20=850000000020 M30=850000000070

cd "$VM_WORK" || exit 1
printf 'Trek\r\nCube\r\nAdd New Option\r\n' > Bike.VM
printf 'Home\r\nAdd New Option\r\n' > Starts.VM
printf 'Office\r\nAdd New Option\r\n' > Finishes.VM
printf 'River road\r\nAdd New Option\r\n' > Routes.VM
printf 'Sunny\r\nAdd New Option\r\n' > Weather.VM
printf 'Solo\r\nAdd New Option\r\n' > User1.VM
printf 'Fast\r\nAdd New Option\r\n' > User2.VM
# 07/04/92 20 miles in 1 h 20 min on the Cube, weight 160, pulse 0; 07/05/92 30 miles in 2 h.
{ ride 33787 $M20 1 20 2 160 0; ride 33788 $M30 2 0 1 0 120; } > Velomar.dat
cp Velomar.dat "$VM_TMP/both"

vm_start_menu
vm_keys d
vm_wait_for "Delete Ride"

vm_keys v
vm_wait_for "Select a ride by using the UP and DOWN"
vm_keys Enter
vm_wait_for "Press any key or mouse button to continue"
for t in "Date:" "Miles:" "Hours:" "Minutes:" "Bike:" "Route:" "Start:" "Finish:" "Weather:" \
         "User 1:" "User 2:" "Weight:" "Pulse:" "07/04/92" "20.00" "Cube" "River road" "Home" \
         "Office" "Sunny" "Solo" "Fast" "160" "Speed:" "15.00"; do
  vm_expect "$t"
done
vm_row 7 | grep -q "Hours: *1.*Minutes: *20" || vm_fail "row 7: $(vm_row 7)"
vm_row 17 | grep -q "Pulse: *0" || vm_fail "row 17: $(vm_row 17)"
vm_expect_not "Delete this ride"
vm_keys Space
vm_wait_for "Delete Ride"
vm_wait_gone "Press any key or mouse button to continue"

# Delete, answered N: nothing changes.
vm_keys d
vm_wait_for "Select a ride by using the UP and DOWN"
vm_keys Down Enter
vm_wait_for "Delete this ride"
vm_expect "30.00"
vm_expect "15.00"       # the speed; the question's box covers its label
vm_keys n
vm_wait_for "Delete Ride"
vm_wait_gone "Delete this ride"
cmp -s Velomar.dat "$VM_TMP/both" || vm_fail "N changed Velomar.dat: $(vm_hex Velomar.dat)"

# Y removes the second ride.
vm_keys d
vm_wait_for "Select a ride by using the UP and DOWN"
vm_keys Down Enter
vm_wait_for "Delete this ride"
vm_keys y
vm_wait_for "Delete Ride"
vm_wait_gone "Delete this ride"
head -c 31 "$VM_TMP/both" > "$VM_TMP/first"
cmp -s Velomar.dat "$VM_TMP/first" || vm_fail "after Y Velomar.dat holds $(vm_hex Velomar.dat)"

# The last ride: no picker, the question at once; Y removes the file.
vm_keys d
vm_wait_for "Delete this ride"
vm_expect "07/04/92"
vm_keys y
vm_wait_for "Delete Ride"
vm_wait_gone "Delete this ride"
[ ! -e Velomar.dat ] || vm_fail "Velomar.dat is still there: $(vm_hex Velomar.dat)"

# Nothing left to view, edit or delete.
vm_keys v
vm_wait_for " Currently no rides to view "
vm_keys Space
vm_wait_gone " Currently no rides to view "
vm_keys e
vm_wait_for " Currently no rides to edit "
# A move of the mouse goes on past a notice as a key does.
vm_mouse_move 40 10
vm_mouse_move 40 12
vm_mouse_move 40 14
vm_wait_gone " Currently no rides to edit "
vm_keys d
vm_wait_for " Currently no rides to delete "
vm_keys Space
vm_wait_gone " Currently no rides to delete "
vm_wait_for "Delete Ride"
[ ! -e Velomar.dat ] || vm_fail "a ride file came back"

vm_exit_via_menu "Delete Ride"
vm_pass
