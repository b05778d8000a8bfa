"""Tool tips of the tool bar and page popups on a real X server.

With Show Tool Tips on (the default), the pointer resting on a tool-bar
button must bring up a light yellow tip window beside the button holding the
button's name; moving off the buttons takes it away. Turned off through the
Help menu (Alt+H, H), resting on a button shows no tip; turned on again,
tips come back. Resting on a link of the page shows a light blue popup with
its URL beside the pointer.
"""
import sys
import time

from xdrive import Session, skip_unless_ready, check, find_colour

skip_unless_ready()

TIP = (255, 255, 204)
LINK_POPUP = (204, 204, 255)
LINK_INK = (0, 0, 255)
FACE = (204, 204, 204)


def strip_top(img):
    """The top row of the tool bar's buttons: the raised bevel's white line
    over the first button (x 5 to 25), its dark bottom line 23 rows lower."""
    px = img.load()
    for y in range(0, 150):
        if all(px[x, y] == (255, 255, 255) for x in range(5, 26)) and px[15, y + 22] == (102, 102, 102):
            return y
    return None


def tip_box(s, w, around):
    """The yellow box near the button, or None."""
    img = s.screenshot(w)
    x0, y0 = around
    box = (max(0, x0 - 20), max(0, y0 - 30), min(img.size[0], x0 + 300), min(img.size[1], y0 + 80))
    return find_colour(img, TIP, box), img


def wait_tip(s, w, around, timeout=6):
    deadline = time.time() + timeout
    while time.time() < deadline:
        box, img = tip_box(s, w, around)
        if box and box[2] - box[0] > 15 and box[3] - box[1] > 8:
            return box, img
        time.sleep(0.1)
    return None, None


with Session(sys.argv[1], [f"{__import__('os').environ['BRELVO_FIXTURES']}/shell/first.html"]) as s:
    w = s.wait_window("[First Page]")
    _, _, width, height = s.geometry(w)
    s.click(w, width // 2, height // 2)   # closes the splash
    s.wait_gone("About ")
    s.click(w, width // 2, height // 2)   # the focus in the page
    s.settle(0.5)
    top = strip_top(s.screenshot(w))
    check(top is not None, "the tool bar's first button is found")
    cut = (15, top + 11)                  # Cut: the first default button
    copy = (15 + 24, top + 11)            # Copy: the second

    s.move(w, *cut)
    box, img = wait_tip(s, w, cut)
    check(box is not None, f"resting on Cut shows a yellow tip window ({box})")
    check(box[0] > 27 - 2 and box[1] >= top + 23, f"beside the button, right of and below it ({box})")
    px = img.load()
    ink = sum(1 for x in range(box[0], box[2]) for y in range(box[1], box[3]) if sum(px[x, y]) < 200)
    check(ink > 10, f"the tip holds dark text ({ink} pixels)")
    named = s.windows("Cut")
    check(len(named) >= 1, f"the tip window is named for the button ({named})")

    # Off the buttons (down into the page): the tip goes.
    s.move(w, width // 2, height // 2)
    s.wait(lambda: tip_box(s, w, cut)[0] is None, timeout=5, what="the tip to go")
    check(True, "moving into the page takes the tip away")

    # Show Tool Tips off through the Help menu: resting shows no tip.
    s.key("alt+h")
    s.settle(0.3)
    s.key("h")
    s.settle(0.5)
    s.move(w, *copy)
    time.sleep(1.5)
    box, _ = tip_box(s, w, copy)
    check(box is None, f"with Show Tool Tips off no tip shows ({box})")

    # On again: the next rest shows one.
    s.move(w, width // 2, height // 2)
    s.settle(0.3)
    s.key("alt+h")
    s.settle(0.3)
    s.key("h")
    s.settle(0.5)
    s.move(w, *cut)
    box, _ = wait_tip(s, w, cut)
    check(box is not None, f"on again, resting on Cut shows its tip ({box})")

    # A link of the page: its blue text, below the bar.
    img = s.screenshot(w)
    link = find_colour(img, LINK_INK, (0, top + 60, width - 20, min(height - 40, top + 300)))
    check(link is not None, f"the page shows a link ({link})")
    at = ((link[0] + link[2]) // 2 if link[2] - link[0] < 40 else link[0] + 15, (link[1] + link[3]) // 2)
    s.move(w, *at)
    deadline = time.time() + 6
    popup = None
    while time.time() < deadline and popup is None:
        popup = find_colour(s.screenshot(w), LINK_POPUP, (at[0], at[1], min(width, at[0] + 400), min(height, at[1] + 80)))
        time.sleep(0.1)
    check(popup is not None and popup[0] >= at[0] + 8 and popup[1] >= at[1] + 6,
          f"resting on the link shows a light blue popup beside the pointer ({popup}, pointer {at})")
