"""File > Open of a folder as a user does it: Ctrl+O opens the chooser, the
folder's path typed and the Open button pressed (Alt+N) webizes the folder
(it has no manifest), and the MiniWeb window shows its pages as a graph
with icons and link lines; a double click on a page's icon opens that page
in a page window."""
import os
import shutil
import sys
import tempfile

from xdrive import Session, Timeout, skip_unless_ready, check, count_colour as count, colour_groups

skip_unless_ready()

OLIVE = (153, 153, 51)      # a link both ways
PAGE_LINES = (64, 64, 128)  # the text lines of a page icon


def clusters(img, rgb):
    """Centres of the groups of pixels of one colour (one per icon)."""
    return [g[:2] for g in colour_groups(img, rgb)]


fixtures = os.environ["BRELVO_FIXTURES"]
with tempfile.TemporaryDirectory(prefix="brelvo-mwfolder-") as d:
    site = os.path.join(d, "site")
    shutil.copytree(os.path.join(fixtures, "miniweb", "site"), site)
    os.remove(os.path.join(site, "document.wdd"))  # a plain folder: webized
    with Session(sys.argv[1], [os.path.join(fixtures, "shell", "first.html")]) as s:
        w = s.wait_window("[First Page]")
        _, _, width, height = s.geometry(w)
        s.click(w, width // 2, height - 80)  # closes the splash
        s.wait_gone("About brelvo", 20)
        s.settle(0.3)
        s.key("ctrl+o")
        dlg = s.wait_window("Open")
        _, _, dw, dh = s.geometry(dlg)
        s.move(dlg, dw // 2, 10)  # keeps the X focus on the chooser
        s.settle(0.3)
        s.key("ctrl+a")
        s.type(site + "/")
        s.key("alt+n")  # "Ope~n"
        s.wait_gone("Open", 10)
        check(True, "the Open button on a folder closes the chooser")
        s.wait(lambda: s.windows("MiniWeb: "), 20, "the MiniWeb window")
        s.move(w, width // 2, height // 2)
        shot = s.wait(lambda: (lambda im: im if count(im, OLIVE) > 10 and len(clusters(im, PAGE_LINES)) >= 3
                               else None)(s.screenshot(w)), 25, "the webized graph to be drawn")
        check(count(shot, OLIVE) > 10, "the links both ways between the pages are drawn olive")
        pages = clusters(shot, PAGE_LINES)
        check(len(pages) >= 3, f"the three pages' icons show ({len(pages)} found)")
        check(not s.windows("[Site Home]") and not s.windows("[About]") and not s.windows("[News]"),
              "no page window opened for the folder itself")
        opened = None
        for x, y in pages:
            s.move(w, x, y)
            s.xdo("click", "--repeat", 2, "--delay", 60, 1)
            try:
                opened = s.wait(lambda: s.windows("[About]") or s.windows("[News]") or s.windows("[Site Home]"),
                                8, "the page opened by the double click")
                break
            except Timeout:
                continue
        check(bool(opened), "a double click on a page's icon opens the page in a page window")
print("ok")
