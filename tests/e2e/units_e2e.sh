#!/bin/bash
# The menu program in kilometres with day-first dates, as a European rider
# sets it (--units km --dates dmy): a ride typed as 40 km in 1:00 on 25/03/20
# is stored as 24.85484768... miles on 2020-03-25, the same 6-byte real and
# day number as everywhere; the picker, View Rides, the Mileage report on the
# screen and on a real print queue, and the charts show kilometres. Without a
# setting the same files show miles again.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/cups/report_data.sh"
write_report_data

printing=0
if [ "$(id -u)" = 0 ]; then
  . "$(dirname "$0")/cups/print_queue.sh"
  QUEUE=velomar
  pq_start
  pq_add_queue "$QUEUE"
  printing=1
else
  vm_log "not root: the print job is not checked (cupsd has to run as root)"
fi

expect_row() { # ROW TEXT: the row holds TEXT now
  vm_row "$1" | grep -qF -- "$2" || vm_fail "row $1: expected \"$2\", got \"$(vm_row "$1")\""
}

VM_ARGS="--units km --dates dmy" vm_start_menu

# ---- a ride typed in kilometres, dated day first ----------------------------------
vm_type D
vm_wait_for "Add Ride"
vm_type A
vm_wait_for "Ride Info Input"
expect_row 10 "kiloMetres"
expect_row 10 "Please input km"
vm_type m
vm_wait_for " Please input the kilometres for this ride "
expect_row 13 " Km      "
vm_type 40
vm_keys Enter
vm_wait_row 10 "40.00"
vm_type t
vm_wait_for " Please input the hours to complete this ride "
vm_type 1
vm_keys Enter
vm_wait_for " Please input the minutes to complete this ride "
vm_keys Enter
vm_wait_row 11 "1  hrs"
expect_row 20 "Avg. Spd. = 40.00"
vm_type d
vm_wait_for "INSERT key toggles"
vm_keys M-d
vm_type 250320
vm_keys Enter
vm_wait_row 8 "25/03/20"
vm_type v
vm_wait_for "Add Ride"

# Four records; the new one last, by its date: day 43913 (2020-03-25) and the
# real of 40 / 1.609344 = 24.854847689... miles, 1 hour, 0 minutes.
[ "$(stat -c %s "$VM_WORK/Velomar.dat")" = 124 ] || vm_fail "the ride file is not four records"
record=$(vm_hex "$VM_WORK/Velomar.dat" | cut -c187-)
[ "${record:8:8}" = 89ab0000 ] || vm_fail "stored day: ${record:8:8}, expected 89ab0000 (43913)"
[ "${record:16:12}" = 85ab62bad646 ] || vm_fail "stored miles: ${record:16:12}, expected 85ab62bad646"
[ "${record:28:4}" = 0100 ] || vm_fail "stored time: ${record:28:4}"

# ---- the picker and View Rides ------------------------------------------------------
vm_type V
vm_wait_for "Select a ride by using the UP and DOWN"
for date in 01/12/92 02/12/92 03/12/92 25/03/20; do vm_expect "$date"; done
vm_keys End Enter
vm_wait_for "Press any key or mouse button to continue"
expect_row 5 "Date:    25/03/20"
expect_row 5 "Km:       40.00"
expect_row 13 "Speed:    40.00"
vm_expect_not "Miles"
vm_keys Space
vm_wait_for "Add Ride"

