#!/usr/bin/env bash
# The commands in km and day-first dates: export in km (CSV and JSON) imports
# into an empty folder as the same journal byte for byte, summary gives the km
# header and km/h, and --dates dmy takes --from DD/MM/YY with the day first.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/cli_lib.sh"

export TZ=UTC0
a=$VM_TMP/a
mkdir -p "$a"
# A journal of code page texts and quotes, a ride typed in km (40 km: miles no
# short decimal holds), one in miles, one from a device.
cat >"$VM_TMP/seed.csv" <<'CSV'
date,bike,km,hours,minutes,start,finish,route,weather,user1,user2,weight,pulse
2020-03-24,Café Racer,40,1,0,Home,"Office, ""new""",River ½ loop,,,,160,
2020-03-25,Cube,16.09344,0,45,,,,☺ sunny,x,y,,120
CSV
cli_run seed --dir "$a" import "$VM_TMP/seed.csv"
cli_expect_rc 0 seed
cli_gpx 1585130400 60 10 >"$VM_TMP/ride.gpx"  # 2020-03-25 10:00 UTC, 6.91 miles
cli_run gpx --dir "$a" --units km import "$VM_TMP/ride.gpx"
cli_expect_rc 0 gpx
grep -qF "ride.gpx: imported 2020-03-25, 11.12 km, 1 h 00 min" "$VM_TMP/gpx.out" || vm_fail "gpx: $(cat "$VM_TMP/gpx.out")"

cli_run csv --dir "$a" --units km export --output "$VM_TMP/km.csv"
cli_expect_rc 0 csv
head -1 "$VM_TMP/km.csv" | grep -q "^date,bike,km,hours,minutes,start," || vm_fail "km.csv: $(head -2 "$VM_TMP/km.csv")"
grep -q '^2020-03-24,Café Racer,40,1,0,Home,"Office, ""new""",River ½ loop,,,,160,' "$VM_TMP/km.csv" ||
  vm_fail "km.csv: $(cat "$VM_TMP/km.csv")"
cli_run json --dir "$a" --units km export --format json --output "$VM_TMP/km.json"
cli_expect_rc 0 json
grep -qF '"bike":"Café Racer","km":40,' "$VM_TMP/km.json" || vm_fail "km.json: $(cat "$VM_TMP/km.json")"
grep -qF '"miles"' "$VM_TMP/km.json" && vm_fail "km.json has miles: $(cat "$VM_TMP/km.json")"

# Each into an empty folder: the same ride file and list files, in either setting.
for f in km.csv km.json; do
  b=$VM_TMP/into-$f
  mkdir -p "$b"
  cli_run "back-$f" --dir "$b" import "$VM_TMP/$f"
  cli_expect_rc 0 "back-$f"
  [ "$(cat "$VM_TMP/back-$f.out")" = "$VM_TMP/$f: imported 3 rides, skipped 0 already there" ] ||
    vm_fail "import $f: $(cat "$VM_TMP/back-$f.out")"
  for g in Velomar.dat Bike.VM Starts.VM Finishes.VM Routes.VM Weather.VM User1.VM User2.VM; do
    cmp -s "$a/$g" "$b/$g" || vm_fail "$f: $g differs: $(vm_hex "$a/$g" | head -c 200) / $(vm_hex "$b/$g" | head -c 200)"
  done
done

# The summary in km: its header, kilometres and km/h.
cli_run sum --dir "$a" --units km summary
cli_expect_rc 0 sum
head -1 "$VM_TMP/sum.out" | grep -q "Rides *Kilometres *Time *km/h$" || vm_fail "summary: $(cat "$VM_TMP/sum.out")"
grep -q "^Total  *3  *67.21  *2:45  *24.44$" "$VM_TMP/sum.out" || vm_fail "summary: $(cat "$VM_TMP/sum.out")"
cli_run sumcsv --dir "$a" --units km summary --format csv
cli_expect_rc 0 sumcsv
[ "$(cat "$VM_TMP/sumcsv.out")" = "$(printf 'group,rides,km,minutes,kmh\n2020,3,67.21,165,24.44\nTotal,3,67.21,165,24.44')" ] ||
  vm_fail "summary csv: $(cat "$VM_TMP/sumcsv.out")"

# Day first in dmy: 25/03/20 is 25 March 2020 (two rides of that day); in mdy it is no date.
cli_run dmy --dir "$a" --dates dmy summary --from 25/03/20 --format csv
cli_expect_rc 0 dmy
[ "$(cat "$VM_TMP/dmy.out")" = "$(printf 'group,rides,miles,minutes,mph\n2020,2,16.91,105,9.66\nTotal,2,16.91,105,9.66')" ] ||
  vm_fail "dmy summary: $(cat "$VM_TMP/dmy.out")"
cli_run mdy --dir "$a" summary --from 25/03/20
cli_expect_rc 64 mdy
grep -qF -- '--from: "25/03/20"' "$VM_TMP/mdy.err" || vm_fail "mdy: $(cat "$VM_TMP/mdy.err")"
grep -qF "MM/DD/YY" "$VM_TMP/mdy.err" || vm_fail "mdy: $(cat "$VM_TMP/mdy.err")"
cli_run dmytext --dir "$a" --dates dmy --units km summary --from 25/03/20 --to 2020-03-25
cli_expect_rc 0 dmytext
grep -q "^Total  *2  *27.21  *1:45  *15.55$" "$VM_TMP/dmytext.out" || vm_fail "dmy text: $(cat "$VM_TMP/dmytext.out")"
vm_pass
