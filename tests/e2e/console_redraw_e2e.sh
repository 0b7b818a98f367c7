#!/bin/bash
# Ctrl+L: whatever garbled the window, the whole screen comes back exactly,
# colours included, on a colour terminal and on the Linux console in a
# locale without UTF-8 (line drawing through the terminal's own set).
. "$(dirname "$0")/lib.sh"

# Writes over the pane behind the program's back, as another program would.
garble() {
  local tty
  tty=$(vm_tmux display-message -p -t "$VM_SESSION" '#{pane_tty}')
  printf '\033[2J\033[1;31;42mline noise\033[12;30H\033[7m more noise \033[0m' >"$tty"
}

# Ctrl+L brings back the screen as it was before the noise: the same text,
# and each time the same colours. (A blank's foreground does not show, so an
# update may leave it as it was: the colours are compared between redraws.)
redraw_after_noise() {
  garble
  vm_wait_for "line noise"
  vm_keys C-l
  VM_ARG1=$2
  vm_wait_until '[ "$(vm_screen)" = "$VM_ARG1" ]' "the text redrawn exactly ($1)"
}
expect_redrawn() {
  local text colours
  text=$(vm_screen)
  redraw_after_noise "$1" "$text"
  colours=$(vm_screen_colour)
  redraw_after_noise "$1" "$text"
  [ "$(vm_screen_colour)" = "$colours" ] || vm_fail "the colours differ from one redraw to the next ($1)"
}

for run in "xterm-256color C.UTF-8" "linux C"; do
  set -- $run
  VM_LANG=$2 vm_start "$1"
  vm_skip_opening
  vm_wait_row 2 "ride Data"
  expect_redrawn "$1, menu bar"
  # Ctrl+L is not a key for the program: the bar is where it was.
  vm_keys l
  vm_wait_for "User Def. #2"
  expect_redrawn "$1, pull-down"
  vm_exit_via_menu "User Def. #2"
  vm_expect_terminal_restored
  vm_tmux kill-server
done
vm_pass
