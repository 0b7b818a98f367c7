#!/bin/bash
# Ctrl+L: whatever garbled the window, the whole screen comes back exactly,
# colours included, on colour terminals with and without background colour
# erase, without colours, and on the Linux console in a locale without UTF-8
# (line drawing through the terminal's own set). After a chart and after a
# resize the screen sent cell by cell is the one a full redraw shows.
. "$(dirname "$0")/lib.sh"

# Writes over the pane behind the program's back, as another program would.
garble() {
  local tty
  tty=$(vm_tmux display-message -p -t "$VM_SESSION" '#{pane_tty}')
  printf '\033[2J\033[1;31;42mline noise\033[12;30H\033[7m more noise \033[0m' >"$tty"
}

# The screen with its colours. A colour change at the end of a line concerns
# only the blanks tmux leaves out, which look the same in any colour.
shown() { vm_screen_colour | sed -e "s/\(\x1b\[[0-9;]*m\)*\$//"; }

# Ctrl+L brings back the screen exactly as it was before the noise.
expect_redrawn() {
  vm_settled
  shown >"$VM_TMP/screen.before"
  garble
  vm_wait_for "line noise"
  vm_keys C-l
  VM_ARG1=$1
  vm_wait_until 'shown >"$VM_TMP/screen.after"; cmp -s "$VM_TMP/screen.after" "$VM_TMP/screen.before"' \
    "the screen redrawn exactly ($VM_ARG1; screen.before, screen.after)"
}

for run in "xterm-256color C.UTF-8" "tmux-256color C.UTF-8" "$VM_MONO_TERM C.UTF-8" "linux C"; do
  set -- $run
  VM_LANG=$2 vm_start_menu "$1"
  expect_redrawn "$1, menu bar"
  # Ctrl+L is not a key for the program: the bar is where it was.
  vm_keys l
  vm_wait_for "User Def. #2"
  expect_redrawn "$1, pull-down"
  vm_exit_via_menu "User Def. #2"
  vm_expect_terminal_restored
  vm_tmux kill-server
done
# A ride for the chart: day number, 10 miles in 40 minutes, weight 170, pulse 60.
ride() { vm_ride_record "$1" 840000000020 0 40 1 1 1 1 1 1 1 170 60; }
cd "$VM_WORK" || exit 1
for f in Bike Starts Finishes Routes Weather User1 User2; do printf 'Item\r\nAdd New Option\r\n' > "$f.VM"; done
{ ride 33938; ride 33939; } > Velomar.dat

# The Pulse chart, and back to the menu with its pull-down open on Pulse.
pulse_chart() {
  vm_keys p
  vm_wait_for "Report on ALL RIDES?"
  vm_type y
  vm_wait_gone "Graphic Reports"
  vm_keys Space
  vm_wait_for "Graphic Reports"
}

vm_start_menu
vm_keys g
vm_wait_for "Pulse"
pulse_chart
vm_wait_for "►Pulse"
vm_wait_row 25 "a ride journal for cyclists"   # the last row: the whole screen is back
vm_settled
menu=$(vm_screen)
pulse_chart
vm_wait_until '[ "$(vm_screen)" = "$menu" ]' "the menu as it was before the chart"
expect_redrawn "after a chart"

# Larger, too small and back: the screen as before. The stop at a size too
# small shows when the program has taken the resizes, so the menu seen at the
# end is its own repaint and no late one can overwrite the noise below.
vm_resize 100 30
vm_resize 70 20
vm_wait_for "at least 80 columns"
vm_resize 80 25
vm_wait_until '[ "$(vm_screen)" = "$menu" ]' "the menu as it was before the resize"
expect_redrawn "after a resize"
vm_exit_via_menu "Pulse"
vm_pass
