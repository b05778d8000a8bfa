"""Several pages and one long page, as a user reads them:
- several pages named on the command line open cascaded, so each shows its
  title bar and a double click on it brings that page to the full window;
- after a jump to a "#name" link Page Down goes on down from the anchor and
  End scrolls to the end, also once a click placed the caret before the jump;
- a page no wider than the window does not scroll sideways, a wider one does."""
import os
import shutil
import sys
import tempfile
from collections import Counter

from xdrive import Session, skip_unless_ready, check, diff_box, find_colour

skip_unless_ready()

LINK_BLUE = (0, 0, 255)
work = tempfile.mkdtemp(prefix="brelvo-pagewins-")


def write(name, title, body):
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write(f"<html><head><title>{title}</title></head><body>{body}</body></html>\n")
    return path


paras = "".join(f"<p>Paragraph {i} with some words in it.</p>\n" for i in range(60))
long_page = write("long.html", "Long Page",
                  '<p><a href="#middle">to the middle</a></p>\n' + paras +
                  '<h2><a name="middle">Middle</a></h2>\n' + paras + paras +
                  "<pre>" + "wide " * 60 + "</pre>\n")
short_page = write("short.html", "Short Page", "<p>" + "A few lines of words that wrap. " * 30 + "</p>")
pages = [write(f"p{i}.html", f"Page {i}", f"<p>Page {i}.</p>") for i in (1, 2, 3)]


def thumb_top(img):
    """The top of the vertical scroll bar's thumb: the first pixel down the
    bar's middle column that is not the trough's colour."""
    w, h = img.size
    x = w - 7
    col = [img.getpixel((x, y)) for y in range(120, h - 60)]
    trough = Counter(col).most_common(1)[0][0]
    for i, p in enumerate(col):
        if p != trough and i > 2:
            return 120 + i
    return None


def pane_box(img):
    w, h = img.size
    return (10, 110, w - 30, h - 70)


try:
    with Session(sys.argv[1], [long_page]) as s:
        w = s.wait_window("[Long Page]")
        s.move(w, 400, 300)
        s.key("shift")  # closes the banner, places no caret
        s.wait_gone("About ")
        s.settle(0.5)
        img = s.screenshot(w)
        link = find_colour(img, LINK_BLUE, (0, 100, 300, 200))
        check(link is not None, "the link shows")
        lx, ly = (link[0] + link[2]) // 2, (link[1] + link[3]) // 2

        def jump_then_keys(what):
            s.click(w, lx, ly)
            s.settle(0.5)
            at_anchor = thumb_top(s.screenshot(w))
            s.key("Next")
            after = thumb_top(s.screenshot(w))
            check(after > at_anchor, f"{what}: Page Down goes on from the anchor (thumb {at_anchor} -> {after})")
            return after

        after = jump_then_keys("no caret")
        s.key("End")
        end = thumb_top(s.screenshot(w))
        check(end > after, f"End scrolls to the end (thumb {after} -> {end})")
        s.key("Home")
        check(thumb_top(s.screenshot(w)) < after, "Home scrolls to the top")

        # A click in the text near the top places the caret, then the jump.
        s.key("ctrl+Home")
        s.click(w, 300, ly + 40)
        jump_then_keys("caret placed before")

        # The page is wider than the window: the bar's right arrow moves it.
        iw, ih = img.size
        before = s.screenshot(w)
        s.click(w, iw - 22, ih - 36, repeat=3)
        moved = diff_box(before.crop(pane_box(before)), s.screenshot(w).crop(pane_box(before)))
        check(moved is not None, "a wide page scrolls sideways by the bar's arrow")

    with Session(sys.argv[1], [short_page]) as s:
        w = s.wait_window("[Short Page]")
        s.move(w, 400, 300)
        s.key("shift")
        s.wait_gone("About ")
        s.settle(0.5)
        before = s.screenshot(w)
        iw, ih = before.size
        s.click(w, iw - 22, ih - 36, repeat=3)
        s.click(w, iw - 80, ih - 36)
        after = s.screenshot(w)
        d = diff_box(before.crop(pane_box(before)), after.crop(pane_box(before)))
        check(d is None, f"a page no wider than the window does not scroll sideways (moved {d})")

    with Session(sys.argv[1], pages) as s:
        name = os.path.basename(sys.argv[1])
        w = s.wait(lambda: [x for x in s.windows(name) if not s.title(x).startswith("About")],
                   what="the main window")[0]
        s.move(w, 400, 300)
        s.key("shift")
        s.wait_gone("About ")
        s.settle(1)
        check(s.title(w) == name, f"no page fills the window ({s.title(w)!r})")
        # The first page's title bar is the top row of the window area.
        s.click(w, 300, 31, repeat=2)
        s.wait(lambda: "[Page 1]" in s.title(w), what="the first page brought to the full window")
        check(True, "the first of several pages shows its title bar and can be brought forward")
finally:
    shutil.rmtree(work, ignore_errors=True)
