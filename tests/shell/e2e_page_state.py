"""The page-state icon and Undo as a user sees them: in a fresh window the
Edit menu's Undo is greyed; typing into the page turns the icon to
"modified" and makes Undo black."""
import os
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, diff_box

skip_unless_ready()

ICON = (3, 44, 30, 72)  # the page-state icon at the left of the location row


def dark_pixels(img, box):
    """How many pixels of the box are near black (menu text that is enabled)."""
    px = img.load()
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if max(px[x, y]) < 70)


def undo_row(s, w):
    """Opens the Edit menu and gives its first row (Undo) as a screenshot
    crop; the menu is closed again."""
    s.click(w, 72, 8)
    popup = s.wait(lambda: [m for m in s.windows() if m != w and s.title(m) == "brelvo"], 10, "the Edit menu")[0]
    x, y, width, height = s.geometry(popup)
    shot = s.screenshot()
    s.key("Escape")
    s.wait(lambda: popup not in s.windows(), 10, "the Edit menu to close")
    return shot, (x + 20, y + 3, x + min(width, 120), y + 20)


with tempfile.TemporaryDirectory() as d:
    page = os.path.join(d, "page.html")
    with open(page, "w") as f:
        f.write("<HTML><HEAD><TITLE>Edit Me</TITLE></HEAD><BODY><P>Some text to edit here.</P></BODY></HTML>\n")
    with Session(sys.argv[1], [page]) as s:
        w = s.wait_window("[Edit Me]")
        s.wait_gone("About brelvo", 20)
        s.move(w, 400, 300)
        s.settle()
        shot, row = undo_row(s, w)
        check(dark_pixels(shot, row) == 0, "Undo is greyed before anything was done")
        before = s.screenshot(w)
        s.click(w, 300, 128)  # after the end of the line: the caret goes there
        s.type("xyz")
        s.wait(lambda: diff_box(before.crop(ICON), s.screenshot(w).crop(ICON)) is not None, 10,
               "the state icon to change")
        check(True, "typing turns the page-state icon to modified")
        shot, row = undo_row(s, w)
        check(dark_pixels(shot, row) > 0, "Undo is enabled once something was typed")
