# Helpers of the command-line end-to-end tests (sourced after lib.sh).

# cli_gpx START_EPOCH MINUTES HUNDREDTHS_OF_DEGREE > file.gpx
# A GPX 1.1 track of one segment heading north from 46 N, one point per
# hundredth of a degree of latitude (about 0.69 miles), evenly timed.
cli_gpx() {
  local start=$1 minutes=$2 steps=$3 i t
  printf '<?xml version="1.0" encoding="UTF-8"?>\n'
  printf '<gpx version="1.1" creator="e2e" xmlns="http://www.topografix.com/GPX/1/1"><trk><trkseg>\n'
  for ((i = 0; i <= steps; i++)); do
    t=$((start + minutes * 60 * i / steps))
    printf '<trkpt lat="%d.%02d" lon="14.00"><time>%s</time></trkpt>\n' $((46 + i / 100)) $((i % 100)) \
      "$(date -u -d "@$t" +%Y-%m-%dT%H:%M:%SZ)"
  done
  printf '</trkseg></trk></gpx>\n'
}

# cli_run NAME ARGS...: runs velomar without a terminal (stdin from /dev/null),
# standard output in $VM_TMP/NAME.out, standard error in $VM_TMP/NAME.err, the
# exit code in CLI_RC. Sanitizer reports go where vm_pass looks for them.
cli_run() {
  local name=$1
  shift
  CLI_RC=0
  ASAN_OPTIONS="log_path=$VM_TMP/asan:detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:log_path=$VM_TMP/asan" \
    "$VELOMAR" "$@" </dev/null >"$VM_TMP/$name.out" 2>"$VM_TMP/$name.err" || CLI_RC=$?
}

# cli_expect_rc CODE NAME: fails unless the last cli_run ended with CODE.
cli_expect_rc() {
  [ "$CLI_RC" = "$1" ] ||
    vm_fail "$2: exit code $CLI_RC, expected $1; stdout: $(head -c 800 "$VM_TMP/$2.out"); stderr: $(head -c 800 "$VM_TMP/$2.err")"
}

# A checksum of every file in a folder, names included.
cli_folder_sum() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0r sha256sum) | sha256sum; }
