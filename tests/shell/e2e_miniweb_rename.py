"""Renaming a part in the MiniWeb window as a user does it: one click on a
part's label (that was not selected) edits its name in place, the typed
name replaces the whole of it, and Enter renames the file."""
import os
import shutil
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, press_miniweb_button, count_colour as count, colour_groups

skip_unless_ready()

OLIVE = (153, 153, 51)      # the mutual link between About and News
PAGE_LINES = (64, 64, 128)  # the text lines of a page icon


def clusters(img, rgb):
    """The groups of pixels of one colour below the bars (one per icon):
    centre, top and bottom rows."""
    w, h = img.size
    return sorted(colour_groups(img, rgb, (0, 100, w, h - 60)))


with tempfile.TemporaryDirectory() as d:
    site = os.path.join(d, "site")
    shutil.copytree(os.path.join(os.environ["BRELVO_FIXTURES"], "miniweb", "site"), site)
    with Session(sys.argv[1], [os.path.join(site, "index.html")]) as s:
        w = s.wait_window("[Site Home]")
        s.wait_gone("About brelvo", 20)
        width, height, rows = press_miniweb_button(s, w)
        shot = s.wait(lambda: (lambda im: im if count(im, OLIVE) > 10 else None)(s.screenshot(w)), 20,
                      "the MiniWeb window's graph")
        pages = clusters(shot, PAGE_LINES)
        check(pages, f"page icons show ({pages})")
        # The lowest page icon that is not the selected home page: its label
        # lies just below the icon.
        x = pages[0][0]
        bottom = max(b for px, _, _, b in pages if abs(px - x) < 8)  # one icon may fill two cells
        before = sorted(os.listdir(site))
        s.click(w, x, bottom + 14)
        s.settle(0.5)
        s.type("renamed.html")
        s.key("Return")
        s.wait(lambda: "renamed.html" in os.listdir(site), 10, "the file renamed")
        after = sorted(os.listdir(site))
        gone = [n for n in before if n not in after]
        check(len(gone) == 1 and gone[0].endswith(".html"),
              f"one click on the label and the typed name renamed one page: {gone} -> renamed.html")
