// The text-edit control's paragraph and line interface over a plain text
// editor whose blocks are the paragraphs.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/toolkit/cp1252.h"
#include "platform/toolkit/ctl_internal.h"
#include "platform/toolkit/xvt_tx.h"

namespace {

// Null when the handle is not a live control or its widget is some other kind, so callers test the
// result before using it.
QPlainTextEdit* editOf(XvtWindow tx) { return qobject_cast<QPlainTextEdit*>(ctl_widget(tx)); }

// Lines of a block: the layout's lines once it is laid out, else one.
int blockLines(const QTextBlock& b) {
  const QTextLayout* l = b.layout();
  return l && l->lineCount() > 0 ? l->lineCount() : 1;
}

// Start offset and length (in characters of the block) of one line.
bool lineSpan(const QTextBlock& b, int line, int* start, int* len) {
  // On false, start and len keep whatever the caller put in them.
  const QTextLayout* l = b.layout();
  if (l && l->lineCount() > 0) {
    if (line < 0 || line >= l->lineCount()) return false;
    QTextLine tl = l->lineAt(line);
    *start = tl.textStart();
    *len = tl.textLength();
    return true;
  }
  if (line != 0) return false;
  *start = 0;
  *len = b.length() - 1;
  return true;
}

void toPlace(QPlainTextEdit* e, int pos, int* par, int* line, int* ch) {
  QTextBlock b = e->document()->findBlock(pos);
  int off = pos - b.position();
  int ln = 0;
  if (const QTextLayout* l = b.layout(); l && l->lineCount() > 0) ln = l->lineForTextPosition(off).lineNumber();
  int start = 0, len = 0;
  if (!lineSpan(b, std::max(0, ln), &start, &len)) start = 0;
  if (par) *par = b.blockNumber();
  if (line) *line = std::max(0, ln);
  if (ch) *ch = off - start;
}

// The reverse of toPlace, but forgiving: paragraph 99 of 3 becomes the last one, and a line that
// does not exist makes ch count from the start of the paragraph. Clamping ch to the span keeps the
// result from spilling into the next paragraph.
int fromPlace(QPlainTextEdit* e, int par, int line, int ch) {
  QTextBlock b = e->document()->findBlockByNumber(std::clamp(par, 0, e->document()->blockCount() - 1));
  int start = 0, len = b.length() - 1;
  if (!lineSpan(b, line, &start, &len)) {
    start = 0;
    len = b.length() - 1;
  }
  return b.position() + start + std::clamp(ch, 0, len);
}

}  // namespace

// Start never lies after end, whichever way the user dragged; with nothing selected both are the
// caret's place. Without an editor the outputs are set to zero.
void xvtv_tx_get_sel(XvtWindow tx, int* sp, int* sl, int* sc, int* ep, int* el, int* ec) {
  QPlainTextEdit* e = editOf(tx);
  int a = 0, b = 0;
  if (e) {
    QTextCursor c = e->textCursor();
    a = c.selectionStart();
    b = c.selectionEnd();
    toPlace(e, a, sp, sl, sc);
    toPlace(e, b, ep, el, ec);
    return;
  }
  for (int* p : {sp, sl, sc, ep, el, ec})
    if (p) *p = 0;
}

void xvtv_tx_set_sel(XvtWindow tx, int sp, int sl, int sc, int ep, int el, int ec) {
  QPlainTextEdit* e = editOf(tx);
  if (!e) return;
  QTextCursor c(e->document());
  c.setPosition(fromPlace(e, sp, sl, sc));
  // The first place becomes the anchor and the second the caret, so an end before the start is
  // accepted and leaves the caret at the earlier place.
  c.setPosition(fromPlace(e, ep, el, ec), QTextCursor::KeepAnchor);
  // textCursor() and cursors built on the document are separate from the visible one; the
  // selection shows only once the cursor is handed back.
  e->setTextCursor(c);
}

int xvtv_tx_get_num_pars(XvtWindow tx) {
  QPlainTextEdit* e = editOf(tx);
  // An empty document still has one block, so 0 means there is no editor.
  return e ? e->document()->blockCount() : 0;
}

int xvtv_tx_get_num_par_lines(XvtWindow tx, int par) {
  QPlainTextEdit* e = editOf(tx);
  if (!e || par < 0 || par >= e->document()->blockCount()) return 0;
  return blockLines(e->document()->findBlockByNumber(par));
}

int xvtv_tx_get_num_lines(XvtWindow tx) {
  QPlainTextEdit* e = editOf(tx);
  if (!e) return 0;
  int n = 0;
  // A paragraph not yet laid out adds one, so the total can change once layout wraps it.
  for (QTextBlock b = e->document()->begin(); b.isValid(); b = b.next()) n += blockLines(b);
  return n;
}

int xvtv_tx_get_num_chars(XvtWindow tx, int par, int line) {
  QPlainTextEdit* e = editOf(tx);
  if (!e || par < 0 || par >= e->document()->blockCount()) return 0;
  int start = 0, len = 0;
  // 0 stands for an empty line as well as for a line or paragraph that does not exist.
  return lineSpan(e->document()->findBlockByNumber(par), line, &start, &len) ? len : 0;
}

