#!/bin/sh
# The program on a real X display: under Xvfb with the xcb platform it opens
# a page named on its command line, and a window titled with the page's
# TITLE shows on the screen. Skipped (status 77) when xvfb-run is missing.
set -u
bin="$1"
page="$2"
title="$3"
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIP: xvfb-run is not installed (scripts/setup installs xvfb)"
  exit 77
fi
if ! command -v xwininfo >/dev/null 2>&1; then
  echo "SKIP: xwininfo is not installed (scripts/setup installs x11-utils)"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export BRELVO_BIN="$bin" BRELVO_PAGE="$page" BRELVO_TITLE="$title" BRELVO_DIR="$dir"
xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  QT_QPA_PLATFORM=xcb "$BRELVO_BIN" -userdir "$BRELVO_DIR" "$BRELVO_PAGE" >"$BRELVO_DIR/out.log" 2>&1 &
  pid=$!
  found=1
  i=0
  while [ $i -lt 160 ]; do
    # The page window opens maximised in the main window, whose title then
    # names the page: "brelvo - [TITLE]".
    if xwininfo -root -tree 2>/dev/null | grep -qF "[$BRELVO_TITLE]"; then found=0; break; fi
    if ! kill -0 $pid 2>/dev/null; then echo "the program ended early:"; cat "$BRELVO_DIR/out.log"; break; fi
    sleep 0.25
    i=$((i + 1))
  done
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
  if [ $found -ne 0 ]; then echo "no window titled \"$BRELVO_TITLE\" appeared"; xwininfo -root -tree 2>/dev/null | head -40; fi
  exit $found
'
