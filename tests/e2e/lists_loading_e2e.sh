#!/usr/bin/env bash
# List files left by an editor with an empty line after "Add New Option", or
# with blanks after it, hold one entry: the pick list offers it once, and the
# first new item saves the list in the plain form.
. "$(dirname "$0")/lib.sh"

cd "$VM_WORK" || exit 1
for f in Finishes Routes Weather User1 User2; do printf 'Something\r\nAdd New Option\r\n' > $f.VM; done
printf 'Road\r\nAdd New Option\r\n\r\n' > Bike.VM
printf 'Home\r\nAdd New Option   \r\n' > Starts.VM

# The pick list of the option letter: one entry, and no empty or blank item
# before it; then the entry is chosen and the new item named.
add_through_entry() {
  local letter=$1 item=$2 first=$3 entries
  vm_keys "$letter"
  vm_wait_for "Add New Option"
  entries=$(vm_screen | grep -o "Add New Option" | wc -l)
  [ "$entries" = 1 ] || vm_fail "the $first list offers \"Add New Option\" $entries times"
  # The entry sits right below the one real item: nothing in between.
  vm_screen | grep -A1 -F "►  $first" | tail -1 | grep -qF "Add New Option" ||
    vm_fail "something stands between $first and \"Add New Option\""
  vm_keys End Enter
  vm_wait_for "New Item =>"
  vm_type "$item"
  vm_keys Enter
  vm_wait_for "Ride Info Input"
  vm_wait_for "$item"
}

vm_start_menu
vm_keys d
vm_wait_for "Delete Ride"
vm_keys a
vm_wait_for "Ride Info Input"

add_through_entry b Track Road
add_through_entry s Work Home

[ "$(od -An -c Bike.VM | tr -s ' \n' ' ')" = "$(printf 'Road\r\nTrack\r\nAdd New Option\r\n' | od -An -c | tr -s ' \n' ' ')" ] ||
  vm_fail "Bike.VM holds: $(od -An -c Bike.VM)"
[ "$(od -An -c Starts.VM | tr -s ' \n' ' ')" = "$(printf 'Home\r\nWork\r\nAdd New Option\r\n' | od -An -c | tr -s ' \n' ' ')" ] ||
  vm_fail "Starts.VM holds: $(od -An -c Starts.VM)"

vm_keys q
vm_wait_gone "Ride Info Input"
vm_exit_via_menu "Delete Ride"
vm_pass
