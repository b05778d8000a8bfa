#!/usr/bin/python3
# A stand-in for the Java side of the applet host, started in its place:
# it connects back, sends the start token, records every byte it is sent
# into $APPLET_PEER_DIR/record, and sends the files reply.0, reply.1, ...
# of that folder in order as they appear (each as one write). It ends
# after "Exit:" or when the host closes the connection.
#
# With APPLET_PEER_IMPOSTOR set it first connects once more without the
# token, as another local program might, and records whether the host
# closed that connection.
import os
import socket
import sys
import time

args = sys.argv[1:]
cls = args.index("dunmarq.applet.AppletFactory")
port, token = int(args[cls + 1]), args[cls + 2]
folder = os.environ["APPLET_PEER_DIR"]
with open(os.path.join(folder, "argv"), "w") as f:
    f.write("\n".join(sys.argv[1:]) + "\n")

if os.environ.get("APPLET_PEER_IMPOSTOR"):
    bad = socket.create_connection(("127.0.0.1", port), timeout=5)
    bad.sendall(b"Token: 0000\nStatus: 0x1 taken over\n")
    bad.settimeout(5)
    try:
        closed = bad.recv(100) == b""
    except OSError:
        closed = True
    with open(os.path.join(folder, "impostor"), "w") as f:
        f.write("closed\n" if closed else "open\n")
    bad.close()

s = socket.create_connection(("127.0.0.1", port), timeout=10)
s.sendall(("Token: %s\n" % token).encode())
s.setblocking(False)
record = open(os.path.join(folder, "record"), "ab")
received = b""
n = 0
deadline = time.time() + 60
while time.time() < deadline:
    try:
        data = s.recv(65536)
        if not data:
            break
        record.write(data)
        record.flush()
        received += data
        if b"Exit:\n" in received:
            break
    except BlockingIOError:
        pass
    path = os.path.join(folder, "reply.%d" % n)
    if os.path.exists(path):
        with open(path, "rb") as f:
            s.sendall(f.read())
        n += 1
    time.sleep(0.01)
record.close()
s.close()
