#!/usr/bin/env python3
"""A web server that records what forms send.

    form_recorder.py DIR ADDR PORT

Serves the files under DIR/www. Every POST, and every GET whose URL has a
query, is written as one JSON line to DIR/requests.log (method, path with
its query exactly as it came, the body's bytes as Latin-1 text and its
content type) and answered with a page titled "Answer N" (N counting from
1) that names the request.
"""
import html
import json
import os
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

DIR, ADDR, PORT = sys.argv[1], sys.argv[2], int(sys.argv[3])
WWW = os.path.join(DIR, "www")
LOG = os.path.join(DIR, "requests.log")
count = 0


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def record(self, body):
        global count
        count += 1
        entry = {"method": self.command, "path": self.path, "body": body.decode("latin-1"),
                 "type": self.headers.get("Content-Type", "")}
        with open(LOG, "a") as f:
            f.write(json.dumps(entry) + "\n")
        page = (f"<HTML><HEAD><TITLE>Answer {count}</TITLE></HEAD><BODY><P>{html.escape(self.command)} "
                f"{html.escape(self.path)}</P></BODY></HTML>\n").encode("latin-1", "replace")
        self.answer(200, "text/html", page)

    def answer(self, status, ctype, data):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        if "?" in self.path:
            self.record(b"")
            return
        rel = os.path.normpath(self.path.lstrip("/"))
        full = os.path.join(WWW, rel)
        if rel.startswith("..") or not os.path.isfile(full):
            self.answer(404, "text/html", b"<HTML><BODY>not found</BODY></HTML>\n")
            return
        with open(full, "rb") as f:
            data = f.read()
        self.answer(200, "text/html" if full.endswith((".html", ".htm")) else "application/octet-stream", data)

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0") or "0")
        self.record(self.rfile.read(n) if n > 0 else b"")


os.makedirs(WWW, exist_ok=True)
ThreadingHTTPServer((ADDR, PORT), Handler).serve_forever()
