"""A part dragged out of the MiniWeb window with the mouse, as a user does
it, through the toolkit's drag and drop: let go with the first button over
a page window, the part's page shows in that window; let go there with the
second button, the part becomes a link in the page shown (the saved file
holds it)."""
import os
import re
import shutil
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, count_colour as count, colour_groups

skip_unless_ready()

OLIVE = (153, 153, 51)      # the mutual link between About and News
PAGE_LINES = (64, 64, 128)  # the text lines of a page icon


def clusters(img, rgb, box):
    """Centres of the groups of pixels of one colour inside box (one per icon)."""
    return sorted(g[:2] for g in colour_groups(img, rgb, box))


def links(path):
    with open(path) as f:
        return re.findall(r'<A HREF="([^"]*)"', f.read(), re.I)


with tempfile.TemporaryDirectory() as d:
    site = os.path.join(d, "site")
    shutil.copytree(os.path.join(os.environ["BRELVO_FIXTURES"], "miniweb", "site"), site)
    other = os.path.join(d, "other.html")
    with open(other, "w") as f:
        f.write("<HTML><HEAD><TITLE>Other Page</TITLE></HEAD><BODY><P>Another page.</P></BODY></HTML>\n")
    index = os.path.join(site, "index.html")
    before = links(index)
    # Two pages open cascaded: the site's home page in front.
    with Session(sys.argv[1], [other, index]) as s:
        w = s.wait_window("brelvo")
        s.wait_gone("About brelvo", 20)
        s.settle(1)
        _, _, width, height = s.geometry(w)
        s.click(w, width // 2, height // 2)  # into the home page's pane; closes the splash
        s.settle(0.5)
        # The home page's MiniWeb button, at the left of its Title row (the
        # second cascaded window sits one title bar lower than the first).
        s.click(w, 50, 140)
        shot = s.wait(lambda: (lambda im: im if count(im, OLIVE) > 10 else None)(s.screenshot(w)), 20,
                      "the MiniWeb window's graph")
        # The MiniWeb window opens at the top left over the pages; the home
        # page's pane shows to its right.
        pages = clusters(shot, PAGE_LINES, (0, 100, width // 2, height - 150))
        check(len(pages) >= 2, f"the MiniWeb window shows the pages' icons ({pages})")
        x0, y0 = pages[0]
        tx, ty = width - 90, height - 180

        # The first button: the dragged part's page (About) shows in that window.
        s.drag(w, x0, y0, tx, ty, steps=12, button=1)
        s.settle(1.5)

        # The second button: a link to the part goes into the page shown
        # there (About, not the home page any more), which a click and
        # Ctrl+S then save.
        about = os.path.join(site, "about.html")
        before_about = links(about)
        s.drag(w, x0, y0, tx, ty, steps=12, button=3)
        s.settle(0.5)
        s.click(w, tx, ty)
        s.key("ctrl+s")
        s.wait(lambda: len(links(about)) == len(before_about) + 1, 10, "About saved with one more link")
        check(links(about).count("about.html") == before_about.count("about.html") + 1,
              f"About holds a link to the dragged part: {links(about)}")
        check(links(index) == before, "the home page is as it was: About took its place in the window")
        check(s.windows("brelvo") == [w], "no other main window")
