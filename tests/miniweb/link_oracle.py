#!/usr/bin/env python3
"""Independent link extractor for the MiniWeb tests.

Reads pages with Python's html.parser and prints, for every page, the link
targets a site model should hold for it, one line each:
    <page name> TAB <target> TAB <flags>
where flags is the OR of 1 (anchor inside DL, OL or UL), 2 (embedded
resource) and 8 (form action) over every occurrence of the target. The
rules are the site model's: references as written, fragment cut at the last
"#", an empty reference names the page itself, a relative reference through
a folder also links that folder's first component.
"""
import html.parser
import re
import sys

PLAIN, EMBEDDED, OBJECT = 0, 1, 2

ROWS = {
    "a": [("href", PLAIN)],
    "form": [("action", PLAIN)],
    "img": [("src", EMBEDDED), ("x-altsrc", EMBEDDED), ("usemap", PLAIN), ("dynsrc", EMBEDDED)],
    "input": [("src", EMBEDDED), ("x-altsrc", EMBEDDED)],
    "body": [("background", EMBEDDED)],
    "embed": [("src", OBJECT)],
    "object": [("code", OBJECT), ("data", OBJECT)],
    "area": [("href", PLAIN)],
}


def is_url(s):
    if re.match(r"(?i)^(mailto|pop|news|http|ftp):", s):
        return True
    i = s.find("/")
    return i > 0 and s[i - 1] == ":"


class Extractor(html.parser.HTMLParser):
    def __init__(self, name):
        super().__init__(convert_charrefs=True)
        self.name = name
        self.lists = 0
        self.links = {}

    def add(self, ref, flags):
        ref = ref[:300]
        cut = ref.rfind("#")
        if cut >= 0:
            ref = ref[:cut]
        if not is_url(ref) and len(ref) > 1 and ref.find("/", 1) >= 0:
            first = ref[: ref.find("/", 1)]
            if first not in (".", "..") and "/" not in first:
                self.links.setdefault(first, 0)
        target = ref if ref else self.name
        self.links[target] = self.links.get(target, 0) | flags

    def handle_starttag(self, tag, attrs):
        a = {}
        for k, v in attrs:
            a.setdefault(k, v if v is not None else "")
        if tag in ("dl", "ol", "ul"):
            self.lists += 1
        if tag == "link":
            rel = a.get("rel")
            kind = rel if rel is not None else a.get("type", "")
            if kind == "STYLE" and "href" in a:
                return
            if rel is None:
                return
            if rel.upper() != "UP" and "href" in a:
                self.add(a["href"], 0)
            if "src" in a:
                self.add(a["src"], 2)
            return
        if tag == "frame":
            if "src" in a:
                self.add(a["src"], 2)
            return
        if tag == "applet":
            if "code" in a:
                code = a["code"]
                base = a.get("codebase", "")
                if base:
                    code = base + ("" if base.endswith("/") else "/") + code
                self.add(code[:600], 0)
            return
        if tag == "param":
            t = a.get("type")
            for attr in ("valueref", "value"):
                if attr not in a:
                    continue
                if t is None:
                    if attr == "value":
                        continue
                    kind = PLAIN
                elif t.lower().startswith("image/"):
                    kind = EMBEDDED
                else:
                    kind = PLAIN
                self.add(a[attr], 2 if kind == EMBEDDED else 0)
            return
        for attr, kind in ROWS.get(tag, []):
            if attr in a:
                flags = 0
                if kind == EMBEDDED:
                    flags |= 2
                if tag == "a" and self.lists > 0:
                    flags |= 1
                if tag == "form":
                    flags |= 8
                self.add(a[attr], flags)

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag in ("dl", "ol", "ul"):
            self.lists -= 1

    def handle_endtag(self, tag):
        if tag in ("dl", "ol", "ul") and self.lists > 0:
            self.lists -= 1


def main(argv):
    for path in argv[1:]:
        name = path.rsplit("/", 1)[-1]
        with open(path, "rb") as f:
            text = f.read().decode("latin-1")
        e = Extractor(name)
        e.feed(text)
        e.close()
        for target in sorted(e.links):
            print("%s\t%s\t%d" % (name, target, e.links[target]))


if __name__ == "__main__":
    main(sys.argv)
