#!/bin/sh
# html_roundtrip's command line: its three modes on a small page, usage and
# exit codes, and the system's reason when a file cannot be read.
# Usage: check_html_roundtrip.sh HTML_ROUNDTRIP WORK_DIR
tool=$1 work=$2
rm -rf "$work" && mkdir -p "$work" || exit 1
fail=0
page="$work/page.html"
printf '<HTML><BODY><P>one <B>two</B></P></BODY></HTML>\n' >"$page"
run() {  # run CODE DESCRIPTION -- ARGS...: the exit code; out.txt and err.txt kept
  want=$1 what=$2
  shift 3
  "$tool" "$@" >"$work/out.txt" 2>"$work/err.txt"
  got=$?
  [ "$got" = "$want" ] || { echo "FAIL: $what: exit $got, wanted $want"; cat "$work/err.txt"; fail=1; }
}
has() {  # has FILE TEXT DESCRIPTION
  grep -q -- "$2" "$1" || { echo "FAIL: $3: no \"$2\" in"; cat "$1"; fail=1; }
}

run 0 "write back" -- "$page"
has "$work/out.txt" "two" "write back"
run 0 "check" -- --check "$page"
run 0 "tree" -- --tree "$page"
[ -s "$work/out.txt" ] || { echo "FAIL: tree: nothing printed"; fail=1; }

run 0 "--help" -- --help
has "$work/out.txt" "usage: html_roundtrip" "--help prints the usage on standard output"
run 2 "no arguments" --
has "$work/err.txt" "usage: html_roundtrip" "no arguments"
run 2 "unknown option" -- --chek "$page"
has "$work/err.txt" "unknown option --chek" "unknown option"
run 2 "check and tree together" -- --check --tree "$page"

# Output that cannot be written is a failure, not a silent success.
if [ -w /dev/full ]; then
  "$tool" "$page" >/dev/full 2>"$work/err.txt"
  got=$?
  [ "$got" = 2 ] || { echo "FAIL: write to a full device: exit $got, wanted 2"; fail=1; }
  has "$work/err.txt" "cannot write $page: No space left on device" "write to a full device"
fi

run 2 "missing file" -- "$work/no-such.html"
has "$work/err.txt" "cannot read $work/no-such.html: No such file or directory" "missing file"
run 2 "a folder" -- "$work"
has "$work/err.txt" "Is a directory" "a folder"
# A name after -- is a file even when it looks like an option.
run 2 "file named like an option" -- -- --check
has "$work/err.txt" "cannot read --check" "file after --"

[ $fail = 0 ] && echo "html_roundtrip command line: all passed"
exit $fail
