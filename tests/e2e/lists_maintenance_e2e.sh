#!/usr/bin/env bash
# Lists menu: rename a bike and move it to the top, delete an unused route; the
# list files and the ride file hold what the screens showed.
. "$(dirname "$0")/lib.sh"

# A ride record: date (day number), bike, route; everything else fixed.
ride() { vm_ride_record "$1" 840000000048 1 0 "$2" 1 1 "$3"; }  # 12.5 miles in 1 h

cd "$VM_WORK" || exit 1
printf 'Trek\r\nRaleigh\r\nAdd New Option\r\n' > BIKE.VM     # upper case: kept as it is
printf 'Lakeside\r\nHills\r\nAdd New Option\r\n' > Routes.VM
for f in Starts Finishes Weather User1 User2; do printf 'Somewhere\r\nAdd New Option\r\n' > $f.VM; done
{ ride 33955 2 1; ride 33956 2 1; } > Velomar.dat

vm_start_menu

# Lists, Bike: Raleigh gets a new name and moves to the top.
vm_keys l
vm_wait_for "User Def. #2"
vm_keys b
vm_wait_for "Raleigh"
vm_keys Down Enter
vm_wait_for "New Item =>"
vm_keys M-d
vm_type "Roadster"
vm_keys Enter
vm_wait_for "Move this item to beginning of list?"
vm_keys y
vm_wait_for "User Def. #2"     # back in the menu, the Lists pull-down open again

printf 'Roadster\r\nTrek\r\nAdd New Option\r\n' > "$VM_TMP/bike.expected"
cmp -s BIKE.VM "$VM_TMP/bike.expected" || vm_fail "BIKE.VM holds: $(od -c BIKE.VM)"
[ ! -e Bike.VM ] || [ BIKE.VM -ef Bike.VM ] || vm_fail "a second bike file was made"
{ ride 33955 1 1; ride 33956 1 1; } > "$VM_TMP/rides.expected"
cmp -s Velomar.dat "$VM_TMP/rides.expected" || vm_fail "Velomar.dat holds: $(od -An -tx1 Velomar.dat)"

# Lists, Route: Hills is used by no ride and is deleted.
vm_keys r
vm_wait_for "Hills"
vm_keys Down Enter
vm_wait_for "New Item =>"
vm_keys Enter
vm_wait_for "Do you wish to delete this item from the list?"
vm_keys y
vm_wait_for "User Def. #2"
printf 'Lakeside\r\nAdd New Option\r\n' > "$VM_TMP/routes.expected"
cmp -s Routes.VM "$VM_TMP/routes.expected" || vm_fail "Routes.VM holds: $(od -c Routes.VM)"
cmp -s Velomar.dat "$VM_TMP/rides.expected" || vm_fail "the rides changed: $(od -An -tx1 Velomar.dat)"

# The renamed bike is what the list shows now.
vm_keys b
vm_wait_for "Roadster"
vm_keys Escape
vm_wait_for "User Def. #2"
vm_exit_via_menu "User Def. #2"
vm_pass
