#!/usr/bin/env bash
# A rider moving to Velomar brings a ride service's bulk export (a zip of
# gzip-compressed recorded files and its activities table, made here from
# real device files), then the same export unpacked, then a takeout of zips
# inside a zip: the rides come in once each, runs and walks are passed over
# with a word, and the menu program shows the rides on their bikes.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/cli_lib.sh"

export TZ=UTC0
samples=${VELOMAR_SAMPLES:?}
zipper=${VELOMAR_MAKE_ZIP:?}
export_dir=$VM_TMP/export_12345
mkdir -p "$export_dir/activities" "$export_dir/media" "$export_dir/routes"
gzip -c "$samples/garmin-fenix-5-bike.fit" >"$export_dir/activities/101.fit.gz"
gzip -c "$samples/cerknicko-jezero.gpx" >"$export_dir/activities/102.gpx.gz"
cp "$samples/garmin-fenix-5-walk.fit" "$export_dir/activities/103.fit"
printf '\377\330\377\340 a photo' >"$export_dir/media/p1.jpg"
cli_gpx 1546300800 60 10 >"$export_dir/routes/r1.gpx"
{
  printf 'Activity ID,Activity Date,Activity Name,Activity Type,Activity Description,Elapsed Time,Distance,'
  printf 'Max Heart Rate,Relative Effort,Commute,Activity Private Note,Activity Gear,Filename,Athlete Weight,'
  printf 'Bike Weight,Elapsed Time,Moving Time,Distance\n'
  printf '101,"Jun 12, 2017, 4:09:22 PM",Lunch ride,Ride,,61,0.46,,,false,,Canyon,activities/101.fit.gz,,,61,61,459.5\n'
  printf '102,"Aug 5, 2010, 2:23:59 PM","Lake, once round",Ride,,7200,4.6,,,false,,"Trek, 520",activities/102.gpx.gz,,,7200,4260,4600\n'
  printf '103,"Jun 11, 2017, 2:32:51 PM",Walk,Walk,,45,0.07,,,false,,,activities/103.fit,,,45,45,67.85\n'
  printf '104,"Mar 3, 2020, 7:15:00 AM",Trainer,Virtual Ride,,3600,20,,,false,,Canyon,,,,3600,2400,32186.88\n'
  printf '105,"Mar 4, 2020, 7:15:00 AM",Track,Run,,3600,10,,,false,,,,,,3600,3500,10000\n'
} >"$export_dir/activities.csv"
(cd "$export_dir" && "$zipper" "$VM_TMP/export_12345.zip" activities.csv=activities.csv \
  activities/101.fit.gz=activities/101.fit.gz activities/102.gpx.gz=activities/102.gpx.gz \
  activities/103.fit=activities/103.fit media/p1.jpg=media/p1.jpg routes/r1.gpx=routes/r1.gpx) ||
  vm_fail "the zip could not be made"

cd "$VM_TMP" || exit 1
cli_run export --dir "$VM_WORK" import export_12345.zip
cli_expect_rc 0 export
expected="export_12345.zip/activities/101.fit.gz: imported 2017-06-12, 0.29 miles, 0 h 01 min
export_12345.zip/activities/102.gpx.gz: imported 2010-08-05, 2.84 miles, 1 h 11 min
export_12345.zip/activities/103.fit: skipped: a walking activity
export_12345.zip/activities.csv row 5: imported 2020-03-03, 20.00 miles, 0 h 40 min
export_12345.zip/activities.csv row 6: skipped: a running activity"
[ "$(cat "$VM_TMP/export.out")" = "$expected" ] || vm_fail "the export said: $(cat "$VM_TMP/export.out")"
[ "$(cat "$VM_TMP/export.err")" = "3 rides imported, 0 already there, 4 skipped (not rides), 0 refused" ] ||
  vm_fail "the account: $(cat "$VM_TMP/export.err")"
[ "$(stat -c %s "$VM_WORK/Velomar.dat")" = 93 ] || vm_fail "Velomar.dat is not three rides"
[ "$(printf 'Canyon\r\nTrek, 520\r\nAdd New Option\r\n')" = "$(cat "$VM_WORK/Bike.VM")" ] ||
  vm_fail "Bike.VM: $(od -c "$VM_WORK/Bike.VM")"

# The same export unpacked: every ride already there, the folder unchanged.
before=$(cli_folder_sum "$VM_WORK")
cli_run unpacked --dir "$VM_WORK" import export_12345
cli_expect_rc 0 unpacked
[ "$(grep -c ': skipped, already there' "$VM_TMP/unpacked.out")" = 3 ] || vm_fail "unpacked: $(cat "$VM_TMP/unpacked.out")"
grep -q "^0 rides imported, 3 already there, 4 skipped (not rides), 0 refused$" "$VM_TMP/unpacked.err" ||
  vm_fail "unpacked: $(cat "$VM_TMP/unpacked.err")"
[ "$(cli_folder_sum "$VM_WORK")" = "$before" ] || vm_fail "the unpacked export changed the folder"

