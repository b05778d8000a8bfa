"""Dragging with the mouse in a page, as a user does it: a word selected
by a double click and dragged to the end of another paragraph shows its
outline at the pointer while the button is held, then moves there (the
saved file holds it there, and no more where it was); Undo puts it back. A picture selected by a double click and dragged by its corner
handle gets the new size, which the saved file holds."""
import os
import re
import shutil
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, diff_box, find_colour

skip_unless_ready()

RED = (255, 0, 0)
BLUE = (0, 0, 255)
GREEN = (0, 160, 0)

work = tempfile.mkdtemp(prefix="brelvo-dragdrop-")
page = os.path.join(work, "drag.html")
picture = os.path.join(work, "green.png")

from PIL import Image  # noqa: E402

Image.new("RGB", (40, 30), GREEN).save(picture)
with open(page, "w") as f:
    f.write("<HTML><HEAD><TITLE>Drag Page</TITLE></HEAD><BODY>\n"
            "<P>Alpha <FONT COLOR=\"#FF0000\">mover</FONT> beta</P>\n"
            "<P>Gamma <FONT COLOR=\"#0000FF\">anchor</FONT></P>\n"
            "<P>Picture <IMG SRC=\"green.png\" WIDTH=40 HEIGHT=30 BORDER=0> here</P>\n"
            "</BODY></HTML>\n")


def stamp():
    st = os.stat(page)
    return st.st_ino, st.st_mtime_ns, st.st_size


def saved(s, w):
    """Saves the page (Ctrl+S); the text written, once the file changed."""
    before = stamp()
    s.key("ctrl+s")
    s.wait(lambda: stamp() != before, 10, "the page written by Ctrl+S")
    s.settle(0.2)
    with open(page) as f:
        return f.read()


def paragraphs(text):
    """The words of each paragraph of the saved body, tags taken away."""
    body = text[text.find("<BODY"):]
    return [" ".join(re.sub(r"<[^>]*>", " ", p).split()) for p in re.split(r"<P\b[^>]*>", body)[1:]]


try:
    with Session(sys.argv[1], [page]) as s:
        w = s.wait_window("Drag Page")
        _, _, width, height = s.geometry(w)
        s.click(w, width - 40, height - 60)  # closes the splash
        s.settle(0.5)
        img = s.screenshot(w)
        mover = find_colour(img, RED)
        anchor = find_colour(img, BLUE)
        check(mover and anchor, f"the two coloured words show: {mover} {anchor}")

        # Select the red word and drag it to the end of the blue word's line.
        mx, my = (mover[0] + mover[2]) // 2, (mover[1] + mover[3]) // 2
        s.click(w, mx, my, repeat=2)
        s.settle(0.5)
        ay = (anchor[1] + anchor[3]) // 2
        tx, ty = anchor[2] + 60, ay
        selected = s.screenshot(w)
        s.move(w, mx, my)
        s.xdo("mousedown", 1)
        s.settle(0.15)
        for i in range(1, 9):
            s.move(w, mx + (tx - mx) * i // 8, my + (ty - my) * i // 8)
            s.settle(0.05)
        s.settle(0.3)
        # While the button is held a dashed outline of the word follows the
        # pointer (the page itself has not changed yet).
        near = (tx - 80, ty - 30, tx + 80, ty + 30)
        box = diff_box(selected.crop(near), s.screenshot(w).crop(near))
        check(box and box[0] <= 84 and box[2] >= 76 and box[1] <= 42 and box[3] >= 18,
              f"the dragged word's outline shows at the pointer: {box} in {near}")
        s.xdo("mouseup", 1)
        s.settle(0.5)
        text = saved(s, w)
        paras = paragraphs(text)
        check(paras[:2] == ["Alpha beta", "Gamma anchor mover"], f"the word moved to the other paragraph: {paras}")
        s.wait(lambda: find_colour(s.screenshot(w), RED, (0, anchor[1] - 4, width, anchor[3] + 4)), 5,
               "the red word on the blue word's line")
        check(True, "the page shows the red word on the blue word's line")

        # Undo puts it back, in one step.
        s.key("ctrl+z")
        paras = paragraphs(saved(s, w))
        check(paras[:2] == ["Alpha mover beta", "Gamma anchor"], f"Undo put the word back where it was: {paras}")

        # The picture: selected by a double click, its corner handle dragged
        # 20 pixels right and 10 down.
        img = s.screenshot(w)
        pic = find_colour(img, GREEN)
        check(pic and pic[2] - pic[0] == 40 and pic[3] - pic[1] == 30, f"the picture shows 40 x 30: {pic}")
        s.click(w, (pic[0] + pic[2]) // 2, (pic[1] + pic[3]) // 2, repeat=2)
        s.settle(0.5)
        cx, cy = pic[2] + 4, pic[3] + 4
        s.drag(w, cx, cy, cx + 20, cy + 10)
        text = saved(s, w)
        tag = re.search(r"<IMG[^>]*>", text).group(0)
        check("WIDTH=60" in tag and "HEIGHT=40" in tag, f"the saved picture has the new size: {tag}")
        s.wait(lambda: (lambda b: b and b[2] - b[0] == 60 and b[3] - b[1] == 40)(find_colour(s.screenshot(w), GREEN)),
               5, "the picture shown at 60 x 40")
        check(True, "the page shows the picture at its new size")
finally:
    shutil.rmtree(work, ignore_errors=True)
