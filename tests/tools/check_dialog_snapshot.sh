#!/bin/sh
# dialog_snapshot's command line: usage, a rejected option, and the system's
# reason when a picture cannot be written.
# Usage: check_dialog_snapshot.sh DIALOG_SNAPSHOT WORK_DIR
tool=$1 work=$2
rm -rf "$work" && mkdir -p "$work" || exit 1
fail=0
"$tool" --help >"$work/out.txt" 2>&1 || { echo "FAIL: --help exits $?"; fail=1; }
grep -q "^usage: dialog_snapshot" "$work/out.txt" || { echo "FAIL: --help prints no usage"; fail=1; }
"$tool" --bogus x >"$work/out.txt" 2>&1
[ $? = 2 ] || { echo "FAIL: an unknown option is not refused with 2"; fail=1; }
grep -q "unknown option --bogus" "$work/out.txt" || { echo "FAIL: the unknown option is not named"; fail=1; }
"$tool" 101 "$work/no/such/dir/x.png" >"$work/out.txt" 2>&1
[ $? = 1 ] || { echo "FAIL: an unwritable picture does not exit 1"; fail=1; }
grep -q "cannot write $work/no/such/dir/x.png: No such file or directory" "$work/out.txt" ||
  { echo "FAIL: no reason for the failed write"; cat "$work/out.txt"; fail=1; }
[ $fail = 0 ] && echo "dialog_snapshot command line: all passed"
exit $fail
