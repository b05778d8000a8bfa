"""The Edit keys in the bar's fields act on the field; a typed title lands.

Ctrl+A, Ctrl+C and Ctrl+V in the Location and Title fields must select,
copy and paste the field's text and leave the page as it is. A title typed
(here: pasted) in the Title field and committed with Enter must become the
window's title and the TITLE that a save writes. The field that holds the
focus shows white, the other one (and both while the page has it) grey.
"""
import os
import sys
import tempfile

from xdrive import FIELD_GREY, FIELD_WHITE, Session, skip_unless_ready, check, diff_box, bar_field_rows

skip_unless_ready()

PAGE = ("<HTML><HEAD><TITLE>Field Page</TITLE></HEAD><BODY>\n"
        + "".join(f"<P>Paragraph {i}: the page's own text, which no field key may touch.</P>\n" for i in range(30))
        + "</BODY></HTML>\n")


def pane_part(img, top):
    """The page's part of a screenshot: below the bar, above the status line."""
    w, h = img.size
    return img.crop((0, top, w - 20, h - 50))


with tempfile.TemporaryDirectory(prefix="brelvo-fields-") as tmp:
    page = os.path.join(tmp, "fields.html")
    with open(page, "w") as f:
        f.write(PAGE)
    with Session(sys.argv[1], [page]) as s:
        w = s.wait_window("Field Page")
        _, _, width, height = s.geometry(w)
        s.click(w, 60, height - 120)      # closes the splash
        s.settle(0.5)
        s.click(w, 300, 300)              # the caret in the page: its keys would act there
        fields = bar_field_rows(s.screenshot(w), width // 2)
        check(len(fields) >= 2, f"the bar shows the Location and Title fields: rows {fields}")
        loc_y, title_y = fields[0], fields[1]
        top = title_y + 20

        def field_colours():
            px = s.screenshot(w).load()
            return px[width // 2, loc_y], px[width // 2, title_y]

        # The page holds the focus: both fields are grey.
        check(field_colours() == (FIELD_GREY, FIELD_GREY),
              f"with the caret in the page both fields are grey: {field_colours()}")

        # In the Location field: select all, type, select all, copy.
        s.click(w, width // 2, loc_y)
        s.wait(lambda: field_colours() == (FIELD_WHITE, FIELD_GREY), timeout=5,
               what="the Location field white, the Title field grey")
        s.key("ctrl+a")
        s.type("copied words")
        s.key("ctrl+a", "ctrl+c")
        s.move(w, width - 30, height // 2)
        s.settle(0.5)
        before = pane_part(s.screenshot(w), top)

        # In the Title field: select all, paste, Enter.
        s.click(w, width // 2, title_y)
        s.wait(lambda: field_colours() == (FIELD_GREY, FIELD_WHITE), timeout=5,
               what="the Title field white, the Location field grey")
        s.key("ctrl+a", "ctrl+v")
        s.move(w, width - 30, height // 2)
        s.settle(0.3)
        after_paste = pane_part(s.screenshot(w), top)
        check(diff_box(before, after_paste) is None,
              "Ctrl+A and Ctrl+V in the Title field leave the page as it was")
        s.move(w, width // 2, title_y)
        s.key("Return")
        w2 = s.wait_window("copied words", timeout=10)
        check(w2 == w, f"the main window's title shows the title typed: {s.title(w)!r}")

        # The page itself is unchanged (at most the caret blinks in it again).
        s.move(w, width - 30, height // 2)
        s.settle(0.3)
        box = diff_box(before, pane_part(s.screenshot(w), top))
        check(box is None or (box[2] - box[0] <= 4 and box[3] - box[1] <= 40),
              f"after Enter the page shows what it showed (a caret at most): {box}")

        # A save writes the new TITLE and the page's own text.
        s.key("ctrl+s")
        def saved():
            with open(page) as f:
                return "copied words" in f.read()
        s.wait(saved, timeout=15, what="the saved page")
        with open(page) as f:
            text = f.read()
        check("<TITLE>copied words</TITLE>" in text, "the saved page holds the typed TITLE")
        check("Paragraph 0: the page's own text" in text and "Paragraph 29:" in text,
              "the saved page keeps its own text")
