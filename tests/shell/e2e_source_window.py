"""Tools > HTML Source through the real start-up: the window opens with the
page's HTML in syntax colours (tags blue, attributes C00060, comments
006000); a table typed into the source and File > Parse shows in the page,
and Edit > Undo in the page takes the rebuilt page back in one step."""
import os
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check

skip_unless_ready()

TAG, ATTR, COMMENT = (0, 0, 255), (0xC0, 0x00, 0x60), (0x00, 0x60, 0x00)
ORANGE = (255, 136, 0)



def colours(img):
    """The colours a screenshot holds (counted in C: a pixel walk in Python
    takes seconds a screenshot)."""
    return {c for _, c in img.getcolors(img.size[0] * img.size[1])}


def find_colour(img, rgb):
    return rgb in colours(img)


site = tempfile.mkdtemp(prefix="brelvo-src-")
page = os.path.join(site, "src.html")
with open(page, "w") as f:
    f.write("<HTML><HEAD><TITLE>Source Page</TITLE></HEAD><BODY>\n"
            "<!-- a comment -->\n<P ALIGN=CENTER>First paragraph.</P>\n"
            "<P>Second one.</P>\n</BODY></HTML>\n")

with Session(sys.argv[1], [page]) as s:
    w = s.wait_window("[Source Page]")
    _, _, width, height = s.geometry(w)
    s.click(w, width // 2, height // 2)  # closes the splash
    s.click(w, width // 2 + 7, height // 2 + 5)  # elsewhere: a move onto the same point waits
    check(not find_colour(s.screenshot(w), ORANGE), "no orange before the edit")
    s.open_menu(w, "alt+s")
    s.key("h")

    def coloured():
        held = colours(s.screenshot(w))
        return all(c in held for c in (TAG, ATTR, COMMENT))
    s.wait(coloured, 20, "the source text in its colours")
    src = s.windows("src.html")
    check(src, "a window titled with the page's file name")
    # Type a table before the source's last line ("</BODY></HTML>"), then Parse.
    sx, sy, sw_, sh = s.geometry(src[0])
    s.move(src[0], sw_ // 2 - 11, sh // 2 - 13)
    s.key("ctrl+End")
    s.key("Up")
    s.settle(0.3)
    s.type("<TABLE BGCOLOR=\"#FF8800\"><TR><TD>typed cell</TD></TR></TABLE>")
    s.settle(0.5)
    s.open_menu(src[0], "alt+f")
    s.key("a")  # P&arse
    s.wait(lambda: s.windows("Note"), 20, "the parse's note")
    box = s.windows("Note")[0]
    s.move(box, 20, 20)
    s.key("Return")
    s.wait_gone("Note")
    # Close the source window (nothing left to apply: no question) and look
    # at the page.
    s.move(src[0], sw_ // 2 + 9, sh // 2 + 3)
    s.key("ctrl+q")
    s.wait(lambda: not s.windows("src.html") or s.titles() == [], 15, "the source window to close")
    s.move(w, width // 2 - 21, height // 2 + 17)
    s.wait(lambda: find_colour(s.screenshot(w), ORANGE), 20, "the typed table in the page")
    # The rebuild is one undo step of the page.
    s.click(w, width // 2, height - 60)
    s.key("ctrl+z")
    s.wait(lambda: not find_colour(s.screenshot(w), ORANGE), 20, "Undo to take the table away")
