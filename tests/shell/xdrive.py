"""Drives the real program on an X server of its own, as a user would.

Each test script starts a private Xvfb, runs the brelvo binary on it with the
xcb platform and a fresh -userdir, and sends keys and clicks through XTEST
(xdotool). Screenshots come from the X server (ImageMagick's import) as
Pillow images, so a test can compare what the user sees.

    from xdrive import Session, skip_unless_ready
    skip_unless_ready()
    with Session(sys.argv[1], ["page.html"]) as s:
        w = s.wait_window("[First Page]")
        s.click(w, 400, 300)          # a point of the main window
        s.type("abc"); s.key("ctrl+z")
        img = s.screenshot(w)

A missing Xvfb, xdotool or import makes the script exit 77, which CTest
counts as skipped (SKIP_RETURN_CODE 77); scripts/setup installs all three.
Every wait has a deadline: a miss raises Timeout with what was seen.
"""

import io
import re
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77


class Timeout(AssertionError):
    pass


def skip_unless_ready():
    for tool in ("Xvfb", "xdotool", "import"):
        if shutil.which(tool) is None:
            print(f"SKIP: {tool} is not installed (scripts/setup installs it)")
            sys.exit(SKIP)
    try:
        import PIL  # noqa: F401
    except ImportError:
        print("SKIP: python3-pil is not installed (scripts/setup installs it)")
        sys.exit(SKIP)


def fail(msg):
    print(f"FAIL: {msg}")
    sys.exit(1)


def check(cond, msg):
    if not cond:
        fail(msg)
    print(f"ok: {msg}")


