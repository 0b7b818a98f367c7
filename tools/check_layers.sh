#!/usr/bin/env bash
# Checks that every include in src/ points down the layers (or stays in its own
# folder), and that no header of the terminal, the printer, chafa or POSIX is
# included above src/platform. Prints each offending line; exit 1 when any.
set -euo pipefail
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../src" && pwd)
# Lowest first. Folders on one line are side by side and must not include each other.
layers=(base platform screen widgets core exchange rides reports lists help cli)
rank() {
  local i
  for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo 99
}
bad=0
while IFS= read -r -d '' file; do
  rel=${file#"$src"/}
  folder=${rel%%/*}
  [ "$folder" = "$rel" ] && folder=top
  own=$([ "$folder" = top ] && echo 100 || rank "$folder")
  while IFS= read -r line; do
    inc=${line#*\"}
    inc=${inc%%\"*}
    target=${inc%%/*}
    [ "$target" = "$inc" ] && continue
    [ "$target" = "$folder" ] && continue
    if [ "$(rank "$target")" -ge "$own" ]; then
      echo "upward include: $rel: $line"
      bad=1
    fi
  done < <(grep -E '^#include "' "$file" || true)
  if [ "$own" -gt "$(rank platform)" ]; then
    while IFS= read -r line; do
      echo "system header above the platform: $rel: $line"
      bad=1
    done < <(grep -E '^#include <(curses|ncurses|term|cups/|chafa|glib|unistd|fcntl|dirent|termios|poll|signal|pwd|sys/)' "$file" || true)
  fi
done < <(find "$src" -name '*.cpp' -print0 -o -name '*.h' -print0)
exit $bad
