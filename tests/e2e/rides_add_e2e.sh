#!/usr/bin/env bash
# Add Ride from scratch in an empty directory: every list item is created through
# "Add New Option", the values are typed, and the ride file and list files hold
# exactly that. Two more rides of the same date stand in the order added.
. "$(dirname "$0")/lib.sh"


# "Add New Option" on the list of the option letter, then the new item's name.
new_item() {
  vm_keys "$1"
  vm_wait_for "$2"
  vm_keys Enter
  vm_wait_for "New Item =>"
  vm_type "$3"
  vm_keys Enter
  vm_wait_for "Ride Info Input"
}

# A value screen: option letter, question shown, the typed value.
value() {
  vm_keys "$1"
  vm_wait_for "$2"
  vm_keys M-d
  vm_type "$3"
  vm_keys Enter
}

ride_date() {
  vm_keys d
  vm_wait_for " Date "
  vm_keys M-d
  vm_type "$1"
  vm_keys Enter
  vm_wait_for "Ride Info Input"
}

cd "$VM_WORK" || exit 1
vm_start_menu

vm_keys d
vm_wait_for "Delete Ride"
vm_keys a
vm_wait_for "Ride Info Input"
vm_wait_for " Please Define Bike "
vm_expect " Please input miles "
vm_expect " Optional Pulse Entry "

new_item b "Select Bike" "Trek"
new_item s "Start Loc." "Home"
new_item e "Finish Loc." "Office"
new_item r "Route" "River road"
new_item w "Weather" "Sunny"
new_item u "User1" "Solo"
new_item f "User2" "Fast"
value m "Please input the mileage for this ride" "12.5"
vm_wait_for "Ride Info Input"
vm_keys t
vm_wait_for "Please input the hours to complete this ride"
vm_type "1"
vm_keys Enter
vm_wait_for "Please input the minutes to complete this ride"
vm_type "15"
vm_keys Enter
vm_wait_for "Ride Info Input"
value g "Please input your weight for this ride" "165"
vm_wait_for "Ride Info Input"
value p "Please input your pulse rate for this ride" "130"
vm_wait_for "Ride Info Input"
ride_date "070492"

# The summary shows what was typed and no marker is left.
vm_wait_for "Avg. Spd. = 10.00"
for t in "07/04/92" "Trek" "12.50" "1  hrs" "15 min" "Home" "Office" "River road" "Sunny" "Solo" "Fast" "165" "130"; do
  vm_expect "$t"
done
vm_expect_not "Please"
vm_expect_not "Define "
vm_expect_not "Optional"

vm_keys v
vm_wait_for "Delete Ride"       # back in the menu with the ride Data pull-down open
vm_wait_gone "Ride Info Input"

[ "$(stat -c %s Velomar.dat)" = 31 ] || vm_fail "Velomar.dat is $(stat -c %s Velomar.dat) bytes"
# links 0 | 07/04/92 = day 33787 | 12.5 | 1 h 15 min | items 1 x 7 | weight 165 | pulse 130 | mark | links
expected=00000000fb830000840000000048010f01010101010101a500820000000000
[ "$(vm_hex Velomar.dat)" = "$expected" ] || vm_fail "Velomar.dat holds $(vm_hex Velomar.dat)"

check_list() {
  printf '%s\r\nAdd New Option\r\n' "$2" > "$VM_TMP/expected"
  cmp -s "$1" "$VM_TMP/expected" || vm_fail "$1 holds: $(od -c "$1")"
}
check_list Bike.VM "Trek"
check_list Starts.VM "Home"
check_list Finishes.VM "Office"
check_list Routes.VM "River road"
check_list Weather.VM "Sunny"
check_list User1.VM "Solo"
check_list User2.VM "Fast"

# Two more rides on the same day; the pull-down is open, so "a" is Add Ride.
for miles in 20 30; do
  vm_keys a
  vm_wait_for "Ride Info Input"
  value m "Please input the mileage for this ride" "$miles"
  vm_wait_for "Ride Info Input"
  value t "Please input the hours to complete this ride" "2"
  vm_wait_for "Please input the minutes to complete this ride"
  vm_keys Enter
  vm_wait_for "Ride Info Input"
  ride_date "070492"
  vm_keys v
  vm_wait_for "Delete Ride"
  vm_wait_gone "Ride Info Input"
done

[ "$(stat -c %s Velomar.dat)" = 93 ] || vm_fail "Velomar.dat is $(stat -c %s Velomar.dat) bytes"
all=$(vm_hex Velomar.dat)
[ "${all:0:62}" = "$expected" ] || vm_fail "the first ride changed: ${all:0:62}"
# Miles of records 2 and 3: 20 = 85 00 00 00 00 20, 30 = 85 00 00 00 00 70.
[ "${all:62+16:12}" = 850000000020 ] || vm_fail "second record: ${all:62:62}"
[ "${all:124+16:12}" = 850000000070 ] || vm_fail "third record: ${all:124:62}"
[ "${all:124+8:8}" = fb830000 ] || vm_fail "third record's date: ${all:124:62}"

# Saving with no time brings the form back; Quit then stores nothing.
vm_keys a
vm_wait_for "Ride Info Input"
value m "Please input the mileage for this ride" "5"
vm_wait_for "Ride Info Input"
vm_keys v
vm_wait_for "Please input time"
vm_expect "Ride Info Input"
vm_keys q
vm_wait_for "Delete Ride"
[ "$(vm_hex Velomar.dat)" = "$all" ] || vm_fail "Quit changed the ride file"

vm_exit_via_menu "Delete Ride"
vm_pass
