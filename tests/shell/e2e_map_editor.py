"""The image-map editor through the real program: Element > Image Map on a
picture of the page opens the editor on it, a rectangle drawn with the
rectangle tool and saved with Save Map becomes a MAP of the page, and the
page at once follows it: over the rectangle the status line names the link,
and a click there opens the linked page."""
import os
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, diff_box, find_colour

skip_unless_ready()

GREEN = (40, 170, 60)


def dark_pixels(img):
    return sum(1 for p in img.getdata() if max(p) < 70)


with tempfile.TemporaryDirectory() as d:
    from PIL import Image
    Image.new("RGB", (200, 120), GREEN).save(os.path.join(d, "pic.png"))
    with open(os.path.join(d, "petal.html"), "w") as f:
        f.write("<HTML><HEAD><TITLE>Petal</TITLE></HEAD><BODY><P>Petal</P></BODY></HTML>\n")
    page = os.path.join(d, "pic.html")
    with open(page, "w") as f:
        f.write("<HTML><HEAD><TITLE>Pic</TITLE></HEAD><BODY>\n"
                "<P><IMG SRC=\"pic.png\" WIDTH=200 HEIGHT=120 BORDER=0></P>\n"
                "<P>Below the picture.</P></BODY></HTML>\n")
    with Session(sys.argv[1], [page]) as s:
        w = s.wait_window("[Pic]")
        _, _, width, height = s.geometry(w)
        s.click(w, 400, height - 60)  # closes the splash; below the picture
        at = s.wait(lambda: find_colour(s.screenshot(w), GREEN), 15, "the picture")
        left, top = at[0], at[1]
        # A double click on the picture selects it; Element > Image Map.
        s.click(w, left + 100, top + 60, repeat=2)
        s.open_menu(w, "alt+l")
        s.key("m")
        ed = s.wait_window("pic.png", 15)
        check(True, "Element > Image Map opens the editor on the picture")
        pic = s.wait(lambda: find_colour(s.screenshot(ed), GREEN), 15, "the picture in the editor")
        px, py = pic[0], pic[1]
        # The rectangle tool (second in the column left of the picture),
        # then a rectangle over the picture's left part.
        s.click(ed, px - 13, py + 39)
        before = s.screenshot(ed)
        s.drag(ed, px + 10, py + 10, px + 90, py + 100)
        s.wait(lambda: diff_box(before, s.screenshot(ed)), 10, "the rectangle drawn")
        check(True, "a rectangle is drawn over the picture")
        s.type("petal.html")
        s.key("ctrl+s")
        dlg = s.wait_window("Image Map Save", 15)
        _, _, dw, dh = s.geometry(dlg)
        s.click(dlg, dw - 53, 21)  # Save, the top button on the right
        s.wait_gone("Image Map Save", 15)
        check(True, "Save Map asks for the map's name and saves")
        s.move(ed, px + 150, py + 60)
        s.key("ctrl+q")
        s.wait_gone("pic.png", 15)
        # The page: off the selection, then over the rectangle and beside it.
        s.click(w, 400, height - 60)
        status = (4, height - 26, width - 4, height - 2)
        s.move(w, left + 150, top + 60)
        s.wait(lambda: dark_pixels(s.screenshot(w).crop(status)) == 0, 10, "no link beside the rectangle")
        s.move(w, left + 50, top + 60)
        s.wait(lambda: dark_pixels(s.screenshot(w).crop(status)) > 0, 10, "the rectangle's link in the status line")
        check(True, "over the saved rectangle the status line names its link")
        s.click(w, left + 50, top + 60)
        # The page window (no longer maximised once the editor opened) now
        # shows the linked page, which has no picture.
        s.wait(lambda: not find_colour(s.screenshot(w), GREEN), 15, "the linked page in place of the picture")
        check(True, "a click on the rectangle opens its page")
print("PASS")
