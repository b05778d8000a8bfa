"""Keys typed while a first-edit question is up reach the page after it.

The first key typed into a page that may not simply be edited brings up a
question ("Protected page" for a server's page, "... has modified this page
for HTML conformance" for a page the parser mended). What the user goes on
typing while it is up must not be lost: after the answer the whole typed
word is in the page.
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from xdrive import Session, skip_unless_ready, check, bar_field_rows

skip_unless_ready()
if shutil.which("lighttpd") is None:
    print("SKIP: lighttpd is not installed (scripts/setup installs it)")
    sys.exit(77)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(port, deadline=15):
    end = time.time() + deadline
    while time.time() < end:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return True
        except OSError:
            time.sleep(0.1)
    return False


def start_typing(s, w):
    """Closes the splash, puts the caret in the page and types a word fast."""
    _, _, width, height = s.geometry(w)
    s.click(w, 60, height - 120)
    s.settle(0.5)
    s.click(w, 200, 200)
    s.xdo("type", "--delay", 30, "hello")


with tempfile.TemporaryDirectory(prefix="brelvo-question-") as tmp:
    # A page the parser mends (a second BODY): the conformance note.
    page = os.path.join(tmp, "mended.html")
    with open(page, "w") as f:
        f.write("<HTML><HEAD><TITLE>Mended Page</TITLE></HEAD><BODY>\n"
                + "".join(f"<P>Line {i} of the mended page's text.</P>\n" for i in range(20))
                + "<BODY></BODY></HTML>\n")
    with Session(sys.argv[1], [page]) as s:
        w = s.wait_window("Mended Page")
        start_typing(s, w)
        box = s.wait_window("Bad HTML", timeout=10)
        s.settle(0.5)
        s.move(box, 20, 20)
        s.key("Return")
        s.wait_gone("Bad HTML", timeout=10)
        s.move(w, 400, 300)
        s.settle(0.5)
        stamp = os.stat(page).st_mtime_ns
        s.key("ctrl+s")
        s.wait(lambda: os.stat(page).st_mtime_ns != stamp, timeout=15, what="the saved page")
        s.settle(0.3)
        with open(page) as f:
            text = f.read()
        check("hello" in text, "the whole word typed while the conformance note was up is in the saved page")

    # A server's page: the "Protected page" question.
    port = free_port()
    srv_dir = os.path.join(tmp, "http")
    os.makedirs(os.path.join(srv_dir, "www"))
    with open(os.path.join(srv_dir, "www", "typed.html"), "w") as f:
        f.write("<HTML><HEAD><TITLE>Served Page</TITLE></HEAD><BODY>\n"
                + "".join(f"<P>Line {i} of the served text.</P>\n" for i in range(20)) + "</BODY></HTML>\n")
    server = subprocess.Popen(["bash", os.path.join(os.environ["BRELVO_PEERS_DIR"], "run-http.sh"), srv_dir,
                               "127.0.0.1", str(port)], start_new_session=True,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        check(wait_port(port), "the test server answers")
        with Session(sys.argv[1], [f"http://127.0.0.1:{port}/typed.html"]) as s:
            w = s.wait_window("Served Page")
            start_typing(s, w)
            box = s.wait_window("Protected page", timeout=10)
            s.settle(0.5)
            s.move(box, 20, 20)
            s.key("Return")          # Edit
            s.wait_gone("Protected page", timeout=10)
            # What the page now holds, read back through the Title field:
            # the page's text copied and pasted there becomes the title.
            _, _, width, height = s.geometry(w)
            s.move(w, 400, 300)
            s.settle(0.5)
            s.key("ctrl+a", "ctrl+c")
            title_y = bar_field_rows(s.screenshot(w), width // 2)[1]
            s.click(w, width // 2, title_y)
            s.key("ctrl+a", "ctrl+v", "Return")
            s.wait(lambda: "Line" in s.title(w), timeout=10, what="the page's text as the window title")
            check("hello" in s.title(w),
                  f"the whole word typed while the question was up is in the page: {s.title(w)[:120]!r}")
    finally:
        try:
            os.killpg(server.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        server.wait(10)
