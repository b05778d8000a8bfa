#!/usr/bin/python3
"""A small web server with the extended publishing methods the editor uses
against its maker's server, for the network tests (standard library only).

usage: grisby.py DIR ADDR PORT

Serves DIR/root. Every answer is HTTP/1.0 with "Server: Grisby/1.0" and the
connection closes after it. Each file has a version token ("v1", "v2", ...)
sent as "Version:"; a write whose "Derived-From:" names another version is
refused with 409. Methods:
  OPTIONS *    200, "Allow: GET, HEAD, PUT, LOCK, UNLOCK, DELETE, BROWSE, MKDIR"
  GET, HEAD    the file with Version, X-WendDoc (the folder that holds the
               nearest document.wdd), Locked-By while locked; a folder with
               an index.html serves it; under /private/ Basic authentication
               (alice:secret) is required (401)
  PUT          stores the body (201 new, 200 replaced) and answers the new
               Version and, while locked, Locked-By; a body of type
               application/x-wendwad is unpacked entry by entry into the
               folder the URL names (206); entry names that would leave the
               folder are refused (400)
  PUT /Ry/WendLink?Url=...  the link service: the page and its Url field
               are kept as DIR/wendlink.html and DIR/wendlink.url; the answer
               is DIR/wendlinks.answer (default empty) typed as
               DIR/wendlinks.type says (default application/x-wendlinks)
  LOCK/UNLOCK  no body; 200 with Locked-By (LOCK) or without it (UNLOCK)
  DELETE       200; 409 on a version mismatch; 404 when missing
  BROWSE       200 application/x-wendbrowse, "<type> <name>" lines
  MKDIR        201; 403 when it exists
Test controls (not part of the protocol): GET /_control/breaklock?/path drops
a lock; GET /_control/version?/path answers the current version;
GET /_control/redirect?/path answers 302 to /path; GET
/_control/status?N answers the status N (200-599). The body of the last
bundle PUT is kept as DIR/last.wad. GET /Ry/... (the administration forms)
answers a page titled "Ry" that shows the target asked for.
Every request is appended to DIR/requests.log as one JSON line (method,
target, headers, body length).
"""
import base64
import json
import os
import posixpath
import signal
import socketserver
import sys
import threading
import urllib.parse
from email.utils import formatdate
from http.server import BaseHTTPRequestHandler

ALLOW = "GET, HEAD, PUT, LOCK, UNLOCK, DELETE, BROWSE, MKDIR"
TYPES = {
    ".html": "text/html", ".htm": "text/html", ".txt": "text/plain", ".gif": "image/gif",
    ".jpg": "image/jpeg", ".png": "image/png", ".wdd": "application/x-wenddoc",
}
MAX_BODY = 64 * 1024 * 1024

state_lock = threading.RLock()
versions = {}   # path -> number
locks = {}      # path -> owner


def mime_of(name):
    return TYPES.get(posixpath.splitext(name)[1].lower(), "application/octet-stream")


def version_of(path):
    return "v%d" % versions.setdefault(path, 1)


