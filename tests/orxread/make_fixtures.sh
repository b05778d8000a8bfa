#!/usr/bin/env bash
# Makes the image fixtures of the orxread tests with independent tools
# (ImageMagick, cjpeg, gifsicle, Pillow) and their reference decodes
# (djpeg, Pillow) as raw top-down RGB: <file>.<frame>.rgb. The results are
# committed; run again only to change them.
set -euo pipefail
out=$(cd "$(dirname "$0")/../fixtures/orxread" && pwd)
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
convert rose: -resize 61x37\! src.ppm
convert src.ppm -colorspace Gray pgm:grey.pgm

# JPEG
cjpeg -quality 85 src.ppm > "$out/baseline.jpg"
cjpeg -quality 85 -progressive src.ppm > "$out/progressive.jpg"
cjpeg -quality 85 -grayscale src.ppm > "$out/grey.jpg"
cjpeg -quality 85 -arithmetic src.ppm > "$out/arithmetic.jpg"
convert src.ppm -colorspace CMYK "$out/cmyk.jpg"
for f in baseline progressive grey; do djpeg -pnm "$out/$f.jpg" > "$f.pnm"; done

# GIF
convert src.ppm -colors 60 "$out/plain.gif"
convert src.ppm -colors 30 -interlace GIF "$out/interlaced.gif"
convert src.ppm -resize 61x3\! -colors 8 -interlace GIF "$out/interlaced3.gif"
convert src.ppm -colors 16 f0.gif
convert src.ppm -flop -colors 16 f1.gif
convert src.ppm -negate -colors 16 f2.gif
gifsicle --loopcount=0 --delay 7 f0.gif f1.gif f2.gif > "$out/animated.gif"

# BMP
convert src.ppm -monochrome BMP3:"$out/bits1.bmp"
convert src.ppm -colors 16 -type Palette -compress None BMP3:"$out/bits4.bmp"
convert src.ppm -colors 200 -type Palette -compress None BMP3:"$out/bits8.bmp"
convert src.ppm -type TrueColor BMP3:"$out/bits24.bmp"
convert src.ppm -colors 200 -type Palette -compress RLE BMP3:"$out/rle8.bmp"
# A picture a quarter of whose size is ImageMagick's box average, for orxdec's resizing.
convert rose: -resize 64x48\! -type TrueColor BMP3:"$out/rose64.bmp"
convert "$out/rose64.bmp" -depth 8 rgb:"$out/rose64.bmp.0.rgb"
convert "$out/rose64.bmp" -scale 16x12\! -depth 8 rgb:"$out/rose64.bmp.16x12.rgb"

/usr/bin/python3 - "$out" <<'PY'
import sys, os
from PIL import Image
out = sys.argv[1]
src = Image.open('src.ppm')
# A transparent GIF: Pillow writes it, with index 3 transparent.
p = src.quantize(24)
p.save(os.path.join(out, 'transparent.gif'), transparency=3)
src.convert('RGBA').save(os.path.join(out, 'bits32.bmp'))
def raw(path, frame, im):
    with open(os.path.join(out, '%s.%d.rgb' % (os.path.basename(path), frame)), 'wb') as f:
        f.write(im.convert('RGB').tobytes())
for name in ['baseline', 'progressive', 'grey']:
    raw(name + '.jpg', 0, Image.open(name + '.pnm'))
for name in ['plain.gif', 'interlaced.gif', 'interlaced3.gif', 'transparent.gif', 'animated.gif',
             'bits1.bmp', 'bits4.bmp', 'bits8.bmp', 'bits24.bmp', 'bits32.bmp', 'rle8.bmp']:
    im = Image.open(os.path.join(out, name))
    for i in range(getattr(im, 'n_frames', 1)):
        im.seek(i)
        raw(name, i, im)
PY
