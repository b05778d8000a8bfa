"""A form in one frame whose TARGET names another: text typed into its
field and Enter send it to the server, and the answer comes into the named
frame only; the form's frame keeps its page, the window its frameset."""
import json
import os
import shutil
import sys

from xdrive import Session, skip_unless_ready, check, find_colour
from xpeers import HttpPeer

skip_unless_ready()

SITE = os.path.join(os.environ.get("BRELVO_FIXTURES", "tests/fixtures"), "frames")
ASK, HOME = (255, 255, 204), (204, 255, 204)


def requests(web):
    path = os.path.join(web.dir, "d", "requests.log")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def white_box(img, area):
    """The first run of white at least 60 pixels wide in `area`, as
    (left, y): the form's text field."""
    px = img.load()
    l, t, r, b = area
    for y in range(t, b):
        x = l
        while x < r:
            if px[x, y] == (255, 255, 255):
                s = x
                while x < r and px[x, y] == (255, 255, 255):
                    x += 1
                if x - s >= 60:
                    return (s, y)
            x += 1
    return None


with HttpPeer("formrec") as web:
    for name in ("searchsite.html", "search.html", "home.html"):
        shutil.copy(os.path.join(SITE, name), web.path(name))
    with Session(sys.argv[1], [web.url("/searchsite.html")]) as s:
        w = s.wait_window("[Search Site]")
        _, _, width, height = s.geometry(w)
        s.click(w, width - 100, height - 100)  # closes the splash, inside the content frame
        img = s.wait(lambda: (lambda i: i if find_colour(i, ASK) and find_colour(i, HOME) else None)(
            s.screenshot(w)), 15, "both frames of the frameset")
        ask = find_colour(img, ASK)
        check(ask[2] <= find_colour(img, HOME)[0], "the form's frame lies left of the content frame")
        field = s.wait(lambda: white_box(s.screenshot(w), ask), 10, "the text field drawn in the form's frame")

        s.click(w, field[0] + 20, field[1] + 5)
        s.type("tea")
        s.key("Return")
        img = s.wait(lambda: (lambda i: i if find_colour(i, HOME) is None else None)(s.screenshot(w)), 20,
                     "the content frame's page replaced by the answer")
        got = s.wait(lambda: requests(web) or None, 10, "the request at the server")
        check(len(got) == 1 and got[0]["method"] == "GET" and got[0]["path"] == "/find?q=tea",
              f"the form went as GET /find?q=tea: {got}")
        check(find_colour(img, ASK) == ask, "the form's frame keeps its page where it was")
        check(white_box(img, ask) is not None, "the form's field still shows in its frame")
        check("[Search Site]" in s.title(w), "the window keeps the frameset's title")
        check(s.running(), "the program is still running")
print("PASS")
