#!/bin/bash
# Ctrl+Z suspends the program the way full-screen terminal programs do: the
# shell gets its terminal back as it was, and `fg` brings back the screen as it
# was left, every cell of it, with the keys and the mouse working again.
. "$(dirname "$0")/lib.sh"

# The menu with a pull-down open, so more than the main screen must come back.
open_pull_down() {
  vm_skip_to_menu
  vm_keys d
  vm_wait_for "Add Ride"
  vm_settled
  shown >"$VM_TMP/screen.before"
}

# The screen with its colours. A colour change at the end of a line concerns
# only the blanks tmux leaves out, which look the same in any colour.
shown() { vm_screen_colour | sed -e "s/\(\x1b\[[0-9;]*m\)*\$//"; }

expect_same_screen() {
  VM_ARG1=$1
  vm_wait_until 'shown >"$VM_TMP/screen.after"; cmp -s "$VM_TMP/screen.after" "$VM_TMP/screen.before"' \
    "the screen as it was $VM_ARG1 (screen.before, screen.after)"
}

VM_JOB_CONTROL=1 vm_start
open_pull_down
vm_keys C-z
vm_wait_for "Stopped"
[ "$(vm_pane_flag alternate_on)" = 0 ] || vm_fail "alternate screen still on while suspended"
[ "$(vm_pane_flag mouse_all_flag)" != 1 ] || vm_fail "mouse reports still on while suspended"
# The shell's tty is the one the program found.
vm_type "stty -g > $VM_TMP/stty.suspended; echo suspended-ok"
vm_keys Enter
vm_wait_for "suspended-ok"
cmp -s "$VM_TMP/stty.before" "$VM_TMP/stty.suspended" ||
  vm_fail "tty settings while suspended: $(cat "$VM_TMP/stty.suspended"), before $(cat "$VM_TMP/stty.before")"
vm_type "fg"
vm_keys Enter
expect_same_screen "after fg"
[ "$(vm_pane_flag mouse_all_flag)" = 1 ] || vm_fail "mouse reports not on again after fg"
# Typed keys reach the program one by one again: Esc closes the pull-down.
vm_keys Escape
vm_wait_gone "Add Ride"
vm_keys d
vm_wait_for "Add Ride"
# Suspended twice, resized meanwhile: the screen fits the new window.
vm_keys C-z
vm_wait_for "Stopped"
vm_resize 100 30
vm_type "fg"
vm_keys Enter
vm_wait_for "Add Ride"
vm_row 2 | grep -q "^│   Velomar" || vm_fail "row 2 after a resize while suspended: $(vm_row 2)"
vm_resize 80 25
expect_same_screen "after a resize while suspended"
vm_exit_via_menu "Add Ride"
vm_expect_terminal_restored
vm_tmux kill-server

# Started in the background, it stops before it touches the terminal, and
# `fg` starts it as usual.
VM_JOB_CONTROL=1 VM_BACKGROUND=1 vm_start
vm_wait_until 'grep -q "^[0-9]* ([^)]*) T" "/proc/$VM_PID/stat"' "the program to stop in the background"
vm_expect_not "Velomar"
[ "$(vm_pane_flag alternate_on)" = 0 ] || vm_fail "the alternate screen was entered from the background"
vm_type "fg"
vm_keys Enter
vm_skip_to_menu
vm_exit_via_menu
vm_expect_terminal_restored
vm_tmux kill-server

# Stopped by someone else (SIGSTOP cannot be caught) while the terminal was
# changed under it: continued, it takes the terminal back and shows its screen.
vm_start
open_pull_down
vm_signal STOP
tty=$(vm_tmux display-message -p -t "$VM_SESSION" '#{pane_tty}')
stty -F "$tty" sane
vm_tmux send-keys -t "$VM_SESSION" -R
vm_tmux clear-history -t "$VM_SESSION"
printf '\033[?1049l\033[2J\033[Hsomeone else was here' >"$tty"
vm_wait_for "someone else was here"
vm_signal CONT
expect_same_screen "after SIGCONT"
# One key, no Enter: the tty is in the program's modes again.
vm_keys Escape
vm_wait_gone "Add Ride"
vm_exit_via_menu
vm_expect_terminal_restored
vm_pass
