"""The MiniWeb window's clipboard keys as a user presses them: a click on a
page's icon selects it, Ctrl+C copies it and Ctrl+V pastes it back into the
same MiniWeb, which writes a second copy of the file under a fresh name."""
import os
import shutil
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, press_miniweb_button, count_colour as count, colour_groups

skip_unless_ready()

OLIVE = (153, 153, 51)      # a mutual link
PAGE_LINES = (64, 64, 128)  # the text lines of a page icon


def clusters(img, rgb):
    """Centres of the groups of pixels of one colour (one per icon)."""
    return [g[:2] for g in colour_groups(img, rgb)]


def copies(site):
    return sorted(n for n in os.listdir(site) if n in ("about1.html", "news1.html"))


with tempfile.TemporaryDirectory() as d:
    site = os.path.join(d, "site")
    shutil.copytree(os.path.join(os.environ["BRELVO_FIXTURES"], "miniweb", "site"), site)
    with Session(sys.argv[1], [os.path.join(site, "index.html")]) as s:
        w = s.wait_window("[Site Home]")
        s.wait_gone("About brelvo", 20)
        width, height, rows = press_miniweb_button(s, w)
        s.wait(lambda: s.windows("MiniWeb: "), 20, "the MiniWeb window")
        shot = s.wait(lambda: (lambda im: im if count(im, OLIVE) > 10 else None)(s.screenshot(w)), 20,
                      "the graph to be drawn")
        pages = clusters(shot, PAGE_LINES)
        check(len(pages) >= 2, f"the other pages' icons show ({len(pages)} found)")
        x, y = pages[0]
        s.click(w, x, y)
        s.settle(0.5)
        s.key("ctrl+c")
        s.settle(0.3)
        s.key("ctrl+v")
        made = s.wait(lambda: copies(site), 20, "the pasted copy on disk")
        name = made[0]
        original = name.replace("1.html", ".html")
        with open(os.path.join(site, name), "rb") as f1, open(os.path.join(site, original), "rb") as f2:
            check(f1.read() == f2.read(), f"{name} is a byte-for-byte copy of {original}")
        check(s.running(), "the program is still running")
