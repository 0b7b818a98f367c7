#!/usr/bin/env bash
# A journal exported (CSV or JSON) and imported into an empty folder is the same journal:
# the ride file byte for byte, the lists with the same texts (code page 437
# through UTF-8 and back), and the menu program shows the same rides.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/cli_lib.sh"

export TZ=UTC0
# ride DAY MILES(12 hex digits) H M BIKE START FINISH ROUTE WEATHER USER1 USER2 WEIGHT PULSE
ride() { vm_ride_record "$@"; }

a=$VM_TMP/a
mkdir -p "$a"
cd "$a" || exit 1
# Items in the order the rides first use them, as typing the rides would add them.
printf 'Caf\x82 Racer\r\nCube\r\nAdd New Option\r\n' > Bike.VM
printf 'Home\r\nAdd New Option\r\n' > Starts.VM
printf 'Office\r\nAdd New Option\r\n' > Finishes.VM
printf 'River \xab loop\r\nAdd New Option\r\n' > Routes.VM
printf 'Sunny, "warm"\r\nAdd New Option\r\n' > Weather.VM
printf 'Add New Option\r\n' > User1.VM
printf 'Fast\r\nAdd New Option\r\n' > User2.VM
# 07/04/92 20 mi 1:20; 07/05/92 12.5 mi 0:45 with several attributes not
# defined; 07/17/92 7.25 mi 2:05 with weight 999 and pulse 255.
{
  ride 33787 850000000020 1 20 1 1 1 1 1 1 1 160 0
  ride 33788 840000000048 0 45 2 2 1 2 1 1 2 0 120
  ride 33800 830000000068 2 5 1 1 2 1 2 1 1 999 255
} > Velomar.dat
# And a ride from a device, whose miles (6.91) no short binary fraction holds.
cli_gpx 1497261600 60 10 >"$VM_TMP/ride.gpx"
cli_run seed --dir "$a" import "$VM_TMP/ride.gpx"
cli_expect_rc 0 seed

cli_run csv --dir "$a" export --output "$VM_TMP/rides.csv"
cli_expect_rc 0 csv
[ ! -s "$VM_TMP/csv.out" ] || vm_fail "export --output also wrote to stdout"
grep -q "^1992-07-04,Café Racer,20,1,20,Home,Office,River ½ loop,\"Sunny, \"\"warm\"\"\",,Fast,160," "$VM_TMP/rides.csv" ||
  vm_fail "rides.csv: $(cat "$VM_TMP/rides.csv")"
cli_run json --dir "$a" export --format json
cli_expect_rc 0 json
grep -qF '"bike":"Café Racer"' "$VM_TMP/json.out" || vm_fail "json: $(cat "$VM_TMP/json.out")"
grep -qF '"weight":null' "$VM_TMP/json.out" || vm_fail "json: $(cat "$VM_TMP/json.out")"

cd "$VM_WORK" || exit 1
cli_run back import "$VM_TMP/rides.csv"
cli_expect_rc 0 back
[ "$(cat "$VM_TMP/back.out")" = "$VM_TMP/rides.csv: imported 4 rides, skipped 0 already there" ] ||
  vm_fail "import: $(cat "$VM_TMP/back.out")"
for f in Velomar.dat Bike.VM Starts.VM Finishes.VM Routes.VM Weather.VM User1.VM User2.VM; do
  cmp -s "$a/$f" "$VM_WORK/$f" || vm_fail "$f differs: $(od -An -tx1 "$a/$f" | head -3) / $(od -An -tx1 "$VM_WORK/$f" | head -3)"
done
cli_run again export
cmp -s "$VM_TMP/again.out" "$VM_TMP/rides.csv" || vm_fail "the second export differs"

# The JSON export likewise, into a folder of its own.
j=$VM_TMP/from-json
mkdir -p "$j"
cp "$VM_TMP/json.out" "$VM_TMP/rides.json"
cli_run backjson --dir "$j" import "$VM_TMP/rides.json"
cli_expect_rc 0 backjson
[ "$(cat "$VM_TMP/backjson.out")" = "$VM_TMP/rides.json: imported 4 rides, skipped 0 already there" ] ||
  vm_fail "import json: $(cat "$VM_TMP/backjson.out")"
for f in Velomar.dat Bike.VM Starts.VM Finishes.VM Routes.VM Weather.VM User1.VM User2.VM; do
  cmp -s "$a/$f" "$j/$f" || vm_fail "json: $f differs: $(od -An -tx1 "$a/$f" | head -3) / $(od -An -tx1 "$j/$f" | head -3)"
done

# Summaries read the same journal.
cli_run sum summary --by bike --format csv
cli_expect_rc 0 sum
[ "$(cat "$VM_TMP/sum.out")" = "$(printf 'group,rides,miles,minutes,mph\nCafé Racer,2,27.25,205,7.98\nCube,1,12.50,45,16.67\n(not defined),1,6.91,60,6.91\nTotal,4,46.66,310,9.03')" ] ||
  vm_fail "summary: $(cat "$VM_TMP/sum.out")"

# The menu program shows the imported ride with its code page texts.
vm_start_menu
vm_keys d
vm_wait_for "View Rides"
vm_keys v
vm_wait_for "Select a ride"
vm_keys Enter
vm_wait_for "Press any key or mouse button"
for t in "07/04/92" "20.00" "Café Racer" "River ½ loop" 'Sunny, "warm"' "Fast" "160"; do vm_expect "$t"; done
vm_keys Space
vm_wait_gone "Press any key or mouse button"
vm_exit_via_menu "View Rides"
vm_pass