# ---- the Mileage report on the screen and on paper ----------------------------------
lines=(
  "01/12/92  Trek                  16.09  01:00           16.09"
  "02/12/92  Bianchi               20.12  00:45           36.21"
  "03/12/92  Trek                  11.67  00:30           47.88"
  "25/03/20  Trek                  40.00  01:00           87.88"
)
vm_keys Escape
vm_wait_gone "Add Ride"
vm_type T
vm_wait_for "kiloMetres"
vm_expect_not "Mileage"
vm_type m
vm_wait_for " Report on ALL RIDES? "
vm_type Y
vm_wait_for "Total Kilometres"
expect_row 2 "       Date     Bicycle Ridden          Km  Time      Total Kilometres"
for i in 0 1 2 3; do expect_row $((3 + i)) "║     ${lines[$i]}"; done
vm_keys Space
vm_wait_for " Do you wish to print this report "
if [ "$printing" = 1 ]; then
  today() { LC_ALL=C date +'%A %-d %B %Y'; }
  before=$(today)
  vm_type Y
  pq_wait_jobs "$QUEUE" 1
  paper() {
    printf '%s\r\n' "           Velomar V2.2 - Report Date $1" "           " "" \
      "         Date     Bicycle Ridden          Km  Time      Total Kilometres"
    for line in "${lines[@]}"; do printf '       %s\r\n' "$line"; done
    printf '\f\r\n'
  }
  paper "$before" >"$VM_TMP/expected"
  if ! cmp -s "$VM_TMP/expected" "$PQ_DIR/$QUEUE.out"; then
    paper "$(today)" >"$VM_TMP/expected"
    cmp -s "$VM_TMP/expected" "$PQ_DIR/$QUEUE.out" || {
      diff <(od -c "$VM_TMP/expected") <(od -c "$PQ_DIR/$QUEUE.out") | head -40 >&2
      vm_fail "the printed report is not the kilometre report byte for byte"
    }
  fi
  vm_wait_gone "Please Wait - Printing Report"
else
  vm_type N
fi
vm_wait_for "Weight/Pulse"

# ---- the charts ---------------------------------------------------------------------
symbol_rows() { vm_screen | grep -c '[▀▄▌▐▖▗▘▝▙▚▛▜▞▟█]'; }
chart_shown() { ! vm_screen_has "Graphic Reports" && [ "$(symbol_rows)" -ge 12 ]; }
# show_chart: from the menu bar, the first Mileage chart of every ride; its screen in $VM_TMP/$1.
show_chart() {
  vm_type G
  vm_wait_for "Pulse"
  vm_type m
  vm_wait_for " Report on ALL RIDES? "
  vm_type Y
  vm_wait_until chart_shown "the $1 chart"
  vm_settled
  vm_screen >"$VM_TMP/$1"
}
vm_keys Escape
vm_wait_gone "Weight/Pulse"
vm_type G
vm_wait_for "kiloMetres"
vm_keys Escape
vm_wait_gone "kiloMetres"
show_chart km-chart
vm_keys Space
vm_wait_until '! cmp -s <(vm_screen) "$VM_TMP/km-chart" && chart_shown' "the daily kilometres chart"
vm_keys Space
vm_wait_for "Graphic Reports"
vm_exit_via_menu "Pulse"
vm_tmux kill-server

# ---- the same files without a setting: miles and MM/DD/YY ----------------------------
cp "$VM_WORK/Velomar.dat" "$VM_TMP/rides.km"
vm_start_menu
vm_type D
vm_wait_for "View Rides"
vm_type V
vm_wait_for "Select a ride by using the UP and DOWN"
vm_expect "03/25/20"
vm_keys End Enter
vm_wait_for "Press any key or mouse button to continue"
expect_row 5 "Date:    03/25/20"
expect_row 5 "Miles:    24.85"
expect_row 13 "Speed:    24.85"
vm_keys Space
vm_wait_for "Add Ride"
vm_keys Escape
vm_wait_gone "Add Ride"
show_chart miles-chart
# The same curve under other labels and another title.
cmp -s "$VM_TMP/km-chart" "$VM_TMP/miles-chart" && vm_fail "the chart in kilometres is the chart in miles"
vm_keys Space
vm_wait_until '! cmp -s <(vm_screen) "$VM_TMP/miles-chart" && chart_shown' "the daily miles chart"
vm_keys Space
vm_wait_for "Graphic Reports"
vm_exit_via_menu "Pulse"
cmp -s "$VM_WORK/Velomar.dat" "$VM_TMP/rides.km" || vm_fail "viewing in miles changed the ride file"
vm_pass
