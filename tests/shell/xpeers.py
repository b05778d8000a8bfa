"""Test servers of tests/peers for the end-to-end scripts.

    from xpeers import HttpPeer
    with HttpPeer() as web:            # lighttpd on 127.0.0.1, a free port
        web.write("private/p.html", "<HTML>...")
        url = web.url("/private/p.html")

The peer runs in a process group of its own and is ended with it; a missing
server makes the script exit 77 (skipped), as xdrive does for its tools.
"""

import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class HttpPeer:
    def __init__(self, name="http", args=()):
        self.name = name
        self.args = list(args)
        self.addr = "127.0.0.1"
        self.port = free_port()
        self.dir = tempfile.mkdtemp(prefix=f"brelvo-peer-{name}-")
        self.proc = None

    def __enter__(self):
        peers = os.environ.get("BRELVO_PEERS_DIR") or os.path.join(os.path.dirname(__file__), "..", "peers")
        script = os.path.join(peers, f"run-{self.name}.sh")
        env = dict(os.environ, PEER_PARENT=str(os.getpid()), PEER_LIFETIME="120")
        self.log_path = os.path.join(self.dir, "peer.log")
        self._log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(["bash", script, os.path.join(self.dir, "d"), self.addr, str(self.port), *self.args],
                                     stdout=self._log, stderr=subprocess.STDOUT, env=env, start_new_session=True)
        deadline = time.time() + 15
        while time.time() < deadline:
            if self.proc.poll() is not None:
                self._log.close()
                text = open(self.log_path, "rb").read().decode(errors="replace")
                if self.proc.returncode == 127 or "not installed" in text:
                    print(f"SKIP: the {self.name} peer cannot run: {text.strip()}")
                    sys.exit(SKIP)
                raise AssertionError(f"the {self.name} peer ended: {text}")
            try:
                with socket.create_connection((self.addr, self.port), timeout=0.5):
                    return self
            except OSError:
                time.sleep(0.1)
        self.__exit__(None, None, None)
        raise AssertionError(f"the {self.name} peer did not answer within 15 s")

    def __exit__(self, *exc):
        if self.proc and self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
                self.proc.wait(5)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(self.proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        if not self._log.closed:
            self._log.close()
        shutil.rmtree(self.dir, ignore_errors=True)
        return False

    def url(self, path):
        return f"http://{self.addr}:{self.port}{path}"

    def path(self, rel):
        return os.path.join(self.dir, "d", "www", rel)

    def write(self, rel, text):
        p = self.path(rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "w") as f:
            f.write(text)

    def read(self, rel):
        with open(self.path(rel)) as f:
            return f.read()
