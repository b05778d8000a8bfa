#include "shell/menu_rules.h"

#include <cstring>
#include <strings.h>

#include "edit/inspect.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_menu.h"
#include "shell/attr_cmds.h"
#include "shell/frame_windows.h"
#include "shell/pagewin.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

bool IsHeading(int code) { return code >= TAG_H1 && code < TAG_H1 + 6; }

// The tag code 83, the last of the block codes, takes no paragraph items
// (as a CAPTION does).
constexpr int kLastBlockCode = 83;

// An attribute of a node's start tag, upper-cased ("" when absent).
bool AttrIs(const Para* p, const char* name, const char* value) {
  char buf[32] = {};
  if (!p->Attrs() || !html_attr(p->Attrs(), p->code, buf, sizeof buf, name)) return false;
  return strcasecmp(buf, value) == 0;
}
bool HasAttr(const Para* p, const char* name) {
  char buf[8] = {};
  return p->Attrs() && html_attr(p->Attrs(), p->code, buf, sizeof buf, name);
}

// A VALIGN value as an index of the row's or cell's items.
int VAlignIndex(const Para* p, bool row) {
  if (AttrIs(p, "VALIGN", "top")) return 0;
  if (AttrIs(p, "VALIGN", "bottom")) return 2;
  if (row && AttrIs(p, "VALIGN", "baseline")) return 3;
  return 1;
}

const Para* LastChild(const Para* p) {
  const Para* c = p ? p->child : nullptr;
  while (c && c->next) c = c->next;
  return c;
}

// The selection covers the whole PRE or ADDRESS `u` (its first leaf from
// the start to its last leaf's end, or a caret in an empty only leaf).
bool WholeBlock(View* v, const Para* u) {
  if (SelectionIsCaret(v->selection)) {
    const ViewPosition& c = v->caretPos;
    return c.vp && c.vp->para == u->child && !u->child->next && c.offset == 0 && PosAtParaEnd(c);
  }
  ViewPosition a, b;
  SelectionOrdered(v->selection, &a, &b);
  return a.vp && b.vp && a.vp->para == u->child && (a.offset == 0 || PosAtParaStart(a)) &&
         b.vp->para == LastChild(u) && PosAtParaEnd(b);
}

void Enable(XvtWindow win, long item, bool on) { xvt_menu_set_item_enabled(win, item, on); }

// Retitles an item only when its text changes.
void Retitle(XvtWindow win, long item, const char* title) {
  char now[64] = {};
  xvt_menu_get_item_title(win, item, now, sizeof now);
  if (std::strcmp(now, title) != 0) xvt_menu_set_item_title(win, item, title);
}

}  // namespace

ParaMenuRules ParaMenuRulesOf(View* v, bool conform) {
  ParaMenuRules r;
  if (!v) return r;
  const bool caret = SelectionIsCaret(v->selection);
  ViewPosition first = v->caretPos, second = v->caretPos;
  if (!caret) SelectionOrdered(v->selection, &first, &second);
  const Para* s = first.vp ? first.vp->para : nullptr;
  if (!s) {
    // A range without a paragraph at its start still takes an alignment.
    r.alignment = !caret;
    return r;
  }
  const Para* u = s->parent;
  const int t = s->code, uc = u ? u->code : 0;
  r.paraItems = t != TAG_CAPTION && t != kLastBlockCode && uc != TAG_DT && uc != TAG_PRE && uc != TAG_ADDRESS;
  r.blockInsert = r.paraItems && !IsHeading(uc);
  if (uc == TAG_PRE || uc == TAG_ADDRESS) r.wholeBlock = WholeBlock(v, u);
  r.formatItems = r.blockInsert || (IsHeading(uc) && s->length > 0 && caret && PosAtParaEnd(v->caretPos));
  r.lists = r.formatItems || uc == TAG_DT;
  r.blocks = r.formatItems || r.wholeBlock;
  // Strict HTML keeps headings out of lists, quotes and the like; at the
  // top level, in a heading and in a cell they are allowed.
  r.headings = r.paraItems && (!conform || !u || IsHeading(uc) || uc == TAG_TD || uc == TAG_TH);
  r.alignment = t != TAG_CAPTION;
  for (const Para* p = s; p; p = p->parent) {
    if (!r.cell && (p->code == TAG_TD || p->code == TAG_TH)) {
      r.cell = p->code;
      r.spanned = HasAttr(p, "ROWSPAN") || HasAttr(p, "COLSPAN");
      r.cellVAlign = VAlignIndex(p, false);
    } else if (r.rowVAlign < 0 && p->code == TAG_TR) {
      r.rowVAlign = VAlignIndex(p, true);
    } else if (p->code == TAG_TABLE) {
      r.inTable = true;
      const bool centred = AttrIs(p, "ALIGN", "center") || (p->flags & kParaCentred) ||
                           (p->parent && p->parent->code == TAG_CENTER);
      r.centerKind = centred ? 2 : 1;
      break;
    }
  }
  return r;
}

