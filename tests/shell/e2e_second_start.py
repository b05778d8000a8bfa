"""A second start with the settings the first one saved looks like the first:
the main window names the page it shows and the page window's bars sit right
under the menu bar (no empty band where a child's own title bar would be)."""
import os
import shutil
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, diff_box

skip_unless_ready()

work = tempfile.mkdtemp(prefix="brelvo-second-")
page = os.path.join(work, "first.html")
with open(page, "w") as f:
    f.write("<html><head><title>First Page</title></head><body><h1>Hello</h1><p>Some text.</p></body></html>\n")
userdir = os.path.join(work, "user")
os.mkdir(userdir)


def start_and_look(s):
    w = s.wait_window("[First Page]")
    s.click(w, 500, 450)  # closes the splash
    s.wait_gone("About ")
    s.settle(0.5)
    return w, s.screenshot(w)


try:
    with Session(sys.argv[1], [page], userdir=userdir) as s:
        w, first = start_and_look(s)
        s.key("alt+f")
        s.key("x")
        check(s.wait_exit() is not None, "the first run ends by Exit")
    check(any(n.lower().endswith(".prf") for n in os.listdir(userdir)), "the first run saved its settings")

    with Session(sys.argv[1], [page], userdir=userdir) as s:
        w, second = start_and_look(s)
        check("brelvo - [First Page]" in s.title(w), f"the second start names the page (title {s.title(w)!r})")
        # Menu bar, tool bar and the Location row: the same pixels as the first start.
        box = (0, 0, min(first.width, second.width, 600), 90)
        d = diff_box(first.crop(box), second.crop(box))
        check(d is None, f"the bars sit where the first start had them (differing box {d})")
finally:
    shutil.rmtree(work, ignore_errors=True)
