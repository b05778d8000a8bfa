"""The page-state icon's link dragged between windows, as a user does it:
two pages open cascaded; the front page's icon dragged with the right
button onto the strip of the page behind makes a link there to the front
page (seen once that page is brought forward), and nothing is saved."""
import os
import shutil
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, find_colour

skip_unless_ready()

LINK_BLUE = (0, 0, 255)
VISITED = (85, 26, 139)  # Page B was seen: its link shows visited
ICON_B = (47, 112)     # the front page's state icon (main window coordinates)
PANE_A = (15, 300)     # the strip of the page behind that stays in sight
TITLE_A = (300, 31)    # the title bar of the page behind

work = tempfile.mkdtemp(prefix="brelvo-statedrag-")


def write(name, title):
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write(f"<html><head><title>{title}</title></head><body><p>Words of {title}.</p></body></html>\n")
    return path


a = write("a.html", "Page A")
b = write("b.html", "Page B")
try:
    with Session(sys.argv[1], [a, b]) as s:
        name = os.path.basename(sys.argv[1])
        w = s.wait(lambda: [x for x in s.windows(name) if not s.title(x).startswith("About")],
                   what="the main window")[0]
        s.move(w, 600, 400)
        s.key("shift")  # closes the banner
        s.wait_gone("About ")
        s.settle(0.5)
        img = s.screenshot(w)
        check(all(find_colour(img, c, (0, 100, 760, 500)) is None for c in (LINK_BLUE, VISITED)),
              "no link shows before the drag")
        s.move(w, *ICON_B)
        s.xdo("mousedown", 3)
        s.settle(0.2)
        s.move(w, ICON_B[0], ICON_B[1] + 30)
        s.move(w, *PANE_A)
        s.settle(0.2)
        s.xdo("mouseup", 3)
        s.settle(0.5)
        s.click(w, *TITLE_A, repeat=2)  # Page A to the full window
        s.wait(lambda: "[Page A]" in s.title(w), what="Page A brought forward")
        s.move(w, 600, 400)
        s.settle(0.5)
        s.wait(lambda: find_colour(s.screenshot(w), VISITED, (0, 100, 760, 500)), 10, "the link in Page A")
        check(True, "the icon dragged onto the other page made a link there")
        with open(a) as f:
            check("Page B" not in f.read(), "nothing is saved by itself")
finally:
    shutil.rmtree(work, ignore_errors=True)
