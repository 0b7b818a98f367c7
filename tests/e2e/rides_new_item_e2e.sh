#!/usr/bin/env bash
# A ride saved without a bike, then a second ride for which the bike "B" is
# added: the first ride still has no bike, on the screen and in the file.
. "$(dirname "$0")/lib.sh"


# Distance and time, then saVe: back in the menu with the ride Data pull-down open.
finish_ride() {
  vm_keys m
  vm_wait_for "Please input the mileage for this ride"
  vm_type "$1"
  vm_keys Enter
  vm_wait_for "Ride Info Input"
  vm_keys t
  vm_wait_for "Please input the hours to complete this ride"
  vm_type "1"
  vm_keys Enter
  vm_wait_for "Please input the minutes to complete this ride"
  vm_keys Enter
  vm_wait_for "Ride Info Input"
  vm_keys v
  vm_wait_for "Delete Ride"
  vm_wait_gone "Ride Info Input"
}

cd "$VM_WORK" || exit 1
vm_start_menu
vm_keys d
vm_wait_for "Delete Ride"

# The first ride: no bike defined.
vm_keys a
vm_wait_for " Please Define Bike "
finish_ride 10
[ "$(stat -c %s Velomar.dat)" = 31 ] || vm_fail "Velomar.dat is $(stat -c %s Velomar.dat) bytes"

# The second ride adds the bike B.
vm_keys a
vm_wait_for "Ride Info Input"
vm_keys b
vm_wait_for "Select Bike"
vm_keys Enter
vm_wait_for "New Item =>"
vm_type "B"
vm_keys Enter
vm_wait_for "Ride Info Input"
vm_row 9 | grep -q "^.\{29\}B " || vm_fail "the second ride's bike: $(vm_row 9)"
finish_ride 12

printf 'B\r\nAdd New Option\r\n' > "$VM_TMP/bike.expected"
cmp -s Bike.VM "$VM_TMP/bike.expected" || vm_fail "Bike.VM holds: $(od -c Bike.VM)"
rides=$(vm_hex Velomar.dat)
[ ${#rides} = 124 ] || vm_fail "Velomar.dat holds $rides"
[ "${rides:32:2}" = 02 ] || vm_fail "the first ride's bike is ${rides:32:2}, not the entry (02): $rides"
[ "${rides:94:2}" = 01 ] || vm_fail "the second ride's bike is ${rides:94:2}, not B (01): $rides"

# View Rides: the first ride shows no bike, the second B.
vm_keys v
vm_wait_for "Select a ride by using the UP and DOWN"
vm_keys Enter
vm_wait_for "Press any key or mouse button to continue"
vm_expect "10.00"
vm_row 9 | grep -q "Bike: *Add New Option" || vm_fail "the first ride shows: $(vm_row 9)"
vm_keys Space
vm_wait_for "Delete Ride"
vm_keys v
vm_wait_for "Select a ride by using the UP and DOWN"
vm_keys Down Enter
vm_wait_for "Press any key or mouse button to continue"
vm_expect "12.00"
vm_row 9 | grep -q "Bike: *B[^A-Za-z]" || vm_fail "the second ride shows: $(vm_row 9)"
vm_keys Space
vm_wait_for "Delete Ride"
vm_exit_via_menu "Delete Ride"
vm_pass
