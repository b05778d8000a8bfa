"""Element > Link... through the keys: the page's text selected, the Link
dialog given a page and an anchor name, OK; File > Save writes the link
into the page's file, and Undo takes it out again."""
import os
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check

skip_unless_ready()

PAGE = "<HTML><HEAD><TITLE>Word Page</TITLE></HEAD><BODY><P>Linkword</BODY></HTML>\n"


def saved(path):
    with open(path, "rb") as f:
        return f.read().decode("latin-1")


with tempfile.TemporaryDirectory(prefix="brelvo-link-") as tmp:
    page = os.path.join(tmp, "page.html")
    with open(page, "w") as f:
        f.write(PAGE)
    before = os.stat(page).st_mtime_ns
    with Session(sys.argv[1], [page]) as s:
        w = s.wait_window("[Word Page]")
        _, _, width, height = s.geometry(w)
        s.click(w, width // 2, height // 2)  # closes the splash
        s.settle(0.5)
        s.click(w, width // 2, height // 2)  # the caret into the page
        s.key("ctrl+a")
        # Element > Link...
        s.key("alt+l")
        s.settle(0.3)
        s.key("l")
        dlg = s.wait_window("Link")
        _, _, dw, dh = s.geometry(dlg)
        s.click(dlg, dw * 2 // 5, 22)  # into "Link To Page:", right of its label
        s.key("ctrl+a")
        s.type("target.html")
        s.key("Tab", "Tab", "Tab")     # past Browse and Abs to "Append Anchor Name:"
        s.type("part")
        s.key("Return")
        s.wait_gone("Link")
        s.move(w, width // 2, height // 2)
        s.key("ctrl+s")
        s.wait(lambda: os.stat(page).st_mtime_ns != before and "target.html" in saved(page), 15, "the saved page")
        text = saved(page)
        check('<A HREF="target.html#part">Linkword</A>' in text, "the saved file holds the link: " + text)
        s.key("ctrl+z")
        s.key("ctrl+s")
        s.wait(lambda: "target.html" not in saved(page), 15, "the page saved again without the link")
        check("Linkword" in saved(page), "Undo takes the link out and keeps the text")
print("PASS")
