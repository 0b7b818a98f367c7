#!/usr/bin/env bash
# The distance prompt shows a stored 123.45 as "123.4": accepted untouched it
# keeps 123.45; emptied and typed again as 123.4 it stores 123.4.
. "$(dirname "$0")/lib.sh"

# The 6-byte real at offset 8 of the first ride.
miles_hex() { od -An -tx1 -v -j 8 -N 6 Velomar.dat | tr -d ' \n'; }

# A ride record: day number, Real6 miles (12 hex digits), 1 hour.
ride() { vm_ride_record "$1" "$2" 1 0; }
M123_45=87666666e676 M123_4=87cdcccccc76

cd "$VM_WORK" || exit 1
for f in Bike Starts Finishes Routes Weather User1 User2; do printf 'Something\r\nAdd New Option\r\n' > $f.VM; done
ride 33787 $M123_45 > Velomar.dat   # 07/04/92

# With one ride there is nothing to pick: Edit Ride opens the form at once.
edit_miles() {
  vm_keys e
  vm_wait_for "Ride Info Input"
  vm_keys m
  vm_wait_for "Please input the mileage for this ride"
  vm_wait_for "123.4"
}

vm_start_menu
vm_keys d
vm_wait_for "Delete Ride"

# Accepted as shown: the hidden second decimal stays.
edit_miles
vm_keys Enter
vm_wait_for "Ride Info Input"
vm_expect "123.45"
vm_keys v
vm_wait_gone "Ride Info Input"
vm_wait_for "Delete Ride"
[ "$(miles_hex)" = $M123_45 ] || vm_fail "accepted untouched, the distance became $(miles_hex)"

# Emptied and typed again as the field showed it: 123.4 is what the rider asked for.
edit_miles
vm_keys M-d
vm_wait_gone "123.4"
vm_type "123.4"
vm_keys Enter
vm_wait_for "Ride Info Input"
vm_expect "123.40"
vm_expect_not "123.45"
vm_keys v
vm_wait_gone "Ride Info Input"
vm_wait_for "Delete Ride"
[ "$(miles_hex)" = $M123_4 ] || vm_fail "retyped as 123.4, the distance is $(miles_hex), file $(vm_hex Velomar.dat)"

vm_exit_via_menu "Delete Ride"
vm_pass
