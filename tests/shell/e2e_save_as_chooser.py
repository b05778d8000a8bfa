"""File > Save As through the location chooser: the menu opens the chooser
titled "Save As"; a name typed into its path field, then "Options..." with
the "Text" row chosen, turns the name's ".html" into ".txt"; Enter writes
the page there as text (read back: the page's words, no tags), and the
chooser closes. A second Save As with HTML chosen writes the page as
HTML under the name typed."""
import os
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check

skip_unless_ready()

PAGE = "<HTML><HEAD><TITLE>Start Page</TITLE></HEAD><BODY><P>Saved words here.</P></BODY></HTML>\n"


def read(path):
    try:
        with open(path, encoding="latin-1") as f:
            return f.read()
    except OSError:
        return ""


def path_field(s, dlg):
    """Clicks into the chooser's path field: the first frame line that a
    column near the dialog's left edge crosses below the label."""
    img = s.screenshot(dlg)
    px = img.load()
    x = 40
    top = next((y for y in range(24, 120) if sum(px[x, y]) < 3 * 200), None)
    check(top is not None, "the chooser shows its path field")
    s.click(dlg, x, top + 10)
    s.settle(0.2)


def quiet(s, dlg):
    """Waits until the chooser has listed its folder: two pictures of it
    in a row differ at most by a text caret's blink (a box a few pixels
    wide), so a focused field does not keep the wait from ending."""
    from PIL import ImageChops
    last = [None]

    def same():
        img = s.screenshot(dlg)
        prev, last[0] = last[0], img
        if prev is None or prev.size != img.size:
            return False
        box = ImageChops.difference(prev, img).getbbox()
        return box is None or (box[2] - box[0] <= 4 and box[3] - box[1] <= 40)
    s.wait(same, 60, "the chooser's listing", step=0.4)


def save_as(s, w, width, height, target, down):
    s.move(w, width // 2, height - 80)
    s.settle(0.2)
    s.open_menu(w, "alt+f")
    s.key("a")
    dlg = s.wait_window("Save As")
    quiet(s, dlg)
    path_field(s, dlg)
    s.key("ctrl+a")
    s.type(target)
    s.key("alt+o")
    opts = s.wait_window("Options")
    _, _, ow, oh = s.geometry(opts)
    s.move(opts, ow // 2, 10)
    s.settle(0.3)
    # The format list: HTML, its first row, shows selected; rows follow
    # it at the same height. Then the OK button at the top right.
    img = s.screenshot(opts)
    px = img.load()
    x = 60
    band = [y for y in range(0, 120) if px[x, y][2] > 150 and px[x, y][0] < 120]
    check(band, "the options dialog shows its format list with HTML selected")
    y0, h = band[0], band[-1] - band[0] + 1
    s.click(opts, x, y0 + h * down + h // 2)
    bx = ow - 60
    top = next((y for y in range(0, 60) if sum(px[bx, y]) < 3 * 200), None)
    check(top is not None, "the options dialog shows its OK button")
    s.click(opts, bx, top + 10)
    s.wait_gone("Options", timeout=10)
    _, _, dw, dh = s.geometry(dlg)
    s.move(dlg, dw // 2, 10)
    path_field(s, dlg)
    s.key("Return")
    s.wait_gone("Save As", timeout=15)


with tempfile.TemporaryDirectory(prefix="brelvo-saveas-") as tmp:
    start = os.path.join(tmp, "start.html")
    with open(start, "w") as f:
        f.write(PAGE)
    out = os.path.join(tmp, "out")
    os.mkdir(out)
    with Session(sys.argv[1], [start]) as s:
        w = s.wait_window("[Start Page]")
        _, _, width, height = s.geometry(w)
        s.click(w, width // 2, height - 80)  # closes the splash
        s.settle(0.5)

        save_as(s, w, width, height, os.path.join(out, "copy.html"), 2)  # "Text"
        text = os.path.join(out, "copy.txt")
        s.wait(lambda: "Saved words here." in read(text), 15, "the text file written")
        check("<" not in read(text), "the text file holds no tags")
        check(not os.path.exists(os.path.join(out, "copy.html")), "nothing is written under the name typed")
        check(read(start) == PAGE, "the page's own file is left as it was")

        # HTML: the name stays as typed.
        save_as(s, w, width, height, os.path.join(out, "again.html"), 0)
        html = os.path.join(out, "again.html")
        s.wait(lambda: "Saved words here." in read(html), 15, "the HTML file written")
        check("<TITLE>Start Page</TITLE>" in read(html), "the HTML file holds the page")
print("ok")
