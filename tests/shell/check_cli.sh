#!/bin/sh
# The program's command line as a user meets it: --help and --version answer
# without a display; with no display the program says so in one line and
# exits 1 instead of aborting.
set -u
bin="$1"
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin" --help); rc=$?
check "--help exits 0" '[ $rc -eq 0 ]'
check "--help prints the usage" 'echo "$out" | grep -q "^Usage: brelvo"'

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin" --version); rc=$?
check "--version exits 0" '[ $rc -eq 0 ]'
check "--version prints the version" '[ "$out" = "brelvo 2.0" ]'

err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin" page.html 2>&1 >/dev/null); rc=$?
check "no display exits 1" '[ $rc -eq 1 ]'
check "no display says so in one line" '[ "$err" = "brelvo: cannot open the display (is DISPLAY set?)" ]'

# A display named but not there: the same line, not Qt's abort.
err=$(env -u WAYLAND_DISPLAY DISPLAY=:87 QT_QPA_PLATFORM=xcb "$bin" 2>&1 >/dev/null); rc=$?
check "unreachable display exits 1" '[ $rc -eq 1 ]'
check "unreachable display says so in one line" '[ "$err" = "brelvo: cannot open the display (is DISPLAY set?)" ]'
exit $fail
