"""A page of sixty IMG tags, each a 16384 x 4096 one-bit PNG of a few
kilobytes under its own name, drawn 20 x 20. The program decodes what it
draws: every picture shows on the screen with exactly the pixels the whole
picture drawn at 20 x 20 shows (the nearest source pixel under each drawn
pixel's centre), and the program's peak memory stays far below even one
picture of the page decoded whole per IMG (sixty of them would be 3.8 GB;
before, the budget's 512 MB filled and most showed the broken picture)."""
import os
import shutil
import struct
import sys
import tempfile
import zlib

from xdrive import Session, check, skip_unless_ready

skip_unless_ready()

W, H, N, SIDE = 16384, 4096, 60, 20
RED, BLUE = (255, 0, 0), (0, 0, 255)


def shown(x, y):
    # Crossed bands no scale divides: a pixel off shows.
    return ((x // 700) % 2) ^ ((y // 300) % 2) ^ (1 if x % 997 < 40 else 0)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png_bytes():
    rows = {}
    raw = bytearray()
    for y in range(H):
        band = (y // 300) % 2
        if band not in rows:
            bits = bytearray(W // 8)
            for x in range(W):
                if shown(x, y):
                    bits[x // 8] |= 0x80 >> (x % 8)
            rows[band] = b"\0" + bytes(bits)
        raw += rows[band]
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 1, 3, 0, 0, 0)) +
            chunk(b"PLTE", bytes(BLUE + RED)) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


# What drawing the whole picture at 20 x 20 shows.
expected = [[RED if shown(((2 * i + 1) * W) // (2 * SIDE), ((2 * j + 1) * H) // (2 * SIDE)) else BLUE
             for i in range(SIDE)] for j in range(SIDE)]


def vm_kb(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key):
                return int(line.split()[1])
    return -1


work = tempfile.mkdtemp(prefix="brelvo-huge-")
try:
    data = png_bytes()
    check(len(data) < 100000, f"the picture is a small file ({len(data)} bytes)")
    for i in range(N):
        with open(os.path.join(work, f"p{i}.png"), "wb") as f:
            f.write(data)
    page = os.path.join(work, "page.html")
    with open(page, "w") as f:
        f.write("<HTML><HEAD><TITLE>Sixty Pictures</TITLE></HEAD><BODY BGCOLOR=\"#FFFFFF\"><P>" +
                "".join(f"<IMG SRC=\"p{i}.png\" WIDTH={SIDE} HEIGHT={SIDE}> " for i in range(N)) +
                "</P></BODY></HTML>\n")
    with Session(sys.argv[1], [page]) as s:
        w = s.wait_window("[Sixty Pictures]", timeout=60)
        s.click(w, 600, 700)  # closes the splash

        def pictures():
            img = s.screenshot(w)
            px = img.load()
            found = []
            for y in range(img.height - SIDE):
                for x in range(img.width - SIDE):
                    if px[x, y] != expected[0][0] or any(x - fx < SIDE and fx - x < SIDE and y - fy < SIDE
                                                         for fx, fy in found):
                        continue
                    if all(px[x + i, y + j] == expected[j][i] for j in range(SIDE) for i in range(SIDE)):
                        found.append((x, y))
            return found if len(found) >= N else None

        found = s.wait(pictures, timeout=60, what="sixty pictures drawn as the whole picture at 20 x 20")
        check(len(found) == N, f"each of the {N} pictures shows the whole picture's pixels at 20 x 20")
        peak = vm_kb(s.proc.pid, "VmHWM:")
        print(f"peak resident memory {peak / 1024:.0f} MB")
        # One picture decoded whole is 64 MB; the budget alone is 512 MB.
        check(0 < peak < 400 * 1024, f"the program's peak memory stays small ({peak // 1024} MB)")
finally:
    shutil.rmtree(work, ignore_errors=True)
