"""A page with forms, as a user meets it: its fields are drawn in the page;
text typed into a search field and Enter sends it to the server (GET); the
answer comes; Back shows the page with the typed text still in its field;
the Edit keys copy and paste in the fields; a POST form's only text field,
pasted and typed into, cut back to MAXLENGTH, sends its pairs, the
unchecked box left out, the escape set and bytes above 127 escaped; Back
shows what was sent and Reset puts the defaults back."""
import json
import os
import sys

from xdrive import Session, skip_unless_ready, check
from xpeers import HttpPeer

skip_unless_ready()

BG = (255, 255, 192)
PAGE = """<HTML><HEAD><TITLE>Order Form</TITLE></HEAD><BODY BGCOLOR="#FFFFC0">
<H2>Search</H2>
<FORM ACTION="/find"><P>Words: <INPUT NAME=q SIZE=30></FORM>
<H2>Order</H2>
<FORM ACTION="/order" METHOD=POST>
<P>Code: <INPUT NAME=code SIZE=30 MAXLENGTH=3>
<P><INPUT TYPE=reset VALUE="Start again">
<P><INPUT TYPE=checkbox NAME=gift> Gift <INPUT TYPE=checkbox NAME=fast CHECKED> Fast
<INPUT TYPE=hidden NAME=note VALUE="a+b&c=d caf\xe9">
<INPUT TYPE=submit NAME=go VALUE="Send it">
</FORM></BODY></HTML>
"""


def white_boxes(img, top):
    """Boxes of white at least 100 pixels wide and 10 tall below `top`: the
    page's text fields, in order down the page."""
    px = img.load()
    w, h = img.size
    runs = []
    for y in range(top, h):
        x, row = 0, None
        while x < w:
            if px[x, y] == (255, 255, 255):
                s = x
                while x < w and px[x, y] == (255, 255, 255):
                    x += 1
                if x - s >= 100:
                    row = (s, x)
                    break
            x += 1
        runs.append((y, row))
    boxes, cur = [], None
    for y, row in runs:
        if row and cur and abs(row[0] - cur[0]) < 3:
            cur[3] = y
        else:
            if cur and cur[3] - cur[1] >= 10:
                boxes.append(tuple(cur))
            cur = [row[0], y, row[1], y] if row else None
    if cur and cur[3] - cur[1] >= 10:
        boxes.append(tuple(cur))
    return boxes


def ink(img):
    """The dark pixels of a crop: the text a field shows (its caret aside)."""
    return sum(1 for p in img.getdata() if sum(p) < 200)


def requests(web):
    path = os.path.join(web.dir, "d", "requests.log")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


with HttpPeer("formrec") as web:
    with open(web.path("order.html"), "wb") as f:
        f.write(PAGE.encode("latin-1"))
    with Session(sys.argv[1], [web.url("/order.html")]) as s:
        w = s.wait_window("[Order Form]")
        img = s.screenshot(w)
        s.click(w, img.size[0] - 60, img.size[1] - 60)  # closes the splash
        s.settle(0.5)
        img = s.screenshot(w)
        # The page (its background) begins below the bar and the tool bar.
        page = [y for y in range(img.size[1]) if img.getpixel((img.size[0] - 60, y)) == BG]
        check(page, "the page shows in its colour")
        fields = s.wait(lambda: (lambda b: b if len(b) >= 2 else None)(white_boxes(s.screenshot(w), page[0])), 10,
                        "two text fields drawn in the page")
        q, code = fields[0], fields[1]
        check(q[2] - q[0] > 150 and q[1] < code[1], f"the search field and the code field are drawn {fields}")

        # Typed into the search field, Enter sends it.
        s.click(w, q[0] + 20, (q[1] + q[3]) // 2)
        s.type("two words")
        s.settle(0.3)
        typed = s.screenshot(w).crop(q)
        # The Edit keys act on the field that holds the focus, not the page.
        s.key("ctrl+a")
        s.key("ctrl+c")
        s.settle(0.3)
        check(list(s.screenshot(w).crop(q).getdata()) != list(typed.getdata()), "Select All selects the field's text")
        s.key("End")
        s.settle(0.2)
        s.key("Return")
        s.wait_window("[Answer 1]", 20)
        got = requests(web)
        check(len(got) == 1 and got[0]["method"] == "GET" and got[0]["path"] == "/find?q=two+words",
              f"the search went as GET /find?q=two+words: {got}")

        # Back: the field shows what was typed.
        s.key("ctrl+b")
        s.wait_window("[Order Form]", 20)
        s.settle(0.5)
        again = s.screenshot(w).crop(q)
        check(ink(again) > 20 and abs(ink(again) - ink(typed)) <= 20,
              f"Back shows the typed text in its field again ({ink(typed)}, {ink(again)} dark pixels)")

        # The order form: MAXLENGTH=3 cuts typing back; Enter in its only
        # text field sends the pairs by POST.
        s.click(w, code[0] + 20, (code[1] + code[3]) // 2)
        s.type("x")
        s.key("ctrl+v")  # "two words" pasted, cut back to the field's three characters
        s.type("12")
        s.key("Return")
        s.wait_window("[Answer 2]", 20)
        got = requests(web)
        check(len(got) == 2 and got[1]["method"] == "POST" and got[1]["path"] == "/order",
              f"the order went by POST to /order: {got[1:]}")
        check(got[1]["body"] == "code=xtw&fast=on&note=a%2Bb%26c%3Dd+caf%E9",
              f"its body: the code pasted and typed into cut to 3, no unchecked box, escaped {got[1]['body']!r}")
        check(got[1]["type"] == "application/x-www-form-urlencoded", "sent as form data")

        # Back again: the order form shows what was sent; Reset empties it.
        s.key("ctrl+b")
        s.wait_window("[Order Form]", 20)
        s.settle(0.5)
        img = s.screenshot(w)
        check(ink(img.crop(code)) > 10, "Back shows the code that was sent")
        x = code[0] - 40
        button = next((y for y in range(code[3] + 4, code[3] + 60) if img.getpixel((x, y)) != BG), None)
        check(button is not None, "the Reset button is drawn below the code field")
        s.click(w, x, button + 8)
        s.wait(lambda: ink(s.screenshot(w).crop(code)) == 0, 10, "the code field emptied by Reset")
        check(len(requests(web)) == 2, "Reset sends nothing")
        check(s.running(), "the program is still running")
print("PASS")
