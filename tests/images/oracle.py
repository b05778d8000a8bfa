#!/usr/bin/env python3
"""Makes the picture fixtures of the image reader tests with Debian's own
tools (ImageMagick, netpbm, cjpeg/djpeg, libtiff's tools, gifsicle, Pillow)
and decodes each with the same tool, so the readers are checked against
independent encoders and decoders.

    oracle.py OUTDIR

writes the fixtures into OUTDIR and a manifest OUTDIR/manifest.txt, one line
per check:  FILE READER FRAME TOLERANCE REFERENCE
REFERENCE is a file of "W H\\n" followed by W*H RGBA bytes (the tool's
decode); colours are compared where its alpha is above 0."""
import os
import struct
import subprocess
import sys

from PIL import Image

if len(sys.argv) >= 4 and sys.argv[1] == "decode":
    # oracle.py decode FILE REF [FRAME]: Pillow's decode of one file (one frame).
    img = Image.open(sys.argv[2])
    if len(sys.argv) > 4:
        img.seek(int(sys.argv[4]))
    img = img.convert("RGBA")
    with open(sys.argv[3], "wb") as f:
        f.write(b"%d %d\n" % img.size)
        f.write(img.tobytes())
    sys.exit(0)

if len(sys.argv) >= 5 and sys.argv[1] == "coalesce":
    # oracle.py coalesce FILE REF FRAME: ImageMagick's coalesced frame of an animation.
    src, ref, frame = sys.argv[2], sys.argv[3], int(sys.argv[4])
    sizes = subprocess.run(["/usr/bin/convert", src, "-coalesce", "-format", "%w %h\n", "info:"], check=True,
                           capture_output=True, text=True).stdout.split("\n")
    w, h = map(int, sizes[frame].split())
    data = subprocess.run(["/usr/bin/convert", src, "-coalesce", "-depth", "8", "rgba:-"], check=True,
                          capture_output=True).stdout
    with open(ref, "wb") as f:
        f.write(b"%d %d\n" % (w, h))
        f.write(data[frame * w * h * 4:(frame + 1) * w * h * 4])
    sys.exit(0)

OUT = sys.argv[1]
os.makedirs(OUT, exist_ok=True)
CONVERT = "/usr/bin/convert"
lines = []


def run(*args, **kw):
    subprocess.run(list(args), check=True, cwd=OUT, **kw)


def ref_from_pillow(img, name):
    img = img.convert("RGBA")
    path = os.path.join(OUT, name)
    with open(path, "wb") as f:
        f.write(b"%d %d\n" % img.size)
        f.write(img.tobytes())
    return name


def ref_from_magick(src, name, frame=None, coalesce=False):
    spec = src if frame is None else "%s[%d]" % (src, frame)
    args = [CONVERT, src] if coalesce else [CONVERT, spec]
    if coalesce:
        args += ["-coalesce"]
        out = subprocess.run(args + ["-format", "%w %h\n", "info:"], check=True, cwd=OUT,
                             capture_output=True, text=True).stdout.split("\n")[frame]
        args = [CONVERT, src, "-coalesce", "-delete", "0--1"] if False else [CONVERT, src, "-coalesce"]
        data = subprocess.run(args + ["-depth", "8", "rgba:-"], check=True, cwd=OUT, capture_output=True).stdout
        w, h = map(int, out.split())
        size = w * h * 4
        data = data[frame * size:(frame + 1) * size]
    else:
        wh = subprocess.run([CONVERT, spec, "-format", "%w %h", "info:"], check=True, cwd=OUT,
                            capture_output=True, text=True).stdout.split()
        w, h = int(wh[0]), int(wh[1])
        data = subprocess.run([CONVERT, spec, "-depth", "8", "rgba:-"], check=True, cwd=OUT,
                              capture_output=True).stdout
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(b"%d %d\n" % (w, h))
        f.write(data)
    return name


def add(file, reader, ref, frame=0, tol=0):
    lines.append("%s %s %d %d %s" % (file, reader, frame, tol, ref))


def magick(file, reader, *args, tol=0, src="rose:"):
    run(CONVERT, src, *args, file)
    add(file.split(":")[-1], reader, ref_from_magick(file.split(":")[-1], file.split(":")[-1] + ".ref"), tol=tol)


# ---- GIF ----
magick("rose.gif", "gif", "-colors", "200")
magick("rose_i.gif", "gif", "-colors", "64", "-interlace", "GIF")
t = Image.new("P", (21, 13))
t.putpalette([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0] + [0] * 3 * 251)
for y in range(13):
    for x in range(21):
        t.putpixel((x, y), (x + y) % 5)
