"""A page that names its own style sheet (LINK REL=STYLE) on a web server
shows in the sheet's fonts: its words stand much taller than the same words
on a page without one. A sheet the server does not have is said to be
missing, and the page shows in the default look."""
import sys

from xdrive import Session, skip_unless_ready, check
from xpeers import HttpPeer

skip_unless_ready()

PAGE = "<HTML><HEAD><TITLE>%s</TITLE>%s</HEAD><BODY><P>Styled words</BODY></HTML>\n"
# Normal paragraphs in 36-point Arial instead of 12-point Times.
SHEET = 'STYLE\r\nNormal: "Arial" 36 0x0 0 0 11 0 "-"\r\n'


def dark_box(img, box):
    """The bounding box of the dark (text) pixels inside box, or None."""
    x0, y0, x1, y1 = box
    px = img.load()
    ys = [y for y in range(y0, y1) for x in range(x0, x1, 2) if max(px[x, y]) < 90]
    return (x0, min(ys), x1, max(ys) + 1) if ys else None


def ink_height(s, title):
    """The height of the black text in the top of the page's pane, once the
    page is there and drawn."""
    main = s.wait_window(title)
    if not s.closed_splash:
        s.click(main, 500, 400)  # the first click only closes the banner
        s.closed_splash = True

    def text_box():
        img = s.screenshot(main)
        w, h = img.size
        # Below the bar's fields, above the status line, left of the scroll bar.
        return dark_box(img, (4, 110, w - 30, min(h - 40, 330)))

    box = s.wait(text_box, 20, f"the words of {title}")
    return box[3] - box[1]


with HttpPeer() as web:
    web.write("big.stl", SHEET)
    web.write("plain.html", PAGE % ("Plain", ""))
    web.write("styled.html", PAGE % ("Styled", '<LINK REL=STYLE HREF="big.stl">'))
    web.write("lost.html", PAGE % ("Lost", '<LINK REL=STYLE HREF="gone.stl">'))

    with Session(sys.argv[1], [web.url("/plain.html")]) as s:
        s.closed_splash = False
        plain = ink_height(s, "[Plain]")
    with Session(sys.argv[1], [web.url("/styled.html")]) as s:
        s.closed_splash = False
        # The sheet arrives after the page: wait until the words have grown.
        s.wait_window("[Styled]")
        styled = s.wait(lambda: (lambda h: h if h > 2 * plain else None)(ink_height(s, "[Styled]")), 20,
                        f"the words in the sheet's size (plain {plain} pixels)")
        check(styled > 2 * plain, f"styled words {styled} pixels high, plain ones {plain}")
    with Session(sys.argv[1], [web.url("/lost.html")]) as s:
        err = s.wait_window("Error")
        x, y, w, h = s.geometry(err)
        s.click(err, w - 50, h - 23)  # OK
        s.wait_gone("Error")
        s.closed_splash = False
        lost = ink_height(s, "[Lost]")
        check(lost <= plain + 1, f"without its sheet the page keeps the default look ({lost} vs {plain})")
print("PASS")
