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


def answer(s, title, key):
    """Answers the box of that title with a key, the pointer over it."""
    box = s.wait_window(title)
    x, y, w, h = s.geometry(box)
    s.move(box, w // 2, 4)
    s.settle()
    s.key(key)
    s.wait_gone(title)


with HttpPeer() as web:
    url = web.url("/dav/page.html")
    with Session(sys.argv[1], [url]) as s:
        main = s.wait_window("[Shared]")
        s.click(main, 500, 400)  # closes the splash
        s.click(main, 500, 400)
        s.type("x")
        answer(s, "Protected page", "Return")  # "Edit"
        s.move(main, 500, 400)
        s.type("mine ")
        # Someone else changes the page on the server meanwhile.
        web.write("dav/page.html", THEIRS)
        s.key("ctrl+s")
        answer(s, "Question", "Escape")  # the change is asked about: Cancel
        s.settle(0.5)  # no save follows the Cancel
        check(web.read("dav/page.html") == THEIRS, "Cancel keeps the server's copy")
        s.move(main, 500, 400)
        s.key("ctrl+s")
        answer(s, "Question", "Return")  # "Save Anyway"
        s.wait(lambda: "mine" in web.read("dav/page.html"), 15, "our page on the server")
        check("theirs" not in web.read("dav/page.html"), "Save Anyway wrote ours over it")
        check(s.running(), "the program is still running")
print("PASS")
