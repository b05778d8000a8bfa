"""Tools > Check Links through the keys: the dialog opens, the walk passes
the link to a page that is there and stops at the link to a missing one,
which is selected on the page (its highlight drawn over the link's text
on the second line, not over the first line's good link)."""
import os
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, diff_box, bar_field_rows

skip_unless_ready()

PAGE = ("<HTML><HEAD><TITLE>Links Page</TITLE></HEAD><BODY>\n"
        "<P>First <A HREF=\"there.html\">a page that is there</A> and more.</P>\n"
        "<P>Then <A HREF=\"missing.html\">a page that is gone</A> at last.</P>\n"
        "</BODY></HTML>\n")


def dark_share(img, box):
    px = img.load()
    x0, y0, x1, y1 = box
    dark = sum(1 for y in range(y0, y1) for x in range(x0, x1) if sum(px[x, y]) < 200)
    return dark / max(1, (x1 - x0) * (y1 - y0))


with tempfile.TemporaryDirectory(prefix="brelvo-links-") as tmp:
    page = os.path.join(tmp, "links.html")
    with open(page, "w") as f:
        f.write(PAGE)
    with open(os.path.join(tmp, "there.html"), "w") as f:
        f.write("<HTML><HEAD><TITLE>There</TITLE></HEAD><BODY>here</BODY></HTML>\n")
    with Session(sys.argv[1], [page]) as s:
        w = s.wait_window("[Links Page]")
        _, _, width, height = s.geometry(w)
        s.click(w, width - 60, height - 80)  # closes the splash, below the text
        s.settle(0.5)
        # The page's text, before the dialog covers any of it.
        limit = height // 3
        before = s.screenshot(w).crop((0, 0, width, limit))
        s.open_menu(w, "alt+s")
        s.key("c")
        dlg = s.wait_window("Check Links")
        _, _, dw, dh = s.geometry(dlg)
        wx, wy, _, _ = s.geometry(w)
        s.xdo("windowmove", dlg, wx + 40, wy + height - dh - 40)
        s.settle(0.3)

        def page_part():
            return s.screenshot(w).crop((0, 0, width, limit))

        def highlight():
            box = diff_box(before, page_part())
            return box if box and 40 <= box[2] - box[0] <= 400 and box[3] - box[1] <= 40 else None

        box = s.wait(highlight, 20, "the bad link highlighted on the page")
        img = page_part()
        check(dark_share(img, box) > 0.3, f"the highlight inverts the link's text: {box}")
        # The good link's line, above, is left as it was.
        px_before, px_now = before.load(), img.load()
        above = [(x, y) for y in range(0, box[1] - 4) for x in range(0, width, 3)
                 if px_before[x, y] != px_now[x, y]]
        check(not above, f"nothing changed above the bad link: {above[:3]}")
        title_row = bar_field_rows(before, width // 2)[-1]
        text_above = [y for y in range(title_row + 20, box[1] - 4)
                      if any(sum(px_before[x, y]) < 450 for x in range(box[0], box[2]))]
        check(text_above, "the first line (the good link) lies above the highlight, untouched")
        check(s.windows("Check Links"), "the Check Links dialog stays open at the bad link")
print("PASS")
