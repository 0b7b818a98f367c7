#!/bin/bash
# Text reports on a real print queue: a private cupsd with a raw default queue
# whose backend captures each job. The Mileage and All reports must arrive
# byte for byte; with the queue refusing jobs, stopped, or no default
# destination at all, the program says so and sends nothing.
. "$(dirname "$0")/lib.sh"
if [ "$(id -u)" != 0 ]; then
  echo "SKIP [$VM_NAME]: cupsd has to run as root for the capture backend"
  exit 0
fi
. "$(dirname "$0")/cups/print_queue.sh"

QUEUE=velomar
pq_start
pq_add_queue "$QUEUE"

. "$(dirname "$0")/cups/report_data.sh"
write_report_data

# ---- the expected paper --------------------------------------------------------
heading() { # the three heading lines of a page, dated DATE
  printf '%s\r\n' "           Velomar V2.2 - Report Date $1" "           " ""
}
expected_mileage() {
  heading "$1"
  printf '%s\r\n' \
    "         Date     Bicycle Ridden       Miles  Time      Total Mileage" \
    "       12/01/92  Trek                  10.00  01:00           10.00" \
    "       12/02/92  Bianchi               12.50  00:45           22.50" \
    "       12/03/92  Trek                   7.25  00:30           29.75"
  printf '\f\r\n'
}
expected_all() {
  heading "$1"
  printf '%s\r\n' \
    "   12/01/92 Trek                 Home                 to Lake                " \
    "            10.00  miles in 1  hrs 0  min 10.00  mph  165 Weight  60 Pulse" \
    "            River Road              Solo                    Flat                    " \
    "" \
    "   12/02/92 Bianchi              Office               to Park                " \
    "            12.50  miles in 0  hrs 45 min 16.67  mph    0 Weight   0 Pulse" \
    "            Hill Loop               Club                    Windy                   " \
    "" \
    "   12/03/92 Trek                 Home                 to Lake                " \
    "            7.25   miles in 0  hrs 30 min 14.50  mph    0 Weight   0 Pulse" \
    "            River Road              Solo                    Flat                    " \
    ""
  printf '\f\r\n'
}
today() { LC_ALL=C date +'%A %B %-d, %Y'; }

# Compares the captured bytes of the queue with one expected form, dated
# either side of the job (it may have run across midnight).
check_capture() { # WHAT EXPECTED_FUNCTION DATE_BEFORE
  local what=$1 fn=$2 before=$3 after
  after=$(today)
  "$fn" "$before" >"$VM_TMP/expected"
  if ! cmp -s "$VM_TMP/expected" "$PQ_DIR/$QUEUE.out"; then
    "$fn" "$after" >"$VM_TMP/expected"
    if ! cmp -s "$VM_TMP/expected" "$PQ_DIR/$QUEUE.out"; then
      diff <(od -c "$VM_TMP/expected") <(od -c "$PQ_DIR/$QUEUE.out") | head -40 >&2
      vm_fail "the $what job is not byte for byte the report"
    fi
  fi
  : >"$PQ_DIR/$QUEUE.out"
}

# From the menu bar with the Text Reports pull-down open (or not yet opened):
# the report with every ride, one key per screen page, then the print answer.
run_report() { # LETTER SCREEN_TEXT ANSWER
  vm_type "$1"
  vm_wait_for " Report on ALL RIDES? "
  vm_type Y
  vm_wait_for "$2"
  vm_keys Space
  vm_wait_for " Do you wish to print this report "
  vm_type "$3"
}

jobs_in_cups() { lpstat -W all -o 2>/dev/null | wc -l; }

# ---- the run -------------------------------------------------------------------
vm_start_menu

# Mileage: the screen first, then the paper.
vm_type T
run_report M "Total Mileage" Y
before=$(today)
pq_wait_jobs "$QUEUE" 1
check_capture Mileage expected_mileage "$before"

# All: three lines a ride, never the weather.
vm_wait_for "Text Reports"
vm_wait_gone "Please Wait - Printing Report"
vm_type A
vm_wait_for " Report on ALL RIDES? "
vm_type Y
vm_wait_for "River Road"
vm_expect "16.67  mph"
vm_expect_not "Hailstorm"
vm_expect_not "Sunny"
vm_keys Space
vm_wait_for " Do you wish to print this report "
vm_type Y
before=$(today)
pq_wait_jobs "$QUEUE" 2
check_capture All expected_all "$before"
grep -q Hailstorm "$PQ_DIR/$QUEUE.out" && vm_fail "the weather was printed"

# A queue that refuses jobs is not ready: the notice, and no job is made.
cupsreject "$QUEUE" || vm_fail "cupsreject failed"
vm_wait_gone "Please Wait - Printing Report"
vm_wait_for "Text Reports"
jobs_before=$(jobs_in_cups)
run_report M "Total Mileage" Y
vm_wait_for " Please turn on your printer and try again "
[ "$(jobs_in_cups)" = "$jobs_before" ] || vm_fail "a job reached the queue that refuses jobs"
vm_keys Space
vm_wait_gone " Please turn on your printer and try again "

# A stopped queue is not ready either, though it accepts jobs again.
cupsaccept "$QUEUE" || vm_fail "cupsaccept failed"
cupsdisable "$QUEUE" || vm_fail "cupsdisable failed"
lpstat -p "$QUEUE" | grep -q disabled || vm_fail "the queue did not stop: $(lpstat -p "$QUEUE")"
vm_wait_for "Text Reports"
run_report M "Total Mileage" Y
vm_wait_for " Please turn on your printer and try again "
[ "$(jobs_in_cups)" = "$jobs_before" ] || vm_fail "a job reached the stopped queue"
vm_keys Space
vm_wait_gone " Please turn on your printer and try again "

# No default destination at all: the same notice.
lpadmin -x "$QUEUE" || vm_fail "lpadmin -x failed"
lpstat -d 2>&1 | grep -q "no system default destination" || vm_fail "a default destination is left: $(lpstat -d)"
vm_wait_for "Text Reports"
run_report H "Total Time" Y
vm_wait_for " Please turn on your printer and try again "
vm_keys Space
vm_wait_gone " Please turn on your printer and try again "
[ "$(pq_jobs "$QUEUE")" = 2 ] || vm_fail "the backend saw $(pq_jobs "$QUEUE") jobs, expected 2"
[ -s "$PQ_DIR/$QUEUE.out" ] && vm_fail "bytes reached the capture file after the queue was gone"

# Answering N sends nothing either.
vm_wait_for "Text Reports"
run_report S "Avg. Speed" N
vm_wait_for "Text Reports"

# Leave: Esc closes the pull-down, then Velomar > Exit. Esc and a letter sent
# together would read as Alt+letter, so the closing is waited for.
vm_wait_for "Weight/Pulse"
vm_keys Escape
vm_wait_gone "Weight/Pulse"
vm_type V
vm_wait_for "About Velomar"
vm_type E
vm_wait_until '[ -s "$VM_TMP/rc" ] || { vm_keys Space; false; }' "the program to end"
vm_expect_exit 0
vm_pass
