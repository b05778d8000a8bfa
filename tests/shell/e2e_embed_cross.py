"""An EMBED that nothing can show is a cross from corner to corner of its
own box, on a page that is laid out and shown; one whose animation file
cannot be read says so in one box, once the page is laid out."""
import os
import shutil
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, find_colour

skip_unless_ready()

PAGE = """<HTML><HEAD><TITLE>Embed %s</TITLE></HEAD>
<BODY BGCOLOR="#FFFF00" TEXT="#000000"><P><EMBED SRC="%s" WIDTH=200 HEIGHT=100></P></BODY></HTML>
"""
YELLOW = (255, 255, 0)

folder = tempfile.mkdtemp(prefix="brelvo-e2e-embed-")
try:
    with open(os.path.join(folder, "bad.ani"), "w") as f:
        f.write("not an animation\n")
    for name, src in (("Cross", "none.mid"), ("Bad", "bad.ani")):
        with open(os.path.join(folder, name + ".html"), "w") as f:
            f.write(PAGE % (name, src))

    # No reader for the type: the cross alone, in its box.
    with Session(sys.argv[1], [os.path.join(folder, "Cross.html")]) as s:
        w = s.wait_window("[Embed Cross]")
        s.click(w, 500, 400)  # closes the splash

        def cross_box():
            img = s.screenshot(w)
            page = find_colour(img, YELLOW)
            if not page:
                return None
            px = img.load()
            xs, ys = [], []
            for y in range(page[1], page[3]):
                for x in range(page[0], page[2]):
                    r, g, b = px[x, y]
                    if r + g + b < 200:
                        xs.append(x)
                        ys.append(y)
            return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None

        box = s.wait(cross_box, what="the EMBED's cross on the page")
        width, height = box[2] - box[0], box[3] - box[1]
        check(abs(width - 200) <= 2 and abs(height - 100) <= 2,
              f"the cross fills its 200 x 100 box (drawn {width} x {height})")

    # An unreadable animation file: one box, after the page shows.
    with Session(sys.argv[1], [os.path.join(folder, "Bad.html")]) as s:
        w = s.wait_window("[Embed Bad]")
        s.click(w, 500, 400)
        s.wait(lambda: "Error" in s.titles(), what="the error box")
        s.settle(1.5)
        check(s.titles().count("Error") == 1, f"one error box, not one per layout ({s.titles()})")
        s.key("Return")
        s.wait(lambda: "Error" not in s.titles(), what="the box to close")
        s.settle(1.0)
        check("Error" not in s.titles(), "no further box once the page is laid out")
finally:
    shutil.rmtree(folder, ignore_errors=True)
