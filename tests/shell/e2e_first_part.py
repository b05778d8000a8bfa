# A long local page opened from the command line shows its first screen
# from the page's first part and then comes whole: the first screen shows
# what the page's top holds, and End reaches the page's real end, which
# lies far past the first part.
import os
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check, find_colour

skip_unless_ready()

GREEN = (0, 204, 0)
RED = (204, 0, 0)

words = "news with web link image here counter table guest mosaic server site software welcome"
parts = ["<HTML><HEAD><TITLE>Long Page</TITLE></HEAD><BODY BGCOLOR=\"#FFFFFF\">\n",
         "<TABLE BGCOLOR=\"#00CC00\" WIDTH=\"60%\"><TR><TD HEIGHT=80>top</TD></TR></TABLE>\n"]
size = sum(len(p) for p in parts)
i = 0
while size < 700000:
    if i % 40 == 39:
        p = ("<TABLE BORDER=1 WIDTH=\"100%\"><TR><TD>" + words + "<TD>" + str(i) +
             "<TR><TD COLSPAN=2>" + words + "</TABLE>\n")
    else:
        p = "<P>paragraph %d: %s <B>%s</B></P>\n" % (i, words, words[:20])
    parts.append(p)
    size += len(p)
    i += 1
parts.append("<TABLE BGCOLOR=\"#CC0000\" WIDTH=\"60%\"><TR><TD HEIGHT=80>end</TD></TR></TABLE>\n")
parts.append("</BODY></HTML>\n")

with tempfile.TemporaryDirectory() as tmp:
    page = os.path.join(tmp, "long.html")
    with open(page, "w") as f:
        f.write("".join(parts))
    # "-debug" makes the program say how it read the page.
    with Session(sys.argv[1], ["-debug", page]) as s:
        w = s.wait_window("[Long Page]")
        s.move(w, 500, 400)
        s.key("shift")  # closes the start-up banner
        s.wait_gone("About ")
        s.settle(0.5)
        top = s.screenshot(w)
        check(find_colour(top, GREEN) is not None, "the first screen shows the page's top")
        check(find_colour(top, RED) is None, "the page's end is not on the first screen")
        s.key("End")
        s.wait(lambda: find_colour(s.screenshot(w), RED) is not None, timeout=20,
               what="End to show the page's real end")
        check(find_colour(s.screenshot(w), GREEN) is None, "the top has scrolled away")
        check(s.running(), "the program runs on")
        log = s.log()
        check("first part: " in log and "first part: 0 " not in log, "the page showed from its first part")
        check("rest of the page parsed (shown)" in log, "the rest followed in the same window")
        check(0 <= log.find("first paint") < log.find("rest of the page parsed"), "the first screen came before the rest")
print("ok")