void PageWinApplyMenuRules(PageWindow* pw) {
  View* v = FramesCommandView(pw);
  XvtWindow win = pw->win;
  const bool conform = htmlConform != 0;
  const ParaMenuRules r = ParaMenuRulesOf(v, conform);
  for (long item : {1202L, 1177L, 1192L}) Enable(win, item, r.blockInsert);
  Enable(win, 1104, !conform || r.blockInsert);
  for (long item : {1186L, 1187L, 1188L}) Enable(win, item, r.lists);
  for (long item : {1173L, 1174L, 1175L}) Enable(win, item, r.blocks);
  for (long item = 1166; item <= 1171; ++item) Enable(win, item, r.headings);
  for (long item = 1179; item <= 1183; ++item) Enable(win, item, r.alignment);
  // Term and Definition only inside a definition list.
  bool inDl = false;
  for (const Para* p = v->caretPos.vp ? v->caretPos.vp->para : nullptr; p && !inDl; p = p->parent)
    inDl = p->code == TAG_DL;
  for (long item : {1190L, 1191L}) Enable(win, item, inDl);
  // The table and the cell around the selection.
  Enable(win, 1203, r.inTable);
  Enable(win, 1523, r.inTable);
  Enable(win, 1483, r.centerKind != 0);
  Retitle(win, 1483, r.centerKind == 2 ? "Uncente&r Table" : "Cente&r Table");
  Enable(win, 1211, r.cell != 0);
  Enable(win, 1210, r.cell != 0 && r.spanned);
  Enable(win, 1213, r.cell != 0);
  Enable(win, 1214, r.cell != 0);
  xvt_menu_set_item_checked(win, 1213, r.cell == TAG_TD);
  xvt_menu_set_item_checked(win, 1214, r.cell == TAG_TH);
  Enable(win, 1216, r.rowVAlign >= 0);
  Enable(win, 1221, r.cellVAlign >= 0);
  for (int i = 0; i < 4; ++i) xvt_menu_set_item_checked(win, 1217 + i, r.rowVAlign == i);
  for (int i = 0; i < 3; ++i) xvt_menu_set_item_checked(win, 1222 + i, r.cellVAlign == i);
  // Inside a superscript there is no subscript to start, and the reverse.
  const bool sub = xvt_menu_is_item_checked(win, 1130), sup = xvt_menu_is_item_checked(win, 1131);
  Enable(win, 1130, !sup);
  Enable(win, 1131, !sub);
  // The element items follow what is selected.
  SelElements e;
  SelectedElements(v, &e);
  int found = 0;
  for (const SelRun* run : {&e.image, &e.anchor, &e.link, &e.applet}) found += run->vp ? 1 : 0;
  Enable(win, 1111, e.image.vp != nullptr);
  Enable(win, 1102, found < 2);
  Retitle(win, 1096, e.link.vp || e.image.vp ? "Copy &URL in Selection\tShift+Ctrl+C"
                     : e.anchor.vp           ? "Copy &URL at Selection\tShift+Ctrl+C"
                                             : "Copy &URL of Page\tShift+Ctrl+C");
}
