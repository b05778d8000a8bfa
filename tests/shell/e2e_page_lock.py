"""Locking a page on the publishing server through the Tools menu: the
LOCK goes without a body, the page is then edited without the protected
page question and saved under the lock, and Unlock lets it go."""
import json
import os
import sys

from xdrive import Session, skip_unless_ready, check
from xpeers import HttpPeer

skip_unless_ready()

PAGE = "<HTML><HEAD><TITLE>Lockable</TITLE></HEAD><BODY><P>shared text</BODY></HTML>\n"


def requests(peer):
    path = os.path.join(peer.dir, "d", "requests.log")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def sent(peer, method):
    return [r for r in requests(peer) if r["method"] == method]


with HttpPeer("grisby") as srv:
    page = os.path.join(srv.dir, "d", "root", "lock.html")
    with open(page, "w") as f:
        f.write(PAGE)
    with Session(sys.argv[1], [srv.url("/lock.html")]) as s:
        main = s.wait_window("brelvo - [Lockable]")
        s.click(main, 500, 400)  # closes the splash
        s.wait_gone("About ")
        s.open_menu(main, "alt+s")
        s.key("l")  # Lock
        s.wait(lambda: sent(srv, "LOCK"), 15, "the LOCK request")
        lock = sent(srv, "LOCK")[0]
        check(lock["target"] == "/lock.html" and lock["body_length"] == 0, f"LOCK of the page, no body ({lock})")
        s.settle(0.5)
        # Locked by us, the page takes typing at once: no protected-page question.
        s.click(main, 500, 400)
        s.type("mine ")
        s.key("ctrl+s")
        s.wait(lambda: sent(srv, "PUT"), 15, "the save")
        s.wait(lambda: "mine" in open(page).read(), 15, "our text on the server")
        check(all("Protected" not in t for t in s.titles()), f"no protected-page question ({s.titles()})")
        s.move(main, 500, 400)
        s.open_menu(main, "alt+s")
        s.key("u")  # Unlock
        s.wait(lambda: sent(srv, "UNLOCK"), 15, "the UNLOCK request")
        check(sent(srv, "UNLOCK")[0]["target"] == "/lock.html", "UNLOCK of the page")
        s.settle(0.5)
        check(all("Failed" not in t and "broken" not in t for t in s.titles()), f"no failure shown ({s.titles()})")
        check(s.running(), "the program is still running")
print("PASS")
