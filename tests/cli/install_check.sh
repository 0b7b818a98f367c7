#!/usr/bin/env bash
# cmake --install into a DESTDIR puts the program and its man page in place,
# and the man page tells every command, option, file and exit code (those of
# base/exit_codes.h, given as EXIT_CODES).
#   install_check.sh BUILD EXIT_CODES
set -euo pipefail
build=$1
exit_codes=$2
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
[ -x "$dest/usr/bin/velomar" ] || { echo "no usr/bin/velomar"; exit 1; }
man=$dest/usr/share/man/man1/velomar.1
[ -s "$man" ] || { echo "no usr/share/man/man1/velomar.1"; exit 1; }
"$dest/usr/bin/velomar" --version | grep -q "^Velomar Version" || { echo "the installed binary does not run"; exit 1; }
# The page as a reader sees it, without roff escapes.
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$man")
for word in import export summary recover --discard .Velomar.change --dir VELOMAR_DIR --help --version --bike --start --finish --route --weather \
  --user1 --user2 --dry-run --format --output --by --from --to csv json text year month TZ \
  Velomar.dat Bike.VM Starts.VM Finishes.VM Routes.VM Weather.VM User1.VM User2.VM \
  "date,bike,miles,hours,minutes,start,finish,route,weather,user1,user2,weight,pulse" \
  "group,rides,miles,minutes,mph"; do
  grep -qF -- "$word" <<<"$text" || { echo "the man page does not mention $word"; exit 1; }
done
# Each code on a line of its own or among others (".B 10, 12"); the signal's as "128 + n".
codes=$(sed -nE 's/^constexpr int (kExit[A-Za-z]+) = ([0-9]+);.*/\1 \2/p' "$exit_codes")
[ -n "$codes" ] || { echo "no exit codes read from $exit_codes"; exit 1; }
while read -r name code; do
  if [ "$name" = kExitBySignal ]; then listed="^\.B $code \+ n\b"; else listed="^\.B ([0-9]+, )*$code\b"; fi
  grep -qE "$listed" "$man" || { echo "the man page does not list exit code $code ($name)"; exit 1; }
done <<<"$codes"
echo "installed: usr/bin/velomar usr/share/man/man1/velomar.1"
