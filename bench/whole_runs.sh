#!/usr/bin/env bash
# Whole runs of the binary, start-up included, beside what they cannot beat:
#   start    velomar --version, summary and export of a one-ride journal, and
#            import --dry-run of a one-row CSV, beside /bin/true
#   summary  of 1,000,000 rides, beside reading the ride file (cat > /dev/null)
#   export   of 1,000,000 rides to a file, CSV and JSON, beside dd conv=fsync
#            of the same bytes (written and synced as a replaced file is)
# Every command runs RUNS times (default 21), the commands of one row in turn
# (A B A B ...), and the row prints each one's median wall time in ms and the
# ratio of the medians ([1]/[n]). With two binaries, both are in every row, so a before
# and after are measured side by side.
#
#   bench/whole_runs.sh [--runs N] BINARY [BASELINE_BINARY]
#   bench/whole_runs.sh --compare OLD NEW   the outputs of both on generated
#                        journals (export CSV/JSON, summary by every grouping),
#                        byte for byte
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=21
compare=0
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --compare) compare=1; shift ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { sed -n '2,20p' "$0"; exit 2; }
new=$(realpath "$1")
old=${2:+$(realpath "$2")}
scratch=$(mktemp -d "${TMPDIR:-/var/tmp}/velomar-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TZ=UTC0

python3 "$here/make_journal.py" "$scratch/big" 1000000
python3 "$here/make_journal.py" "$scratch/small" 1
printf 'date,bike,miles,hours,minutes,start,finish,route,weather,user1,user2,weight,pulse\r\n2020-03-25,Road,12.5,1,0,,,,,,,,\r\n' \
  >"$scratch/one.csv"

if [ "$compare" = 1 ]; then
  [ -n "$old" ] || { echo "--compare needs OLD and NEW" >&2; exit 2; }
  python3 "$here/make_journal.py" "$scratch/mixed" 300000 --mixed
  python3 "$here/make_journal.py" "$scratch/ordered" 300000 --mixed --ordered
  differ=0
  for journal in big mixed ordered; do
    for args in "export" "export --format json" "summary" "summary --by month" "summary --format csv" \
      "summary --by month --format csv --from 1900-01-02 --to 12/31/77" "summary --by bike" "summary --by start" \
      "summary --by finish" "summary --by route" "summary --by weather --format csv" "summary --by user1" \
      "summary --by user2"; do
      # shellcheck disable=SC2086
      if cmp -s <("$old" --dir "$scratch/$journal" $args 2>&1) <("$new" --dir "$scratch/$journal" $args 2>&1); then
        echo "same      $journal: velomar $args"
      else
        echo "DIFFERENT $journal: velomar $args"
        differ=1
      fi
    done
    for format in csv json; do
      "$old" --dir "$scratch/$journal" export --format $format --output "$scratch/old.$format"
      "$new" --dir "$scratch/$journal" export --format $format --output "$scratch/new.$format"
      if cmp -s "$scratch/old.$format" "$scratch/new.$format"; then
        echo "same      $journal: velomar export --format $format --output FILE ($(wc -c <"$scratch/new.$format") bytes)"
      else
        echo "DIFFERENT $journal: velomar export --format $format --output FILE"
        differ=1
      fi
    done
  done
  exit $differ
fi

# ms of one run of "$@", output thrown away.
run_ms() {
  local start end
  start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 </dev/null || true
  end=$EPOCHREALTIME
  echo "$(((${end/./} - ${start/./}) / 10))" # hundredths of a ms
}
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] / 100 }'; }

# row NAME -- CMD... [-- CMD...]...: the commands in turn, RUNS times each.
row() {
  local name=$1
  shift
  local -a cmds=()
  local cmd="" arg
  for arg in "$@"; do
    if [ "$arg" = -- ]; then
      [ -n "$cmd" ] && cmds+=("$cmd")
      cmd=""
    else
      cmd+="$(printf '%q ' "$arg")"
    fi
  done
  [ -n "$cmd" ] && cmds+=("$cmd")
  local i c
  local -a files=()
  for c in "${!cmds[@]}"; do files+=("$scratch/times.$c"); : >"${files[$c]}"; done
  for c in "${!cmds[@]}"; do eval "${cmds[$c]}" >/dev/null 2>&1 </dev/null || true; done # warm-up
  for ((i = 0; i < runs; i++)); do
    for c in "${!cmds[@]}"; do eval "run_ms ${cmds[$c]}" >>"${files[$c]}"; done
  done
  local line="$name:" base=""
  for c in "${!cmds[@]}"; do
    local m
    m=$(median <"${files[$c]}")
    [ -z "$base" ] && base=$m
    line+="  [$((c + 1))] $m ms"
    [ "$c" -gt 0 ] && line+=" ([1]/[$((c + 1))] = $(awk -v a="$base" -v b="$m" 'BEGIN { printf "%.2f", a / b }'))"
  done
  echo "$line"
}

binaries=("$new")
[ -n "$old" ] && binaries+=("$old")
echo "medians of $runs interleaved runs; [1] ${binaries[0]}${old:+, [2] $old}; last: the baseline"
run_row() { # run_row NAME BASELINE... -- ARGS for velomar
  local name=$1
  shift
  local -a base=() args=()
  while [ "$1" != -- ]; do base+=("$1"); shift; done
  shift
  args=("$@")
  local -a all=()
  local b
  for b in "${binaries[@]}"; do all+=(-- "$b" "${args[@]}"); done
  row "$name" "${all[@]}" -- "${base[@]}"
}
run_row "start --version" /bin/true -- --version
run_row "start summary (1 ride)" /bin/true -- --dir "$scratch/small" summary
run_row "start export (1 ride)" /bin/true -- --dir "$scratch/small" export
run_row "start import --dry-run (1 row)" /bin/true -- --dir "$scratch/small" import --dry-run "$scratch/one.csv"
run_row "summary 1,000,000 rides" cat "$scratch/big/Velomar.dat" -- --dir "$scratch/big" summary
run_row "summary --by month" cat "$scratch/big/Velomar.dat" -- --dir "$scratch/big" summary --by month
"$new" --dir "$scratch/big" export --output "$scratch/bytes.csv"
"$new" --dir "$scratch/big" export --format json --output "$scratch/bytes.json"
for format in csv json; do
  run_row "export $format 1,000,000 rides ($(($(wc -c <"$scratch/bytes.$format") / 1000000)) MB)" \
    dd if="$scratch/bytes.$format" of="$scratch/dd.out" bs=64k conv=fsync status=none -- \
    --dir "$scratch/big" export --format "$format" --output "$scratch/out.$format"
done
