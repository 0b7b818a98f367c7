#!/usr/bin/env bash
# The data files: a first run leaves the seven one-line list files and no ride
# file; files with other spellings of their names (VELOMAR.DAT, bike.vm) are
# read and rewritten under their own names; a ride file that cannot be read
# ends the program with the run-time error report.
. "$(dirname "$0")/lib.sh"

# A ride record: day number, bike item, pulse; 12.5 miles in 1 h; links of junk.
ride() {
  local d=$1 bike=$2 p=$3
  printf '\xde\xad\xbe\xef'
  printf "\\x$(printf %02x $((d & 255)))\\x$(printf %02x $((d >> 8 & 255)))\\x00\\x00"
  printf '\x84\x00\x00\x00\x00\x48\x01\x00'
  printf "\\x$(printf %02x "$bike")"
  printf '\x01\x01\x01\x01\x01\x01\x00\x00'
  printf "\\x$(printf %02x "$p")\\x00"
  printf '\xca\xfe\xba\xbe'
}

# A further run in the same test: the finished one's pane goes first.
restart() {
  vm_tmux kill-session -t "$VM_SESSION" 2>/dev/null || true
  vm_start
}

quit_program() {
  if vm_screen_has "Delete Ride"; then vm_exit_via_menu "Delete Ride"; else vm_exit_via_menu; fi
}

# ---- first run in an empty directory ----
cd "$VM_WORK" || exit 1
vm_start_menu
quit_program
names=$(ls -A | tr '\n' ' ')
[ "$names" = "Bike.VM Finishes.VM Routes.VM Starts.VM User1.VM User2.VM Weather.VM " ] ||
  vm_fail "first run left: $names"
for f in *; do
  [ "$(od -An -c "$f" | tr -s ' ')" = " A d d N e w O p t i o n \r \n" ] || vm_fail "$f: $(od -An -c "$f")"
done

# ---- files of other spellings, as an older copy or another system left them ----
rm -f ./*
printf 'Trek\r\nCube\r\nAdd New Option\r\n' > BIKE.VM
printf 'Home\r\nAdd New Option\r\n' > starts.vm
printf 'Office\r\nAdd New Option\r\n' > FINISHES.VM
printf 'River road\nAdd New Option\n' > Routes.VM    # Unix line ends
printf 'Sunny\r\nAdd New Option\r\n\x1a' > Weather.VM # Ctrl-Z at the end
printf 'Solo\r\nAdd New Option' > User1.VM           # no line end on the last line
printf 'Fast\r\nAdd New Option\r\n' > user2.VM
# 07/04/92 on the Cube, 07/05/92 on the Trek, then 10 bytes of a cut record.
{ ride 33787 2 111; ride 33788 1 122; printf '0123456789'; } > VELOMAR.DAT
for f in *; do cp "$f" "$VM_TMP/orig.$f"; done

restart
vm_skip_to_menu
vm_keys d
vm_wait_for "Delete Ride"
vm_keys v
vm_wait_for "Select a ride by using the UP and DOWN"
vm_expect "07/04/92"
vm_expect "07/05/92"
vm_keys Enter
vm_wait_for "Press any key or mouse button to continue"
for t in "Cube" "Home" "Office" "River road" "Sunny" "Solo" "Fast" "12.50" "111"; do vm_expect "$t"; done
vm_keys Space
vm_wait_for "Delete Ride"
vm_wait_gone "Press any key or mouse button to continue"
# Nothing was changed, so nothing was written.
for f in *; do cmp -s "$f" "$VM_TMP/orig.$f" || vm_fail "$f changed by viewing"; done

# Delete the first ride: the ride file is rewritten under its own name.
vm_keys d
vm_wait_for "Select a ride by using the UP and DOWN"
vm_keys Enter
vm_wait_for "Delete this ride"
vm_keys y
vm_wait_gone "Delete this ride"
vm_wait_for "Delete Ride"
quit_program
names=$(ls -A | tr '\n' ' ')
[ "$names" = "BIKE.VM FINISHES.VM Routes.VM User1.VM VELOMAR.DAT Weather.VM starts.vm user2.VM " ] ||
  vm_fail "files now: $names"
# What is left: the second record whole, its link bytes zero, the cut record gone.
expected=$(ride 33788 1 122 | od -An -tx1 -v | tr -d ' \n' | sed 's/^deadbeef/00000000/; s/cafebabe$/00000000/')
actual=$(vm_hex VELOMAR.DAT)
[ "$actual" = "$expected" ] || vm_fail "VELOMAR.DAT: $actual, expected $expected"
for f in BIKE.VM starts.vm Routes.VM; do cmp -s "$f" "$VM_TMP/orig.$f" || vm_fail "$f changed"; done

# ---- a ride file that cannot be read ends the run with the error report ----
rm -rf ./*
mkdir Velomar.dat
restart
vm_skip_opening
vm_expect_exit 3
grep -q 'Velomar run-time error while reading "Velomar.dat": Is a directory' "$VM_TMP/stderr" ||
  vm_fail "stderr: $(cat "$VM_TMP/stderr")"
vm_expect_terminal_restored
vm_pass
