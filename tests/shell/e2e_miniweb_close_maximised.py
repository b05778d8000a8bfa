"""Closing a maximised MiniWeb window: the page windows show maximised in
the main window, the MiniWeb window opens maximised over them, and when it
closes (Ctrl+Q) the page window under it shows maximised again, its title
in the main window's (it was left restored to its normal size)."""
import os
import shutil
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, press_miniweb_button

skip_unless_ready()

with tempfile.TemporaryDirectory() as d:
    site = os.path.join(d, "site")
    shutil.copytree(os.path.join(os.environ["BRELVO_FIXTURES"], "miniweb", "site"), site)
    with Session(sys.argv[1], [os.path.join(site, "index.html")]) as s:
        w = s.wait_window("[Site Home]")
        s.wait_gone("About brelvo", 20)
        width, height, rows = press_miniweb_button(s, w)
        s.wait(lambda: "[MiniWeb: " in s.title(w), 20, "the MiniWeb window maximised in the main window")
        check(True, "the MiniWeb window opens maximised over the maximised page window")
        s.move(w, width // 2, height // 2)
        s.key("ctrl+q")
        s.wait(lambda: not s.windows("MiniWeb: ") and "[Site Home]" in s.title(w), 20,
               "the page window maximised again after the MiniWeb window closed")
        check(True, "closing the MiniWeb window leaves the page window maximised")
