"""A table made of selected paragraphs through the keys: Edit > Select All
over three paragraphs, Table > Create Table proposes one row of three
cells, OK puts each paragraph into a cell, and File > Save writes the
table: the saved file read back holds the three cells in order."""
import os
import re
import shutil
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check

skip_unless_ready()

folder = tempfile.mkdtemp(prefix="brelvo-tablefrom-")
page = os.path.join(folder, "three.html")
with open(page, "w") as f:
    f.write("<HTML><HEAD><TITLE>Three Page</TITLE></HEAD><BODY><P>first</P><P>second</P><P>third</P>"
            "</BODY></HTML>\n")

try:
    with Session(sys.argv[1], [page]) as s:
        w = s.wait_window("[Three Page]")
        _, _, width, height = s.geometry(w)
        s.click(w, width // 2, height // 2)  # closes the splash
        s.settle(0.5)
        s.wait(lambda: s.title(w) and "[Three Page]" in s.title(w), 10, "the page window")
        s.click(w, width // 2, height // 2)
        s.settle(0.3)
        s.key("ctrl+a")
        s.settle(0.3)
        # Table > Create Table: the Table dialog proposes 1 x 3; OK.
        s.key("alt+t")
        s.settle(0.4)
        s.key("c")
        dlg = s.wait_window("Table", 15)
        check(dlg != w, "the Table dialog opens")
        s.key("Return")
        s.wait(lambda: not [x for x in s.windows("Table") if x != w], 15, "the Table dialog closing")
        s.move(w, width // 2, height // 2)
        s.settle(0.5)
        s.click(w, width // 2, height - 6)
        s.settle(0.3)
        s.key("ctrl+s")

        def saved():
            with open(page) as f:
                return "<TABLE" in f.read().upper()
        s.wait(saved, 20, "the saved page with its table")
        with open(page) as f:
            flat = re.sub(r"\s+", "", f.read())
        rows = re.findall(r"<TR>(.*?)</TR>", flat, re.I)
        check(len(rows) == 1, f"one row: {flat!r}")
        cells = re.findall(r"<TD>(.*?)</TD>", rows[0] if rows else "", re.I)
        check(cells == ["first", "second", "third"], f"a paragraph in each cell, in order: {flat!r}")
finally:
    shutil.rmtree(folder, ignore_errors=True)
print("PASS")
