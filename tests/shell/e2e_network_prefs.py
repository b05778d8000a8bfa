"""Network Preferences as a user sets a proxy: Tools > Preferences > Network
from the keyboard shows the hint of the focused field below the dialog
after a moment; the proxy host typed and "Always Proxy" ticked, OK; the
next page fetched goes through that proxy (tinyproxy's log shows it), and
the preference file keeps the proxy for the next start."""
import os
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, bar_field_rows, find_colour
from xpeers import HttpPeer

skip_unless_ready()

PAGE = "<HTML><HEAD><TITLE>Proxied Page</TITLE></HEAD><BODY><P>through the proxy</BODY></HTML>\n"
START = "<HTML><HEAD><TITLE>Start Page</TITLE></HEAD><BODY><P>start</BODY></HTML>\n"

# Where the fields are in the dialog, from its top-left corner.
PROXY_FIELD = (297, 104)
ALWAYS_PROXY = (120, 131)

with tempfile.TemporaryDirectory(prefix="brelvo-netprefs-") as tmp, HttpPeer() as web, HttpPeer("proxy") as proxy:
    web.write("proxied.html", PAGE)
    url = web.url("/proxied.html")
    start = os.path.join(tmp, "start.html")
    with open(start, "w") as f:
        f.write(START)
    proxy_log = os.path.join(proxy.dir, "d", "tinyproxy.log")

    with Session(sys.argv[1], [start]) as s:
        w = s.wait_window("Start Page")
        _, _, width, height = s.geometry(w)
        s.click(w, width // 2, height - 120)  # closes the splash
        s.wait_gone("About ")
        # Tools shares its mnemonic with Format: from File, five menus on.
        s.key("alt+f")
        s.settle(0.5)
        s.key(*["Right"] * 5)
        s.settle(0.5)
        s.key("r")
        s.settle(0.5)
        s.key("n")
        dlg = s.wait_window("Network Preferences")
        # The e-mail field has the focus: its hint comes, light yellow, below.
        dx, dy, dw, dh = s.geometry(dlg)
        s.move(dlg, dw // 2, 10)
        hint = s.wait(lambda: find_colour(s.screenshot(), (255, 255, 204), (dx, dy + dh, dx + dw, dy + dh + 120)),
                      10, "the hint below the dialog")
        check(hint[1] - (dy + dh) < 10, f"the hint sits just below the dialog {hint}")
        s.click(dlg, *PROXY_FIELD)
        s.type(f"127.0.0.1:{proxy.port}")
        s.click(dlg, *ALWAYS_PROXY)
        s.key("Return")
        s.wait_gone("Network Preferences")
        check(s.running(), "OK closed the dialog")

        # The next fetch: the page's URL typed into the Location field.
        fields = bar_field_rows(s.screenshot(w), width // 2)
        check(len(fields) >= 1, f"the bar shows the Location field: rows {fields}")
        s.click(w, width // 2, fields[0])
        s.key("ctrl+a")
        s.type(url)
        s.key("Return")
        s.wait_window("Proxied Page")

        def logged():
            try:
                with open(proxy_log, errors="replace") as f:
                    return "/proxied.html" in f.read()
            except OSError:
                return False

        s.wait(logged, 15, "the request in tinyproxy's log")
        check(True, "the page came through the proxy set in the dialog")
        prefs = open(os.path.join(s.userdir, "Dunmarq.prf"), "rb").read()
        check(f"Proxy: 127.0.0.1:{proxy.port}\r\n".encode() in prefs, "the preference file keeps the proxy")
        check(b"AlwaysProxy: 1\r\n" in prefs, "and Always Proxy")
print("PASS")
