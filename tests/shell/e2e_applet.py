"""An applet of the project's own runs in the page with the real Java
runtime: its green panel shows inside the placeholder's box, its status
text reaches the status line, an applet that tries to read a file is
refused, closing the page destroys the applet, and quitting ends the Java
process."""
import os
import shutil
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, find_colour, SKIP

skip_unless_ready()

build = os.path.dirname(os.path.abspath(sys.argv[1]))
factory = os.path.join(build, "java", "dunmarq", "applet", "AppletFactory.class")
applet = os.path.join(build, "java-test", "ColourPanel.class")
if not shutil.which("java") and not os.environ.get("JAVA_HOME"):
    print("no Java runtime")
    sys.exit(SKIP)
if not (os.path.exists(factory) and os.path.exists(applet)):
    print("the Java side was not built (no JDK at build time)")
    sys.exit(SKIP)

GREEN = (0x20, 0xA0, 0x40)
PAGE = """<HTML><HEAD><TITLE>%s</TITLE></HEAD><BODY BGCOLOR="#FFFFFF">
<P>An applet:<BR><APPLET CODE="ColourPanel.class" WIDTH=200 HEIGHT=100>%s</APPLET>
<P>After it.</BODY></HTML>
"""

work = tempfile.mkdtemp(prefix="brelvo-e2e-applet-")
secret = os.path.join(work, "secret.txt")


def factories(display):
    """The pids of our Java side running for this X server."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                cmd = f.read().split(b"\0")
            with open(f"/proc/{pid}/environ", "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        if b"dunmarq.applet.AppletFactory" in cmd and ("DISPLAY=" + display).encode() in env:
            found.append(int(pid))
    return found


try:
    shutil.copy(applet, work)
    with open(secret, "w") as f:
        f.write("not for applets\n")
    with open(os.path.join(work, "panel.html"), "w") as f:
        f.write(PAGE % ("Applet Page", '<PARAM NAME=text VALUE="Hello from the applet in its own green panel">'))
    with open(os.path.join(work, "probe.html"), "w") as f:
        f.write(PAGE % ("Probe Page", '<PARAM NAME=probe VALUE="%s">' % secret))
    # The debug log carries what goes to and comes from the Java side (the
    # switch is read from the folder the program starts in).
    userdir = os.path.join(work, "user")
    os.mkdir(userdir)
    with open(os.path.join(work, "dunmarq.ini"), "w") as f:
        f.write("[debug]\naux=1\n")
    os.chdir(work)

    with Session(sys.argv[1], [os.path.join(work, "panel.html")], userdir=userdir) as s:
        w = s.wait_window("[Applet Page]")
        s.click(w, 500, 700)  # closes the splash; the pointer stays over the window
        s.wait_gone("About ")

        def panel():
            return find_colour(s.screenshot(w), GREEN)

        box = s.wait(panel, timeout=30, what="the applet's green panel")
        width, height = box[2] - box[0], box[3] - box[1]
        check(190 <= width <= 200 and 90 <= height <= 100,
              f"the applet fills its 200 x 100 placeholder ({box})")
        s.wait(lambda: "created ColourPanel" in s.log(), what="the Java side's report of the applet")
        s.wait(lambda: "From Java: Status: 0x1 ColourPanel says Hello from the applet in its own green panel" in s.log(), what="the applet's status reply")
        img = s.screenshot(w)
        ww, wh = img.size
        px = img.load()
        # The status line is the window's bottom strip: its dark text now
        # reaches as far right as that long status text does (a short
        # text, like the one shown while the page loads, ends far sooner).
        def status_right():
            img = s.screenshot(w)
            ww, wh = img.size
            px = img.load()
            xs = [x for x in range(ww // 2) for y in range(wh - 22, wh - 4) if sum(px[x, y]) < 200]
            return max(xs) if xs else 0
        right = s.wait(lambda: status_right() > 330 and status_right(), what="the status text in the status line")
        check(right < 420, f"the applet's status text shows in the status line (ends at x {right})")
        pids = factories(s.display)
        check(len(pids) == 1, f"one Java process runs ({pids})")

        s.key("ctrl+q")  # closes the page
        s.wait(lambda: "destroyed 0x" in s.log(), what="the applet destroyed with its page")
        check(find_colour(s.screenshot(w), GREEN) is None, "no applet is left on the screen")

        s.key("alt+f")
        s.key("x")
        check(s.wait_exit() == 0, "Exit ends the program")
        s.wait(lambda: not factories(s.display), timeout=10, what="the Java process to end")
        check("To Java: Exit:" in s.log(), "Exit: went to the Java process at quit")

    # An applet that reads a file is refused.
    with Session(sys.argv[1], [os.path.join(work, "probe.html")], userdir=userdir) as s:
        w = s.wait_window("[Probe Page]")
        s.click(w, 500, 700)
        s.wait(lambda: "From Java: Status: " in s.log() and
               ("refused" in s.log() or "read " + secret in s.log()),
               timeout=30, what="the probe applet's answer")
        check("refused " + secret in s.log() and "read " + secret not in s.log(),
              "the applet may not read the user's files")
        s.key("alt+f")
        s.key("x")
        check(s.wait_exit() == 0, "Exit ends the program")
        s.wait(lambda: not factories(s.display), timeout=10, what="the Java process to end")
finally:
    os.chdir("/")
    shutil.rmtree(work, ignore_errors=True)
