# A private CUPS scheduler for the print tests, sourced after lib.sh.
#
#   pq_start             starts cupsd on a socket of its own (no TCP port, its
#                        own configuration, spool and state under $PQ_DIR) and
#                        points this shell and the program at it (CUPS_SERVER)
#   pq_add_queue NAME    a raw queue whose jobs land in $PQ_DIR/NAME.out;
#                        it becomes the default destination
#   pq_jobs NAME         how many jobs the queue has finished
#   pq_wait_jobs NAME N  waits until it has finished N
#   pq_stop              stops cupsd and removes the backend (also on exit)
#
# cupsd must run as root so that it can run the capture backend as root
# (mode 0700) and write the output wherever the test says.

PQ_DIR=
PQ_PID=
PQ_BACKEND=

pq_stop() {
  if [ -n "$PQ_PID" ]; then
    kill "$PQ_PID" 2>/dev/null || true
    local i
    for i in $(seq 1 100); do kill -0 "$PQ_PID" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$PQ_PID" 2>/dev/null || true
    PQ_PID=
  fi
  if [ -n "$PQ_BACKEND" ]; then
    rm -f "$PQ_BACKEND"
    PQ_BACKEND=
  fi
}

pq_start() {
  command -v cupsd >/dev/null 2>&1 || vm_fail "cupsd is not installed (apt-get install cups)"
  command -v lpadmin >/dev/null 2>&1 || vm_fail "lpadmin is not installed (apt-get install cups-client)"
  # Short: a socket path may not pass 107 characters.
  PQ_DIR=$(mktemp -d /tmp/vmpq.XXXXXX)
  chmod 755 "$PQ_DIR"
  mkdir -p "$PQ_DIR/etc" "$PQ_DIR/spool" "$PQ_DIR/cache" "$PQ_DIR/state" "$PQ_DIR/tmp" "$PQ_DIR/log" "$PQ_DIR/home"
  cat >"$PQ_DIR/cupsd.conf" <<CONF
LogLevel warn
Listen $PQ_DIR/cups.sock
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cat >"$PQ_DIR/cups-files.conf" <<CONF
ServerRoot $PQ_DIR/etc
RequestRoot $PQ_DIR/spool
CacheDir $PQ_DIR/cache
StateDir $PQ_DIR/state
TempDir $PQ_DIR/tmp
ErrorLog $PQ_DIR/log/error_log
AccessLog $PQ_DIR/log/access_log
PageLog $PQ_DIR/log/page_log
User lp
Group lp
SystemGroup root
CONF
  # The backend's name is its URI scheme; one per run, so parallel tests do not meet.
  local scheme=vmcap$$
  PQ_BACKEND=/usr/lib/cups/backend/$scheme
  install -m 0700 "$(dirname "${BASH_SOURCE[0]}")/capture_backend.sh" "$PQ_BACKEND" ||
    vm_fail "could not install the capture backend"
  PQ_SCHEME=$scheme

  # Everything libcups reads is ours: the server, and no lpoptions of the user.
  export CUPS_SERVER=$PQ_DIR/cups.sock
  export HOME=$PQ_DIR/home
  unset PRINTER LPDEST

  cupsd -f -c "$PQ_DIR/cupsd.conf" -s "$PQ_DIR/cups-files.conf" >"$PQ_DIR/log/cupsd.out" 2>&1 &
  PQ_PID=$!
  vm_wait_until 'lpstat -r 2>/dev/null | grep -q "is running"' "cupsd to answer" 20
}

pq_add_queue() {
  local name=$1
  : >"$PQ_DIR/$name.out"
  lpadmin -p "$name" -E -v "$PQ_SCHEME:$PQ_DIR/$name.out" -m raw >"$PQ_DIR/log/lpadmin.out" 2>&1 ||
    vm_fail "lpadmin could not add $name: $(cat "$PQ_DIR/log/lpadmin.out")"
  lpadmin -d "$name" >>"$PQ_DIR/log/lpadmin.out" 2>&1 || vm_fail "lpadmin could not make $name the default"
  [ "$(lpstat -d)" = "system default destination: $name" ] || vm_fail "default destination: $(lpstat -d)"
}

pq_jobs() {
  if [ -f "$PQ_DIR/$1.out.jobs" ]; then wc -l <"$PQ_DIR/$1.out.jobs"; else echo 0; fi
}

pq_wait_jobs() {
  # Expanded now: vm_wait_until's own arguments are $1 and $2 when it evaluates.
  vm_wait_until "[ \"\$(pq_jobs $1)\" -ge $2 ]" "$2 finished job(s) on $1" 20
}

# Runs after lib.sh's own clean-up has been chained in.
pq_cleanup() {
  pq_stop
  if [ -n "$PQ_DIR" ]; then
    if [ "${VM_KEEP:-0}" = 1 ] || { [ "$VM_FAILED" = 1 ] && [ "${VM_KEEP_FAILED:-0}" = 1 ]; }; then
      echo "kept $PQ_DIR" >&2
    else
      rm -rf "$PQ_DIR"
    fi
  fi
}
trap 'pq_cleanup; vm_cleanup' EXIT
