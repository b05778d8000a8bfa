"""A missing file named on the command line asks "... does not exist.
Create it?"; the banner shown while the program starts is gone by the time
the question shows, and answering OK opens the new page."""
import os
import shutil
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check

skip_unless_ready()

work = tempfile.mkdtemp(prefix="brelvo-splashq-")
missing = os.path.join(work, "notyet.html")
try:
    with Session(sys.argv[1], [missing]) as s:
        q = s.wait_window("Create File")
        # The banner closes three seconds after start-up by itself; the
        # question comes well before that, so a banner still up stands in
        # front of it.
        s.settle(0.3)
        check(not s.windows("About "), f"no banner while the question shows ({s.titles()})")
        x, y, w, h = s.geometry(q)
        s.move(q, w // 2, h // 2)  # keys go to the window under the pointer
        s.key("Return")  # OK
        s.wait_gone("Create File")
        main = s.wait_window("[")
        check("notyet" in s.title(main) or "Please title" in s.title(main),
              f"the new page opens ({s.title(main)!r})")
finally:
    shutil.rmtree(work, ignore_errors=True)