class Session:
    """One X server and one run of the program on it.

    binary: the brelvo executable. args: its command line after -userdir.
    userdir: a folder to use (kept between two Sessions for a second start);
    a fresh temporary one when None. env: extra environment.
    """

    def __init__(self, binary, args=(), userdir=None, env=None, size=(1024, 768), start=True):
        self.binary = binary
        self.args = list(args)
        self._own_dir = userdir is None
        self.userdir = userdir or tempfile.mkdtemp(prefix="brelvo-e2e-")
        self.extra_env = dict(env or {})
        self.size = size
        self.start_program = start
        self.xvfb = None
        self.proc = None
        self.display = None
        self.log_path = os.path.join(self.userdir, "program.log")

    # -- life cycle -------------------------------------------------------
    def __enter__(self):
        self._start_x()
        if self.start_program:
            self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        if self.xvfb:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(5)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
        if exc[0] is not None:
            print("--- program log ---")
            print(self.log())
        if self._own_dir:
            shutil.rmtree(self.userdir, ignore_errors=True)
        return False

    def _start_x(self):
        r, w = os.pipe()
        w_, h_ = self.size
        self.xvfb = subprocess.Popen(
            # No auto-repeat: on a loaded machine a key's release can come
            # late, and the server would repeat the key meanwhile.
            ["Xvfb", "-displayfd", str(w), "-screen", "0", f"{w_}x{h_}x24", "-nolisten", "tcp", "-noreset", "-r"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        num = b""
        deadline = time.time() + 20
        while time.time() < deadline:
            chunk = os.read(r, 16)
            if not chunk:
                break
            num += chunk
            if num.endswith(b"\n"):
                break
        os.close(r)
        if not num.strip():
            raise Timeout("Xvfb did not report its display")
        self.display = ":" + num.decode().strip()
        self.env = dict(os.environ)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.update({"DISPLAY": self.display, "QT_QPA_PLATFORM": "xcb"})
        self.env.update(self.extra_env)

    def start(self, args=None):
        """Starts the program (again); args replace the command line."""
        if args is not None:
            self.args = list(args)
        self._log = open(self.log_path, "ab")
        self.proc = subprocess.Popen([self.binary, "-userdir", self.userdir] + self.args,
                                     env=self.env, stdout=self._log, stderr=subprocess.STDOUT,
                                     start_new_session=True)

    def stop(self, sig=signal.SIGTERM, timeout=10):
        """Ends the program (TERM, then KILL after the timeout)."""
        if self.proc and self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, sig)
            except ProcessLookupError:
                pass
            try:
                self.proc.wait(timeout)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait(5)
        if self.proc:
            self._log.close()
        code = self.proc.returncode if self.proc else None
        self.proc = None
        return code

    def wait_exit(self, timeout=15):
        """Waits for the program to end by itself; its exit status."""
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Timeout(f"the program did not end within {timeout} s")
        self._log.close()
        self.proc = None
        return code

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def log(self):
        try:
            with open(self.log_path, "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    # -- X queries ----------------------------------------------------------
    def xdo(self, *args, check=True):
        r = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True, text=True, timeout=20)
        if check and r.returncode != 0:
            raise AssertionError(f"xdotool {' '.join(map(str, args))}: {r.stderr.strip()}")
        return r.stdout

    def windows(self, name=None):
        """Visible top-level window ids whose name contains `name` (all when None)."""
        args = ["search", "--onlyvisible", "--name", re.escape(name) if name is not None else ""]
        out = self.xdo(*args, check=False)
        return [int(x) for x in out.split()]

    def title(self, win):
        return self.xdo("getwindowname", win, check=False).strip()

    def geometry(self, win):
        """(x, y, width, height) of a window on the screen."""
        out = self.xdo("getwindowgeometry", "--shell", win)
        vals = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(vals["X"]), int(vals["Y"]), int(vals["WIDTH"]), int(vals["HEIGHT"])

    def titles(self):
        return [self.title(w) for w in self.windows()]

    def wait(self, pred, timeout=20, what="the condition", step=0.1):
        """Polls pred() until it is true; its value. Raises Timeout."""
        deadline = time.time() + timeout
        while True:
            v = pred()
            if v:
                return v
            if self.proc is not None and self.proc.poll() is not None:
                raise Timeout(f"the program ended (status {self.proc.returncode}) while waiting for {what}\n{self.log()}")
            if time.time() > deadline:
                raise Timeout(f"{what} not seen within {timeout} s; windows: {self.titles()}")
            time.sleep(step)

    def wait_window(self, name, timeout=20):
        """The first visible window whose name contains `name`."""
        ws = self.wait(lambda: self.windows(name), timeout, f"a window named {name!r}")
        return ws[0]

    def wait_gone(self, name, timeout=20):
        self.wait(lambda: not self.windows(name), timeout, f"no window named {name!r}")

    # -- input ----------------------------------------------------------------
    def move(self, win, x, y):
        self.xdo("mousemove", "--sync", "--window", win, x, y)

    def click(self, win, x, y, button=1, repeat=1):
        """A click at (x, y) inside `win`; the pointer stays there, so the
        X focus (which follows the pointer) stays on the window."""
        self.move(win, x, y)
        self.xdo("click", "--repeat", repeat, "--delay", 80, button)
        self.settle()

    def drag(self, win, x0, y0, x1, y1, steps=8, button=1, hold=None):
        """Presses at (x0, y0) inside `win`, moves in `steps` steps to
        (x1, y1) and lets go there; `hold` names a key held throughout
        ("ctrl", "shift")."""
        self.move(win, x0, y0)
        if hold:
            self.xdo("keydown", hold)
        self.xdo("mousedown", button)
        self.settle(0.15)
        for i in range(1, steps + 1):
            self.move(win, x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
            self.settle(0.05)
        self.settle(0.15)
        self.xdo("mouseup", button)
        if hold:
            self.xdo("keyup", hold)
        self.settle()

    def key(self, *keys):
        """Key strokes in xdotool's names: "ctrl+a", "Return", "Page_Down"."""
        self.xdo("key", "--delay", 40, *keys)
        self.settle()

    def type(self, text):
        self.xdo("type", "--delay", 40, text)
        self.settle()

    def settle(self, seconds=0.3):
        """Gives the program time to take the events in."""
        time.sleep(seconds)

    def open_menu(self, win, key, timeout=10):
        """Presses a menu key ("alt+o") and waits until its menu has dropped
        below the menu bar, so the keys that follow reach the menu and not
        the page (on a loaded machine the menu can take a while to show).
        Tries once more after an Escape; fails when no menu shows."""
        for attempt in range(2):
            before = self.screenshot(win)
            self.key(key)

            def dropped():
                box = diff_box(before, self.screenshot(win))
                return box if box and box[1] < 80 and box[3] - box[1] > 60 else None
            try:
                return self.wait(dropped, timeout, f"the menu of {key}")
            except AssertionError:
                if attempt:
                    raise
                self.key("Escape")
                self.settle(0.5)

    # -- pixels ---------------------------------------------------------------
    def screenshot(self, win="root"):
        """What the screen shows of a window (or the whole screen), as RGB.
        The whole screen is taken and cut to the window: asking import for
        one window waits on it, which a busy program can make long."""
        from PIL import Image
        r = subprocess.run(["import", "-window", "root", "png:-"], env=self.env, capture_output=True, timeout=30)
        if r.returncode != 0:
            raise AssertionError(f"import failed: {r.stderr.decode(errors='replace')}")
        img = Image.open(io.BytesIO(r.stdout)).convert("RGB")
        if win != "root":
            x, y, w, h = self.geometry(win)
            img = img.crop((x, y, x + w, y + h))
        return img


def diff_box(a, b):
    """The bounding box of the pixels that differ between two screenshots, or None."""
    from PIL import ImageChops
    return ImageChops.difference(a, b).getbbox()


def find_colour(img, rgb, box=None):
    """The bounding box of the pixels of exactly this colour, or None."""
    w, h = img.size
    x0, y0, x1, y1 = box or (0, 0, w, h)
    px = img.load()
    xs, ys = [], []
    for y in range(y0, y1):
        for x in range(x0, x1):
            if px[x, y] == rgb:
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def count_colour(img, rgb):
    """How many pixels of the picture have exactly this colour."""
    return sum(1 for p in img.getdata() if p == rgb)


def colour_groups(img, rgb, box=None, cell=40):
    """The groups of at least 10 pixels of exactly this colour, one per
    square of `cell` pixels (an icon each), in the order the rows meet
    them: (x, y, top, bottom), the median point and the rows spanned.
    `box` (left, top, right, bottom) limits the search."""
    w, h = img.size
    x0, y0, x1, y1 = box or (0, 0, w, h)
    px = img.load()
    groups = {}
    for y in range(y0, y1):
        for x in range(x0, x1):
            if px[x, y] == rgb:
                groups.setdefault((x // cell, y // cell), []).append((x, y))
    out = []
    for pts in groups.values():
        if len(pts) >= 10:
            xs = sorted(p[0] for p in pts)
            ys = sorted(p[1] for p in pts)
            out.append((xs[len(xs) // 2], ys[len(ys) // 2], ys[0], ys[-1]))
    return out


def field_rows(img, x, colour=(255, 255, 255), limit=200):
    """The middle rows of the bands of a field's colour (white) that the
    column at x crosses in the top `limit` rows of a window's screenshot:
    in a page window the bar's Location field, then its Title field."""
    px = img.load()
    rows, start = [], None
    for y in range(0, min(limit, img.size[1]) + 1):
        inside = y < min(limit, img.size[1]) and px[x, y] == colour
        if inside and start is None:
            start = y
        elif not inside and start is not None:
            if y - start >= 8:
                rows.append((start + y) // 2)
            start = None
    return rows


# The bar's fields: white while one holds the focus, grey otherwise.
FIELD_WHITE = (255, 255, 255)
FIELD_GREY = (192, 192, 192)


def bar_field_rows(img, x, limit=200):
    """The middle rows of the bar's fields that the column at x crosses in
    the top `limit` rows of a window's screenshot: in a page window the
    Location field, then the Title field. A field is a band 8 to 40 rows
    tall of the focused field's white or the unfocused field's grey (a
    taller band is the page below the bar)."""
    px = img.load()
    end = min(limit, img.size[1])
    rows, start, colour = [], None, None
    for y in range(0, end + 1):
        c = px[x, y] if y < end else None
        if start is not None and c != colour:
            if 8 <= y - start <= 40:
                rows.append((start + y) // 2)
            start = None
        if start is None and c in (FIELD_WHITE, FIELD_GREY):
            start, colour = y, c
    return rows


def press_miniweb_button(s, w):
    """In the maximised page window of the main window `w`, clicks the bar's
    MiniWeb button (at the left of the Title field, once the bar is drawn)
    after a click in the page that gives it the focus. Returns the main
    window's width, height and the bar's field rows."""
    _, _, width, height = s.geometry(w)
    s.click(w, 60, height - 120)
    s.settle(0.5)
    # The bar is drawn a moment after the page: wait for both fields.
    rows = s.wait(lambda: (lambda r: r if len(r) >= 2 else None)(bar_field_rows(s.screenshot(w), width // 2)),
                  20, "the bar's Location and Title fields")
    s.click(w, 19, rows[1])
    return width, height, rows
