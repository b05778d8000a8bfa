"""The frameset editor with the mouse: the border between the navigation
and the content frame of a copy of the fixture frameset is dragged 60
pixels to the right; the border shows there, and the saved page's COLS
says so. Undo puts the border back and the page saved again has its old
COLS. Then File > New FrameSet: a frame dragged out of the right edge of
its single frame shows a border between two frames; Undo takes it away."""
import os
import re
import shutil
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, find_colour

skip_unless_ready()

SITE = os.path.join(os.environ.get("BRELVO_FIXTURES", "tests/fixtures"), "frames")
NAV, HOME = (255, 255, 204), (204, 255, 204)
LIGHT, FACE, DARK = (0xEE, 0xEE, 0xEE), (0xC0, 0xC0, 0xC0), (0x66, 0x66, 0x66)


def border_x(img, y):
    """The x of the vertical frame border crossing row y (its bevel: two
    light columns, two of the face, two dark), or None."""
    px = img.load()
    want = [LIGHT, LIGHT, FACE, FACE, DARK, DARK]
    for x in range(img.width - 6):
        if all(px[x + i, y] == want[i] for i in range(6)):
            return x
    return None


def cols_of(path):
    with open(path, "rb") as f:
        m = re.search(rb'COLS="([^"]*)"', f.read(), re.I)
    return m.group(1).decode() if m else None


def answer_bad_html(s):
    """The first edit of a page the reader had to mend asks once: OK."""
    if s.windows("Bad HTML"):
        box = s.windows("Bad HTML")[0]
        _, _, bw, bh = s.geometry(box)
        s.click(box, bw // 6, bh - 22)
        s.wait_gone("Bad HTML")


work = tempfile.mkdtemp(prefix="brelvo-fsedit-")
try:
    site = os.path.join(work, "frames")
    shutil.copytree(SITE, site)
    index = os.path.join(site, "index.html")
    with Session(sys.argv[1], [index]) as s:
        w = s.wait_window("[Frame Site]")
        _, _, width, height = s.geometry(w)
        s.click(w, width - 100, height - 100)  # closes the splash, inside the content frame
        s.wait(lambda: (lambda img: find_colour(img, NAV) and find_colour(img, HOME))(s.screenshot(w)), 15,
               "both frames of the frameset")
        row = height // 2
        bx = s.wait(lambda: border_x(s.screenshot(w), row), 10, "the border between the frames")

        # Press on the border, drag 60 pixels right in steps, release.
        s.move(w, bx + 2, row)
        s.settle(0.2)
        s.xdo("mousedown", 1)
        for dx in (10, 25, 40, 55, 60):
            s.move(w, bx + 2 + dx, row)

        def dotted():
            # The outline's left side runs down the content frame where the
            # border will go: black and white pixels in turn.
            img = s.screenshot(w)
            px = img.load()
            seen = {px[bx + 60, y] for y in range(row - 10, row + 10)}
            return (0, 0, 0) in seen and (255, 255, 255) in seen
        s.wait(dotted, 10, "the dotted outline of the border being dragged")
        check(True, "the drag outline shows over the content frame")
        s.xdo("mouseup", 1)
        s.settle(0.5)
        answer_bad_html(s)
        moved = s.wait(lambda: (lambda x: x if x is not None and x != bx else None)(border_x(s.screenshot(w), row)),
                       10, "the border in its new place")
        check(moved == bx + 60, f"the border moved 60 pixels (from {bx} to {moved})")

        s.move(w, width // 2, row)
        s.key("ctrl+s")
        s.wait(lambda: cols_of(index) not in (None, "200,*"), 15, "the page saved with its new COLS")
        cols = cols_of(index)
        check(cols.startswith("260,") and cols.endswith("*"), f"the saved COLS holds the new size ({cols})")

        s.key("ctrl+z")
        s.wait(lambda: border_x(s.screenshot(w), row) == bx, 10, "the border back in its old place after Undo")
        s.key("ctrl+s")
        s.wait(lambda: cols_of(index) == "200,*", 15, "the page saved with its old COLS after Undo")
        check(True, "Undo brings the old COLS back")

        # A new frameset page: one frame, the frameset outlined in magenta
        # as the selected view (or the frame ringed in red as the active one).
        # After the answered "Bad HTML" box the menu keys reach the menu
        # bar only once the window was clicked again.
        s.click(w, width - 100, height - 100)
        s.key("alt+f")
        s.key("f")
        s.wait(lambda: "Frame Site" not in s.title(w), 15, "the new frameset page's window")
        RED, MAGENTA = (255, 0, 0), (255, 0, 255)

        def right_edge():
            img = s.screenshot(w)
            px = img.load()
            xs = [x for x in range(img.width // 2, img.width) if px[x, row] in (RED, MAGENTA)]
            return xs[-1] if xs and border_x(img, row) is None else None

        edge = s.wait(right_edge, 15, "the single frame of the new frameset")
        s.move(w, edge, row)
        s.settle(0.2)
        s.xdo("mousedown", 1)
        for dx in (20, 80, 150, 200):
            s.move(w, edge - dx, row)
        s.xdo("mouseup", 1)
        s.settle(0.5)
        answer_bad_html(s)
        split = s.wait(lambda: border_x(s.screenshot(w), row), 10, "a border between two frames")
        check(abs(split - (edge - 200)) <= 12, f"the new frame begins where the drag ended ({split}, {edge - 200})")
        s.move(w, width // 3, row)
        s.key("ctrl+z")
        s.wait(lambda: border_x(s.screenshot(w), row) is None, 10, "one frame again after Undo")
        check(True, "a frame dragged out of a new frameset's edge, and taken back by Undo")
    print("PASS")
finally:
    shutil.rmtree(work, ignore_errors=True)
