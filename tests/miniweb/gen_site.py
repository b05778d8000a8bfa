#!/usr/bin/env python3
"""Deterministic generator of a test site: N pages linking to each other
with every kind of link the site model extracts, plus planted broken links.

usage: gen_site.py FOLDER [PAGES]   (default 500 pages)
Writes FOLDER/pNNN.html, a few images and sub-folder pages, and
FOLDER/broken.txt listing the planted broken targets, one a line.
"""
import os
import random
import sys


def main(argv):
    folder = argv[1]
    n = int(argv[2]) if len(argv) > 2 else 500
    rng = random.Random(1997)
    os.makedirs(os.path.join(folder, "sub"), exist_ok=True)
    os.makedirs(os.path.join(folder, "img"), exist_ok=True)
    os.makedirs(os.path.join(folder, "classes"), exist_ok=True)
    with open(os.path.join(folder, "classes", "Demo.class"), "wb") as f:
        f.write(b"\xca\xfe\xba\xbe")
    names = ["p%03d.html" % i for i in range(n)]
    broken = set()
    for i in range(8):
        with open(os.path.join(folder, "img", "i%d.gif" % i), "wb") as f:
            f.write(b"GIF89a\x01\x00\x01\x00\x00\x00\x00;")
    for i in range(10):
        with open(os.path.join(folder, "sub", "s%d.html" % i), "w") as f:
            f.write("<html><head><title>Sub %d</title></head><body>sub</body></html>\n" % i)
    for i, name in enumerate(names):
        out = []
        up = names[(i - 1) // 3] if i else None
        out.append("<html><head><title>Page %d</title>" % i)
        if up:
            out.append('<link rel="UP" href="%s">' % up)
        if i + 1 < n:
            out.append('<link rel="NEXT" href="%s">' % names[i + 1])
        if i % 7 == 0:
            out.append('<link rel="STYLE" href="site.css">')
        out.append("</head>")
        out.append('<body%s>' % (' background="img/i%d.gif"' % (i % 8) if i % 5 == 0 else ""))
        out.append("<h1>Page %d</h1><p>Text with a <a href=\"%s\">link</a> and " % (i, names[rng.randrange(n)]))
        out.append('<a href="%s#part%d">a fragment</a>.' % (names[rng.randrange(n)], i))
        out.append('<img src="img/i%d.gif" alt="picture">' % rng.randrange(8))
        if i % 4 == 0:
            out.append("<ul>")
            for k in range(3):
                out.append('<li><a href="%s">item %d</a>' % (names[rng.randrange(n)], k))
            out.append("</ul>")
        if i % 6 == 0:
            out.append('<form action="cgi/handle%d.cgi"><input type="image" src="img/i%d.gif"></form>'
                       % (i % 3, (i + 1) % 8))
        if i % 9 == 0:
            out.append('<p><a href="sub/s%d.html">sub page</a> <a href="#top">top</a>' % (i % 10))
        if i % 11 == 0:
            out.append('<applet code="Demo.class" codebase="classes" width=10 height=10>'
                       '<param name="pic" type="image/gif" value="img/i%d.gif">'
                       '<param name="next" valueref="%s"></applet>' % (i % 8, names[(i + 2) % n]))
        if i % 13 == 0:
            out.append('<p><a href="http://www.example.com/ext%d.html">outside</a>' % (i % 4))
        if i % 17 == 0:
            out.append('<map name="m"><area href="%s" shape="rect" coords="0,0,5,5"></map>'
                       '<img src="img/i0.gif" usemap="#m">' % names[(i * 3) % n])
        if i % 10 == 3:
            b = "missing%03d.html" % i
            broken.add(b)
            out.append('<p><a href="%s">broken</a>' % b)
        if i % 25 == 7:
            b = "img/none%d.gif" % i
            broken.add(b)
            out.append('<img src="%s">' % b)
        out.append("</body></html>\n")
        with open(os.path.join(folder, name), "w") as f:
            f.write("\n".join(out))
    with open(os.path.join(folder, "site.css"), "w") as f:
        f.write("p { }\n")
    with open(os.path.join(folder, "broken.txt"), "w") as f:
        for b in sorted(broken):
            f.write(b + "\n")


if __name__ == "__main__":
    main(sys.argv)
