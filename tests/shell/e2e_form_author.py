"""Form authoring through the real program: the text field of a form page is
selected, Element > Get Attribute opens the Text Field dialog on it, a new
name typed there and OK write the INPUT tag, File > Save puts it in the
file; Undo and another save give back the page's bytes as they were."""
import os
import shutil
import sys
import tempfile
import time

from xdrive import Session, skip_unless_ready, check

skip_unless_ready()

ORIGINAL = (b"<HTML>\n<HEAD>\n<TITLE>Form Page</TITLE>\n</HEAD>\n<BODY>\n"
            b"<FORM ACTION=\"/cgi\"><INPUT NAME=old> Name</FORM></BODY></HTML>\n")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def wait_file(s, path, pred, what):
    s.wait(lambda: pred(read(path)), 15, what)
    return read(path)


work = tempfile.mkdtemp(prefix="brelvo-form-")
try:
    page = os.path.join(work, "form.html")
    with open(page, "wb") as f:
        f.write(ORIGINAL)
    with Session(sys.argv[1], [page]) as s:
        w = s.wait_window("[Form Page]")
        _, _, width, height = s.geometry(w)
        s.click(w, width // 2, height // 2)  # closes the splash
        s.click(w, width // 2, height // 2)  # the caret into the page
        s.settle(0.3)
        # The field is the first thing of the page: select it alone.
        s.key("ctrl+Home")
        s.key("shift+Right")
        s.settle(0.3)
        # Element > Get Attribute... opens the field's own dialog.
        s.key("alt+l")
        s.settle(0.4)
        s.key("g")
        dlg = s.wait_window("Text Field")
        _, _, dw, dh = s.geometry(dlg)
        s.move(dlg, dw // 2, dh // 2)
        s.settle(0.3)
        # The name field has the focus with its text selected.
        s.type("who")
        s.key("Return")
        s.wait_gone("Text Field")
        s.move(w, width // 2, height // 2)
        s.settle(0.3)
        s.key("ctrl+s")
        saved = wait_file(s, page, lambda b: b != ORIGINAL, "the saved page")
        check(b"<INPUT TYPE=text NAME=who>" in saved, "the saved file holds the INPUT tag the dialog wrote: %r" % saved)
        check(b"NAME=old" not in saved, "the old field is replaced")
        s.key("ctrl+z")
        s.settle(0.5)
        s.key("ctrl+s")
        # The save writes the page in its own layout: after Undo, the same
        # bytes as the first save with the old item's bytes back in place.
        want = saved.replace(b"<INPUT TYPE=text NAME=who>", b"<INPUT NAME=old>")
        back = wait_file(s, page, lambda b: b != saved, "the page saved after Undo")
        check(back == want, "Undo gives back the page's bytes: %r" % back)
finally:
    shutil.rmtree(work, ignore_errors=True)
print("PASS")
