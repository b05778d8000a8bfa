"""Reload of an edited page, as a user does it: after typing, Reload (the
tool bar's button, then the menu's key) asks "Lose changes" first; Cancel
keeps the edit on the screen, and answering Reload brings the page back as
its file has it."""
import os
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check

skip_unless_ready()

RELOAD_BUTTON = (518, 31)  # "RLD" in the tool bar
TEXT = (0, 110, 740, 150)  # the page's line in the pane


def changed(a, b):
    """How many pixels differ between two crops."""
    from PIL import ImageChops
    return sum(1 for v in ImageChops.difference(a, b).convert("L").getdata() if v)


# The caret blinks; it is a thin bar of at most a line's height.
CARET = 40


def ask_reload(s, w, by_key=False):
    if by_key:
        s.move(w, 400, 300)
        s.key("shift+ctrl+r")
    else:
        s.click(w, *RELOAD_BUTTON)
    return s.wait_window("Lose changes", 10)


with tempfile.TemporaryDirectory() as d:
    page = os.path.join(d, "page.html")
    with open(page, "w") as f:
        f.write("<HTML><HEAD><TITLE>Edit Me</TITLE></HEAD><BODY><P>Some text to edit here.</P></BODY></HTML>\n")
    with Session(sys.argv[1], [page]) as s:
        w = s.wait_window("[Edit Me]")
        s.click(w, 400, 300)  # closes the splash
        original = s.screenshot(w).crop(TEXT)
        s.click(w, 300, 128)  # after the end of the line: the caret goes there
        s.type("xyz")
        edited = s.wait(lambda: (lambda t: t if changed(original, t) > 2 * CARET else None)(s.screenshot(w).crop(TEXT)),
                        10, "the typed text")
        box = ask_reload(s, w)
        check(True, "Reload of the edited page asks first")
        s.move(box, 10, 10)
        s.key("Escape")
        s.wait_gone("Lose changes", 10)
        s.move(w, 400, 300)
        s.settle(1.0)
        check(changed(edited, s.screenshot(w).crop(TEXT)) <= CARET, "Cancel keeps the typed text")
        box = ask_reload(s, w, by_key=True)
        s.move(box, 10, 10)
        s.key("Return")
        s.wait_gone("Lose changes", 10)
        s.move(w, 400, 300)
        s.wait(lambda: changed(original, s.screenshot(w).crop(TEXT)) <= CARET, 15, "the page as its file has it")
        check(True, "answering Reload shows the page as its file has it")
