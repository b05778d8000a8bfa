"""The page shows through a GIF where nothing covers it: a picture whose
only frame is smaller than its logical screen, on a page with a background
picture. Made by other encoders (Pillow, gifsicle); drawn by the real
program; the screen must show the background tile around the frame and
nowhere the palette colour the old decoder filled the screen with."""
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

from xdrive import Session, check, find_colour, skip_unless_ready

skip_unless_ready()
if shutil.which("gifsicle") is None:
    print("SKIP: gifsicle is not installed (scripts/setup installs it)")
    sys.exit(77)

TILE = (0, 128, 64)
RED = (255, 0, 0)
YELLOW = (255, 255, 0)  # the palette colour nearest a light page

work = tempfile.mkdtemp(prefix="brelvo-gif-")
try:
    Image.new("RGB", (8, 8), TILE).save(os.path.join(work, "tile.gif"))
    frame = Image.new("P", (20, 10))
    frame.putpalette(list(RED) + list(YELLOW) + [0] * (3 * 254))
    frame.save(os.path.join(work, "frame.gif"))
    subprocess.run(["gifsicle", "--logical-screen", "60x40", "-p", "20,15", "frame.gif", "-o", "pic.gif"],
                   cwd=work, check=True)
    page = os.path.join(work, "page.html")
    with open(page, "w") as f:
        f.write("<HTML><HEAD><TITLE>Clear Picture</TITLE></HEAD>"
                "<BODY BACKGROUND=\"tile.gif\" BGCOLOR=\"#FFFFFF\"><P><IMG SRC=\"pic.gif\"></P></BODY></HTML>\n")
    with Session(sys.argv[1], [page]) as s:
        w = s.wait_window("[Clear Picture]")
        s.click(w, 600, 500)  # closes the splash
        shot = s.wait(lambda: (lambda img: img if find_colour(img, RED) else None)(s.screenshot(w)),
                      what="the picture's frame on the screen")
        red = find_colour(shot, RED)
        check(red[2] - red[0] == 20 and red[3] - red[1] == 10, f"the frame alone is drawn red: {red}")
        check(find_colour(shot, YELLOW) is None, "no palette colour fills the rest of the picture")
        px = shot.load()
        x0, y0, x1, y1 = red
        around = [px[x0 - 5, y0 + 3], px[x1 + 5, y0 + 3], px[x0 + 3, y0 - 5], px[x0 + 3, y1 + 5],
                  px[x0 - 15, y0 - 10], px[x1 + 15, y1 + 10]]
        check(all(p == TILE for p in around), f"the background tile shows around the frame: {around}")
finally:
    shutil.rmtree(work, ignore_errors=True)
