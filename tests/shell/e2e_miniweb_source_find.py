"""Find / Replace in a MiniWeb window with "Search HTML" ticked, through the
real start-up and keys: Find shows the first page whose HTML source holds
the text (here a link's target, which no page's text shows) in its source
window in front, the keyboard staying in the dialog; Find Next goes on to
the next such page, closing the source window before; after the last page
no source window is left and the dialog offers the wrap."""
import os
import shutil
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, press_miniweb_button, count_colour as count

skip_unless_ready()

OLIVE = (153, 153, 51)  # a mutual link in the graph
ATTR = (0xC0, 0x00, 0x60)  # an attribute name in a source window


def attribute_lines(img):
    """How many text lines of the main window show an attribute name in the
    source colours: a source window in front shows one for each line with
    an attribute; a page shows none."""
    w, h = img.size
    px = img.load()
    rows = [y for y in range(h) if any(px[x, y] == ATTR for x in range(0, min(w, 400)))]
    # Rows less than half a line apart belong to one line of text.
    return sum(1 for i, y in enumerate(rows) if i == 0 or y - rows[i - 1] > 6)


with tempfile.TemporaryDirectory() as d:
    site = os.path.join(d, "site")
    shutil.copytree(os.path.join(os.environ["BRELVO_FIXTURES"], "miniweb", "site"), site)
    with Session(sys.argv[1], [os.path.join(site, "index.html")]) as s:
        w = s.wait_window("[Site Home]")
        s.wait_gone("About brelvo", 20)
        wx, wy, _, _ = s.geometry(w)
        width, height, _ = press_miniweb_button(s, w)
        mw = s.wait(lambda: s.windows("MiniWeb: "), 20, "the MiniWeb window")[0]
        s.wait(lambda: count(s.screenshot(w), OLIVE) > 10, 20, "the graph drawn")
        _, _, mww, mwh = s.geometry(mw)
        s.move(mw, mww // 2, mwh - 30)
        s.settle(0.3)
        s.key("shift+ctrl+f")
        dlg = s.wait_window("Find / Replace")
        _, _, dw, dh = s.geometry(dlg)
        # The dialog goes below where the source lines show.
        s.xdo("windowmove", dlg, wx + width - dw - 10, wy + height - dh - 40)
        s.settle(0.5)
        s.move(dlg, dw // 2, dh // 2)  # the focus follows the pointer into the dialog
        s.settle(0.5)
        s.type("news.html")
        # Replace With, Whole Words, Match Case, then the fourth: Search HTML.
        s.key("Tab", "Tab", "Tab", "Tab", "space")
        s.settle(0.3)
        _, dy, _, _ = s.geometry(dlg)
        top = lambda: s.screenshot(w).crop((0, 0, width, dy - wy - 4))

        s.key("Return")  # Find
        s.wait(lambda: attribute_lines(top()) == 3, 20, "the home page's source (three lines with attributes)")
        check(True, "Find with Search HTML shows the home page's source, which links to news.html, in front")
        s.key("Return")  # Find Next: the keyboard stayed in the dialog
        s.wait(lambda: attribute_lines(top()) == 1, 20, "the About page's source (one line with attributes)")
        check(True, "Find Next goes on to the next page whose source holds the text, closing the one before")
        s.key("Return")  # Find Next: the News page does not link to itself
        s.wait(lambda: attribute_lines(top()) == 0, 20, "no source window left in front")
        s.settle(1.0)
        check(attribute_lines(top()) == 0 and s.running(), "after the last page every source window is closed")
print("PASS")
