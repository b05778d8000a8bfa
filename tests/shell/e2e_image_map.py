"""A client-side image map as a user meets it: over a big coloured USEMAP
image the status line names the link of the area under the pointer (one
text per area, none between them), and a click on an area opens its page."""
import os
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, diff_box, find_colour

skip_unless_ready()

RED, BLUE = (200, 30, 30), (30, 30, 200)


def dark_pixels(img):
    return sum(1 for p in img.getdata() if max(p) < 70)


with tempfile.TemporaryDirectory() as d:
    from PIL import Image
    im = Image.new("RGB", (400, 160), BLUE)
    im.paste(RED, (0, 0, 200, 160))
    im.save(os.path.join(d, "map.png"))
    for name, title in (("left", "Left Page"), ("right", "Right Page")):
        with open(os.path.join(d, name + ".html"), "w") as f:
            f.write(f"<HTML><HEAD><TITLE>{title}</TITLE></HEAD><BODY><P>{title}</P></BODY></HTML>\n")
    page = os.path.join(d, "map.html")
    with open(page, "w") as f:
        f.write("<HTML><HEAD><TITLE>Map</TITLE></HEAD><BODY>\n"
                "<P><IMG SRC=\"map.png\" WIDTH=400 HEIGHT=160 BORDER=0 USEMAP=\"#m\"></P>\n"
                "<MAP NAME=\"m\">\n"
                "<AREA SHAPE=RECT COORDS=\"0,0,199,159\" HREF=\"left.html\">\n"
                "<AREA SHAPE=CIRCLE COORDS=\"300,80,60\" HREF=\"right.html\">\n"
                "</MAP></BODY></HTML>\n")
    with Session(sys.argv[1], [page]) as s:
        w = s.wait_window("[Map]")
        _, _, width, height = s.geometry(w)
        s.click(w, 400, height - 60)  # closes the splash; below the image
        red = s.wait(lambda: find_colour(s.screenshot(w), RED), 15, "the image")
        left, top = red[0], red[1]
        status = (4, height - 26, width - 4, height - 2)

        def status_after_move(x, y, differs_from, what):
            s.move(w, left + x, top + y)
            return s.wait(lambda: (lambda t: t if all(diff_box(t, o) for o in differs_from) else None)(
                s.screenshot(w).crop(status)), 10, what)

        before = s.screenshot(w).crop(status)
        over_left = status_after_move(50, 80, [before], "a status text over the left area")
        check(dark_pixels(over_left) > 0, "the status line names the left area's link")
        over_right = status_after_move(300, 80, [before, over_left], "another status text over the right area")
        check(dark_pixels(over_right) > 0, "the right area's link is another text")
        s.move(w, left + 390, top + 5)  # on the image, outside both areas
        s.wait(lambda: dark_pixels(s.screenshot(w).crop(status)) == 0, 10, "an empty status line between the areas")
        check(True, "between the areas the status line names no link")
        s.click(w, left + 300, top + 80)
        s.wait_window("[Right Page]", 15)
        check(True, "a click on the right area opens its page")
