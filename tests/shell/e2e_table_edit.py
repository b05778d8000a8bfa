"""Table editing through the keys: Table > Create Table makes a 2 x 2 table
at the caret, typed text goes into its first cell, Table > Alter > Insert
Row adds a row above the caret's, and File > Save writes the table: the
saved file read back holds it."""
import os
import re
import shutil
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check

skip_unless_ready()

folder = tempfile.mkdtemp(prefix="brelvo-table-")
page = os.path.join(folder, "grid.html")
with open(page, "w") as f:
    f.write("<HTML><HEAD><TITLE>Grid Page</TITLE></HEAD><BODY><P>Above the table</P></BODY></HTML>\n")

try:
    with Session(sys.argv[1], [page]) as s:
        w = s.wait_window("[Grid Page]")
        _, _, width, height = s.geometry(w)
        s.click(w, width // 2, height // 2)  # closes the splash
        s.settle(0.5)
        # The caret at the end of the page's only line (the page's text
        # starts near the pane's top left; a click right of it ends the line).
        s.wait(lambda: s.title(w) and "[Grid Page]" in s.title(w), 10, "the page window")
        s.click(w, width - 60, 150)
        s.settle(0.3)
        s.key("End")
        s.settle(0.3)
        # Table > Create Table: the Table dialog, OK with its 2 x 2.
        s.key("alt+t")
        s.settle(0.4)
        s.key("c")
        dlg = s.wait_window("Table", 15)
        check(dlg != w, "the Table dialog opens")
        s.key("Return")
        s.wait(lambda: not [x for x in s.windows("Table") if x != w], 15, "the Table dialog closing")
        s.move(w, width // 2, height // 2)
        s.settle(0.5)
        s.type("abc")
        s.settle(0.5)
        # A click on the status line makes the window the active one again
        # after the dialog (there is no window manager to do it), so its
        # menu keys work, and leaves the caret where it is.
        s.click(w, width // 2, height - 6)
        s.settle(0.3)
        # Table > Alter > Insert Row: a row above the caret's (Alter is the
        # menu's second entry, Insert Row the first of its own).
        for k in ("alt+t", "Down", "Right", "Return"):
            s.key(k)
            s.settle(0.6)
        s.key("ctrl+s")

        def saved():
            with open(page) as f:
                t = f.read().upper()
            return "<TABLE" in t and "ABC" in t
        s.wait(saved, 20, "the saved page with its table")
        with open(page) as f:
            text = f.read()
        flat = re.sub(r"\s+", "", text)
        check("Above the table" in text, "the page keeps its own text")
        check(flat.upper().count("<TR>") == 3, f"the table has three rows: {flat!r}")
        check(flat.upper().count("<TD>") >= 6, "every row has two cells")
        rows = re.findall(r"<TR>(.*?)</TR>", flat, re.I)
        check(len(rows) == 3 and "abc" not in rows[0] and "abc" in rows[1],
              f"the new row stands above the row typed in: {rows!r}")
finally:
    shutil.rmtree(folder, ignore_errors=True)
print("PASS")
