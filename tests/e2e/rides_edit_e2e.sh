#!/usr/bin/env bash
# Edit Ride: a new date moves the ride to its place in the file; an edit left
# with Quit leaves the file as it was, byte for byte.
. "$(dirname "$0")/lib.sh"


# A ride record: day number, Real6 miles (12 hex digits), 1 hour.
ride() { vm_ride_record "$1" "$2" 1 0; }
M10=840000000020 M20=850000000020 M30=850000000070

cd "$VM_WORK" || exit 1
for f in Bike Starts Finishes Routes Weather User1 User2; do printf 'Something\r\nAdd New Option\r\n' > $f.VM; done
{ ride 33787 $M10; ride 33788 $M20; ride 33789 $M30; } > Velomar.dat   # 07/04, 07/05, 07/06/92

vm_start_menu
vm_keys d
vm_wait_for "Delete Ride"

# The first ride gets 07/07/92 and moves to the end.
vm_keys e
vm_wait_for "Select a ride by using the UP and DOWN"
vm_expect "07/04/92"
vm_expect "07/06/92"
vm_keys Enter
vm_wait_for "Ride Info Input"
vm_expect "07/04/92"
vm_expect "10.00"
vm_keys d
vm_wait_for " Date "
vm_keys M-d
vm_type "070792"
vm_keys Enter
vm_wait_for "Ride Info Input"
vm_wait_for "07/07/92"
vm_keys v
vm_wait_for "Delete Ride"
vm_wait_gone "Ride Info Input"
{ ride 33788 $M20; ride 33789 $M30; ride 33790 $M10; } > "$VM_TMP/expected"
cmp -s Velomar.dat "$VM_TMP/expected" || vm_fail "after the edit Velomar.dat holds $(vm_hex Velomar.dat)"

# An edit of the second ride (07/06/92) that changes everything and is left with Quit.
cp Velomar.dat "$VM_TMP/before"
vm_keys e
vm_wait_for "Select a ride by using the UP and DOWN"
vm_keys Down Enter
vm_wait_for "Ride Info Input"
vm_expect "07/06/92"
vm_keys d
vm_wait_for " Date "
vm_keys M-d
vm_type "010199"
vm_keys Enter
vm_wait_for "01/01/99"
vm_keys m
vm_wait_for "Please input the mileage for this ride"
vm_keys M-d
vm_type "99"
vm_keys Enter
vm_wait_for "99.00"
vm_keys g
vm_wait_for "Please input your weight for this ride"
vm_type "150"
vm_keys Enter
vm_wait_for "150"
vm_keys q
vm_wait_for "Delete Ride"
vm_wait_gone "Ride Info Input"
cmp -s Velomar.dat "$VM_TMP/before" || vm_fail "the abandoned edit changed Velomar.dat: $(vm_hex Velomar.dat)"

# The ride in memory is the old one too: editing it again shows its old values.
vm_keys e
vm_wait_for "Select a ride by using the UP and DOWN"
vm_keys Down Enter
vm_wait_for "Ride Info Input"
vm_expect "07/06/92"
vm_expect "30.00"
vm_expect " Optional Wgt. Entry "
vm_keys q
vm_wait_for "Delete Ride"

vm_exit_via_menu "Delete Ride"
cmp -s Velomar.dat "$VM_TMP/before" || vm_fail "Velomar.dat changed at the end: $(vm_hex Velomar.dat)"
vm_pass
