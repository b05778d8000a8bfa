"""Tools > AutoLinks through the keys against the publishing server's link
service: the server is typed in the Destination dialog, the page goes to
"/Ry/WendLink" with its address, the AutoLinks dialog opens on the
suggestion, Apply turns the word into a link on the page (drawn in a link
colour) and Undo takes it back."""
import os
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check
from xpeers import HttpPeer

skip_unless_ready()

PAGE = ("<HTML><HEAD><TITLE>Suggest</TITLE></HEAD><BODY><P>The alpha and beta pages and the gamma page here.</P>"
        "<P>Second paragraph.</P></BODY></HTML>\n")
# The first paragraph of that page is number 0; "alpha" starts after its
# four-byte tag item.
ANSWER = "0,4,5,0.9, alpha.html\n\nThe Alpha Page\n"


def link_coloured(img, box):
    """Pixels of a link's colour or of its inverse (selected)."""
    px = img.load()
    x0, y0, x1, y1 = box
    n = 0
    for y in range(y0, y1):
        for x in range(x0, x1, 2):
            r, g, b = px[x, y]
            if (b > 150 and r < 110 and g < 110) or (r > 150 and g > 150 and b < 100):
                n += 1
    return n


with HttpPeer("grisby") as srv, tempfile.TemporaryDirectory(prefix="brelvo-autolinks-") as tmp:
    folder = os.path.join(srv.dir, "d")
    with open(os.path.join(folder, "wendlinks.answer"), "w") as f:
        f.write(ANSWER)
    page = os.path.join(tmp, "suggest.html")
    with open(page, "w") as f:
        f.write(PAGE)
    with Session(sys.argv[1], [page]) as s:
        main = s.wait_window("brelvo - [Suggest]")
        _, _, width, height = s.geometry(main)
        s.click(main, width - 60, height - 80)  # closes the splash, below the text
        s.wait_gone("About ")
        s.settle(0.5)
        area = (0, 0, width, height // 3)
        # The bars' pictures have such colours too: what counts is the change.
        base = link_coloured(s.screenshot(main), area)
        s.open_menu(main, "alt+s")
        s.key("a")  # AutoLinks...
        dest = s.wait_window("Autolinks")
        x, y, w, h = s.geometry(dest)
        s.xdo("mousemove", x + w // 2, y + h // 2)
        s.type(srv.url(""))
        s.key("Return")
        dlg = s.wait_window("AutoLinks", 20)
        sent = open(os.path.join(folder, "wendlink.url")).read()
        check(sent == page, f"the page's address went as the field Url ({sent!r})")
        check("The alpha and beta" in open(os.path.join(folder, "wendlink.html")).read(), "the page went as its body")
        # Apply (the default button) links "alpha".
        x, y, w, h = s.geometry(dlg)
        s.xdo("mousemove", x + w // 2, y + h - 10)
        s.key("Return")
        s.wait(lambda: link_coloured(s.screenshot(main), area) > base + 20, 15, "the word drawn as a link")
        # Undo takes it back.
        s.xdo("mousemove", x + w // 2, y + h - 10)
        s.key("alt+u")
        s.wait(lambda: link_coloured(s.screenshot(main), area) <= base + 2, 15, "the link taken back")
        check(s.running(), "the program is still running")
print("PASS")
