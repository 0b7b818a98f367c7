#!/usr/bin/env bash
# Checks that the C++ sources of the program, the tests and the benchmarks are
# in the style of .clang-format; prints what differs and exits 1 when any does.
# `clang-format -i` on the named files puts them right.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 2>/dev/null ||
  find src tests bench -name '*.cpp' -o -name '*.h')
clang-format --dry-run --Werror "${files[@]}"
