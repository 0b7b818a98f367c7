#!/usr/bin/env bash
# Checks that no function of the program (src/) runs over 60 lines, blank lines
# and comments included: a longer one mixes steps that want names of their own.
# Reads the compile commands of the build folder given; prints each offender
# with its length; exit 1 when any, or when clang-tidy cannot read a file.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:?usage: check_function_length.sh BUILD_DIR}
limit=60
# clang-tidy does not know every warning option GCC is given.
report=$(find "$top/src" -name '*.cpp' -print0 |
  xargs -0 -P6 -n4 clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option \
    --checks='-*,readability-function-size' \
    --config="{CheckOptions: [{key: readability-function-size.LineThreshold, value: $limit}]}" 2>&1) || {
  echo "$report" | grep -E '^/.*: error: ' | head -20 >&2 || true
  echo "clang-tidy could not check every file" >&2
  exit 1
}
long=$(echo "$report" | grep -E "warning: function '.*' exceeds|note: [0-9]+ lines including" | paste - - |
  sed -E "s#^$top/##; s/: warning: function '([^']*)'.*note: ([0-9]+) lines.*/: \1, \2 lines/") || true
if [ -n "$long" ]; then
  echo "functions over $limit lines:"
  echo "$long"
  exit 1
fi
