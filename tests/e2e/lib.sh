# Shared helpers for the end-to-end tests: the real velomar binary in a
# detached tmux session on a private socket, in a fresh temporary directory.
#
# Use from a test script (bash):
#
#   . "$(dirname "$0")/lib.sh"
#   vm_start                         # 80x25, TERM=xterm-256color, cwd = $VM_WORK
#   vm_skip_opening                  # a key past the opening screen
#   vm_start_menu                    # both, then waits for the menu bar
#   vm_wait_for "Velomar"            # polls the screen, fails after $VM_TIMEOUT s
#   vm_keys Escape Down Enter        # tmux key names: Up Down Left Right Home End
#                                    # PPage NPage IC DC BSpace Tab BTab Escape
#                                    # Enter F1..F10 M-d C-Left ...
#   vm_type "Some text"              # literal characters
#   vm_screen / vm_screen_colour     # the pane as text / with colour escapes
#   vm_settled                       # before keeping a screen to compare with
#                                    # a later one: all the program sent is drawn
#   vm_key_alone Escape              # one key, taken before the next is sent
#   vm_wait_exit; echo "$VM_RC"      # the program's exit code
#   vm_pass
#
# The binary comes from $VELOMAR (CTest sets it) or the first argument of the
# script. Everything the run leaves behind sits in $VM_TMP, removed on exit
# unless VM_KEEP=1 (or the test failed and VM_KEEP_FAILED=1).
#
# Files in $VM_TMP: work/ (the program's current directory, $VM_WORK),
# pid (the program's process id), rc (its exit code), stderr (its standard
# error; standard output is the pane), asan.* (sanitizer reports, which fail
# the test), run.sh (the wrapper the pane runs).

set -u

# The checks below read the screen as UTF-8 text, whatever locale the test was
# started in (CI starts it with none). The program's own locale is VM_LANG.
export LANG=C.UTF-8 LC_ALL=C.UTF-8

VELOMAR=${VELOMAR:-${1:-}}
if [ -z "$VELOMAR" ]; then
  echo "lib.sh: set VELOMAR or pass the velomar binary as the first argument" >&2
  exit 2
