"""Tools > Spell Check through the menu keys: the dialog opens on the page's
first misspelt word, Learn writes it to the learned list when the window
closes, and after a restart the check no longer offers it but goes straight
to the next misspelt word, and says so when nothing is left."""
import os
import shutil
import sys
import tempfile

from xdrive import Session, skip_unless_ready, check

skip_unless_ready()

PAGE = ("<HTML><HEAD><TITLE>Spell Page</TITLE></HEAD><BODY>\n"
        "<P>The cat zorbleflux sat on the quandrix mat.</P>\n"
        "</BODY></HTML>\n")


def learned(userdir):
    try:
        with open(os.path.join(userdir, "Learned.hsh"), "rb") as f:
            return f.read().decode("latin-1").split("\r\n")
    except OSError:
        return []


def spell_check_and_learn(s, w):
    """Opens Tools > Spell Check at the top of the page and presses Learn."""
    _, _, width, height = s.geometry(w)
    s.click(w, width - 60, height - 80)  # closes the splash, below the text
    s.settle(0.5)
    s.key("ctrl+Home")
    s.settle(0.3)
    s.open_menu(w, "alt+s")
    s.key("e")
    dlg = s.wait_window("Spell Check")
    _, _, dw, dh = s.geometry(dlg)
    s.move(dlg, dw // 2, dh // 2)  # the focus follows the pointer into the dialog
    s.settle(0.5)
    s.key("alt+l")
    return dlg


work = tempfile.mkdtemp(prefix="brelvo-spell-")
try:
    page = os.path.join(work, "spell.html")
    with open(page, "w") as f:
        f.write(PAGE)
    userdir = os.path.join(work, "user")
    os.mkdir(userdir)

    with Session(sys.argv[1], [page], userdir=userdir) as s:
        w = s.wait_window("[Spell Page]")
        spell_check_and_learn(s, w)
        s.settle(0.5)
        _, _, width, height = s.geometry(w)
        s.click(w, width // 2, height // 2)  # back into the page, below the text
        s.settle(0.3)
        s.key("ctrl+q")  # the page window closes and its dialog with it
        s.wait_gone("Spell Check")
        s.wait(lambda: "zorbleflux" in learned(userdir), 15, "the learned word in Learned.hsh")
        check(learned(userdir).count("zorbleflux") == 1, "the first misspelt word was offered and learned")
        check("quandrix" not in learned(userdir), "only the word learned is in the list")
        s.key("alt+f")
        s.key("x")
        check(s.wait_exit() == 0, "the program ends")

    with Session(sys.argv[1], [page], userdir=userdir) as s:
        w = s.wait_window("[Spell Page]")
        dlg = spell_check_and_learn(s, w)
        # Nothing is left after the second word: the check says so.
        note = s.wait_window("Note")
        _, _, nw, nh = s.geometry(note)
        s.move(note, nw // 2, nh // 2)
        s.settle(0.3)
        s.key("Return")
        s.wait_gone("Note")
        _, _, width, height = s.geometry(w)
        s.click(w, width // 2, height // 2)
        s.settle(0.3)
        s.key("ctrl+q")
        s.wait_gone("Spell Check")
        s.wait(lambda: "quandrix" in learned(userdir), 15, "the second word in Learned.hsh")
        words = learned(userdir)
        check(words.count("zorbleflux") == 1 and words.count("quandrix") == 1,
              f"after the restart the learned word was not offered again ({words})")
        s.key("alt+f")
        s.key("x")
        check(s.wait_exit() == 0, "the program ends")
    print("PASS")
finally:
    shutil.rmtree(work, ignore_errors=True)
