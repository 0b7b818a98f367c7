#!/bin/sh
# A CUPS backend for the print tests. Without arguments it describes itself;
# for a job it appends the document, byte for byte, to the file named in
# DEVICE_URI after the scheme, then adds one line to FILE.jobs so a test can
# tell that the job is complete.
if [ $# -eq 0 ]; then
  echo 'file velomar-capture "Unknown" "Velomar test capture"'
  exit 0
fi
out=${DEVICE_URI#*:}
part=$out.part.$$
if [ $# -ge 6 ]; then
  cat "$6" >"$part" || exit 1
else
  cat >"$part" || exit 1
fi
cat "$part" >>"$out" && rm -f "$part" || exit 1
echo "job $1 $3" >>"$out.jobs"
exit 0
