#!/bin/sh
# Crash recovery: the program edits a page, autosaves it and is killed
# with SIGKILL; started again it brings the page back modified, under its
# URL and with the edit, and saving it removes the autosave file.
driver="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
page="$dir/crash.html"
printf '<HTML><HEAD><TITLE>Crash</TITLE></HEAD><BODY><P>text</P></BODY></HTML>\n' > "$page"
mkdir -p "$dir/user"
"$driver" edit "$dir/user" "$page" > "$dir/edit.out" 2>"$dir/edit.err" &
pid=$!
i=0
while ! grep -q '^autosaved' "$dir/edit.out" 2>/dev/null; do
  i=$((i + 1))
  if [ $i -gt 300 ] || ! kill -0 $pid 2>/dev/null; then
    echo "the editing run did not autosave"; cat "$dir/edit.err"; kill -9 $pid 2>/dev/null; exit 1
  fi
  sleep 0.1
done
kill -9 $pid
wait $pid 2>/dev/null
"$driver" check "$dir/user" > "$dir/check.out" 2>"$dir/check.err" || { echo "check run failed"; cat "$dir/check.err"; exit 1; }
cat "$dir/check.out"
grep -qx "url $page" "$dir/check.out" || { echo "wrong URL"; exit 1; }
grep -qx "modified 1" "$dir/check.out" || { echo "not modified"; exit 1; }
grep -qx "text kept text" "$dir/check.out" || { echo "edit lost"; exit 1; }
grep -qx "saved 1" "$dir/check.out" || { echo "save failed"; exit 1; }
grep -qx "autosave file gone" "$dir/check.out" || { echo "autosave file left"; exit 1; }
grep -q "kept text" "$page" || { echo "page not written"; exit 1; }
exit 0