fi
case $VELOMAR in /*) ;; *) VELOMAR=$PWD/$VELOMAR ;; esac
if [ ! -x "$VELOMAR" ]; then
  echo "lib.sh: $VELOMAR is not an executable" >&2
  exit 2
fi
if ! command -v tmux >/dev/null 2>&1; then
  echo "lib.sh: tmux is not installed" >&2
  exit 2
fi

# Seconds any wait may take. Only a failing test waits this long; a loaded
# two-core machine running the sanitized binary beside other tests needs
# several seconds where an idle one needs a fraction of one.
VM_TIMEOUT=${VM_TIMEOUT:-30}
VM_NAME=$(basename "$0" .sh)
VM_TMP=$(mktemp -d "${TMPDIR:-/tmp}/velomar-e2e.XXXXXX")
VM_WORK=$VM_TMP/work
# Each vm_start gets a tmux server of its own, on a socket no other test uses.
# A server told to stop (kill-server, or its last session killed) goes on
# shutting down after the command returns; a new session asked of that socket
# in the meantime reaches the dying server and fails.
VM_SOCKET_PREFIX=vm-$$-$RANDOM
VM_STARTS=0
VM_SOCKET=$VM_SOCKET_PREFIX-0
VM_SESSION=vm
VM_RC=
VM_FAILED=0
mkdir -p "$VM_WORK"
# The distance unit and the date order of whoever runs the tests never reach
# them: no config file and no variables, unless a test sets its own.
unset VELOMAR_UNITS VELOMAR_DATES
export XDG_CONFIG_HOME=$VM_TMP/config

vm_tmux() { tmux -L "$VM_SOCKET" -f /dev/null "$@"; }

vm_cleanup() {
  local n
  for n in $(seq 0 "$VM_STARTS"); do
    tmux -L "$VM_SOCKET_PREFIX-$n" kill-server >/dev/null 2>&1 || true
    # tmux leaves the socket file behind; one run of the tests makes dozens.
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$VM_SOCKET_PREFIX-$n"
  done
  if [ "${VM_KEEP:-0}" = 1 ] || { [ "$VM_FAILED" = 1 ] && [ "${VM_KEEP_FAILED:-0}" = 1 ]; }; then
    echo "kept $VM_TMP" >&2
  else
    rm -rf "$VM_TMP"
  fi
}
trap vm_cleanup EXIT
trap 'exit 130' INT TERM HUP

vm_log() { echo "[$VM_NAME] $*" >&2; }

# Prints the message and the current screen, then ends the test with failure.
vm_fail() {
  VM_FAILED=1
  echo "FAIL [$VM_NAME]: $*" >&2
  if vm_tmux has-session -t "$VM_SESSION" 2>/dev/null; then
    echo "---- screen ----" >&2
    vm_screen >&2 || true
    echo "----------------" >&2
  fi
  if [ -s "$VM_TMP/stderr" ]; then
    echo "---- stderr ----" >&2
    head -c 4000 "$VM_TMP/stderr" >&2
    echo "----------------" >&2
  fi
  exit 1
}

# Ends the test successfully, after checking that no sanitizer complained.
vm_pass() {
  vm_check_sanitizers
  echo "PASS [$VM_NAME]"
  exit 0
}

vm_check_sanitizers() {
  local f
  for f in "$VM_TMP"/asan.*; do
    [ -e "$f" ] || continue
    echo "---- $f ----" >&2
    head -c 6000 "$f" >&2
    VM_FAILED=1
    echo "FAIL [$VM_NAME]: sanitizer report" >&2
    exit 1
  done
}

# vm_start [TERM] [COLS] [ROWS]
# Starts velomar in a new detached session. After the program ends the pane
# keeps an interactive sh (prompt "$ "), so a test can check the terminal.
# VM_LANG (default C.UTF-8) is the locale the program runs in; VM_TERMINFO,
# if set, a directory of terminal descriptions searched first; VM_ASAN_OPTIONS,
# if set, more sanitizer options (handle_segv=0 lets a SIGSEGV take its course).
# VM_ARGS, if set, are the program's arguments (split at blanks, e.g.
# "--units km --dates dmy"). VM_ULIMIT_F, if set, is the file size limit the program runs under (sh's
# ulimit -f, in 512-byte blocks). VM_CAPTURE=1 records every byte the program
# sends to the terminal in $VM_TMP/output, from its first one. VM_JOB_CONTROL=1
# types the command at an interactive shell with job control, so the program is
# a job of its own: Ctrl+Z stops it and `fg` brings it back; with
# VM_BACKGROUND=1 as well, it is started in the background (`velomar &`).
# The tty settings just before the program and just after it are kept in
# $VM_TMP/stty.before and stty.after (stty -g).
vm_start() {
  local term=${1:-xterm-256color} cols=${2:-80} rows=${3:-25}
  VM_TERM=$term
  VM_STARTS=$((VM_STARTS + 1))
  VM_SOCKET=$VM_SOCKET_PREFIX-$VM_STARTS
  rm -f "$VM_TMP/rc" "$VM_TMP/pid" "$VM_TMP/go" "$VM_TMP/output" "$VM_TMP/stty.before" "$VM_TMP/stty.after"
  cat >"$VM_TMP/run.sh" <<EOF
#!/bin/sh
cd "$VM_WORK" || exit 1
export TERM='$term' LANG='${VM_LANG:-C.UTF-8}' LC_ALL='${VM_LANG:-C.UTF-8}'
${VM_TERMINFO:+export TERMINFO='$VM_TERMINFO'}
# Ctrl+C reaches the whole foreground group: this shell must outlive it to note the exit code.
trap : INT QUIT
${VM_CAPTURE:+while [ ! -e "$VM_TMP/go" ]; do sleep 0.05; done}
stty -g > "$VM_TMP/stty.before"
export ASAN_OPTIONS='log_path=$VM_TMP/asan:detect_leaks=1${VM_ASAN_OPTIONS:+:$VM_ASAN_OPTIONS}' UBSAN_OPTIONS='print_stacktrace=1:log_path=$VM_TMP/asan'
${VM_ULIMIT_F:+ulimit -f $VM_ULIMIT_F}
sh -c 'echo \$\$ > "$VM_TMP/pid"; exec "\$0" "\$@"' "$VELOMAR" ${VM_ARGS:-} 2>"$VM_TMP/stderr"
echo \$? > "$VM_TMP/rc.tmp"
stty -g > "$VM_TMP/stty.after"
mv "$VM_TMP/rc.tmp" "$VM_TMP/rc"
unset ASAN_OPTIONS UBSAN_OPTIONS
trap - INT QUIT
PS1='$ ' exec sh -i
EOF
  chmod +x "$VM_TMP/run.sh"
  local first="$VM_TMP/run.sh"
  VM_JOB=${VM_JOB_CONTROL:-0}
  if [ "$VM_JOB" = 1 ]; then
    first="env PS1='$ ' sh -i"
    # The lines of run.sh before and after the program, run by the shell itself.
    sed -n '/^cd /,/^export ASAN/p' "$VM_TMP/run.sh" >"$VM_TMP/setup.sh"
  fi
  # -u: the pane is UTF-8 whatever locale the test itself runs in.
  vm_tmux -u new-session -d -s "$VM_SESSION" -x "$cols" -y "$rows" "$first" ||
    vm_fail "tmux could not start"
  vm_tmux set-option -g status off >/dev/null
  vm_tmux set-option -g escape-time 0 >/dev/null
  vm_tmux set-window-option -g aggressive-resize off >/dev/null 2>&1 || true
  if [ "${VM_CAPTURE:-0}" = 1 ]; then
    vm_tmux pipe-pane -t "$VM_SESSION" "cat > '$VM_TMP/output'" || vm_fail "tmux could not record the pane"
    touch "$VM_TMP/go"
  fi
  if [ "$VM_JOB" = 1 ]; then
    vm_wait_for '$'
    vm_type ". '$VM_TMP/setup.sh'; sh -c 'echo \$\$ > \"$VM_TMP/pid\"; exec \"\$0\"' '$VELOMAR' 2>'$VM_TMP/stderr'${VM_BACKGROUND:+ &}"
    vm_keys Enter
  fi
  vm_wait_until '[ -s "$VM_TMP/pid" ]' "the program to start"
  VM_PID=$(cat "$VM_TMP/pid")
}

# What the program has sent so far contains these bytes (printf notation),
# e.g. vm_output_has '\033[?1003h'. Needs VM_CAPTURE=1.
vm_output_has() { LC_ALL=C grep -aqF -- "$(printf "$1")" "$VM_TMP/output"; }

# vm_wait_until 'shell condition' 'what' [timeout]: polls every 0.05 s.
vm_wait_until() {
  local cond=$1 what=$2 limit=${3:-$VM_TIMEOUT}
  local deadline=$(( $(date +%s%N) / 1000000 + limit * 1000 ))
  while ! eval "$cond"; do
    if [ $(( $(date +%s%N) / 1000000 )) -ge $deadline ]; then
      vm_fail "timed out after ${limit}s waiting for $what"
    fi
    sleep 0.05
  done
}

# The system calls a program sleeping until input is in: poll, ppoll.
case $(uname -m) in
  x86_64) VM_POLL_CALLS=" 7 271 " ;;
  aarch64) VM_POLL_CALLS=" 73 " ;;
  *) VM_POLL_CALLS= ;;
esac

# The program is asleep waiting for input, so it has handed all it had to
# show to the terminal. Where its system call cannot be read (another user,
# another architecture) a sleeping process is taken for one.
vm_waiting_for_input() {
  local call state
  if [ -n "$VM_POLL_CALLS" ] && read -r call _ 2>/dev/null <"/proc/$VM_PID/syscall"; then
    case $VM_POLL_CALLS in *" $call "*) return 0 ;; *) return 1 ;; esac
  fi
  state=$(sed 's/.*) //' "/proc/$VM_PID/stat" 2>/dev/null | cut -d' ' -f1)
  [ "$state" = S ]
}

# vm_key_alone KEY: sends one key and waits until the program has read it and
# waits for the next one with no key half read: an Esc with a key straight
# after it reads as Alt+key, and a loaded machine may leave the program
# asleep long enough for any pause to pass. Where the program's reads cannot
# be seen (another user, another architecture), a pause has to do.
vm_key_alone() {
  local before
  if [ -z "$VM_POLL_CALLS" ] || ! before=$(vm_bytes_read); then
    vm_keys "$1"
    sleep 0.3
    return
  fi
  vm_keys "$1"
  VM_ARG1=$before
  vm_wait_until '[ "$(vm_bytes_read)" -gt "$VM_ARG1" ] && vm_waiting_without_pending_input' "the program to take the key $1"
}
# Bytes the program has read so far, from any file (only the terminal, while a screen waits for keys).
vm_bytes_read() { sed -n 's/^rchar: //p' "/proc/$VM_PID/io" 2>/dev/null | grep .; }
# In poll with no time limit: no Esc waiting to learn whether a key follows it.
vm_waiting_without_pending_input() {
  local call _fds _n limit
  read -r call _fds _n limit _ 2>/dev/null <"/proc/$VM_PID/syscall" || return 1
  case $VM_POLL_CALLS in *" $call "*) ;; *) return 1 ;; esac
  # poll's limit is -1 milliseconds (an int: the register's upper half may be
  # either), ppoll's a null pointer.
  case $call:$limit in
    7:0xffffffff | 7:0xffffffffffffffff) return 0 ;;
    7:*) return 1 ;;
    *) [ "$limit" = 0x0 ] ;;
  esac
}

# vm_settled: waits until the screen holds everything the program has sent.
# tmux reads a large update in pieces, so a screen read right after a part of
# it showed up can be half old, half new. Once the program waits for input, a
# title written to its terminal comes after its last byte; when tmux shows
# that title, it has drawn all the bytes before it. The title is no cell.
VM_MARKS=0
vm_settled() {
  local tty
  tty=$(vm_tmux display-message -p -t "$VM_SESSION" '#{pane_tty}')
  vm_wait_until vm_waiting_for_input "the program to wait for input"
  VM_MARKS=$((VM_MARKS + 1))
  VM_MARK=settled-$VM_MARKS
  printf '\033]2;%s\033\\' "$VM_MARK" >"$tty"
  vm_wait_until '[ "$(vm_pane_flag pane_title)" = "$VM_MARK" ]' "tmux to draw all the program sent"
}

# Ride records for the test's own Velomar.dat, 31 bytes as the program stores
# them (links zero, numbers little-endian):
#   vm_ride_record DAY MILES [HOURS MINUTES BIKE START FINISH ROUTE WEATHER USER1 USER2 WEIGHT PULSE MARK]
# MILES is the 6-byte real as 12 hex digits (12.5 is 840000000048); item
# numbers default to 1, the other numbers to 0.
vm_ride_record() {
  local day=$1 miles=$2 i
  shift 2
  local hours=${1:-0} minutes=${2:-0} weight=${10:-0} pulse=${11:-0} mark=${12:-0}
  local items=("${3:-1}" "${4:-1}" "${5:-1}" "${6:-1}" "${7:-1}" "${8:-1}" "${9:-1}")
  printf '\x00\x00\x00\x00'
  for i in 0 8 16 24; do vm_byte $((day >> i)); done
  for i in 0 2 4 6 8 10; do printf "\\x${miles:$i:2}"; done
  vm_byte "$hours"
  vm_byte "$minutes"
  for i in "${items[@]}"; do vm_byte "$i"; done
  vm_byte "$weight"
  vm_byte $((weight >> 8))
  vm_byte "$pulse"
  vm_byte "$mark"
  printf '\x00\x00\x00\x00'
}
vm_byte() { printf "\\x$(printf %02x $(($1 & 255)))"; }
# A file's bytes as one line of hex digits.
vm_hex() { od -An -tx1 -v "$1" | tr -d ' \n'; }

# The pane as plain text, 25 lines (trailing blanks kept off by tmux).
vm_screen() { vm_tmux capture-pane -p -t "$VM_SESSION"; }
# The pane with the escape sequences of its colours and attributes.
vm_screen_colour() { vm_tmux capture-pane -p -e -t "$VM_SESSION"; }
# One row (1-based) as plain text.
vm_row() { vm_screen | sed -n "${1}p"; }
# One row (1-based) with colour escapes, starting from that row's own attributes.
vm_row_colour() { vm_tmux capture-pane -p -e -t "$VM_SESSION" -S $(($1 - 1)) -E $(($1 - 1)); }

vm_screen_has() { vm_screen | grep -qF -- "$1"; }

# vm_wait_for TEXT [timeout]: waits until TEXT is somewhere on the screen.
vm_wait_for() {
  VM_ARG1=$1
  vm_wait_until 'vm_screen_has "$VM_ARG1"' "\"$1\" on the screen" "${2:-$VM_TIMEOUT}"
}
# vm_wait_gone TEXT [timeout]: waits until TEXT has left the screen.
vm_wait_gone() {
  VM_ARG1=$1
  vm_wait_until '! vm_screen_has "$VM_ARG1"' "\"$1\" to leave the screen" "${2:-$VM_TIMEOUT}"
}
# vm_wait_row ROW TEXT [timeout]: waits until row ROW contains TEXT.
vm_wait_row() {
  VM_ARG1=$1 VM_ARG2=$2
  vm_wait_until 'vm_row "$VM_ARG1" | grep -qF -- "$VM_ARG2"' "\"$2\" on row $1" "${3:-$VM_TIMEOUT}"
}
# vm_expect TEXT: fails at once unless TEXT is on the screen now.
vm_expect() { vm_screen_has "$1" || vm_fail "expected \"$1\" on the screen"; }
vm_expect_not() { vm_screen_has "$1" && vm_fail "did not expect \"$1\" on the screen"; return 0; }

# Keys by tmux name; each argument is one key (or a literal word tmux does not know).
vm_keys() { vm_tmux send-keys -t "$VM_SESSION" "$@"; }
# Literal characters (UTF-8 is sent as typed).
vm_type() { vm_tmux send-keys -t "$VM_SESSION" -l -- "$1"; }
# Raw bytes as given by printf (e.g. vm_raw '\033[<0;10;1M').
vm_raw() {
  local hex
  hex=$(printf "$1" | od -An -tx1 | tr -s ' \n' ' ')
  # shellcheck disable=SC2086
  vm_tmux send-keys -t "$VM_SESSION" -H $hex
}

# Mouse, SGR encoding (the console asks for it); COL and ROW 1-based.
vm_mouse_move() { vm_raw "\033[<35;$1;$2M"; }
vm_click_left() { vm_raw "\033[<0;$1;$2M\033[<0;$1;$2m"; }
vm_click_right() { vm_raw "\033[<2;$1;$2M\033[<2;$1;$2m"; }
vm_wheel_up() { vm_raw "\033[<64;$1;$2M"; }
vm_wheel_down() { vm_raw "\033[<65;$1;$2M"; }

# The opening screen waits for a key; one key goes past it.
# VM_OPENING_TEXT, if set, is waited for first.
vm_skip_opening() {
  if [ -n "${VM_OPENING_TEXT:-}" ]; then vm_wait_for "$VM_OPENING_TEXT"; fi
  vm_wait_until 'vm_screen | grep -q "[^[:space:]]"' "the opening screen"
  vm_keys Space
}

# The menu bar is drawn, to its last title, and waits for a key.
vm_wait_menu_bar() { vm_wait_row 2 "Graphic Reports   Lists"; }

# A key past the opening screen, then the menu bar.
vm_skip_to_menu() {
  vm_skip_opening
  vm_wait_menu_bar
}

# vm_start_menu [TERM] [COLS] [ROWS]: how most tests begin. The program is
# started in the test's folder (vm_start, with the same settings), taken past
# the opening screen, and left at the menu bar.
vm_start_menu() {
  vm_start "$@"
  vm_skip_to_menu
}

# Resizes the window (tmux 3.x).
vm_resize() { vm_tmux resize-window -t "$VM_SESSION" -x "$1" -y "$2"; }

# A tmux pane flag, e.g. alternate_on, mouse_any_flag, mouse_sgr_flag,
# mouse_all_flag, cursor_flag, keypad_flag, keypad_cursor_flag.
vm_pane_flag() { vm_tmux display-message -p -t "$VM_SESSION" "#{$1}"; }

vm_running() { [ -n "${VM_PID:-}" ] && kill -0 "$VM_PID" 2>/dev/null; }

# vm_wait_exit [timeout]: waits for the program to end; sets VM_RC.
vm_wait_exit() {
  if [ "${VM_JOB:-0}" = 1 ] && [ ! -s "$VM_TMP/rc" ]; then
    vm_wait_until '! vm_running' "the program to exit" "${1:-$VM_TIMEOUT}"
    vm_type "echo \$? > '$VM_TMP/rc.tmp'; stty -g > '$VM_TMP/stty.after'; mv '$VM_TMP/rc.tmp' '$VM_TMP/rc'"
    vm_keys Enter
  fi
  vm_wait_until '[ -s "$VM_TMP/rc" ]' "the program to exit" "${1:-$VM_TIMEOUT}"
  VM_RC=$(cat "$VM_TMP/rc")
}
# vm_expect_exit CODE [timeout]
vm_expect_exit() {
  vm_wait_exit "${2:-$VM_TIMEOUT}"
  [ "$VM_RC" = "$1" ] || vm_fail "exit code $VM_RC, expected $1"
}

# Sends a signal to the program (TERM, HUP, INT, SEGV, ...).
vm_signal() { kill -s "$1" "$VM_PID"; }

# After the program ended: checks the pane is a working terminal again. The
# tty settings are the ones found before the program started, the alternate
# screen and mouse reporting are off, the shell prompt answers, and the tty
# echoes and is in canonical mode with output post-processing.
vm_expect_terminal_restored() {
  [ -s "$VM_TMP/rc" ] || vm_fail "the program is still running"
  local flag
  cmp -s "$VM_TMP/stty.before" "$VM_TMP/stty.after" ||
    vm_fail "tty settings changed: before $(cat "$VM_TMP/stty.before"), after $(cat "$VM_TMP/stty.after")"
  vm_type "stty -a > $VM_TMP/stty; echo restored-ok"
  vm_keys Enter
  vm_wait_for "restored-ok"
  # tmux reads the pane's output in its own time; the shell's answer comes
  # after everything the program sent, so the pane's modes are final now.
  [ "$(vm_pane_flag alternate_on)" = 0 ] || vm_fail "alternate screen still on"
  for flag in mouse_any_flag mouse_all_flag mouse_button_flag mouse_sgr_flag mouse_standard_flag; do
    [ "$(vm_pane_flag "$flag")" != 1 ] || vm_fail "$flag still on"
  done
  [ "$(vm_pane_flag cursor_flag)" = 1 ] || vm_fail "cursor still hidden"
  # What was typed must have been echoed by the tty.
  vm_screen_has "echo restored-ok" || vm_fail "typed text not echoed"
  vm_wait_until '[ -s "$VM_TMP/stty" ]' "stty output"
  local s
  s=$(tr '\n' ' ' <"$VM_TMP/stty")
  for flag in " icanon " " echo " " opost " " icrnl " " isig "; do
    case $s in *"$flag"*) ;; *) vm_fail "tty setting${flag}missing: $s" ;; esac
  done
}

# The colour escapes tmux shows for a row contain this SGR fragment, e.g.
# vm_row_has_sgr 2 '44' (blue background).
vm_row_has_sgr() {
  vm_row_colour "$1" | grep -qE -- "$(printf '\033')\[([0-9;]*;)?$2(;[0-9;]*)?m"
}

# A terminal without colours: vt100's terminfo has none.
VM_MONO_TERM=vt100

# The closing screen waits for a key too; one key goes past it.
vm_skip_closing() {
  vm_wait_for "${VM_CLOSING_TEXT:-Thank You}"
  vm_keys Space
}

# vm_exit_via_menu [TEXT]: leaves the program the rider's way and expects exit
# code 0. With a pull-down open (TEXT is shown in it), Esc closes it first;
# then Velomar, Exit, and a key past the closing screen. Esc goes on its own:
# followed at once by a letter it would be read as Alt+letter.
vm_exit_via_menu() {
  if [ -n "${1:-}" ]; then
    vm_keys Escape
    vm_wait_gone "$1"
  fi
  vm_keys v
  vm_wait_for "About Velomar"
  vm_keys e
  vm_skip_closing
  vm_expect_exit 0
}