t.save(os.path.join(OUT, "transparent.gif"), transparency=3)
add("transparent.gif", "gif", ref_from_pillow(Image.open(os.path.join(OUT, "transparent.gif")), "transparent.gif.ref"))
# An animation: frames of their own palettes (local colour tables), placed
# inside the screen, with each disposal method.
frames = []
for i, (col, size) in enumerate([((200, 30, 30), (40, 30)), ((30, 200, 30), (20, 12)), ((30, 30, 200), (16, 16)),
                                 ((200, 200, 30), (10, 24))]):
    f = Image.new("P", size)
    f.putpalette(list(col) + [255 - c for c in col] + [i * 40, 0, 0] + [0] * 3 * 253)
    for y in range(size[1]):
        for x in range(size[0]):
            f.putpixel((x, y), 2 if (x // 3 + y // 3) % 3 == 0 else (x + y) % 2)
    name = "frame%d.gif" % i
    f.save(os.path.join(OUT, name), transparency=2)
    frames.append(name)
run("gifsicle", "-o", "anim.gif", "--loopcount=forever", "--no-background",
    "-d", "10", "--disposal=none", frames[0],
    "-d", "20", "--disposal=background", "-p", "5,4", frames[1],
    "-d", "0", "--disposal=previous", "-p", "12,10", frames[2],
    "-d", "30", "--disposal=none", "-p", "2,2", frames[3])
for k in range(4):
    add("anim.gif", "gif", ref_from_magick("anim.gif", "anim.gif.%d.ref" % k, frame=k, coalesce=True), frame=k)

# ---- BMP ----
magick("bmp3:mono.bmp", "bmp", "-monochrome")
magick("bmp3:c16.bmp", "bmp", "-colors", "16")
magick("bmp3:c200.bmp", "bmp", "-colors", "200")
magick("bmp3:rgb24.bmp", "bmp", "-type", "TrueColor")
magick("bmp3:rle8.bmp", "bmp", "-colors", "100", "-compress", "RLE")
magick("bmp:rgb32.bmp", "bmp", "-alpha", "on", "-type", "TrueColorAlpha")
magick("bmp:rgb565.bmp", "bmp", "-define", "bmp:subtype=RGB565", tol=8)


def bmp_hand(name, bits, coding, width, height, rows_or_data, palette, top_down=False):
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits, coding,
                       len(rows_or_data), 2835, 2835, len(palette), 0)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + 40 + len(table) + len(rows_or_data), 0, 0, offset))
        f.write(info + table + rows_or_data)


pal16 = [(i * 16, 255 - i * 16, (i * 40) % 256) for i in range(16)]
# RLE4: runs, a literal run, an end of line per row, the end of the bitmap.
rle4 = b""
for y in range(6):
    rle4 += bytes((5, ((y % 16) << 4) | ((y + 1) % 16)))  # 5 pixels alternating
    rle4 += bytes((0, 4, 0x12, 0x3A))                      # literal 1 2 3 10
    rle4 += bytes((3, 0xFF)) + bytes((0, 0))
rle4 += bytes((0, 1))
bmp_hand("rle4.bmp", 4, 2, 12, 6, rle4, pal16)
add("rle4.bmp", "bmp", ref_from_pillow(Image.open(os.path.join(OUT, "rle4.bmp")), "rle4.bmp.ref"))
rows = b""
for y in range(5):
    row = bytes(((x * 3 + y * 7) % 16 for x in range(7)))
    rows += row + b"\0" * (-len(row) % 4)
bmp_hand("topdown.bmp", 8, 0, 7, 5, rows, pal16, top_down=True)
add("topdown.bmp", "bmp", ref_from_pillow(Image.open(os.path.join(OUT, "topdown.bmp")), "topdown.bmp.ref"))

# ---- PNM ----
magick("pbm:plain1.pbm", "pnm", "-monochrome", "-compress", "none")
magick("pgm:plain2.pgm", "pnm", "-colorspace", "gray", "-compress", "none")
magick("ppm:plain3.ppm", "pnm", "-compress", "none")
magick("pbm:raw4.pbm", "pnm", "-monochrome")
magick("pgm:raw5.pgm", "pnm", "-colorspace", "gray")
magick("ppm:raw6.ppm", "pnm")
magick("ppm:raw6_16.ppm", "pnm", "-depth", "16", tol=1)
magick("pgm:raw5_16.pgm", "pnm", "-colorspace", "gray", "-depth", "16", tol=1)
run("sh", "-c", "pgmramp -lr 30 7 > ramp.pgm && pnmdepth 15 ramp.pgm | pnmtoplainpnm > ramp15.pgm")
add("ramp15.pgm", "pnm", ref_from_magick("ramp15.pgm", "ramp15.pgm.ref"), tol=1)

# ---- Sun raster ----
magick("sun:sun8.ras", "sun", "-colors", "64")
magick("sun:sun8rle.ras", "sun", "-colors", "64", "-compress", "RLE")
magick("sun:sun24.ras", "sun", "-type", "TrueColor")
magick("sun:sun1.ras", "sun", "-monochrome")
# One-bit rasters by netpbm (ImageMagick writes -monochrome at depth 24):
# no colour map, 0 paper (white), 1 ink (black), standard and byte-encoded.
run(CONVERT, "rose:", "-monochrome", "pbm:bits.pbm")
run("sh", "-c", "pnmtorast -standard bits.pbm > sun1std.ras && pnmtorast bits.pbm > sun1rle.ras")
for n in ("sun1std.ras", "sun1rle.ras"):
    run("sh", "-c", "rasttopnm %s > %s.pbm 2>/dev/null" % (n, n))
    add(n, "sun", ref_from_magick(n + ".pbm", n + ".ref"))

