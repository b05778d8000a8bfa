"""File > Open through the location chooser: Ctrl+O opens it, a typed
folder name without a dot followed by Enter lists that folder (the field
then holds the folder), a page name typed after it followed by Enter opens
the page in a window of its own and closes the chooser. The next Open
starts in the folder the last one was left in, so a bare name there opens
its page."""
import os
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check

skip_unless_ready()


def page(title):
    return f"<HTML><HEAD><TITLE>{title}</TITLE></HEAD><BODY><P>{title} text.</P></BODY></HTML>\n"


with tempfile.TemporaryDirectory(prefix="brelvo-chooser-") as tmp:
    start = os.path.join(tmp, "start.html")
    with open(start, "w") as f:
        f.write(page("Start Page"))
    os.mkdir(os.path.join(tmp, "sub"))
    with open(os.path.join(tmp, "sub", "inner.html"), "w") as f:
        f.write(page("Inner Page"))
    with open(os.path.join(tmp, "sub", "other.html"), "w") as f:
        f.write(page("Other Page"))
    with Session(sys.argv[1], [start]) as s:
        w = s.wait_window("[Start Page]")
        _, _, width, height = s.geometry(w)
        s.click(w, width // 2, height - 80)  # closes the splash
        s.settle(0.5)
        s.key("ctrl+o")
        dlg = s.wait_window("Open")
        _, _, dw, dh = s.geometry(dlg)
        s.move(dlg, dw // 2, 10)  # keeps the X focus on the chooser
        s.settle(0.3)
        s.screenshot(dlg).save(os.path.join(os.environ.get("BRELVO_SHOT_DIR", tmp), "chooser.png"))
        # The path field has the focus; its text is replaced by the folder.
        s.key("ctrl+a")
        s.type(os.path.join(tmp, "sub"))
        s.key("Return")
        s.settle(0.8)
        check(s.windows("Open"), "the chooser stays open after Enter on a folder name")
        check(not s.windows("[Inner Page]"), "no page opened for a folder name")
        # The field now holds the folder with a separator and the caret at
        # its end: the page's name completes the path.
        s.type("inner.html")
        s.key("Return")
        s.wait_window("[Inner Page]", timeout=20)
        s.wait_gone("Open", timeout=10)
        # Again: the field holds that folder, the caret after it.
        s.move(w, width // 2, height - 80)
        s.settle(0.3)
        s.key("ctrl+o")
        dlg = s.wait_window("Open")
        s.move(dlg, dw // 2, 10)
        s.settle(0.5)
        s.type("other.html")
        s.key("Return")
        s.wait_window("[Other Page]", timeout=20)
        s.wait_gone("Open", timeout=10)
print("ok")
