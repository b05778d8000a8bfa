// Fuzzes the editing core with edit scripts: the first byte picks one of
// the fixture-like pages and the width, every further byte drives the next
// random choice of an edit (typing, replacements, pastes, splits, joins,
// deletion keys, bursts of Enter and typing that turn chunky mode on, the
// table commands). After every edit the tree, the view and the layout
// against a full layout are checked; at the end undoing everything must
// give the first page's bytes back and redoing everything the edited ones.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "../tools/page_snapshot/page_render.h"
#include "document/paras.h"
#include "document/services.h"
#include "document/undo.h"
#include "edit_test_util.h"
#include "table_ops_util.h"
#include "platform/toolkit/xvt_dm.h"
#include "view/cursor_keys.h"
#include "view/edit.h"
#include "view/layout.h"
#include "view/top_state.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

const char* kPages[] = {
    "<P>Plain words, then <B>bold</B>, <I>italic</I> and <U>underlined</U> ones.</P>"
    "<P><FONT SIZE=5>Big</FONT> and small</P><CENTER>A centred line</CENTER>",
    "<UL><LI>First bullet<LI>Second<OL><LI>One<LI>Two<UL><LI>Deeper</UL></OL><LI>Third</UL><P><HR>"
    "<OL TYPE=A START=3><LI>Letter C<LI>Letter D</OL>",
    "<P>Before.<PRE>name\tvalue\n  two  spaces\ncol\tnext</PRE><P>After <A HREF=\"x.html\">link</A>.",
    "<BLOCKQUOTE><DIV STYLE=\"font-size: 150%\">quoted <I>text</I></DIV></BLOCKQUOTE>"
    "<DL><DT>term<DD>definition</DL><P>end",
    // Comments between blocks, kept before start tags and after end tags.
    "<P>one</P><!-- a --><P>two words</P><!-- b --><UL><LI>x y<!-- c --><LI>z</UL><!-- d -->"
    "<BLOCKQUOTE><P>quoted<P>more<!-- e --></BLOCKQUOTE><P>last<!-- f --></BODY>",
    // Cells of several paragraphs, nested tables, a caption.
    "<P>Before.<TABLE BORDER=1><CAPTION>cap</CAPTION><TR><TD><P>one<P>two <B>b</B></TD><TD>single</TD></TR>"
    "<TR><TD COLSPAN=2><P>wide<TABLE><TR><TD>in<P>two</TD><TD><UL><LI>li<LI>more</UL></TD></TR></TABLE>"
    "<P>after</TD></TR></TABLE><P>Between.<TABLE><TR><TH>h</TH><TD>x<BR>y</TD></TR></TABLE>",
    // Spans, header cells, colours and row groups for the table commands.
    "<TABLE BORDER CELLPADDING=3><THEAD><TR><TH COLSPAN=2>head<TH>h2</THEAD><TBODY><TR><TD ROWSPAN=2>a"
    "<TD BGCOLOR=red>b<TD>c<TR VALIGN=top><TD COLSPAN=2>d e</TBODY><TFOOT><TR><TD>f<TD><TD>g</TFOOT></TABLE>"
    "<P>after<CENTER><TABLE><TR><TD>centred</TABLE></CENTER>",
};

// Choices read from the script; zeros once it is used up.
struct Bytes {
  const uint8_t* p;
  size_t n;
  int operator()(int range) {
    if (range <= 0) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 2 && n; i++, p++, n--) v = (v << 8) | *p;
    return static_cast<int>(v % static_cast<uint32_t>(range));
  }
};

// A caret at a place the script picks; false when it picked none.
bool CaretAtRandomPlace(View* v, Bytes& in) {
  vpara* a = nullptr;
  int32_t off = 0;
  if (!edit_check::RandomPlace(v, in, &a, &off)) return false;
  ViewSelectRange(v, a->para->id, off, a->para->id, off);
  return true;
}

