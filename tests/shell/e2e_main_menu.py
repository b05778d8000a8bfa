"""The main window's own menus, used while no page window is open: Open
Recent lists the closed page and reopens it, New Page and New FrameSet open
new pages, Exit ends the program; "-page" starts with a new page."""
import os
import shutil
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check

skip_unless_ready()

work = tempfile.mkdtemp(prefix="brelvo-mainmenu-")
page = os.path.join(work, "first.html")
with open(page, "w") as f:
    f.write("<html><head><title>First Page</title></head><body><p>Some text.</p></body></html>\n")
name = os.path.basename(sys.argv[1])


def no_page(s, w):
    s.wait(lambda: s.title(w) == name, what="the main window with no page window")


try:
    with Session(sys.argv[1], ["-page"]) as s:
        w = s.wait_window("(Page ")
        check("(Page " in s.title(w), f"-page opens a new page ({s.title(w)!r})")
        s.settle(1)
        check(all("Error" not in t for t in s.titles()), f"and no message ({s.titles()})")

    with Session(sys.argv[1], [page]) as s:
        w = s.wait_window("[First Page]")
        s.click(w, 500, 450)  # closes the splash; the pointer stays over the window
        s.wait_gone("About ")
        s.key("ctrl+q")
        no_page(s, w)
        s.key("alt+f")
        s.key("r")
        s.key("1")
        s.wait_window("[First Page]")
        check(True, "Open Recent of the main window reopens the closed page")
        s.key("ctrl+q")
        no_page(s, w)
        s.key("ctrl+n")
        s.wait_window("(Page ")
        check(True, "New Page of the main window opens a page")
        s.key("ctrl+q")
        no_page(s, w)
        s.key("alt+f")
        s.key("f")
        s.wait_window("(FrameSet ")
        check(True, "New FrameSet of the main window opens a frameset")
        s.key("ctrl+q")
        no_page(s, w)
        check(all("Error" not in t for t in s.titles()), f"no message came ({s.titles()})")
        s.key("alt+f")
        s.key("x")
        check(s.wait_exit() == 0, "Exit of the main window ends the program")
finally:
    shutil.rmtree(work, ignore_errors=True)