# A takeout: zips of recorded files inside a zip, and summaries that are no rides.
mkdir -p "$VM_TMP/takeout"
cd "$VM_TMP/takeout" || exit 1
cp "$samples/garmin-edge-820-bike.fit" edge.fit
printf '{"summarizedActivitiesExport": []}' >summary.json
"$zipper" part1.zip "2017/edge-820.fit=edge.fit" || vm_fail "part1.zip"
"$zipper" "$VM_TMP/takeout.zip" "DI_CONNECT/DI-Connect-Uploaded-Files/UploadedFiles_0-_Part1.zip=part1.zip" \
  "DI_CONNECT/DI-Connect-Fitness/summary.json=summary.json" || vm_fail "takeout.zip"
cd "$VM_TMP" || exit 1
cli_run takeout --dir "$VM_WORK" import --bike "Edge bike" takeout.zip
cli_expect_rc 0 takeout
[ "$(cat "$VM_TMP/takeout.out")" = "takeout.zip/DI_CONNECT/DI-Connect-Uploaded-Files/UploadedFiles_0-_Part1.zip/2017/edge-820.fit: imported 2017-06-12, 0.28 miles, 0 h 01 min" ] ||
  vm_fail "takeout: $(cat "$VM_TMP/takeout.out")"
grep -q "^1 ride imported, 0 already there, 1 skipped (not rides), 0 refused$" "$VM_TMP/takeout.err" ||
  vm_fail "takeout: $(cat "$VM_TMP/takeout.err")"

# A takeout also holds FIT files that are no activity (courses, settings):
# passed over inside it, no refusal; named on the command line, refused.
cd "$VM_TMP/takeout" || exit 1
cp "$samples/../fixtures/cerknicko-jezero-course.fit" course.fit
"$zipper" part2.zip "2017/edge-820.fit=edge.fit" "2017/course.fit=course.fit" || vm_fail "part2.zip"
"$zipper" "$VM_TMP/takeout2.zip" "DI_CONNECT/DI-Connect-Uploaded-Files/UploadedFiles_0-_Part2.zip=part2.zip" \
  "DI_CONNECT/DI-Connect-Uploaded-Files/course.fit=course.fit" || vm_fail "takeout2.zip"
cd "$VM_TMP" || exit 1
cli_run takeout2 --dir "$VM_WORK" import takeout2.zip
cli_expect_rc 0 takeout2
grep -q "^0 rides imported, 1 already there, 2 skipped (not rides), 0 refused$" "$VM_TMP/takeout2.err" ||
  vm_fail "takeout2: $(cat "$VM_TMP/takeout2.err")"
cli_run course --dir "$VM_WORK" import takeout/course.fit
cli_expect_rc 65 course
grep -q "^velomar: takeout/course.fit: refused: the FIT file is a course, not an activity$" "$VM_TMP/course.err" ||
  vm_fail "course: $(cat "$VM_TMP/course.err")"

# A damaged archive: refused by its name, nothing of it stored.
head -c 600 export_12345.zip >cut.zip
before=$(cli_folder_sum "$VM_WORK")
cli_run cut --dir "$VM_WORK" import cut.zip
cli_expect_rc 65 cut
grep -q "^velomar: cut.zip: refused: damaged zip archive" "$VM_TMP/cut.err" || vm_fail "cut: $(cat "$VM_TMP/cut.err")"
[ "$(cli_folder_sum "$VM_WORK")" = "$before" ] || vm_fail "the damaged archive changed the folder"

# The menu program: the rides in date order, each on its bike.
cd "$VM_WORK" || exit 1
vm_start
vm_skip_opening
vm_wait_for "Graphic Reports"
# The zip library is opened by the first archive only, never by the menu program.
grep -q "/libzip" "/proc/$VM_PID/maps" && vm_fail "the menu program loaded libzip"
vm_keys d
vm_wait_for "View Rides"
vm_keys v
vm_wait_for "Select a ride by using the UP and DOWN"
vm_keys Enter
vm_wait_for "Press any key or mouse button"
for t in "08/05/10" "2.84" "Trek, 520"; do vm_expect "$t"; done
vm_keys Space
vm_wait_gone "Press any key or mouse button"
vm_keys v
vm_wait_for "Select a ride by using the UP and DOWN"
vm_keys Down Enter
vm_wait_for "Press any key or mouse button"
for t in "06/12/17" "0.29" "Canyon"; do vm_expect "$t"; done
vm_keys Space
vm_wait_gone "Press any key or mouse button"
vm_keys v
vm_wait_for "Select a ride by using the UP and DOWN"
vm_keys Down Down Enter
vm_wait_for "Press any key or mouse button"
for t in "06/12/17" "0.28" "Edge bike"; do vm_expect "$t"; done
vm_keys Space
vm_wait_gone "Press any key or mouse button"
vm_keys v
vm_wait_for "Select a ride by using the UP and DOWN"
vm_keys Down Down Down Enter
vm_wait_for "Press any key or mouse button"
for t in "03/03/20" "20.00" "Canyon"; do vm_expect "$t"; done
vm_keys Space
vm_wait_gone "Press any key or mouse button"
vm_exit_via_menu "View Rides"
vm_pass
