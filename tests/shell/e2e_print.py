"""File > Print Setup opens the page-setup dialog, where the keys choose a
PDF file; File > Print then asks for the file in a save chooser that
proposes a PDF beside the page, Return takes it, and the PDF holds the
page's words (pdftotext)."""
import os
import shutil
import subprocess
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check

skip_unless_ready()
if shutil.which("pdftotext") is None:
    print("SKIP: pdftotext is not installed (poppler-utils; scripts/setup installs it)")
    sys.exit(77)

work = tempfile.mkdtemp(prefix="brelvo-print-")
page = os.path.join(work, "words.html")
pdf = os.path.join(work, "words.pdf")
with open(page, "w") as f:
    f.write("<html><head><title>Printed Page</title></head><body>"
            "<h1>Harbour lights</h1><p>Seven lanterns swung above the quay.</p></body></html>\n")

try:
    with Session(sys.argv[1], [page]) as s:
        w = s.wait_window("[Printed Page]")
        s.click(w, 500, 450)  # closes the splash; the pointer stays over the window
        s.wait_gone("About ")
        s.move(w, 500, 450)
        s.key("alt+f")
        s.key("u")  # Print Setup...
        setup = s.wait_window("Page Setup")
        check(True, "File > Print Setup opens the page-setup dialog")
        s.move(setup, 60, 40)
        s.key("alt+f")  # "A PDF file", even where the system has a printer
        s.key("Return")  # OK
        s.wait_gone("Page Setup")
        s.click(w, 500, 450)  # the page window takes the keys again
        s.key("alt+f")
        s.key("p")  # Print
        chooser = s.wait_window("Print to File")
        check(True, "File > Print asks where the PDF goes")
        s.move(chooser, 100, 100)
        s.settle(0.5)
        s.key("Return")  # the proposed name beside the page
        s.wait_gone("Print to File")
        s.wait(lambda: os.path.exists(pdf) and os.path.getsize(pdf) > 0, 20, "the PDF beside the page")
        text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True, timeout=30).stdout
        for words in ("Printed Page", "Harbour lights", "Seven lanterns swung above the quay."):
            check(words in text, f"the PDF holds {words!r}")
        check(all("Error" not in t for t in s.titles()), f"no message came ({s.titles()})")
        check(s.running(), "the program is still running")
finally:
    shutil.rmtree(work, ignore_errors=True)
print("PASS")