def safe_entry(name):
    if not name or name.startswith("/") or "\\" in name:
        return False
    parts = name.split("/")
    return all(p not in ("", ".", "..") and not any(ord(c) < 32 for c in p) for p in parts)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    server_version = "Grisby/1.0"
    sys_version = ""

    def log_message(self, fmt, *args):
        pass

    def version_string(self):
        return "Grisby/1.0"

    # Plumbing ------------------------------------------------------------
    def local(self):
        """The URL path and its place under the root, or None when it leaves it."""
        target = urllib.parse.urlsplit(self.path).path if self.path != "*" else "*"
        raw = urllib.parse.unquote(target)
        if "\0" in raw:
            return raw, None
        norm = posixpath.normpath("/" + raw.lstrip("/"))
        if raw.endswith("/") and norm != "/":
            norm += "/"
        return norm, os.path.join(self.server.root, norm.lstrip("/"))

    def body(self):
        n = int(self.headers.get("Content-Length") or 0)
        if n < 0 or n > MAX_BODY:
            return None
        data = b""
        while len(data) < n:
            chunk = self.rfile.read(n - len(data))
            if not chunk:
                break
            data += chunk
        return data

    def record(self, body_len):
        entry = {"method": self.command, "target": self.path,
                 "headers": [[k, v] for k, v in self.headers.items()], "body_length": body_len}
        with open(os.path.join(self.server.folder, "requests.log"), "a") as f:
            f.write(json.dumps(entry) + "\n")

    def answer(self, code, body=b"", ctype=None, extra=()):
        self.send_response(code)
        for k, v in extra:
            self.send_header(k, v)
        if ctype:
            self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)
        self.close_connection = True

    def page(self, code, title, text, extra=()):
        html = "<HTML><HEAD><TITLE>%s</TITLE></HEAD><BODY><H1>%s</H1>%s</BODY></HTML>\n" % (title, title, text)
        self.answer(code, html.encode("latin-1", "replace"), "text/html", extra)

    def authorised(self, path):
        if not path.startswith("/private/"):
            return True
        auth = self.headers.get("Authorization") or ""
        if auth.startswith("Basic "):
            try:
                if base64.b64decode(auth[6:].strip()).decode("latin-1") == "alice:secret":
                    return True
            except ValueError:
                pass
        self.page(401, "Unauthorized", "password needed",
                  [("WWW-Authenticate", 'Basic realm="Grisby Test"')])
        return False

    def version_ok(self, path):
        want = self.headers.get("Derived-From")
        if want is None or not os.path.exists(self.server.file_of(path)):
            return True
        with state_lock:
            have = version_of(path)
        if want == have:
            return True
        self.page(409, "Conflict", "%s has version %s, not %s" % (path, have, want))
        return False

    def wenddoc_of(self, path):
        folder = posixpath.dirname(path.rstrip("/")) if not path.endswith("/") else path.rstrip("/")
        while True:
            if os.path.isfile(os.path.join(self.server.file_of(folder or "/"), "document.wdd")):
                return (folder or "") + "/"
            if not folder or folder == "/":
                return None
            folder = posixpath.dirname(folder)

    def file_headers(self, path):
        extra = [("Version", version_of(path))]
        doc = self.wenddoc_of(path)
        if doc:
            extra.append(("X-WendDoc", doc))
        if path in locks:
            extra.append(("Locked-By", locks[path]))
        return extra

    # Methods -------------------------------------------------------------
    def do_OPTIONS(self):
        self.record(0)
        self.answer(200, b"", None, [("Allow", ALLOW)])

    def do_GET(self):
        self.record(0)
        path, fs = self.local()
        if path.startswith("/_control/"):
            return self.control(path)
        if path.startswith("/Ry/"):
            # The administration forms: a page that names what was asked.
            return self.page(200, "Ry", "<P>%s</P>" % self.path.replace("<", "&lt;"))
        if fs is None:
            return self.page(400, "Bad Request", "bad path")
        if not self.authorised(path):
            return
        if os.path.isdir(fs):
            if os.path.isfile(os.path.join(fs, "index.html")):
                path = path.rstrip("/") + "/index.html"
                fs = os.path.join(fs, "index.html")
            else:
                return self.page(200, "Folder %s" % path, "")
        if not os.path.isfile(fs):
            return self.page(404, "Not Found", "%s not found" % path)
        with open(fs, "rb") as f:
            data = f.read()
        with state_lock:
            extra = self.file_headers(path)
        extra.append(("Last-Modified", formatdate(os.path.getmtime(fs), usegmt=True)))
        self.answer(200, data, mime_of(fs), extra)

    do_HEAD = do_GET

    def control(self, path):
        query = urllib.parse.unquote(urllib.parse.urlsplit(self.path).query)
        with state_lock:
            if path == "/_control/breaklock":
                locks.pop(query, None)
                return self.answer(200, b"ok\n", "text/plain")
            if path == "/_control/version":
                return self.answer(200, version_of(query).encode(), "text/plain")
            if path == "/_control/redirect":
                return self.page(302, "Moved", "", [("Location", query)])
            if path == "/_control/status" and query.isdigit() and 200 <= int(query) <= 599:
                return self.page(int(query), "Status %s" % query, "")
        self.page(404, "Not Found", "")

    def do_PUT(self):
        data = self.body()
        self.record(-1 if data is None else len(data))
        path, fs = self.local()
        if data is None or fs is None:
            return self.page(400, "Bad Request", "bad body or path")
        if not self.authorised(path):
            return
        query = urllib.parse.urlsplit(self.path).query
        if path == "/Ry/WendLink":
            return self.wendlink(query, data)
        if (self.headers.get("Content-Type") or "").lower().startswith("application/x-wendwad"):
            return self.unpack(path, fs, data)
        if os.path.isdir(fs):
            return self.page(403, "Forbidden", "%s is a folder" % path)
        with state_lock:
            if not self.version_ok(path):
                return
            existed = os.path.exists(fs)
            os.makedirs(os.path.dirname(fs), exist_ok=True)
            with open(fs + ".part", "wb") as f:
                f.write(data)
            os.replace(fs + ".part", fs)
            if existed:
                versions[path] = versions.get(path, 1) + 1
            else:
                versions[path] = 1
            extra = self.file_headers(path)
        self.page(200 if existed else 201, "Saved", "%s saved" % path, extra)

    def wendlink(self, query, data):
        """The link service: the page sent and its Url field are kept; the
        answer is DIR/wendlinks.answer (none: an empty list) with the type
        in DIR/wendlinks.type (none: application/x-wendlinks)."""
        fields = urllib.parse.parse_qs(query, keep_blank_values=True)
        if list(fields) != ["Url"] or len(fields["Url"]) != 1:
            return self.page(400, "Bad Request", "the one field Url is wanted")
        with open(os.path.join(self.server.folder, "wendlink.html"), "wb") as f:
            f.write(data)
        with open(os.path.join(self.server.folder, "wendlink.url"), "w") as f:
            f.write(fields["Url"][0])
        def read(name, default):
            try:
                with open(os.path.join(self.server.folder, name), "rb") as f:
                    return f.read()
            except OSError:
                return default
        body = read("wendlinks.answer", b"")
        ctype = read("wendlinks.type", b"application/x-wendlinks").decode("latin-1").strip()
        self.answer(200, body, ctype)

    def unpack(self, path, fs, data):
        with open(os.path.join(self.server.folder, "last.wad"), "wb") as f:
            f.write(data)
        os.makedirs(fs, exist_ok=True)
        pos = 0
        count = 0
        while pos < len(data):
            name, length = None, None
            while True:
                end = data.find(b"\r\n", pos)
                if end < 0:
                    return self.page(400, "Bad Bundle", "header without line end")
                line = data[pos:end].decode("latin-1")
                pos = end + 2
                if line == "":
                    break
                if line.startswith("Content-Name: "):
                    name = line[len("Content-Name: "):]
                elif line.startswith("Content-Length: "):
                    length = int(line[len("Content-Length: "):])
            if name is None or length is None or length < 0 or pos + length > len(data):
                return self.page(400, "Bad Bundle", "entry without name or with a short body")
            if not safe_entry(name):
                return self.page(400, "Bad Bundle", "entry name refused")
            target = os.path.join(fs, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target + ".part", "wb") as f:
                f.write(data[pos:pos + length])
            os.replace(target + ".part", target)
            with state_lock:
                key = path.rstrip("/") + "/" + name
                versions[key] = versions.get(key, 0) + 1
            pos += length
            count += 1
        self.page(206, "Success", "%s modified (%d entries)" % (path, count))

    def do_LOCK(self):
        self.record(0)
        path, fs = self.local()
        if fs is None or not os.path.isfile(fs):
            return self.page(404, "Not Found", "")
        with state_lock:
            if not self.version_ok(path):
                return
            locks.setdefault(path, "brelvo-test")
            extra = self.file_headers(path)
        self.answer(200, b"", None, extra)

    def do_UNLOCK(self):
        self.record(0)
        path, fs = self.local()
        with state_lock:
            if fs is not None and not self.version_ok(path):
                return
            locks.pop(path, None)
            extra = self.file_headers(path) if fs and os.path.isfile(fs) else []
        self.answer(200, b"", None, extra)

    def do_DELETE(self):
        self.record(0)
        path, fs = self.local()
        if fs is None or not os.path.exists(fs):
            return self.page(404, "Not Found", "%s not found" % path)
        with state_lock:
            if not self.version_ok(path):
                return
            if os.path.isdir(fs):
                for top, dirs, files in os.walk(fs, topdown=False):
                    for n in files:
                        os.remove(os.path.join(top, n))
                    for n in dirs:
                        os.rmdir(os.path.join(top, n))
                os.rmdir(fs)
            else:
                os.remove(fs)
            versions.pop(path, None)
            locks.pop(path, None)
        self.page(200, "Deleted", "%s deleted" % path)

    def do_BROWSE(self):
        self.record(0)
        path, fs = self.local()
        if fs is None or not os.path.isdir(fs):
            return self.page(403, "Browse Failed", "couldn't browse %s" % path)
        lines = []
        for name in sorted(os.listdir(fs)):
            full = os.path.join(fs, name)
            if os.path.isdir(full):
                kind = "application/x-wenddoc" if os.path.isfile(os.path.join(full, "document.wdd")) \
                    else "application/x-wenddir"
            else:
                kind = mime_of(name)
            lines.append("%s %s\n" % (kind, name))
        self.answer(200, "".join(lines).encode("latin-1", "replace"), "application/x-wendbrowse")

    def do_MKDIR(self):
        self.record(0)
        path, fs = self.local()
        if fs is None or os.path.exists(fs):
            return self.page(403, "Create Failed", "%s already exists" % path)
        os.makedirs(fs)
        self.page(201, "Created", "%s created" % path)


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    allow_reuse_address = True
    daemon_threads = True

    def file_of(self, path):
        return os.path.join(self.root, path.lstrip("/"))


def main():
    folder, addr, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    root = os.path.join(folder, "root")
    os.makedirs(os.path.join(root, "site"), exist_ok=True)
    os.makedirs(os.path.join(root, "private"), exist_ok=True)
    with open(os.path.join(root, "index.html"), "w") as f:
        f.write("<HTML><HEAD><TITLE>Grisby</TITLE></HEAD><BODY>home</BODY></HTML>\n")
    with open(os.path.join(root, "site", "page.html"), "w") as f:
        f.write("<HTML><BODY>site page</BODY></HTML>\n")
    with open(os.path.join(root, "site", "document.wdd"), "w") as f:
        f.write("manifest\n")
    with open(os.path.join(root, "private", "page.html"), "w") as f:
        f.write("<HTML><BODY>private</BODY></HTML>\n")
    server = Server((addr, port), Handler)
    server.root = root
    server.folder = folder
    signal.signal(signal.SIGTERM, lambda *a: threading.Thread(target=server.shutdown).start())
    lifetime = float(os.environ.get("PEER_LIFETIME", "600"))
    timer = threading.Timer(lifetime, server.shutdown)
    timer.daemon = True
    timer.start()
    server.serve_forever()


if __name__ == "__main__":
    main()
