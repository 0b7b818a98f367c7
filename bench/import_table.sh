#!/usr/bin/env bash
# Import of an exported ride table of 1,000,000 rows into an empty folder, as
# whole processes: wall time and peak memory against reading the file (cat),
# against writing and syncing the ride file it makes (dd conv=fsync, what the
# save alone costs at the least) and against the journal's own memory (export
# of the same journal, which loads every ride). Runs each five times and takes
# the fastest.
#   bench/import_table.sh [VELOMAR] [ROWS]   (default build/bench/src/velomar, 1000000)
set -euo pipefail
velomar=$(realpath "${1:-build/bench/src/velomar}")
rows=${2:-1000000}
work=$(mktemp -d "${TMPDIR:-/tmp}/velomar-import-table-XXXXXX")
trap 'rm -rf "$work"' EXIT
export TZ=UTC0
python3 - "$work/rides.csv" "$rows" <<'PY'
import sys, datetime
path, rows = sys.argv[1], int(sys.argv[2])
bikes = ["Road", "Gravel", "City bike", ""]
weather = ["Sunny", '"Rain, wind"', ""]
start = datetime.date(1980, 1, 1)
with open(path, "w", newline="") as out:
    out.write("date,bike,miles,hours,minutes,start,finish,route,weather,user1,user2,weight,pulse\r\n")
    for i in range(rows):
        day = start + datetime.timedelta(days=i // 60)
        out.write("%s,%s,%.2f,%d,%d,,,,%s,,,%s,\r\n" % (day.isoformat(), bikes[i % 4], 5 + (i % 4000) / 100,
                                                      i % 3, 1 + i % 59, weather[i % 3], "160" if i % 7 == 0 else ""))
PY
best() {  # best "command..." -> "seconds kilobytes" of the fastest of five runs
  local b="" line start end
  for _ in 1 2 3 4 5; do
    start=$EPOCHREALTIME
    /usr/bin/time -o "$work/time" -f "%M" "$@" >/dev/null 2>&1 || true
    end=$EPOCHREALTIME
    line="$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }') $(tail -1 "$work/time")"
    if [ -z "$b" ] || awk -v a="${line% *}" -v c="${b% *}" 'BEGIN { exit !(a < c) }'; then b=$line; fi
  done
  echo "$b"
}
import_once() { rm -rf "$work/journal"; mkdir "$work/journal"; "$velomar" --dir "$work/journal" import "$work/rides.csv"; }
export -f import_once
export velomar work
read -r read_s read_kb < <(best cat "$work/rides.csv")
read -r import_s import_kb < <(best bash -c import_once)
read -r save_s save_kb < <(best dd if="$work/journal/Velomar.dat" of="$work/copy.dat" bs=64k conv=fsync)
read -r export_s export_kb < <(best "$velomar" --dir "$work/journal" export)
bytes=$(stat -c %s "$work/rides.csv")
awk -v r="$rows" -v b="$bytes" -v rs="$read_s" -v is="$import_s" -v ik="$import_kb" -v ek="$export_kb" -v ss="$save_s" 'BEGIN {
  printf "rows %d, file %.1f MB\n", r, b / 1e6
  printf "read (cat)        %7.3f s\n", rs
  printf "ride file (dd)    %7.3f s   %.1fx reading (writing and syncing it alone)\n", ss, ss / rs
  printf "import            %7.3f s   %.1fx reading   peak %6.1f MiB  %5.1f bytes a row\n", is, is / rs, ik / 1024, ik * 1024 / r
  printf "export            peak %6.1f MiB  %5.1f bytes a row (the journal loaded)\n", ek / 1024, ek * 1024 / r
  printf "import above the journal: %.1f bytes a row\n", (ik - ek) * 1024 / r
}'
