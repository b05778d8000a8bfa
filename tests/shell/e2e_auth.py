"""A page behind a password, as a user meets it: the program asks for the
name and password in the Authentication dialog; a wrong password asks again,
the right one shows the page; Cancel shows the server's refusal."""
import base64
import os
import sys

from xdrive import Session, skip_unless_ready, check
from xpeers import HttpPeer

skip_unless_ready()

PAGE = "<HTML><HEAD><TITLE>Secret Page</TITLE></HEAD><BODY><P>secret page</BODY></HTML>\n"


# Where the dialog's fields are, from its top-left corner.
NAME_FIELD = (198, 64)
PASSWORD_FIELD = (198, 92)


def answer(s, dlg, name, password):
    """Types into the dialog's fields as a user does, clicking each."""
    s.click(dlg, *NAME_FIELD)
    s.key("ctrl+a")
    s.type(name)
    s.click(dlg, *PASSWORD_FIELD)
    s.key("ctrl+a")
    s.type(password)
    s.key("Return")


with HttpPeer() as web:
    web.write("private/titled.html", PAGE)
    url = web.url("/private/titled.html")

    with Session(sys.argv[1], [url]) as s:
        main = s.wait_window("brelvo - [")
        s.click(main, 500, 400)  # closes the splash
        dlg = s.wait_window("Authentication")
        check(not s.windows("Secret Page"), "the page waits for the password")
        answer(s, dlg, "alice", "wrong")
        # Refused: the dialog comes again (a new one) for the same page.
        again = s.wait(lambda: [w for w in s.windows("Authentication") if w != dlg], 20,
                       "the dialog asking again")[0]
        check(not s.windows("Secret Page"), "a wrong password shows no page")
        answer(s, again, "alice", "secret")
        s.wait_window("Secret Page")
        check(not s.windows("Authentication"), "the dialog closed")
        check(s.running(), "the program is still running")
        # The password is kept nowhere in the clear: not in the log, not in
        # any file of the user folder (the page itself may be cached).
        secrets = [b"alice:secret", base64.b64encode(b"alice:secret")]
        leaks = []
        for folder, _, names in os.walk(s.userdir):
            for name in names:
                try:
                    data = open(os.path.join(folder, name), "rb").read()
                except OSError:
                    continue
                leaks += [name for x in secrets if x in data]
        check(not leaks, f"no file holds the password in the clear {leaks}")

    with Session(sys.argv[1], [url]) as s:
        main = s.wait_window("brelvo - [")
        s.click(main, 500, 400)
        dlg = s.wait_window("Authentication")
        s.click(dlg, *NAME_FIELD)
        s.key("Escape")
        s.wait_gone("Authentication")
        s.wait_window("401")
        check(not s.windows("Secret Page"), "Cancel shows the refusal, not the page")
print("PASS")