char* xvtv_tx_get_line(XvtWindow tx, int par, int line, char* buf, int size) {
  if (!buf || size < 1) return nullptr;
  // Emptied before the lookups, so a failed call still leaves a terminated string in a usable
  // buffer.
  buf[0] = '\0';
  QPlainTextEdit* e = editOf(tx);
  if (!e || par < 0 || par >= e->document()->blockCount()) return nullptr;
  QTextBlock b = e->document()->findBlockByNumber(par);
  int start = 0, len = 0;
  if (!lineSpan(b, line, &start, &len)) return nullptr;
  std::string bytes = cp1252::FromQString(b.text().mid(start, len));
  // The cut is made on the converted bytes and leaves room for the terminator: size 5 copies at
  // most 4 bytes.
  size_t n = std::min(bytes.size(), static_cast<size_t>(size - 1));
  std::memcpy(buf, bytes.data(), n);
  buf[n] = '\0';
  return buf;
}

bool xvtv_tx_add_par(XvtWindow tx, int par, const char* text) {
  QPlainTextEdit* e = editOf(tx);
  if (!e || !text) return false;
  QTextDocument* d = e->document();
  const int count = d->blockCount();
  // par may equal the count, which means append. With 3 paragraphs, 3 adds a fourth, while 1 puts
  // the text before the present paragraph 1, which becomes 2.
  if (par < 0 || par > count) return false;
  // A cursor of its own, so the text does not replace what the user has selected.
  QTextCursor c(d);
  const QString t = cp1252::ToQString(text);
  if (par == count) {
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    c.insertText(t);
  } else {
    // The text goes in ahead of the old paragraph's first character, and the block break after it
    // then splits the two apart.
    c.setPosition(d->findBlockByNumber(par).position());
    c.insertText(t);
    c.insertBlock();
  }
  return true;
}

void xvtv_tx_suspend(XvtWindow tx) {
  if (QPlainTextEdit* e = editOf(tx)) {
    // The nesting depth lives on the widget as a dynamic property; one never set reads as 0.
    int depth = e->property("xvt_suspend").toInt();
    e->setProperty("xvt_suspend", depth + 1);
    e->setUpdatesEnabled(false);
  }
}

void xvtv_tx_resume(XvtWindow tx) {
  if (QPlainTextEdit* e = editOf(tx)) {
    // Stops at zero, so a surplus resume cannot offset a later suspend. After two suspends, one
    // resume leaves depth 1 and updates still off.
    int depth = std::max(0, e->property("xvt_suspend").toInt() - 1);
    e->setProperty("xvt_suspend", depth);
    if (depth == 0) e->setUpdatesEnabled(true);
  }
}

void xvtv_tx_get_origin(XvtWindow tx, int* top_line, int* left) {
  QPlainTextEdit* e = editOf(tx);
  if (top_line) *top_line = e ? e->verticalScrollBar()->value() : 0;  // a plain text edit scrolls by lines
  if (left) *left = e ? e->horizontalScrollBar()->value() : 0;
}

void xvtv_tx_scroll_vert(XvtWindow tx, int lines) {
  // Positive counts move back towards the start of the text: at value 10, lines = 3 gives 7. The
  // scroll bar holds the value within its range.
  if (QPlainTextEdit* e = editOf(tx)) e->verticalScrollBar()->setValue(e->verticalScrollBar()->value() - lines);
}

void xvtv_tx_scroll_hor(XvtWindow tx, int pixels) {
  if (QPlainTextEdit* e = editOf(tx)) e->horizontalScrollBar()->setValue(e->horizontalScrollBar()->value() - pixels);
}

// Applies a character event to the focused text edit if it is a direct child of win. False means
// the event was not used here, which includes read-only editors.
bool xvtv_tx_process_event(XvtWindow win, XvtEvent* ev) {
  if (!ev || ev->type != E_CHAR) return false;
  XvtWindowRec* focus = ctl_from_widget(QApplication::focusWidget());
  if (!focus || focus->parent != win) return false;
  QPlainTextEdit* e = editOf(focus);
  if (!e || e->isReadOnly()) return false;
  QTextCursor c = e->textCursor();
  const int ch = ev->v.chr.ch;
  // Shift keeps the anchor in place, so movement keys extend the selection instead of dropping it.
  const QTextCursor::MoveMode mode = ev->v.chr.shift ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
  switch (ch) {
    // With a selection, this and the next case delete the selected text rather than one character.
    case 8: c.deletePreviousChar(); break;
    case 127: c.deleteChar(); break;
    case 13: c.insertBlock(); break;
    case K_LEFT: c.movePosition(QTextCursor::Left, mode); break;
    case K_RIGHT: c.movePosition(QTextCursor::Right, mode); break;
    case K_UP: c.movePosition(QTextCursor::Up, mode); break;
    case K_DOWN: c.movePosition(QTextCursor::Down, mode); break;
    case K_LHOME: c.movePosition(QTextCursor::StartOfLine, mode); break;
    case K_LEND: c.movePosition(QTextCursor::EndOfLine, mode); break;
    case K_HOME: c.movePosition(QTextCursor::Start, mode); break;
    case K_END: c.movePosition(QTextCursor::End, mode); break;
    case K_TEXT:
      if (!ev->v.chr.text) return false;
      c.insertText(cp1252::ToQString(ev->v.chr.text));
      break;
    default:
      // What remains is taken as a single cp1252 byte; 127 never gets here because it has its own
      // case above.
      if (ch < 32 || ch > 255) return false;
      {
        char one[2] = {static_cast<char>(ch), 0};
        c.insertText(cp1252::ToQString(one));
      }
      break;
  }
  // Edits are already in the document by now; this moves the visible caret to where they ended.
  e->setTextCursor(c);
  return true;
}
