"""Context help in the real program: F1 in a page window opens that window's
help page (from the help folder beside the program) in a page window of its
own, the page window's Help menu opens the contents, F1 in a dialog opens
the dialog's page, and with no page window open the main window's Help menu
opens the tutorial and F1 the reference index."""
import os
import shutil
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check

skip_unless_ready()

binary = sys.argv[1]
help_dir = os.path.join(os.path.dirname(os.path.abspath(binary)), "help")
check(os.path.isfile(os.path.join(help_dir, "refer", "keyboard.htm")),
      f"the build put the help folder beside the program ({help_dir})")

work = tempfile.mkdtemp(prefix="brelvo-help-")
page = os.path.join(work, "first.html")
with open(page, "w") as f:
    f.write("<html><head><title>First Page</title></head><body><p>Some text.</p></body></html>\n")
name = os.path.basename(binary)

try:
    with Session(binary, [page]) as s:
        w = s.wait_window("[First Page]")
        s.click(w, 500, 450)  # closes the splash; the pointer stays over the window
        s.wait_gone("About ")
        s.click(w, 500, 450)
        s.key("F1")
        s.wait_window("[The Page Window]")
        check(True, "F1 in a page window opens the page window's help page in a page window")
        s.key("alt+h")
        s.key("c")
        s.wait_window("[Brelvo Help: Contents]")
        check(True, "Help > Contents of a page window opens the contents page")
        check(all("Error" not in t for t in s.titles()), f"and no message came ({s.titles()})")
        # F1 in a dialog: its page; the modal dialog goes as Cancel goes.
        # Tools > Preferences > General (Format has Tools' mnemonic too: the
        # arrow goes on from it past Table to Tools).
        for k in ("alt+o", "Right", "Right", "r", "g"):
            s.key(k)
            s.settle(0.5)  # each menu is up before its key
        s.wait_window("General Preferences")
        s.key("F1")
        s.wait_gone("General Preferences")
        s.wait_window("[Preferences]")
        check(True, "F1 in General Preferences closes it and opens its help page")
        # Every page window closed: the main window's own Help menu.
        for _ in range(4):
            s.key("ctrl+q")
        s.wait(lambda: s.title(w) == name, what="the main window with no page window")
        s.key("alt+h")
        s.key("t")
        s.wait_window("[Tutorial: A First Page]")
        check(True, "the main window's Help > Tutorial opens the tutorial")
        s.key("ctrl+q")
        s.wait(lambda: s.title(w) == name, what="the main window with no page window")
        s.key("F1")
        s.wait_window("[Brelvo Reference]")
        check(True, "F1 over the main window opens the reference index")
finally:
    shutil.rmtree(work, ignore_errors=True)
