"""Saving a page back to an ordinary WebDAV server (lighttpd) after someone
changed it there: the program asks before writing over the change, "Cancel"
keeps the server's copy, "Save Anyway" writes ours."""
import os
import sys

from xdrive import Session, skip_unless_ready, check
from xpeers import HttpPeer

skip_unless_ready()
if not os.path.exists("/usr/lib/lighttpd/mod_webdav.so"):
    print("SKIP: lighttpd-mod-webdav is not installed (scripts/setup installs it)")
    sys.exit(77)

THEIRS = "<HTML><HEAD><TITLE>Shared</TITLE></HEAD><BODY><P>theirs, changed on the server</BODY></HTML>\n"


def click_first_button(s, title):
    """Clicks the first button of the program's own box of that title (its
    buttons sit along the bottom edge, the first at the left)."""
    box = s.wait_window(title)
    x, y, w, h = s.geometry(box)
    s.click(box, 56, h - 27)
    s.wait_gone(title)


def answer_question(s, key):
    """Answers the toolkit's question box with a key: Return its default
    button, Escape "Cancel". A click on its icon first gives it the keys."""
    box = s.wait_window("Question")
    s.click(box, 25, 25)
    s.key(key)
    s.wait_gone("Question")


with HttpPeer() as web:
    url = web.url("/dav/page.html")
    with Session(sys.argv[1], [url]) as s:
        main = s.wait_window("brelvo - [Shared]")
        s.click(main, 500, 400)  # closes the splash
        s.click(main, 500, 400)
        s.type("x")
        click_first_button(s, "Protected page")  # "Edit"
        s.move(main, 500, 400)
        s.type("mine ")
        # Someone else changes the page on the server meanwhile.
        web.write("dav/page.html", THEIRS)
        s.key("ctrl+s")
        answer_question(s, "Escape")  # the change is asked about: "Cancel"
        s.settle(0.5)  # no save follows the Cancel
        check(web.read("dav/page.html") == THEIRS, "Cancel keeps the server's copy")
        s.move(main, 500, 400)
        s.key("ctrl+s")
        answer_question(s, "Return")  # "Save Anyway"
        s.wait(lambda: "mine" in web.read("dav/page.html"), 15, "our page on the server")
        check("theirs" not in web.read("dav/page.html"), "Save Anyway wrote ours over it")
        check(s.running(), "the program is still running")
print("PASS")
