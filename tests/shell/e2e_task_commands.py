"""The main window's own menus with no page window open, past what
e2e_main_menu covers: Tools > Search Server asks for the server in its
dialog, and once the dialog is cancelled the main window takes its commands
again: Help > About shows the banner, Browse > Hot List opens the hot list,
File > Exit ends the program."""
import os
import shutil
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, diff_box

skip_unless_ready()

work = tempfile.mkdtemp(prefix="brelvo-taskcmds-")
page = os.path.join(work, "first.html")
with open(page, "w") as f:
    f.write("<html><head><title>First Page</title></head><body><p>Some text.</p></body></html>\n")
name = os.path.basename(sys.argv[1])


def banner_pixels(img):
    """How many pixels show the banner's deep blue (the empty main window is grey)."""
    return sum(1 for r, g, b in img.getdata() if b > 100 and r < 80 and g < 110)


try:
    with Session(sys.argv[1], [page]) as s:
        w = s.wait_window("[First Page]")
        s.click(w, 500, 450)  # closes the splash; the pointer stays over the window
        s.wait_gone("About ")
        s.key("ctrl+q")
        s.wait(lambda: s.title(w) == name, what="the main window with no page window")
        s.key("alt+o")
        s.key("s")
        s.wait_window("Search Server", 10)
        check(True, "Tools > Search Server with no page window asks for the server")
        s.key("Escape")
        s.wait_gone("Search Server", 10)
        s.click(w, 500, 450)  # the main window takes the keys again
        s.key("alt+h")
        s.key("a")
        s.wait(lambda: banner_pixels(s.screenshot(w)) > 2000, 10, "the banner")
        check(True, "Help > About of the main window shows the banner")
        s.click(w, 250, 200)  # a click on it closes it
        s.wait(lambda: banner_pixels(s.screenshot(w)) < 100, 10, "the banner to close")
        # The hot list opens inside the main window: a window-sized change.
        before = s.screenshot(w)
        s.key("alt+b")
        s.key("h")
        _, _, ww, wh = s.geometry(w)

        def hot_list():
            box = diff_box(before, s.screenshot(w))
            return box if box and box[2] - box[0] > 300 and box[3] - box[1] > 200 else None
        box = s.wait(hot_list, 10, "the Hot List window")
        check(True, f"Browse > Hot List of the main window opens the hot list ({box})")
        s.click(w, ww - 20, wh - 20)  # back to the main window, beside the hot list
        s.key("alt+f")
        s.key("x")
        check(s.wait_exit() == 0, "Exit of the main window still ends the program")
finally:
    shutil.rmtree(work, ignore_errors=True)