# ---- SGI ----
magick("sgi:sgi8.sgi", "sgi", "-compress", "RLE")
magick("sgi:sgi16.sgi", "sgi", "-compress", "RLE", "-depth", "16", tol=1)
magick("sgi:sgigrey.sgi", "sgi", "-colorspace", "gray", "-compress", "RLE")
magick("sgi:sgiraw.sgi", "sgi", "-compress", "none")

# ---- XBM ----
magick("xbm:x11.xbm", "xbm", "-monochrome")
bits = Image.open(os.path.join(OUT, "x11.xbm")).convert("1")
w, h = bits.size
words = []
for y in range(h):
    for u in range((w + 15) // 16):
        v = 0
        for k in range(16):
            x = u * 16 + k
            if x < w and bits.getpixel((x, y)) != 0:  # Pillow: a set bit reads 255
                v |= 1 << k
        words.append("0x%04x" % v)
with open(os.path.join(OUT, "x10.xbm"), "w") as f:
    f.write("#define x10_width %d\n#define x10_height %d\nstatic short x10_bits[] = {\n" % (w, h))
    f.write(",\n".join(words) + "};\n")
add("x10.xbm", "xbm", ref_from_magick("x11.xbm", "x10.xbm.ref"))

# ---- JPEG ----
run(CONVERT, "rose:", "rose.ppm")
run("sh", "-c", "cjpeg -quality 85 rose.ppm > base.jpg && djpeg -pnm base.jpg > base.jpg.ppm")
run("sh", "-c", "cjpeg -quality 85 -progressive rose.ppm > prog.jpg && djpeg -pnm prog.jpg > prog.jpg.ppm")
run("sh", "-c", "cjpeg -quality 85 -grayscale rose.ppm > grey.jpg && djpeg -pnm grey.jpg > grey.jpg.ppm")
for n in ("base.jpg", "prog.jpg", "grey.jpg"):
    add(n, "jpeg", ref_from_pillow(Image.open(os.path.join(OUT, n + ".ppm")), n + ".ref"), tol=2)
magick("cmyk.jpg", "jpeg", "-colorspace", "CMYK", "-quality", "90", tol=12)
run(CONVERT, "rose:", "-resize", "400%", "big.ppm")
run("sh", "-c", "cjpeg -quality 80 -progressive big.ppm > bigprog.jpg && cjpeg -arithmetic rose.ppm > arith.jpg")

# ---- PNG ----
rose = Image.open(os.path.join(OUT, "rose.ppm"))
for mode, name in (("L", "grey8.png"), ("1", "grey1.png"), ("LA", "greyalpha.png"), ("RGB", "rgb.png"),
                   ("RGBA", "rgba.png"), ("P", "palette.png")):
    im = rose.convert(mode)
    if mode in ("LA", "RGBA"):
        im.putalpha(Image.linear_gradient("L").resize(im.size))
    im.save(os.path.join(OUT, name))
    add(name, "png", ref_from_pillow(Image.open(os.path.join(OUT, name)), name + ".ref"))
p = rose.convert("P", palette=Image.ADAPTIVE, colors=32)
p.save(os.path.join(OUT, "trns.png"), transparency=5)
add("trns.png", "png", ref_from_pillow(Image.open(os.path.join(OUT, "trns.png")), "trns.png.ref"))
magick("png48:rgb16.png", "png", "-depth", "16", tol=1)
magick("png:grey16.png", "png", "-colorspace", "gray", "-depth", "16", tol=1)
magick("png:grey4.png", "png", "-colorspace", "gray", "-depth", "4", tol=0)
magick("png:interlaced.png", "png", "-interlace", "PNG")

# ---- TIFF ----
magick("tiff:strips.tif", "tiff", "-compress", "None")
magick("tiff:lzw.tif", "tiff", "-compress", "LZW")
magick("tiff:zip.tif", "tiff", "-compress", "Zip")
# The tools scale 16-bit colour maps to 8 bits with different rounding.
magick("tiff:palette.tif", "tiff", "-type", "Palette", "-colors", "50", tol=1)
magick("tiff:deep.tif", "tiff", "-depth", "16", tol=1)
# Unassociated alpha: the colour is the stored colour, whatever the alpha.
magick("tiff:unassoc.tif", "tiff", "-alpha", "set", "-channel", "A", "-fx", "(i+j)/(w+h)", "+channel",
       "-define", "tiff:alpha=unassociated")
run("tiffcp", "-c", "zip", "-t", "-w", "16", "-l", "16", "strips.tif", "tiles.tif")
add("tiles.tif", "tiff", ref_from_magick("tiles.tif", "tiles.tif.ref"))

with open(os.path.join(OUT, "manifest.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")