bool InTree(const Para* p, const Para* want) {
  for (; p; p = p->next)
    if (p == want || InTree(p->child, want)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  page_render::OpenForFuzzing(true);
  // An internal error the editing core reports is a fault like a failed check.
  static bool script = (xvt_dm_set_script([](const XvtModalBox& box) {
                          const char* text = box.text ? box.text : "";
                          // The layout's report of nested FORMs is the page's fault.
                          if (std::strstr(text, "Internal Error") && !std::strstr(text, "fields in wierd place?")) {
                            std::fprintf(stderr, "%s\n%s", text, edit_check::editLog.c_str());
                            __builtin_trap();
                          }
                          return 1;
                        }),
                        true);
  (void)script;
  static bool services = (edit_check::InstallUndoServices(), true);
  (void)services;
  if (size < 1 || size > 600) return 0;
  const char* page = kPages[data[0] % (sizeof kPages / sizeof *kPages)];
  const int width = 120 + (data[0] >> 2) * 8;
  DocInfo* doc = page_render::ParsePage(page, std::strlen(page));
  Check(doc != nullptr);
  doc->flags |= kDocHasContent;
  View* v = ViewNew(doc);
  v->topState = new TopWindowState();
  XvtWindow pane = xvtk_pmap_create(NULL_WIN, 1, width, 300, 0);
  page_render::UsePane(v, pane, width, 300);
  ViewRelayout(v);
  ChunkyIdleReset();
  const std::string original = edit_check::Written(doc);
  Bytes in{data + 1, size - 1};
  edit_check::editLog.clear();
  const std::string split = edit_check::EndItem(TAG_P) + edit_check::StartItem(TAG_P);
  int edits = 0, longPastes = 0;
  while (in.n > 0 && edits < 40) {
    const int kind = in(14);
    if (kind >= 12) {
      edit_check::editLog += "table " + table_ops::RandomTableEdit(v, in) + "\n";
    } else if (kind < 8) {
      edit_check::RandomEdit(v, in);
    } else if (kind == 11) {
      // A paste of many paragraphs leaves some of their layout and the
      // page's renumbering for later; the next edit comes before that.
      // Two at most, so that the checks after each edit stay quick.
      if (longPastes < 2 && CaretAtRandomPlace(v, in)) {
        ++longPastes;
        std::string text = "p";
        for (int k = 70 + in(40); k > 0; --k) text += split + std::string(1 + in(30), 'w') + " x";
        ViewInsertText(v, text.data(), static_cast<int>(text.size()), false, false);
        edit_check::RandomEdit(v, in);
      }
    } else if (kind == 10) {
      // A burst of Enter and typed keys faster than the idle pass: chunky
      // mode comes on and the caret must still name a paragraph of the tree.
      if (CaretAtRandomPlace(v, in)) {
        for (int k = 22 + in(12); k > 0; --k) {
          Check(v->caretPos.vp && InTree(doc->root, v->caretPos.vp->para));
          if (in(3) == 0) ViewInsertText(v, split.data(), static_cast<int>(split.size()), false, false);
          else ViewTypeChar(v, 'a' + in(26));
        }
      }
    } else {
      if (CaretAtRandomPlace(v, in)) {
        if (kind == 8) ViewDeleteBackward(v);
        else ViewDeleteForward(v);
      }
    }
    ++edits;
    ChunkyIdleReset();
    DocFormatPendingViews(doc);
    const std::string r = edit_check::AllChecks(v);
    if (!r.empty()) std::fprintf(stderr, "after edit %d: %s\n%s", edits, r.c_str(), edit_check::editLog.c_str());
    Check(r.empty());
  }
  const std::string edited = edit_check::Written(doc);
  for (int guard = 0; doc->undoList && guard < 1000; guard++) {
    ViewUndo(v);
    ChunkyIdleReset();
    DocFormatPendingViews(doc);
  }
  const std::string undone = edit_check::Written(doc);
  if (undone != original)
    std::fprintf(stderr, "undo all gave\n%s\ninstead of\n%s\nafter\n%s", undone.c_str(), original.c_str(),
                 edit_check::editLog.c_str());
  Check(undone == original);
  Check(edit_check::AllChecks(v).empty());
  for (int guard = 0; doc->redoList && guard < 1000; guard++) {
    ViewRedo(v);
    ChunkyIdleReset();
    DocFormatPendingViews(doc);
  }
  Check(edit_check::Written(doc) == edited);

  ViewFreeLayout(v);
  if (v->topState->offscreen) xvt_vobj_destroy(v->topState->offscreen);
  delete v->topState;
  ViewFree(v);
  xvt_vobj_destroy(pane);
  PageFree(doc);
  ParaFreePending();
  while (ParaPendingCount() > 0) ParaFreePending();
  return 0;
}
