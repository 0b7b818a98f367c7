#!/usr/bin/env bash
# A ride file of more rides than Velomar holds (10,000,000) opens as when
# memory runs out: the two notices, then the whole file kept in Velomar.bak
# and named in a third; the menu comes back, and quitting leaves the ride file
# as it was. A summary, which holds no ride, sums up every one of them.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/cli_lib.sh"

cd "$VM_WORK" || exit 1
for f in Bike Starts Finishes Routes Weather User1 User2; do printf 'Any\r\nAdd New Option\r\n' > $f.VM; done
# One ride beyond the bound, in a file with holes: rides of zeros that take no
# room on disk.
truncate -s $((31 * 10000001)) Velomar.dat

vm_start
vm_skip_opening
vm_wait_for "Out of memory to store new rides - Sorry you have maxxed out"
vm_keys Enter
vm_wait_for "Refer to documentation for suggestions on how to handle  this!"
vm_keys Enter
vm_wait_for "All rides of the file are kept in Velomar.bak"
vm_keys Enter
vm_wait_for "Graphic Reports"
vm_wait_gone "All rides of the file are kept in Velomar.bak"
cmp -s Velomar.dat Velomar.bak || vm_fail "Velomar.bak is not the whole ride file"

vm_exit_via_menu
[ "$(stat -c %s Velomar.dat)" = $((31 * 10000001)) ] || vm_fail "Velomar.dat is $(stat -c %s Velomar.dat) bytes"
cmp -s Velomar.dat Velomar.bak || vm_fail "Velomar.dat changed"

cli_run sum --dir "$VM_WORK" summary --format csv
cli_expect_rc 0 sum
[ "$(cat "$VM_TMP/sum.out")" = "group,rides,miles,minutes,mph
(no date),10000001,0.00,0,0.00
Total,10000001,0.00,0,0.00" ] || vm_fail "summary: $(cat "$VM_TMP/sum.out" "$VM_TMP/sum.err")"
vm_pass
