#!/bin/bash
# Terminals that are not a roomy colour xterm.
. "$(dirname "$0")/lib.sh"

# Standard input not a terminal: refused before the screen is touched.
out=$("$VELOMAR" </dev/null 2>&1)
rc=$?
[ "$rc" = 4 ] || vm_fail "stdin /dev/null gave exit code $rc, expected 4"
case $out in *"not a terminal"*) ;; *) vm_fail "no clear message: $out" ;; esac

# Terminals that cannot move the cursor are refused like an unknown type,
# with the tty as it was.
for refused in "dumb:cannot move the cursor" "no-such-terminal:is unknown"; do
  term=${refused%%:*}
  vm_start "$term"
  vm_expect_exit 4
  grep -qF "the terminal type \"$term\" ${refused#*:}" "$VM_TMP/stderr" ||
    vm_fail "$term: no clear message: $(cat "$VM_TMP/stderr")"
  vm_expect_terminal_restored
  vm_tmux kill-server
done

# The xterm modes (all-motion mouse, SGR mouse encoding, meta sends Esc) go
# only to terminals that send mouse reports, and are switched off at the end.
# The cursor is left in the terminal's own shape, not in the block the
# program showed.
modes_on='\033[?1003h \033[?1006h \033[?1036h'
modes_off='\033[?1003l \033[?1006l \033[?1036l'
for term in xterm-256color vt100; do
  VM_CAPTURE=1 vm_start_menu "$term"
  [ "$term" = vt100 ] && [ "$(vm_pane_flag mouse_all_flag)" = 1 ] && vm_fail "$term: mouse reports switched on"
  vm_exit_via_menu
  vm_expect_terminal_restored
  for seq in $modes_on $modes_off; do
    if [ "$term" = vt100 ]; then
      vm_output_has "$seq" && vm_fail "$term was sent $(printf %q "$(printf "$seq")")"
    else
      vm_output_has "$seq" || vm_fail "$term was not sent $(printf %q "$(printf "$seq")")"
    fi
  done
  if [ "$term" = xterm-256color ]; then
    # The last cursor shape sent is the terminal's default.
    last=$(LC_ALL=C grep -ao "$(printf '\033')\[[0-9] q" "$VM_TMP/output" | tail -1)
    [ "$last" = "$(printf '\033[0 q')" ] || vm_fail "the last cursor shape sent was $(printf %q "$last"), not the default"
  fi
  vm_tmux kill-server
done

# Too small: the request, then the screen once the window is large enough.
vm_start xterm-256color 70 20
vm_wait_for "at least 80 columns"
vm_resize 80 25
vm_wait_gone "at least 80 columns"
vm_skip_to_menu
vm_resize 60 25
vm_wait_for "at least 80 columns"
vm_resize 100 30
vm_wait_row 2 "ride Data"
# The screen stays at the top left of a larger window.
vm_row 2 | grep -q "^│   Velomar" || vm_fail "row 2 does not start at column 1"
vm_exit_via_menu
vm_expect_terminal_restored
vm_tmux kill-server

# No colours: the program still runs, with the menu readable.
vm_start_menu "$VM_MONO_TERM"
vm_row_has_sgr 2 44 && vm_fail "colours sent to a terminal without them"
vm_exit_via_menu
vm_expect_terminal_restored
vm_tmux kill-server

# Eight colours and 64 colour pairs (a plain xterm): still in colour, the
# yellow hot letters brown in bold.
vm_start_menu xterm
vm_row_has_sgr 5 44 || vm_fail "no blue background on an eight-colour terminal"
vm_row_has_sgr 2 33 || vm_fail "no yellow hot letter on an eight-colour terminal"
vm_row_has_sgr 2 1 || vm_fail "bright colours not bold on an eight-colour terminal"
vm_exit_via_menu
vm_tmux kill-server

# Sixteen colours and exactly 256 colour pairs (xterm-16color and the like):
# all sixteen, so the hot letters are the bright yellow itself.
mkdir -p "$VM_TMP/terminfo"
infocmp -x xterm-256color |
  sed -e '1,/^[a-z]/s/^xterm-256color|[^,]*,/xterm-16color|xterm with sixteen colours,/' \
      -e 's/colors#[0-9x]*/colors#16/' -e 's/pairs#[0-9x]*/pairs#256/' >"$VM_TMP/x16.src"
tic -x -o "$VM_TMP/terminfo" "$VM_TMP/x16.src" || vm_fail "tic could not compile the test entry"
VM_TERMINFO=$VM_TMP/terminfo vm_start_menu xterm-16color
vm_row_has_sgr 5 44 || vm_fail "no blue background on a sixteen-colour terminal"
vm_row_has_sgr 2 93 || vm_fail "the hot letters are not bright yellow on a sixteen-colour terminal"
vm_exit_via_menu
vm_tmux kill-server

# The Linux console's description gives no window size: the terminal's own is used.
vm_start_menu linux 90 30
vm_row_has_sgr 5 44 || vm_fail "no colours on the Linux console"
vm_exit_via_menu
vm_expect_terminal_restored
vm_tmux kill-server

# A locale that is not UTF-8: the terminal's line drawing and ASCII only.
VM_LANG=C vm_start_menu
vm_screen | LC_ALL=C grep -q '[^ -~]' && vm_fail "bytes outside ASCII on the screen"
# An empty input field is filled with the line-drawing set's bullets (capture
# shows them as the set's letter "~"), not with stars like a password.
vm_keys d
vm_wait_for "Delete Ride"
vm_keys a
vm_wait_for "Ride Info Input"
vm_keys m
vm_wait_for " Mileage "
vm_wait_row 13 " Mileage ~~~~~"
vm_row 13 | grep -qF "*" && vm_fail "stars in the empty field: $(vm_row 13)"
vm_keys Escape
vm_wait_for "Ride Info Input"
vm_keys q
vm_wait_gone "Ride Info Input"
vm_exit_via_menu "Delete Ride"
vm_pass
