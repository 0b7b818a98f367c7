#!/usr/bin/env bash
# export --output on a full disk (a small tmpfs the test mounts, nearly filled
# to several levels) ends with the file's name and the system's reason, exit 3:
# the old output is intact and no temporary file is left. A full or closed
# standard output ends the same way.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/cli_lib.sh"

cd "$VM_WORK" || exit 1
printf 'Road\r\nGravel, wet\r\nAdd New Option\r\n' >Bike.VM
for f in Starts Finishes Routes Weather User1 User2; do printf 'Add New Option\r\n' >"$f.VM"; done
# 2,048 rides of 12.5 miles: an export of 88 KB (CSV) and 330 KB (JSON).
vm_ride_record 33938 840000000048 1 5 2 >Velomar.dat
for _ in $(seq 11); do cat Velomar.dat Velomar.dat >rides.tmp && mv rides.tmp Velomar.dat; done
cli_run whole --dir "$VM_WORK" export
cli_expect_rc 0 whole
size=$(wc -c <"$VM_TMP/whole.out")
[ "$size" -gt 80000 ] || vm_fail "the export is only $size bytes"

# Standard output full or closed.
"$VELOMAR" --dir "$VM_WORK" export >/dev/full 2>"$VM_TMP/full.err" && vm_fail "export to /dev/full exited 0"
rc=$?
[ "$rc" = 3 ] || vm_fail "export to /dev/full: exit $rc, expected 3"
grep -qF 'while writing "standard output": No space left on device' "$VM_TMP/full.err" ||
  vm_fail "no reason for the full standard output: $(cat "$VM_TMP/full.err")"
"$VELOMAR" --dir "$VM_WORK" summary >/dev/full 2>"$VM_TMP/sumfull.err" && vm_fail "summary to /dev/full exited 0"
grep -qF 'while writing "standard output": No space left on device' "$VM_TMP/sumfull.err" ||
  vm_fail "no reason for summary's full standard output: $(cat "$VM_TMP/sumfull.err")"
rc=0
"$VELOMAR" --dir "$VM_WORK" export >&- 2>"$VM_TMP/closed.err" || rc=$?
[ "$rc" = 3 ] || vm_fail "export to a closed standard output: exit $rc, expected 3 ($(cat "$VM_TMP/closed.err"))"
grep -qF 'while writing "standard output"' "$VM_TMP/closed.err" ||
  vm_fail "no message for the closed standard output: $(cat "$VM_TMP/closed.err")"

if [ "$(id -u)" != 0 ] || ! unshare -m sh -c "mount -t tmpfs -o size=64k tmpfs '$VM_TMP'" 2>/dev/null; then
  echo "SKIP [$VM_NAME]: a full disk needs root to mount a tmpfs in a mount namespace (unshare -m)"
  vm_pass
fi

# In a mount namespace of its own: a 256 KB tmpfs with an old export on it,
# filled to leave FREE KB, then the export; the results are copied out.
DISK=$VM_TMP/disk
mkdir -p "$DISK"
for free in 0 4 8 16 32 48 64 80; do
  for format in csv json; do
    name=$format-$free
    ASAN_OPTIONS="log_path=$VM_TMP/asan:detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:log_path=$VM_TMP/asan" \
      unshare -m bash -c '
        disk=$1 free=$2 format=$3 name=$4 velomar=$5 work=$6 tmp=$7
        mount -t tmpfs -o size=256k tmpfs "$disk" || exit 90
        printf "old export\n" >"$disk/rides.$format"
        used=$(df -k --output=used "$disk" | tail -1)
        dd if=/dev/zero of="$disk/filler" bs=1k count=$((256 - used - free)) status=none 2>/dev/null
        rc=0
        "$velomar" --dir "$work" export --format "$format" --output "$disk/rides.$format" \
          </dev/null >/dev/null 2>"$tmp/$name.err" || rc=$?
        echo "$rc" >"$tmp/$name.rc"
        ls -A "$disk" >"$tmp/$name.ls"
        cp "$disk/rides.$format" "$tmp/$name.left"
      ' _ "$DISK" "$free" "$format" "$name" "$VELOMAR" "$VM_WORK" "$VM_TMP"
    rc=$(cat "$VM_TMP/$name.rc" 2>/dev/null || echo none)
    [ "$rc" = 3 ] || vm_fail "$name: exit $rc, expected 3 ($(cat "$VM_TMP/$name.err" 2>/dev/null))"
    grep -qF "while writing \"$DISK/rides.$format\": No space left on device" "$VM_TMP/$name.err" ||
      vm_fail "$name: no message naming the file and the reason: $(cat "$VM_TMP/$name.err")"
    grep -q terminate "$VM_TMP/$name.err" && vm_fail "$name: aborted: $(cat "$VM_TMP/$name.err")"
    [ "$(cat "$VM_TMP/$name.left")" = "old export" ] || vm_fail "$name: the old output was changed"
    [ "$(sort "$VM_TMP/$name.ls" | tr '\n' ' ')" = "filler rides.$format " ] ||
      vm_fail "$name: left behind: $(tr '\n' ' ' <"$VM_TMP/$name.ls")"
  done
done
vm_pass
