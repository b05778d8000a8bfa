"""The MiniWeb window as a user sees it: the page window's MiniWeb button
opens the site of the page (its manifest beside it) as a graph with icons
and coloured link lines; a double click on another page's icon opens that
page in a page window."""
import os
import shutil
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, press_miniweb_button, count_colour as count, colour_groups

skip_unless_ready()

OLIVE = (153, 153, 51)     # a mutual link
RED = (255, 0, 0)          # Up lines
PAGE_LINES = (64, 64, 128)  # the text lines of a page icon
SELECTED_ROOT = (255, 255, 127)  # the root page's navy frame, inverted by the selection


def clusters(img, rgb):
    """Centres of the groups of pixels of one colour (one per icon)."""
    return [g[:2] for g in colour_groups(img, rgb)]


with tempfile.TemporaryDirectory() as d:
    site = os.path.join(d, "site")
    shutil.copytree(os.path.join(os.environ["BRELVO_FIXTURES"], "miniweb", "site"), site)
    with Session(sys.argv[1], [os.path.join(site, "index.html")]) as s:
        w = s.wait_window("[Site Home]")
        s.wait_gone("About brelvo", 20)
        width, height, rows = press_miniweb_button(s, w)
        mw = s.wait(lambda: s.windows("MiniWeb: "), 20, "the MiniWeb window")[0]
        shot = s.wait(lambda: (lambda im: im if count(im, OLIVE) > 10 else None)(s.screenshot(w)), 20,
                      "the graph to be drawn")
        check(count(shot, OLIVE) > 10, "the mutual link between About and News is drawn olive")
        check(count(shot, RED) > 10, "the Up lines are drawn red")
        check(count(shot, SELECTED_ROOT) > 50, "the home page's icon shows, selected")
        pages = clusters(shot, PAGE_LINES)
        check(len(pages) >= 2, f"the other pages' icons show ({len(pages)} found)")
        x, y = pages[0]
        s.move(w, x, y)
        s.xdo("click", "--repeat", 2, "--delay", 60, 1)
        s.wait(lambda: s.windows("[About]") or s.windows("[News]"), 20, "the page opened by the double click")
        check(True, "a double click on a part opens the page in a page window")
