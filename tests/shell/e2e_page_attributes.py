"""Page Attributes through the keys: Get Attribute on plain text opens the
dialog, a background colour typed into it and OK paint the page red, and
File > Save writes the colour into the page's BODY."""
import os
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, find_colour

skip_unless_ready()

PAGE = "<HTML><HEAD><TITLE>Plain Page</TITLE></HEAD><BODY><P>Some plain words</BODY></HTML>\n"
RED = (255, 0, 0)

with tempfile.TemporaryDirectory(prefix="brelvo-attrs-") as tmp:
    page = os.path.join(tmp, "page.html")
    with open(page, "w") as f:
        f.write(PAGE)
    with Session(sys.argv[1], [page]) as s:
        w = s.wait_window("[Plain Page]")
        _, _, width, height = s.geometry(w)
        s.click(w, width // 2, height // 2)  # closes the splash
        s.settle(0.5)
        s.click(w, width // 2, height // 2)  # the caret into the page, on no element
        check(not find_colour(s.screenshot(w), RED), "the page is not red to begin with")
        s.key("shift+ctrl+g")                # Get Attribute
        dlg = s.wait_window("Page Attributes")
        _, _, dw, dh = s.geometry(dlg)
        s.move(dlg, dw - 30, dh // 2)        # the keys go to the dialog
        s.type("#ff0000")
        s.key("Return")
        s.wait_gone("Page Attributes")
        s.move(w, width // 2, height // 2)
        s.wait(lambda: find_colour(s.screenshot(w), RED), 15, "the page painted red")
        check(True, "the page shows its new background colour")
        s.key("ctrl+s")
        s.wait(lambda: "BGCOLOR" in open(page, encoding="latin-1").read(), 15, "the saved page")
        text = open(page, encoding="latin-1").read()
        check('<BODY BGCOLOR="#ff0000">' in text, "the saved BODY holds the colour: " + text)
print("PASS")
