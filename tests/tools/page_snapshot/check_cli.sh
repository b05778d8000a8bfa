#!/bin/sh
# page_snapshot's command line: a picture of a fixture page, and failures
# (exit 1, a message, nothing written) for each kind of bad argument.
# Usage: check_cli.sh PAGE_SNAPSHOT PAGES_DIR WORK_DIR
tool=$1 pages=$2 work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
fail=0
expect() {  # expect CODE DESCRIPTION -- ARGS...
  want=$1 what=$2
  shift 3
  "$tool" "$@" >"$work/out.txt" 2>"$work/err.txt"
  got=$?
  if [ "$got" != "$want" ]; then
    echo "FAIL: $what: exit $got, wanted $want"; cat "$work/err.txt"; fail=1
  elif [ "$want" != 0 ] && ! grep -q "page_snapshot: \|usage:" "$work/err.txt"; then
    echo "FAIL: $what: no message"; fail=1
  fi
}
png_ok() { head -c 8 "$1" | od -An -tx1 | tr -d ' \n' | grep -q '^89504e470d0a1a0a$'; }

expect 0 "default width" -- "$pages/text.html" "$work/text.png"
png_ok "$work/text.png" || { echo "FAIL: no PNG written"; fail=1; }
expect 0 "test font, width 300" -- --test-font "$pages/lists.html" "$work/lists.png" 300
png_ok "$work/lists.png" || { echo "FAIL: no PNG written with the test font"; fail=1; }
rm -f "$work/lists.png"
expect 0 "--width=300 before the names" -- --width=300 --test-font "$pages/lists.html" "$work/lists.png"
png_ok "$work/lists.png" || { echo "FAIL: no PNG written with --width=300"; fail=1; }
rm -f "$work/lists.png"
expect 0 "--width 300 after the names" -- "$pages/lists.html" "$work/lists.png" --width 300
png_ok "$work/lists.png" || { echo "FAIL: no PNG written with --width 300"; fail=1; }
expect 0 "--help" -- --help
grep -q "^usage: page_snapshot" "$work/out.txt" || { echo "FAIL: --help prints no usage"; fail=1; }

echo keep >"$work/keep.png"
expect 1 "missing page" -- "$work/no-such-page.html" "$work/keep.png"
expect 1 "width not a number" -- "$pages/text.html" "$work/keep.png" wide
expect 1 "width 0" -- "$pages/text.html" "$work/keep.png" 0
expect 1 "width too large" -- "$pages/text.html" "$work/keep.png" 20000
expect 1 "--width=0" -- --width=0 "$pages/text.html" "$work/keep.png"
expect 1 "width with trailing text" -- "$pages/text.html" "$work/keep.png" 400px
[ "$(cat "$work/keep.png")" = keep ] || { echo "FAIL: a failed run changed its output file"; fail=1; }

expect 1 "output in a missing folder" -- "$pages/text.html" "$work/no/such/dir/out.png"
grep -q "cannot write $work/no/such/dir/out.png: No such file or directory" "$work/err.txt" ||
  { echo "FAIL: a failed write gives no reason"; cat "$work/err.txt"; fail=1; }
mkdir -p "$work/a-folder.png"
expect 1 "output is a folder" -- "$pages/text.html" "$work/a-folder.png"
grep -q "Is a directory" "$work/err.txt" || { echo "FAIL: no reason for the folder"; cat "$work/err.txt"; fail=1; }
[ -d "$work/a-folder.png" ] || { echo "FAIL: the folder in the way was replaced"; fail=1; }
leftovers=$(ls -A "$work" | grep -v -e '^text.png$' -e '^lists.png$' -e '^keep.png$' \
            -e '^a-folder.png$' -e '^out.txt$' -e '^err.txt$')
[ -z "$leftovers" ] || { echo "FAIL: files left behind: $leftovers"; fail=1; }

expect 2 "no arguments" --
expect 2 "too many arguments" -- a b 1 2
expect 2 "unknown option" -- --test-fnot "$pages/text.html" "$work/keep.png"
grep -q "unknown option --test-fnot" "$work/err.txt" || { echo "FAIL: unknown option not named"; fail=1; }
expect 2 "two widths" -- --width=300 "$pages/text.html" "$work/keep.png" 400
[ "$(cat "$work/keep.png")" = keep ] || { echo "FAIL: a rejected command line changed its output file"; fail=1; }
[ $fail = 0 ] && echo "page_snapshot command line: all passed"
exit $fail
