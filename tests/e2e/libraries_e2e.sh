#!/usr/bin/env bash
# The print and chart libraries are opened only when a report is printed or a
# chart drawn: a run that does neither never maps them, and the commands run
# where they are missing. Where one is missing (hidden here by a file of no
# bytes mounted over it, in a mount namespace of the test's own), printing or
# drawing ends with the run-time error naming the library, exit 3.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/cups/report_data.sh"

REAL=$VELOMAR
lib_path() { ldconfig -p | awk -v n="$1" '$1 == n && /x86-64|64bit/ { print $NF; exit }'; }
CUPS_LIB=$(lib_path libcups.so.2)
CHAFA_LIB=$(lib_path libchafa.so.0)
[ -n "$CUPS_LIB" ] && [ -n "$CHAFA_LIB" ] || vm_fail "libcups.so.2 or libchafa.so.0 not found by ldconfig"

maps_have() { grep -q "/$1" "/proc/$VM_PID/maps"; }

# A normal run: neither library is there after the opening screen; a chart
# brings chafa in, and still no CUPS.
write_report_data
vm_start_menu
maps_have libcups.so && vm_fail "the print library is loaded before anything was printed"
maps_have libchafa.so && vm_fail "the chart library is loaded before any chart"
vm_keys g
vm_wait_for "Mileage"
vm_keys m
vm_wait_for "Report on ALL RIDES?"
vm_type y
vm_wait_until '! vm_screen_has "Graphic Reports"' "the chart"
maps_have libchafa.so || vm_fail "no chart library while a chart is shown"
maps_have libcups.so && vm_fail "the print library is loaded for a chart"
# Mileage holds two charts, each until a key.
vm_settled
first=$(vm_screen)
vm_keys Space
vm_wait_until '[ "$(vm_screen)" != "$first" ]' "the second chart"
vm_keys Space
vm_wait_for "Pulse"
vm_exit_via_menu "Pulse"

if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
  echo "SKIP [$VM_NAME]: the missing libraries need root and a mount namespace (unshare -m)"
  vm_pass
fi

# velomar with the libraries named hidden: each replaced by an empty file.
hidden() {
  local wrapper=$VM_TMP/velomar-without-$1
  shift
  {
    echo '#!/bin/sh'
    printf 'exec unshare -m sh -c '\''for f in %s; do mount --bind /dev/null "$f" || exit 90; done; exec "$0" "$@"'\'' "%s" "$@"\n' \
      "$*" "$REAL"
  } >"$wrapper"
  chmod +x "$wrapper"
  echo "$wrapper"
}

# The commands need neither.
VELOMAR=$(hidden both "$CUPS_LIB" "$CHAFA_LIB")
cli_out() { "$VELOMAR" --dir "$VM_WORK" "$@" </dev/null 2>"$VM_TMP/cli.err"; }
[ "$(cli_out --version)" = "$("$REAL" --version)" ] || vm_fail "--version without the libraries: $(cat "$VM_TMP/cli.err")"
cli_out export >"$VM_TMP/hidden.csv" || vm_fail "export without the libraries: $(cat "$VM_TMP/cli.err")"
(cd "$VM_WORK" && "$REAL" export) >"$VM_TMP/real.csv"
cmp -s "$VM_TMP/hidden.csv" "$VM_TMP/real.csv" || vm_fail "export without the libraries differs"
cli_out summary | grep -q '^Total ' || vm_fail "summary without the libraries: $(cat "$VM_TMP/cli.err")"

# Printing without CUPS.
VELOMAR=$(hidden cups "$CUPS_LIB")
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
grep -qF 'while printing "libcups.so.2": the print library cannot be loaded' "$VM_TMP/stderr" ||
  vm_fail "no run-time error naming the print library: $(cat "$VM_TMP/stderr")"

# A chart without chafa.
VELOMAR=$(hidden chafa "$CHAFA_LIB")
vm_start_menu
vm_keys g
vm_wait_for "Mileage"
vm_keys m
vm_wait_for "Report on ALL RIDES?"
vm_type y
vm_expect_exit 3
vm_expect_terminal_restored
grep -qF 'while showing a chart with "libchafa.so.0": the chart library cannot be loaded' "$VM_TMP/stderr" ||
  vm_fail "no run-time error naming the chart library: $(cat "$VM_TMP/stderr")"
vm_pass
