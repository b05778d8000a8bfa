"""The caret shows and blinks where a click put it, and leaves with the focus.

A click in the page gives the pane the keyboard focus: the caret (a thin
exclusive-or box) must then blink there, so two screenshots taken some
hundreds of milliseconds apart differ in a caret-sized box only. A click in
the Title field takes the focus away: the caret stops showing.
"""
import os
import sys
import tempfile
import time

from xdrive import Session, skip_unless_ready, check, diff_box, bar_field_rows

skip_unless_ready()

PAGE = ("<HTML><HEAD><TITLE>Caret Page</TITLE></HEAD><BODY>\n"
        + "".join(f"<P>Paragraph {i}: words to click into, and more words after them.</P>\n" for i in range(40))
        + "</BODY></HTML>\n")


def blink_boxes(s, w, seconds=2.0):
    """The boxes in which screenshots over `seconds` differ from the first."""
    first = s.screenshot(w)
    boxes = []
    deadline = time.time() + seconds
    while time.time() < deadline:
        time.sleep(0.13)
        box = diff_box(first, s.screenshot(w))
        if box:
            boxes.append(box)
    return boxes


def caret_sized(box):
    x0, y0, x1, y1 = box
    return x1 - x0 <= 4 and 4 <= y1 - y0 <= 40


with tempfile.TemporaryDirectory(prefix="brelvo-caret-") as tmp:
    page = os.path.join(tmp, "caret.html")
    with open(page, "w") as f:
        f.write(PAGE)
    with Session(sys.argv[1], [page]) as s:
        w = s.wait_window("Caret Page")
        _, _, width, height = s.geometry(w)
        s.click(w, 60, height - 120)  # closes the splash
        s.settle(0.5)                 # no double click with the next one
        s.click(w, 300, 300)          # puts the caret into the page
        s.move(w, width - 40, height // 2)   # the pointer off the text: no hover changes
        s.settle(0.5)
        boxes = blink_boxes(s, w)
        check(boxes, "the page shows a blinking caret after a click in the pane")
        check(all(caret_sized(b) for b in boxes), f"only a caret-sized box blinks: {boxes}")
        x0, y0, x1, y1 = boxes[0]
        check(abs(x0 - 300) < 120 and abs(y0 - 300) < 40, f"the caret is near the click: {boxes[0]}")

        # Typing goes where the caret blinks, and the caret follows the text.
        untyped = s.screenshot(w)
        s.type("QQ")
        s.settle(0.5)
        typed = diff_box(untyped, s.screenshot(w))
        check(typed and typed[1] < y1 and typed[3] > y0, f"the typed text shows on the caret's line: {typed}")
        after = blink_boxes(s, w, seconds=3.0)
        check(after and all(caret_sized(b) for b in after), f"the caret blinks again after typing: {after}")
        check(after[0][0] > x0, f"the caret moved right past the typed text: {boxes[0]} -> {after[0]}")

        # The Title field takes the focus: no caret blinks in the page any more.
        title_y = bar_field_rows(s.screenshot(w), width // 2)[1]
        s.click(w, width // 2, title_y)
        s.move(w, width - 40, height // 2)
        s.settle(0.6)
        first = s.screenshot(w)
        still = []
        deadline = time.time() + 1.5
        while time.time() < deadline:
            time.sleep(0.13)
            box = diff_box(first, s.screenshot(w))
            if box and box[1] > title_y + 20:
                still.append(box)
        check(not still, f"no caret blinks in the page while a field of the bar holds the focus: {still}")
