"""Edit > Find / Replace through the keys: Shift+Ctrl+F opens the dialog,
the word typed into it is found on the page and selected (the selection's
highlight drawn over the word and nowhere else), and Find again moves the
highlight to the word's next place further down."""
import os
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, diff_box, bar_field_rows

skip_unless_ready()

PAGE = ("<HTML><HEAD><TITLE>Find Page</TITLE></HEAD><BODY>\n"
        "<P>Alpha bravo charlie target delta.</P>\n"
        "<P>Echo foxtrot golf hotel.</P>\n"
        "<P>India juliet target kilo.</P>\n"
        "</BODY></HTML>\n")


def dark_share(img, box):
    """The share of the box's pixels that are dark (the inverted white)."""
    px = img.load()
    x0, y0, x1, y1 = box
    dark = sum(1 for y in range(y0, y1) for x in range(x0, x1) if sum(px[x, y]) < 200)
    return dark / max(1, (x1 - x0) * (y1 - y0))


def word_sized(box):
    x0, y0, x1, y1 = box
    return 25 <= x1 - x0 <= 160 and 8 <= y1 - y0 <= 40


with tempfile.TemporaryDirectory(prefix="brelvo-find-") as tmp:
    page = os.path.join(tmp, "find.html")
    with open(page, "w") as f:
        f.write(PAGE)
    with Session(sys.argv[1], [page]) as s:
        w = s.wait_window("[Find Page]")
        _, _, width, height = s.geometry(w)
        s.click(w, width - 60, height - 80)  # closes the splash, below the text
        s.settle(0.5)
        # The caret goes before the first line's text (the first dark row
        # below the Title field), so the search starts at the top.
        img = s.screenshot(w)
        title_row = bar_field_rows(img, width // 2)[-1]
        px = img.load()
        first_line = next(y for y in range(title_row + 20, height)
                          if any(sum(px[x, y]) < 200 for x in range(10, 200)))
        s.click(w, 60, first_line + 6)
        s.key("Home")
        s.settle(0.5)
        s.key("shift+ctrl+f")
        dlg = s.wait_window("Find / Replace")
        _, _, dw, dh = s.geometry(dlg)
        wx, wy, _, _ = s.geometry(w)
        # The dialog goes below the page's text; only the page above it is
        # compared, since the dialog's caption and status change as it searches.
        s.xdo("windowmove", dlg, wx + 40, wy + height - dh - 60)
        s.settle(0.5)
        _, dy, _, _ = s.geometry(dlg)
        limit = dy - wy - 4
        check(limit > first_line + 100, f"the dialog lies below the text (top {dy})")

        def page_part():
            return s.screenshot(w).crop((0, 0, width, limit))

        s.move(dlg, dw // 2, dh // 2)  # the focus follows the pointer into the dialog
        s.settle(0.5)
        before = page_part()
        s.type("target")
        s.key("Return")  # the default button, Find

        def highlight():
            box = diff_box(before, page_part())
            return box if box and word_sized(box) else None

        first = s.wait(highlight, 15, "the first match highlighted")
        img = page_part()
        check(word_sized(first), f"a word-sized box is highlighted: {first}")
        check(dark_share(img, first) > 0.4, f"the highlight inverts the word's white: {first}")
        s.key("Return")  # Find Next, from the end of the first match

        def moved():
            box = diff_box(before, page_part())
            return box if box and word_sized(box) and box[1] > first[3] else None

        second = s.wait(moved, 15, "the highlight on the second match, lower down")
        check(second[1] > first[3], f"the next match lies further down: {first} then {second}")
        check(True, "Find selects the word typed in the dialog and Find Next the next one")
print("PASS")
