"""A page renamed in the MiniWeb window, through the real start-up: its
name edited in the Name view and Enter pressed, the file is renamed, the
open page that linked to it is relinked, and a click on that link opens
the renamed page."""
import os
import shutil
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, bar_field_rows, press_miniweb_button, colour_groups

skip_unless_ready()

PAGE_LINES = (64, 64, 128)  # the text lines of a page icon


def PAGE_BLUE(p):
    return p[2] > 100 and p[2] > p[0] + 60 and p[2] > p[1] + 60


def clusters(img, rgb):
    """Centres of the groups of pixels of one colour (one per icon)."""
    return [g[:2] for g in colour_groups(img, rgb)]


def text_rows(img, box):
    """The bands of rows with dark pixels inside box, top to bottom."""
    px = img.load()
    x0, y0, x1, y1 = box
    rows, start = [], None
    for y in range(y0, y1):
        dark = any(sum(px[x, y]) < 150 for x in range(x0, x1, 2))
        if dark and start is None:
            start = y
        elif not dark and start is not None:
            rows.append((start, y))
            start = None
    return rows


def blue_runs(img, box):
    """Runs of link-coloured pixels along each row, as (x0, x1, y)."""
    px = img.load()
    x0, y0, x1, y1 = box
    out = []
    for y in range(y0, y1):
        x = x0
        while x < x1:
            if PAGE_BLUE(px[x, y]):
                s = x
                while x < x1 and PAGE_BLUE(px[x, y]):
                    x += 1
                out.append((s, x, y))
            x += 1
    return out


with tempfile.TemporaryDirectory() as d:
    site = os.path.join(d, "site")
    shutil.copytree(os.path.join(os.environ["BRELVO_FIXTURES"], "miniweb", "site"), site)
    with Session(sys.argv[1], [os.path.join(site, "index.html")]) as s:
        w = s.wait_window("[Site Home]")
        s.wait_gone("About brelvo", 20)
        width, height, rows = press_miniweb_button(s, w)
        mw = s.wait(lambda: s.windows("MiniWeb: "), 20, "the MiniWeb window")[0]
        shot = s.wait(lambda: (lambda im: im if len(clusters(im, PAGE_LINES)) >= 2 else None)(s.screenshot(w)), 20,
                      "the page icons drawn")
        # The top page icon is News (Up from the home page, above About).
        nx, ny = min(clusters(shot, PAGE_LINES), key=lambda c: c[1])
        label = text_rows(shot, (nx - 30, ny + 10, nx + 30, ny + 50))
        check(label, "the News page's label shows below its icon")
        ly = (label[0][0] + label[0][1]) // 2
        s.click(w, nx, ly)  # one click on the label: selected, its name edited
        s.settle(0.5)
        s.type("latest.html")
        s.key("Return")
        s.wait(lambda: os.path.exists(os.path.join(site, "latest.html")) and
               not os.path.exists(os.path.join(site, "news.html")), 15, "the file renamed")
        with open(os.path.join(site, "index.html")) as f:
            check('HREF="latest.html"' in f.read(), "the home page's file links to the new name")
        # The MiniWeb window closes; the home page, reloaded, is in front.
        s.key("ctrl+q")
        # The renamed MiniWeb is offered for saving: its default button saves it.
        dlg = s.wait_window("Save", 15)
        _, _, dw, dh = s.geometry(dlg)
        s.move(dlg, dw // 2, dh // 2)
        s.key("Return")
        s.wait_gone("MiniWeb: ", 15)
        s.settle(0.5)

        def links_and_heading():
            """The underlined links of the page's first line of links (x0, x1)
            and the width of the heading above them, or None."""
            img = s.screenshot(w)
            iw, ih = img.size
            bar = bar_field_rows(img, iw // 2)  # the window may show in another place now
            if len(bar) < 2:
                return None
            runs = blue_runs(img, (0, bar[1] + 20, iw - 40, ih - 60))
            under = [r for r in runs if r[1] - r[0] >= 12]
            if not under:
                return None
            uy = min(r[2] for r in under)
            words = sorted((r[0], r[1]) for r in under if r[2] == uy)
            px = img.load()
            dark = [x for y in range(bar[1] + 20, uy - 24) for x in range(0, iw - 40, 2) if sum(px[x, y]) < 150]
            return (words, uy, max(dark) - min(dark)) if dark else None

        home = s.wait(lambda: (lambda r: r if r and len(r[0]) == 3 else None)(links_and_heading()), 20,
                      "the home page's three links drawn")
        words, uy, heading = home
        x = (words[1][0] + words[1][1]) // 2  # News
        s.click(w, x, uy - 6)

        def news_page():
            r = links_and_heading()
            return r if r and len(r[0]) == 2 and r[2] < heading * 3 // 4 else None

        s.wait(news_page, 20, "the News page (its short heading and two links) in place of the home page")
        check(True, "a click on the relinked link opens the renamed page")
