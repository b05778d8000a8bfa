#!/usr/bin/env python3
"""Writes the program's two sounds as WAV files: "drop.wav" (a short low
knock when something is dropped on a window) and "filedone.wav" (two rising
notes when a transfer ends). Usage: sounds.py OUTDIR"""

import math
import os
import struct
import sys

RATE = 22050


def tone(freq, secs, volume=0.5, decay=8.0):
    n = int(RATE * secs)
    return [volume * math.exp(-decay * k / RATE) * math.sin(2 * math.pi * freq * k / RATE) for k in range(n)]


def wav(samples):
    data = bytes(max(0, min(255, int(128 + 127 * s))) for s in samples)
    head = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVE'
    fmt = b'fmt ' + struct.pack('<IHHIIHH', 16, 1, 1, RATE, RATE, 1, 8)
    return head + fmt + b'data' + struct.pack('<I', len(data)) + data


def write(path, samples):
    tmp = path + '.tmp'
    with open(tmp, 'wb') as f:
        f.write(wav(samples))
    os.replace(tmp, path)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write('usage: sounds.py OUTDIR\n')
        return 2
    out = argv[1]
    write(os.path.join(out, 'drop.wav'), tone(180, 0.12, 0.7, 30.0))
    write(os.path.join(out, 'filedone.wav'), tone(660, 0.12, 0.5, 10.0) + tone(880, 0.2, 0.5, 8.0))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
