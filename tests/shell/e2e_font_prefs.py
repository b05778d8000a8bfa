"""Tools > Preferences > Fonts through the real program: the dialog shows
the preferred fonts, and choosing a larger normal size and OK lays the page
out again in it at once; the choice is kept in the preference file."""
import os
import shutil
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check

skip_unless_ready()

PAGE = "<HTML><HEAD><TITLE>Fonts</TITLE></HEAD><BODY><P>Typing big words, gladly</BODY></HTML>\n"
# Where the dialog's controls are, from its top-left corner.
NORMAL_SIZE = (322, 20)
OK = (405, 20)


def ink_height(s, main):
    """The height of the dark (text) pixels at the top of the page's pane."""
    img = s.screenshot(main)
    w, h = img.size
    px = img.load()
    ys = [y for y in range(110, min(h - 40, 330)) for x in range(4, w - 30, 2) if max(px[x, y]) < 90]
    return max(ys) - min(ys) + 1 if ys else 0


work = tempfile.mkdtemp(prefix="brelvo-e2e-fonts-")
page = os.path.join(work, "fonts.html")
with open(page, "w") as f:
    f.write(PAGE)

try:
    with Session(sys.argv[1], [page]) as s:
        main = s.wait_window("[Fonts]")
        s.click(main, 500, 400)  # closes the banner
        s.wait_gone("About ")
        before = s.wait(lambda: ink_height(s, main), 20, "the page's words")
        # Tools is the menu left of Browse; Preferences, then Fonts.
        s.key("alt+b")
        s.key("Left")
        s.key("r")
        s.key("f")
        dlg = s.wait_window("Font Preferences")
        s.click(dlg, *NORMAL_SIZE)  # opens the size list
        s.key("End")
        s.key("Return")
        s.click(dlg, *OK)
        s.wait_gone("Font Preferences")
        after = s.wait(lambda: (lambda h: h if h * 10 >= before * 13 else None)(ink_height(s, main)), 20,
                       f"the words in 18 points (12 points: {before} pixels)")
        check(after * 10 >= before * 13, f"the page's words grew from {before} to {after} pixels")
        prefs = open(os.path.join(s.userdir, "Dunmarq.prf"), "rb").read()
        check(b"Normal Font: Times New Roman-18\r\n" in prefs, "the new size is kept in the preference file")
finally:
    shutil.rmtree(work, ignore_errors=True)
print("PASS")
