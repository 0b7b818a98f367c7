#!/usr/bin/env bash
# cmake --install into a DESTDIR puts the program and its man page in place,
# and the man page tells every command, option, file and exit code.
set -euo pipefail
build=$1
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
for code in 0 3 4 64 65 75; do
  grep -qE "^\.B $code\b" "$man" || { echo "the man page does not list exit code $code"; exit 1; }
done
echo "installed: usr/bin/velomar usr/share/man/man1/velomar.1"
