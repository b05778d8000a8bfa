"""Menu keys reach the menu bar after a modal box or dialog closes.

With no window manager nobody gives the focus back when a question or a
dialog goes away; the program itself must return it to the window that had
it, or Alt+letter menu keys are lost until the window is clicked again.
Each case brings a modal window up, answers it with a click, then
presses Alt+F without clicking the main window and looks for the File menu
below the menu bar.
"""
import os
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, diff_box

skip_unless_ready()


def menu_opens(s, w, what):
    """Alt+F with no click first: the File menu drops below its title."""
    s.move(w, 500, 450)
    s.settle(0.3)
    before = s.screenshot(w)
    s.key("alt+f")

    def shown():
        box = diff_box(before, s.screenshot(w))
        # The menu: a change that starts in the top rows, left, and runs down.
        return box if box and box[0] < 120 and box[1] < 80 and box[3] - box[1] > 60 else None
    try:
        box = s.wait(shown, timeout=5, what="the File menu")
    except AssertionError:
        box = None
    check(box is not None, f"Alt+F opens the File menu after {what}")
    s.key("Escape")
    s.settle(0.3)
    s.key("Escape")
    s.settle(0.3)


with tempfile.TemporaryDirectory(prefix="brelvo-modalkeys-") as tmp:
    page = os.path.join(tmp, "mended.html")
    with open(page, "w") as f:
        f.write("<HTML><HEAD><TITLE>Mended Page</TITLE></HEAD><BODY>\n"
                + "".join(f"<P>Line {i} of the mended page's text.</P>\n" for i in range(10))
                + "<BODY></BODY></HTML>\n")
    with Session(sys.argv[1], [page]) as s:
        w = s.wait_window("Mended Page")
        _, _, width, height = s.geometry(w)
        s.click(w, 60, height - 120)  # closes the splash
        s.settle(0.5)
        s.click(w, 200, 200)
        s.type("x")
        box = s.wait_window("Bad HTML", timeout=10)
        s.settle(0.5)
        # Its OK button: the left one of the box's row of buttons.
        _, _, bw, bh = s.geometry(box)
        s.click(box, 70, bh - 26)
        s.wait_gone("Bad HTML", timeout=10)
        menu_opens(s, w, "the Bad HTML question answered with a click")

        # Table > Create Table: the modal Table dialog, closed with a click on
        # its Cancel button (right, under OK).
        s.key("alt+t")
        s.settle(0.4)
        s.key("c")
        dlg = s.wait(lambda: [x for x in s.windows("Table") if x != w], 15, "the Table dialog")[0]
        s.settle(0.5)
        _, _, dw, dh = s.geometry(dlg)
        s.click(dlg, dw - 52, 51)
        s.wait(lambda: not [x for x in s.windows("Table") if x != w], 15, "the Table dialog closing")
        menu_opens(s, w, "the Table dialog closed with a click")
