#!/usr/bin/env bash
# A journal of 131,073 rides opens whole: today's ride, the newest, is stored
# after the last of them, an older one before the first, and every ride of the
# journal is written back unchanged around them.
. "$(dirname "$0")/lib.sh"


# A ride record: day number, Real6 miles (12 hex digits), hours, minutes, bike, weight, pulse.
ride() { vm_ride_record "$1" "$2" "$3" "$4" "$5" 1 1 1 1 1 1 "$6" "$7"; }
M20=850000000020 M30=850000000070

value() {
  vm_keys "$1"
  vm_wait_for "$2"
  vm_keys M-d
  vm_type "$3"
  vm_keys Enter
  vm_wait_for "Ride Info Input"
}

# Add Ride with the pull-down open: 30 miles in 2 hours on the given date.
add_ride() {
  vm_keys a
  vm_wait_for "Ride Info Input"
  value m "Please input the mileage for this ride" "30"
  vm_keys t
  vm_wait_for "Please input the hours to complete this ride"
  vm_type "2"
  vm_keys Enter
  vm_wait_for "Please input the minutes to complete this ride"
  vm_keys Enter
  vm_wait_for "Ride Info Input"
  vm_keys d
  vm_wait_for " Date "
  vm_keys M-d
  vm_type "$1"
  vm_keys Enter
  vm_wait_for "Ride Info Input"
  vm_keys v
  vm_wait_for "Delete Ride"
  vm_wait_gone "Ride Info Input"
}

cd "$VM_WORK" || exit 1
printf 'Trek\r\nAdd New Option\r\n' > Bike.VM
for f in Starts Finishes Routes Weather User1 User2; do printf 'Any\r\nAdd New Option\r\n' > $f.VM; done
# 131,072 rides of 05/10/90 (day 33001), then one of 07/04/92 (day 33787).
ride 33001 $M20 1 20 1 160 0 > "$VM_TMP/journal"
for _ in $(seq 17); do cat "$VM_TMP/journal" "$VM_TMP/journal" > "$VM_TMP/twice" && mv "$VM_TMP/twice" "$VM_TMP/journal"; done
ride 33787 $M30 2 0 1 0 120 >> "$VM_TMP/journal"
cp "$VM_TMP/journal" Velomar.dat
rides=131073

vm_start_menu
vm_keys d
vm_wait_for "Delete Ride"

# The newest ride: 07/05/92 (day 33788) goes last.
add_ride "070592"
[ "$(stat -c %s Velomar.dat)" = $((31 * (rides + 1))) ] || vm_fail "Velomar.dat is $(stat -c %s Velomar.dat) bytes"
head -c $((31 * rides)) Velomar.dat | cmp -s - "$VM_TMP/journal" || vm_fail "the journal before the new ride changed"
tail -c 31 Velomar.dat > "$VM_TMP/last"
[ "$(vm_hex "$VM_TMP/last" | cut -c9-16)" = fc830000 ] || vm_fail "the last ride: $(vm_hex "$VM_TMP/last")"

# An older ride: 01/02/90 (day 32873) goes first.
add_ride "010290"
[ "$(stat -c %s Velomar.dat)" = $((31 * (rides + 2))) ] || vm_fail "Velomar.dat is $(stat -c %s Velomar.dat) bytes"
head -c 31 Velomar.dat > "$VM_TMP/first"
[ "$(vm_hex "$VM_TMP/first" | cut -c9-16)" = 69800000 ] || vm_fail "the first ride: $(vm_hex "$VM_TMP/first")"
tail -c +32 Velomar.dat | head -c $((31 * rides)) | cmp -s - "$VM_TMP/journal" ||
  vm_fail "the journal after the new first ride changed"

# The ride picker starts with the new first ride.
vm_keys v
vm_wait_for "Select a ride by using the UP and DOWN"
vm_row 3 | grep -q "01/02/90" || vm_fail "row 3: $(vm_row 3)"
vm_keys Enter
vm_wait_for "Press any key or mouse button to continue"
vm_expect "01/02/90"
vm_keys Space
vm_wait_for "Delete Ride"

vm_exit_via_menu "Delete Ride"
vm_pass
