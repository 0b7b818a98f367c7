#!/usr/bin/env bash
# The distance unit and the date order as a rider sets them: a bad value in an
# option, a variable or the config file is refused with exit code 64 and a
# line naming where it stands, before anything is read or the terminal taken;
# --help still answers; a config file that cannot be read is a run-time error.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/cli_lib.sh"

config=$XDG_CONFIG_HOME/velomar/config
mkdir -p "$(dirname "$config")"

# expect_refused NAME CODE TEXT: the last cli_run ended with CODE, said TEXT, printed nothing.
expect_refused() {
  cli_expect_rc "$2" "$1"
  grep -qF -- "$3" "$VM_TMP/$1.err" || vm_fail "$1: expected \"$3\", got: $(cat "$VM_TMP/$1.err")"
  [ ! -s "$VM_TMP/$1.out" ] || vm_fail "$1 printed: $(cat "$VM_TMP/$1.out")"
}

cli_run option --dir "$VM_WORK" --units kms summary
expect_refused option 64 'velomar: --units: "kms" is not a distance unit; use km or miles'
cli_run after --dir "$VM_WORK" summary --dates dmy
cli_expect_rc 64 after
VELOMAR_DATES=ymd cli_run variable --dir "$VM_WORK" export
expect_refused variable 64 'velomar: VELOMAR_DATES: "ymd" is not a date order; use mdy or dmy'

printf '# my settings\nunits = furlongs\n' >"$config"
cli_run file --dir "$VM_WORK" summary
expect_refused file 64 "velomar: $config: units: \"furlongs\" is not a distance unit; use km or miles"
# Refused even where a stronger source would override it.
cli_run overridden --units km --dir "$VM_WORK" summary
expect_refused overridden 64 "$config: units"
printf 'units = km\ndates\n' >"$config"
cli_run syntax --dir "$VM_WORK" summary
expect_refused syntax 64 "$config, line 2: not a setting of the form name = value"
# How to mend it is still at hand.
cli_run help --help
cli_expect_rc 0 help
grep -qF "VELOMAR_UNITS" "$VM_TMP/help.out" || vm_fail "--help: $(cat "$VM_TMP/help.out")"

rm "$config"
mkdir "$config"
cli_run folder --dir "$VM_WORK" summary
expect_refused folder 3 "$config"
rmdir "$config"

# Good values in every place run as before.
printf 'units = km\n\n# day first\n  dates = dmy\n' >"$config"
VELOMAR_UNITS=miles cli_run good --units km --dates mdy --dir "$VM_WORK" summary
cli_expect_rc 0 good

# The menu program is refused before it takes the terminal: the message on
# the pane, the terminal as it was, no file written.
printf 'dates = ymd\n' >"$config"
vm_start
vm_expect_exit 64
grep -qF "velomar: $config: dates: \"ymd\" is not a date order; use mdy or dmy" "$VM_TMP/stderr" ||
  vm_fail "menu program: $(cat "$VM_TMP/stderr")"
vm_expect_terminal_restored
[ -z "$(ls -A "$VM_WORK")" ] || vm_fail "files were written: $(ls -A "$VM_WORK")"
vm_tmux kill-server

rm "$config"
VM_ARGS="--dates dmy --units metric" vm_start
vm_expect_exit 64
grep -qF 'velomar: --units: "metric" is not a distance unit; use km or miles' "$VM_TMP/stderr" ||
  vm_fail "menu program: $(cat "$VM_TMP/stderr")"
vm_pass
