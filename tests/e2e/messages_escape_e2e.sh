#!/usr/bin/env bash
# A raw escape sequence (ESC ] 0 ; ... BEL retitles a terminal window) in a
# change record and in option values never reaches the terminal: the menu
# program sets the record aside with a notice of its own words, and the
# commands, typed at a shell in the same terminal, show every outside text
# with the control bytes as '?'. Checked on the bytes the terminal got and on
# the window title tmux keeps.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/cli_lib.sh"

export TZ=UTC0
ESC=$(printf '\033]0;pwned\007')
record=$(printf 'Velomar change 1\nerase /tmp/%s\nend\n' "$ESC")
printf '%s\n' "$record" >"$VM_WORK/.Velomar.change"
cli_gpx 1497261600 60 10 >"$VM_TMP/ride.gpx"

title_untouched() {
  [ "$(vm_pane_flag pane_title)" != pwned ] || vm_fail "the window title was set by a raw escape"
  ! vm_output_has '\033]0;pwned' || vm_fail "the raw escape reached the terminal"
}

VM_CAPTURE=1 vm_start
vm_skip_opening
vm_wait_for ".Velomar.change names other files: set aside as Velomar.change.refused"
vm_keys Space
vm_wait_for "Graphic Reports"
[ "$(cat "$VM_WORK/Velomar.change.refused")" = "$record" ] || vm_fail "the record set aside is not the record"
[ ! -e "$VM_WORK/.Velomar.change" ] || vm_fail "the record is still in place"
vm_exit_via_menu
title_untouched

# The commands, their standard error on the terminal as a user runs them.
printf '%s\n' "$record" >"$VM_WORK/.Velomar.change"
cat >"$VM_TMP/commands.sh" <<EOF
export ASAN_OPTIONS='log_path=$VM_TMP/asan:detect_leaks=1' UBSAN_OPTIONS='print_stacktrace=1:log_path=$VM_TMP/asan'
cd '$VM_TMP'
'$VELOMAR' --dir work recover
'$VELOMAR' --dir work summary >/dev/null
'$VELOMAR' --dir work import --bike '$ESC' ride.gpx
'$VELOMAR' --dir work export --format '$ESC'
'$VELOMAR' --dir '/nowhere/$ESC' export
'$VELOMAR' --dir work import ride.gpx '$ESC.gpx'
echo commands-done
EOF
vm_type "sh '$VM_TMP/commands.sh' 2>&1 | tee '$VM_TMP/said'"
vm_keys Enter
vm_wait_for commands-done
title_untouched
LC_ALL=C grep -aq "$(printf '[\033\007]')" "$VM_TMP/said" && vm_fail "a control byte in: $(od -c "$VM_TMP/said")"
for said in 'it names "/tmp/?]0;pwned?"' \
  '.Velomar.change names other files: passed over' \
  '"?]0;pwned?" has a character the journal cannot store' \
  'velomar: --format: ?]0;pwned? not in {csv,json}' \
  'Velomar run-time error while opening the folder "/nowhere/?]0;pwned?": No such file or directory' \
  'velomar: .Velomar.change names other files: set aside as Velomar.change.refused-2' \
  'velomar: ?]0;pwned?.gpx: refused: cannot be read'; do
  grep -qF -- "$said" "$VM_TMP/said" || vm_fail "not said: $said; said: $(cat "$VM_TMP/said")"
done
vm_pass
