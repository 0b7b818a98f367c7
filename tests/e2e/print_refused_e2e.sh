#!/bin/bash
# A queue that looks ready but refuses the job itself (only user "nobody" may
# print on it): the program ends with the run-time error report and exit
# code 3, the terminal is given back, and nothing is printed.
. "$(dirname "$0")/lib.sh"
if [ "$(id -u)" != 0 ]; then
  echo "SKIP [$VM_NAME]: cupsd has to run as root for the capture backend"
  exit 0
fi
. "$(dirname "$0")/cups/print_queue.sh"
. "$(dirname "$0")/cups/report_data.sh"

QUEUE=velomar
pq_start
pq_add_queue "$QUEUE"
lpadmin -p "$QUEUE" -u allow:nobody || vm_fail "lpadmin -u failed"
write_report_data

vm_start_menu
vm_type T
vm_type M
vm_wait_for " Report on ALL RIDES? "
vm_type Y
vm_wait_for "Total Mileage"
vm_keys Space
vm_wait_for " Do you wish to print this report "
vm_type Y
vm_expect_exit 3
vm_expect_terminal_restored
grep -qF "while printing \"$QUEUE\": Not allowed to print" "$VM_TMP/stderr" ||
  vm_fail "no run-time error report for the refused job: $(cat "$VM_TMP/stderr")"
[ -s "$PQ_DIR/$QUEUE.out" ] && vm_fail "the refused job was printed"
[ "$(pq_jobs "$QUEUE")" = 0 ] || vm_fail "the backend ran for a refused job"
vm_pass
