"""Frame Info through the keys: the content frame of the fixture frameset
is given another SRC in the dialog, the frame shows the new page while the
navigation frame stays; Undo brings the old page back into the frame."""
import os
import sys

from xdrive import Session, skip_unless_ready, check, find_colour

skip_unless_ready()

SITE = os.path.join(os.environ.get("BRELVO_FIXTURES", "tests/fixtures"), "frames")
NAV, HOME, SECOND = (255, 255, 204), (204, 255, 204), (204, 204, 255)


def shows(s, w, want, gone, what):
    def ok():
        img = s.screenshot(w)
        return img if all(find_colour(img, c) for c in want) and not any(find_colour(img, c) for c in gone) else None
    return s.wait(ok, 15, what)


with Session(sys.argv[1], [os.path.abspath(os.path.join(SITE, "index.html"))]) as s:
    w = s.wait_window("[Frame Site]")
    _, _, width, height = s.geometry(w)
    s.click(w, width - 100, height - 100)  # closes the splash, inside the content frame
    shows(s, w, [NAV, HOME], [], "both frames of the frameset")
    s.click(w, width - 100, height - 100)  # the content frame is the active one
    # Format > Frame Info, fourth from the menu's end (its "i" is List's too).
    s.open_menu(w, "alt+o")
    for k in ("Up", "Up", "Up", "Up", "Return"):
        s.key(k)
        s.settle(0.4)
    dlg = s.wait_window("Frame Info")
    _, _, dw, dh = s.geometry(dlg)
    s.click(dlg, dw * 2 // 5, 22)  # into the URL field, right of its label
    s.key("ctrl+a")
    s.type("second.html")
    s.key("Return")
    # The first edit of a page the reader had to mend asks once; OK goes on.
    s.wait(lambda: s.windows("Bad HTML") or not s.windows("Frame Info"), 15, "the edit's answer")
    if s.windows("Bad HTML"):
        box = s.windows("Bad HTML")[0]
        _, _, bw, bh = s.geometry(box)
        s.click(box, bw // 6, bh - 22)  # its OK, bottom left
        s.wait_gone("Bad HTML")
        if s.windows("Frame Info"):
            s.move(dlg, dw // 2, dh - 8)
            s.key("Return")
    s.wait_gone("Frame Info")
    s.move(w, width // 2, height // 2)
    shows(s, w, [NAV, SECOND], [HOME], "the content frame showing its new SRC")
    check("[Frame Site]" in s.title(w), "the window keeps the frameset's title")
    check(True, "Frame Info changes the frame's SRC and the frame shows the new page")
    s.key("ctrl+z")
    shows(s, w, [NAV, HOME], [SECOND], "the old page back in the content frame after Undo")
    check(True, "Undo brings the frame's old page back")
print("PASS")
