"""Frameset pages as a user meets them, with the fixture site of
tests/fixtures/frames: a navigation frame and a content frame side by side
with a bevelled border and the active frame's red ring; a link whose TARGET
names the content frame loads there only, the window keeps the frameset's
title; Backward returns the content frame to its earlier page and Forward
steps again, the frameset staying; a _top link replaces the frameset and
Backward brings it back; a nested frameset shows its three
frames; a frameset that includes itself (directly and through another page)
stops instead of loading for ever."""
import os
import sys

from xdrive import Session, skip_unless_ready, check, find_colour

skip_unless_ready()

SITE = os.path.join(os.environ.get("BRELVO_FIXTURES", "tests/fixtures"), "frames")
NAV, HOME, SECOND, THIRD = (255, 255, 204), (204, 255, 204), (204, 204, 255), (255, 204, 204)
LIGHT, DARK, RING = (238, 238, 238), (102, 102, 102), (255, 0, 0)


def page(name):
    return os.path.abspath(os.path.join(SITE, name))


def shows(s, w, *colours, what):
    return s.wait(lambda: (lambda img: img if all(find_colour(img, c) for c in colours) else None)(
        s.screenshot(w)), 15, what)


with Session(sys.argv[1], [page("index.html")]) as s:
    w = s.wait_window("[Frame Site]")
    _, _, width, height = s.geometry(w)
    s.click(w, width - 100, height - 100)  # closes the splash, inside the content frame
    img = shows(s, w, NAV, HOME, what="both frames of the frameset")
    nav = find_colour(img, NAV)
    home = find_colour(img, HOME)
    check(nav[2] <= home[0], "the navigation frame lies left of the content frame")
    gap = (nav[2], nav[1], home[0], nav[3])
    check(find_colour(img, LIGHT, gap) and find_colour(img, DARK, gap), "a bevelled border between the frames")
    # A click in the content frame makes it the active one (the first
    # click may have gone to the splash); its ring follows on a redraw.
    # On a loaded machine a click can still land on the splash or before
    # the frames take pointer events, so each look clicks again.
    def ring_seen():
        s.click(w, width - 100, height - 100)
        s.settle(0.3)
        i = s.screenshot(w)
        return i if find_colour(i, RING) else None
    img = s.wait(ring_seen, 20, "the red ring of the active frame", step=0.5)
    ring = find_colour(img, RING)
    check(ring is not None and ring[0] < home[0] and ring[2] > home[2], "the red ring round the active frame")

    # "Second" is the first link of the navigation page.
    s.click(w, nav[0] + 30, nav[1] + 26)
    img = shows(s, w, NAV, SECOND, what="the second page in the content frame")
    check(find_colour(img, HOME) is None, "the content frame alone changed")
    check("[Frame Site]" in s.title(w), "the window keeps the frameset's title")

    # Backward takes the content frame back to its earlier page; the
    # navigation frame and the window's title stay. Forward again.
    s.move(w, width - 100, height - 100)
    s.key("ctrl+b")
    img = shows(s, w, NAV, HOME, what="the content frame's earlier page after Backward")
    check(find_colour(img, SECOND) is None, "Backward stepped the content frame alone")
    check("[Frame Site]" in s.title(w), "the window still shows the frameset")
    s.key("ctrl+f")
    img = shows(s, w, NAV, SECOND, what="the second page again after Forward")
    check(find_colour(img, HOME) is None, "Forward stepped the content frame again")

    # "Leave" targets _top: the frameset goes.
    s.click(w, nav[0] + 30, nav[1] + 94)
    s.wait_window("[Plain Page]", 15)
    img = s.wait(lambda: (lambda i: i if find_colour(i, NAV) is None else None)(s.screenshot(w)), 10,
                 "the frames gone")
    check(find_colour(img, SECOND) is None, "a _top link replaces the whole frameset")

    # Backward: the frameset again, its frames as they were left.
    s.move(w, width // 2, height // 2)
    s.key("ctrl+b")
    s.wait_window("[Frame Site]", 15)
    shows(s, w, NAV, SECOND, what="the frameset again after Backward")
    check(True, "Backward returns to the frameset with its frames")

with Session(sys.argv[1], [page("nested.html")]) as s:
    w = s.wait_window("[Nested Frames]")
    _, _, width, height = s.geometry(w)
    s.click(w, width - 100, height - 100)
    img = shows(s, w, THIRD, HOME, SECOND, what="the three frames of the nested frameset")
    third, home, second = find_colour(img, THIRD), find_colour(img, HOME), find_colour(img, SECOND)
    check(third[3] <= home[1] and home[2] <= second[0], "a banner above two frames side by side")

with Session(sys.argv[1], [page("self.html")]) as s:
    w = s.wait_window("[Self Frames]")
    _, _, width, height = s.geometry(w)
    s.click(w, width - 100, height - 100)
    # loop.html's second frame is the home page: the loop is laid out once.
    shows(s, w, HOME, what="the page inside the loop")
    s.settle(1.0)
    first = s.screenshot(w)
    s.settle(1.0)
    again = s.screenshot(w)
    check(find_colour(first, HOME) == find_colour(again, HOME), "the self-including frameset stays put")
    check(s.running(), "the program goes on running")
    check(len([t for t in s.titles() if t.startswith("brelvo - [")]) == 1, "no other window opened")
