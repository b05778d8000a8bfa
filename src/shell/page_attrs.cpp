/*
 * Edits a page's BODY colours and background image, its toolbar LINKs, its PICS label and its
 * bulletin text in a modeless dialog, with a modal one for the rating levels. CmdPageAttributes
 * opens it, BodyAttrDlgEvent keeps a PageAttrDlg record for it in g_dialogs, and edits stay in the
 * controls and the record until PageAttrDlgApply writes them to the page as one undo step.
 * Handlers look the page up through ViewOfDlg each time, since its frame may have gone meanwhile.
 * The rating dialog turns the PICS text into levels and back, and changes only that field, not the
 * page.
 */
#include "shell/dlg_controls.h"
#include "shell/page_attrs.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <list>
#include <string>
#include <vector>

#include "base/mem.h"
#include "base/namevalue.h"
#include "document/colour.h"
#include "document/page.h"
#include "document/undo.h"
#include "edit/attr_list.h"
#include "edit/page_head.h"
#include "frames/frames.h"
#include "html/lhtml.h"
#include "miniweb/links.h"
#include "platform/sys/xvt_clock.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_dm_choose.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/bulletin_dialog.h"
#include "shell/dialog_table.h"
#include "shell/element_dialogs.h"
#include "shell/frame_windows.h"
#include "shell/glyph_bar.h"
#include "shell/help.h"
#include "shell/image_place.h"
#include "shell/pagewin.h"
#include "shell/menu_state.h"
#include "shell/prefs.h"
#include "view/edit.h"
#include "view/para_attrs.h"
#include "view/view.h"

// Written into each rating label and searched for when one is read. SafeSurfLevels drops the last
// character before it searches, so the text has to end in "/".
const char* const RatingServiceUrl = "http://www.classify.org/safesurf/";

namespace {

enum : short { kOk = 1, kCancel = 2, kBulletin = 3, kHelp = 4, kBgColour = 5, kBgPick = 6, kBgImage = 7,
               kBgBrowse = 8, kBgAbs = 9, kBgImport = 10, kTextColour = 11, kTextPick = 12, kLinkColour = 13,
               kLinkPick = 14, kVisitedColour = 15, kVisitedPick = 16, kPics = 17, kSafeSurf = 18, kLinkType = 19,
               kLinkTo = 20, kLinkBrowse = 21, kLinkAbs = 22, kLinkHelp = 23 };

// The toolbar link types in the order the list shows them: REL value,
// shown name, and the RELs also taken for it when a page has no LINK of
// its own REL.
struct LinkType {
  // The REL written when the link is saved, even if the page's LINK was found through an alias.
  // Unused alias places are null and skipped in the search.
  const char* rel;
  const char* name;
  const char* aliases[3];
};
constexpr LinkType kToolbarLinkTypes[] = {
    {"Home", "Home", {}},
    {"ToC", "Table of Contents", {"Contents"}},
    {"Index", "Index", {}},
    {"Glossary", "Glossary", {}},
    {"Copyright", "Copyright", {}},
    {"Up", "Up", {"Parent"}},
    {"Next", "Next", {}},
    {"Previous", "Previous", {"Prev"}},
    {"Help", "Help", {}},
    {"Bookmark", "Bookmark", {}},
    {"First", "First Page", {"Begin", "Origin", "Top"}},
    {"Last", "Last Page", {"End"}},
};
// Must equal the number of rows above: it sizes the arrays of PageAttrDlg, and the same index
// picks the table row, the list row and the array element.
constexpr int kLinkTypes = 12;

// An open Page Attributes dialog: its window, the toolbar links as loaded
// and as edited, and what the fields hold at opening (for telling changes).
struct PageAttrDlg {
  XvtWindow dlg = NULL_WIN;
  XvtWindow win = NULL_WIN;
  View* view = nullptr;  // the page edited: the window's active frame at opening, else its page
  int imageAbs = 1, linkAbs = 1;
  // True while code fills the fields, so that the control events this may raise are not taken for
  // the user's edits.
  bool loading = false;
  bool importChanged = false;
  int shown = 0;  // the link type the fields show
  // The working copy of all link types. The two link fields show just one of them, so the others
  // live here until the dialog is applied.
  std::string href[kLinkTypes], title[kLinkTypes];
  std::string loadedHref[kLinkTypes], loadedTitle[kLinkTypes];
  std::string loadedBulletin;
};
// A list: a record stays where it is while others come and go (a modal
// question inside a handler may open another dialog).
std::list<PageAttrDlg> g_dialogs;

// The pointer holds only until the record is removed, which the E_DESTROY event does. A handler
// that destroys the dialog must not use its record afterwards.
PageAttrDlg* RecordOf(XvtWindow dlg) {
  for (PageAttrDlg& d : g_dialogs)
    if (d.dlg == dlg) return &d;
  return nullptr;
}
PageAttrDlg* RecordFor(XvtWindow win) {
  for (PageAttrDlg& d : g_dialogs)
    if (d.win == win && d.dlg != NULL_WIN) return &d;
  return nullptr;
}

// Walks siblings by the loop and goes down by recursion, both into child nodes and into the
// frameset of a page shown in a frame. The view looked for is only compared as a pointer, so it
// may already have been deleted.
bool InFrames(const FrameNode* node, const View* view) {
  for (; node; node = node->next)
    if (node->view == view || InFrames(node->firstChild, view) || (node->view && InFrames(node->view->frameTree, view)))
      return true;
  return false;
}

// The dialog's page while its window still shows it (a frame may have
// gone with its frameset, or shown another page).
View* ViewOfDlg(const PageAttrDlg* d) {
  PageWindow* pw = d && d->win != NULL_WIN ? PageWindowOf(d->win) : nullptr;
  if (!pw || !pw->view || !ViewIsLive(pw->view) || !d->view) return nullptr;
  // The stored view is returned only when it is the window's page or is found in its frame tree.
  // Until then it may be a stale pointer and must not be followed, so callers should come through
  // here instead of using d->view.
  return d->view == pw->view || InFrames(pw->view->frameTree, d->view) ? d->view : nullptr;
}
DocInfo* DocOfDlg(const PageAttrDlg* d) {
  View* v = ViewOfDlg(d);
  return v ? v->doc : nullptr;
}

XvtWindow Ctl(XvtWindow dlg, short id) { return xvt_win_get_ctl(dlg, id); }

// A missing page, a page without BODY attributes and a missing attribute all give an empty text,
// so an absent attribute and an empty field compare as equal when the dialog is applied.
std::string BodyAttr(const DocInfo* doc, const char* name) {
  char v[257] = {};
  if (!doc || !doc->bodyAttrs || !html_attr(doc->bodyAttrs, TAG_BODY, v, sizeof v, name)) return {};
  return v;
}

// The bulletin text kept by the "Bulletin..." button for the Bulletin
// dialog, which edits its owner's data word.
void SetBulletin(XvtWindow dlg, const std::string& text) {
  XvtWindow b = Ctl(dlg, kBulletin);
  if (!b) return;
  // The button owns its string, so the old one is freed before the word is replaced. An empty text
  // is stored as null, and Bulletin() turns that back into an empty text.
  myfree(reinterpret_cast<char*>(xvt_vobj_get_data(b)));
  xvt_vobj_set_data(b, reinterpret_cast<XvtData>(text.empty() ? nullptr : mystrdup(text.c_str())));
}
std::string Bulletin(XvtWindow dlg) {
  XvtWindow b = Ctl(dlg, kBulletin);
  const char* t = b ? reinterpret_cast<const char*>(xvt_vobj_get_data(b)) : nullptr;
  return t ? t : "";
}

// ---------------------------------------------------------------- colours

bool IsHexDigitChar(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Whether some named colour begins with the text (case ignored).
bool NamedColourPrefix(const std::string& text) {
  struct Probe {
    const std::string* text;
    bool found;
  } probe{&text, false};
  // The callback has no captures because the list filler takes a plain function, so the text and
  // the result travel through the Probe pointer. A prefix is enough, since the check runs at each
  // keystroke: "re" has to pass on the way to "red".
  ColourListFill(
      [](void* list, const char* name) {
        Probe* p = static_cast<Probe*>(list);
        if (!p->found && std::strlen(name) >= p->text->size() &&
            strncasecmp(name, p->text->c_str(), p->text->size()) == 0)
          p->found = true;
      },
      &probe, false);
  return probe.found;
}

// A colour field takes a named colour as typed, else "#" and at most six
// hexadecimal digits: what else was typed goes, with a beep.
void ColorFieldValidate(PageAttrDlg* d, short id) {
  const std::string text = CtlText(d->dlg, id, 100);
  if (NamedColourPrefix(text)) return;
  std::string kept;
  size_t i = 0;
  // A leading "#" is kept when typed but not added when missing. For example "#12G45678" becomes
  // "#124567": the G is dropped, and so is the 8, as a seventh digit.
  if (!text.empty() && text[0] == '#') kept += text[i++];
  int digits = 0;
  for (; i < text.size(); ++i)
    if (IsHexDigitChar(text[i]) && digits < 6) {
      kept += text[i];
      ++digits;
    }
  if (kept == text) return;
  xvt_scr_beep();
  // Keeps the corrected text from being checked again as if it had been typed. The caret goes to
  // the end so that typing can continue there.
  d->loading = true;
  CtlSetTextIfChanged(d->dlg, id, kept);
  if (XvtWindow c = Ctl(d->dlg, id)) xvt_ctl_set_text_sel(c, static_cast<int>(kept.size()), static_cast<int>(kept.size()));
  d->loading = false;
}

// "Pick...": the system colour chooser from the field's colour (else the
// default), its choice written as "#rrggbb".
void ColorPick(PageAttrDlg* d, short field, uint32_t dflt) {
  std::string t = CtlText(d->dlg, field, 10);
  size_t i = t.size() && t[0] == '#' ? 1 : 0;
  while (i < t.size() && t[i] == '0') ++i;
  uint32_t colour = dflt;
  char* end = nullptr;
  const unsigned long v = i < t.size() ? std::strtoul(t.c_str() + i, &end, 16) : 0;
  // The text counts as a colour only if strtoul read it to the end: "#0000FF" loses its "#" and
  // zeros and gives 255, while a name such as "beige" stops at the "i" and leaves the default in
  // place.
  if (end && !*end) colour = static_cast<uint32_t>(v);
  XvtColor c = colour & 0xFFFFFF;
  if (!xvt_dm_post_color_sel(&c)) return;
  char out[16];
  // Two digits for each part give "#" and six digits, a form that ColorFieldValidate accepts
  // unchanged.
  std::snprintf(out, sizeof out, "#%.2x%.2x%.2x", (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
  CtlSetTextIfChanged(d->dlg, field, out);
}

// ---------------------------------------------------------------- background image

void PageAttrDlgUpdateImage(PageAttrDlg* d) {
  const std::string src = CtlText(d->dlg, kBgImage, 400);
  UrlFieldUpdateAbsRel(src.c_str(), DocOfDlg(d), Ctl(d->dlg, kBgAbs), true, &d->imageAbs);
  View* v = ViewOfDlg(d);
  // The import box is set anew from the source each time it changes, so a tick the user made for
  // an earlier image does not carry over. Without a live page the default choice applies.
  const ImageCopyChoice c = v ? ImageImportDefault(v, src.c_str()) : ImageCopyChoice{};
  if (XvtWindow box = Ctl(d->dlg, kBgImport)) {
    xvt_vobj_set_enabled(box, c.offered);
    xvt_ctl_set_checked(box, c.on);
  }
  d->importChanged = false;
}

void PageAttrDlgBrowseImage(PageAttrDlg* d) {
  char path[1024] = {};
  const std::string dir = ChooserFolderOf(DocOfDlg(d));
  if (xvt_dm_post_file_open(nullptr, "Insert Image", dir.empty() ? nullptr : dir.c_str(), path, sizeof path) !=
          XVT_FL_OK ||
      !path[0])
    return;
  // The field is set before the update below, which reads the source back from it.
  CtlSetTextIfChanged(d->dlg, kBgImage, UrlRelativeToDoc(path, DocOfDlg(d)));
  PageAttrDlgUpdateImage(d);
}

// ---------------------------------------------------------------- toolbar links

std::string LinkAttr(const char* text, const char* name) {
  char v[1001] = {};
  if (!html_attr(text, TAG_LINK, v, sizeof v, name)) return {};
  return v;
}

// The index of the page's LINK of the type (by its REL, else an alias).
int LinkIndexOfType(const DocInfo* doc, int type) {
  // The type's own REL wins; aliases are tried in table order only while nothing is found. For
  // "Up" a LINK with REL "Up" is taken before one with "Parent", and -1 means the page has
  // neither.
  const LinkType& t = kToolbarLinkTypes[type];
  int i = HeadLinkIndexByRel(doc, t.rel);
  for (const char* alias : t.aliases)
    if (i < 0 && alias) i = HeadLinkIndexByRel(doc, alias);
  return i;
}

void PageAttrDlgUpdateLinkTo(PageAttrDlg* d) {
  UrlFieldUpdateAbsRel(CtlText(d->dlg, kLinkTo, 1000).c_str(), DocOfDlg(d), Ctl(d->dlg, kLinkAbs), false, &d->linkAbs);
}

void ShowLinkType(PageAttrDlg* d, int type) {
  // Both fields are filled under the loading flag, and `shown` changes only afterwards, so that it
  // names the type whose texts the fields hold.
  d->loading = true;
  CtlSetTextIfChanged(d->dlg, kLinkTo, d->href[type]);
  CtlSetTextIfChanged(d->dlg, kLinkHelp, d->title[type]);
  d->loading = false;
  d->shown = type;
  PageAttrDlgUpdateLinkTo(d);
}

// Copies the two fields back into the arrays under the type in `shown`. It has to run before
// another type is shown and before the links are applied, or the latest edits would be lost.
void StoreLinkFields(PageAttrDlg* d) {
  d->href[d->shown] = CtlText(d->dlg, kLinkTo, 1000);
  d->title[d->shown] = CtlText(d->dlg, kLinkHelp, 1000);
}

void ToolbarLinksLoad(PageAttrDlg* d) {
  const DocInfo* doc = DocOfDlg(d);
  XvtWindow list = Ctl(d->dlg, kLinkType);
  if (list) {
    xvt_list_clear(list);
    for (const LinkType& t : kToolbarLinkTypes) xvt_list_add(list, -1, t.name);
  }
  // Each value is kept twice: one copy is edited, the other stays as loaded, so that
  // ToolbarLinksApply can tell which types to write.
  for (int i = 0; i < kLinkTypes; ++i) {
    const int at = doc ? LinkIndexOfType(doc, i) : -1;
    d->href[i] = at >= 0 ? LinkAttr(doc->links[at], "HREF") : "";
    d->title[i] = at >= 0 ? LinkAttr(doc->links[at], "TITLE") : "";
    d->loadedHref[i] = d->href[i];
    d->loadedTitle[i] = d->title[i];
  }
  if (list) xvt_list_set_sel(list, 0, true);
  ShowLinkType(d, 0);
}

void PageAttrDlgSelectLinkType(PageAttrDlg* d) {
  // The list already points at the new type here while the fields still hold the old one, so they
  // are stored before the selection is read and shown. An invalid selection falls back to the
  // first type.
  StoreLinkFields(d);
  const int sel = xvt_list_get_sel_index(Ctl(d->dlg, kLinkType));
  ShowLinkType(d, sel >= 0 && sel < kLinkTypes ? sel : 0);
}

// Writes the changed toolbar links: a type the user emptied loses its
// LINK, a new one is appended, a changed one replaced; types left as they
// were keep their LINK as it is. Whether anything changed.
bool ToolbarLinksApply(PageAttrDlg* d, DocInfo* doc) {
  // The type on display may have edits that are not in the arrays yet.
  StoreLinkFields(d);
  bool changed = false;
  for (int i = 0; i < kLinkTypes; ++i) {
    if (d->href[i] == d->loadedHref[i] && d->title[i] == d->loadedTitle[i]) continue;
    // Looked up again for each type, because removing a LINK earlier in this loop can shift the
    // indexes of the rest.
    const int at = LinkIndexOfType(doc, i);
    if (d->href[i].empty()) {
      if (at >= 0) changed |= PageSetLink(doc, at, nullptr);
      continue;
    }
    char text[1200];
    int n = std::snprintf(text, sizeof text, "REL=%s HREF=\"%.600s\"", kToolbarLinkTypes[i].rel, d->href[i].c_str());
    if (!d->title[i].empty())
      std::snprintf(text + n, sizeof text - static_cast<size_t>(n), " TITLE=\"%.500s\"", d->title[i].c_str());
    changed |= PageSetLink(doc, at, text);
  }
  return changed;
}

// ---------------------------------------------------------------- the dialog

void PageAttrDlgInit(PageAttrDlg* d) {
  DocInfo* doc = DocOfDlg(d);
  d->loading = true;
  CtlSetTextIfChanged(d->dlg, kBgColour, BodyAttr(doc, "BGCOLOR"));
  CtlSetTextIfChanged(d->dlg, kTextColour, BodyAttr(doc, "TEXT"));
  CtlSetTextIfChanged(d->dlg, kLinkColour, BodyAttr(doc, "LINK"));
  CtlSetTextIfChanged(d->dlg, kVisitedColour, BodyAttr(doc, "VLINK"));
  CtlSetTextIfChanged(d->dlg, kBgImage, BodyAttr(doc, "BACKGROUND"));
  CtlSetTextIfChanged(d->dlg, kPics, doc ? PagePicsLabel(doc) : "");
  // Kept to see later whether the user changed the bulletin, since the button itself holds only
  // the current text.
  d->loadedBulletin = doc ? PageHttpEquiv(doc, "Bulletin-Text", 1024) : "";
  SetBulletin(d->dlg, d->loadedBulletin);
  d->loading = false;
  // Runs after the loading flag is cleared because ShowLinkType sets and clears that flag itself.
  ToolbarLinksLoad(d);
  PageAttrDlgUpdateImage(d);
  if (XvtWindow c = Ctl(d->dlg, kBgColour)) xvt_scr_set_focus_vobj(c);
}

// Declared ahead for BodyAttrDlgEvent; the body stands further down, next to the rating tables.
void PageAttrDlgSafeSurf(PageAttrDlg* d);

void PageAttrDlgApply(PageAttrDlg* d) {
  View* v = ViewOfDlg(d);
  DocInfo* doc = v ? v->doc : nullptr;
  // The page has gone from the window, so there is nothing to write to, and the dialog just
  // closes.
  if (!doc) {
    WinDestroyKeepPlace(d->dlg);
    return;
  }
  // A refused edit returns before anything is written and leaves the dialog open with its
  // contents.
  if (ViewEditRefused(v)) return;
  UndoBreakTyping(doc);
  // Marks where the undo list stood before this dialog's changes. The newest record is at the
  // head, so further down a head whose next is not this mark means that more than one was added,
  // and they are grouped; a single record needs no grouping.
  UndoRecord* top = doc->undoList;
  PageSetPicsLabel(doc, CtlText(d->dlg, kPics, 1000).c_str());
  const std::string bulletin = Bulletin(d->dlg);
  if (!bulletin.empty() && bulletin != d->loadedBulletin) PageSetBulletin(doc, bulletin.c_str());
  // The five attributes of the dialog; the BODY's other attributes stay.
  std::string image = CtlText(d->dlg, kBgImage, 400);
  // A ticked box counts only while it is enabled. The copy is made before the fields are
  // collected, so that BACKGROUND gets the address the copy returns.
  if (!image.empty() && CtlChecked(d->dlg, kBgImport) && Ctl(d->dlg, kBgImport) &&
      xvt_vobj_is_enabled(Ctl(d->dlg, kBgImport)))
    image = ImageCopyToPage(v, image.c_str());
  const struct {
    const char* name;
    std::string value;
  } fields[] = {{"BGCOLOR", CtlText(d->dlg, kBgColour, 100)},
                {"TEXT", CtlText(d->dlg, kTextColour, 100)},
                {"LINK", CtlText(d->dlg, kLinkColour, 100)},
                {"VLINK", CtlText(d->dlg, kVisitedColour, 100)},
                {"BACKGROUND", image}};
  bool bodyChanged = false;
  // With no field changed the BODY is not rewritten at all, which avoids an undo record and a new
  // attribute order for nothing.
  for (const auto& f : fields) bodyChanged |= f.value != BodyAttr(doc, f.name);
  if (bodyChanged) {
    NameValueList* list = html_attr_list_parse(TAG_BODY, doc->bodyAttrs);
    for (const auto& f : fields) nvlist_remove(list, f.name);
    // Case of the names as the page wrote them is not kept: the five are
    // written anew, in the dialog's order, in front of the others.
    NameValueList* out = html_attr_list_new(TAG_BODY);
    // An empty field is not written, which is how clearing it removes the attribute from the page.
    for (const auto& f : fields)
      if (!f.value.empty()) AttrListSet(out, f.name, f.value.c_str(), true);
    for (int i = 0; i < list->count; ++i) {
      const NameValue& e = list->entries[i];
      bool ours = false;
      // Names are compared without regard to case, so a "bgcolor" from the page does not come back
      // beside the new BGCOLOR.
      for (const auto& f : fields) ours |= e.name && mystricmp(e.name, f.name) == 0;
      if (!ours && e.aux2) AttrListSet(out, e.name, e.value, true);
    }
    char* text = html_attr_list_text(out);
    // Both lists can go once the text is made; the text itself is freed after the view has been
    // given it.
    nvlist_free(list);
    nvlist_free(out);
    ViewSetParaAttrs(v, nullptr, text, false);
    myfree(text);
  }
  if (ToolbarLinksApply(d, doc)) PageUpdateLinks(doc, nullptr);
  // One step for the whole dialog.
  if (doc->undoList != top && doc->undoList && doc->undoList->next != top) UndoGroupSince(doc, false, top);
  UndoBreakTyping(doc);
  // The window is looked up anew and the undo items are refreshed before the dialog goes, since
  // destroying it can remove the record `d` points to.
  if (PageWindow* pw = PageWindowOf(d->win)) PageWinUpdateUndoItems(pw);
  WinDestroyKeepPlace(d->dlg);
}

}  // namespace

long BodyAttrDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE: {
      DlgSetControlFont(dlg);
      g_dialogs.push_back(PageAttrDlg{});
      // Taken from the list after the push; the address stays good while other dialogs add or
      // remove their records.
      PageAttrDlg* d = &g_dialogs.back();
      d->dlg = dlg;
      const XvtWindow win = reinterpret_cast<XvtWindow>(xvt_vobj_get_data(dlg));
      // The owner comes as the dialog's data word and is kept only if it is a page window. With a
      // null window ViewOfDlg gives null, and OK then merely closes the dialog.
      d->win = win != NULL_WIN && PageWindowOf(win) ? win : NULL_WIN;
      d->view = d->win != NULL_WIN ? FramesCommandView(PageWindowOf(win)) : nullptr;
      PageAttrDlgInit(d);
      break;
    }
    case E_CONTROL: {
      PageAttrDlg* d = RecordOf(dlg);
      if (!d) break;
      const short id = ev->v.ctl.id;
      // Neither a focus move nor a text set by the code itself is an edit.
      const bool edited = !ev->v.ctl.ci.focus_change && !d->loading;
      switch (id) {
        case kOk: PageAttrDlgApply(d); break;
        case kCancel: WinDestroyKeepPlace(dlg); break;
        case kHelp: HelpButton(dlg); break;
        // The button is passed as the owner, so the Bulletin dialog works on the string in the
        // button's data word. The page gets it only when this dialog is applied.
        case kBulletin: OpenModalDialog(kBulletinDialog, reinterpret_cast<XvtData>(Ctl(dlg, kBulletin))); break;
        case kBgColour:
        case kTextColour:
        case kLinkColour:
        case kVisitedColour:
          if (edited) ColorFieldValidate(d, id);
          break;
        case kBgPick: {
          const DocInfo* doc = DocOfDlg(d);
          // The chooser starts from the page's own colour when the field holds no usable one; the
          // mask keeps the low 24 bits, and without a page it starts from white.
          ColorPick(d, kBgColour, doc ? static_cast<uint32_t>(doc->bgColor) & 0xFFFFFF : 0xFFFFFF);
          break;
        }
        case kTextPick: {
          const DocInfo* doc = DocOfDlg(d);
          ColorPick(d, kTextColour, doc ? static_cast<uint32_t>(doc->textColor) & 0xFFFFFF : 0);
          break;
        }
        case kLinkPick: ColorPick(d, kLinkColour, 0x0000FF); break;
        case kVisitedPick: ColorPick(d, kVisitedColour, 0x551A8B); break;
        case kBgImage:
          if (edited) PageAttrDlgUpdateImage(d);
          break;
        case kBgBrowse: PageAttrDlgBrowseImage(d); break;
        case kBgAbs:
          UrlFieldToggleAbsRel(Ctl(dlg, kBgImage), DocOfDlg(d), Ctl(dlg, kBgAbs), &d->imageAbs);
          break;
        case kBgImport:
          // The tick is flipped here by hand. PageAttrDlgUpdateImage overwrites it when the source
          // changes.
          if (XvtWindow c = Ctl(dlg, kBgImport)) xvt_ctl_set_checked(c, !xvt_ctl_is_checked(c));
          d->importChanged = true;
          break;
        case kSafeSurf: PageAttrDlgSafeSurf(d); break;
        case kLinkType:
          if (!d->loading) PageAttrDlgSelectLinkType(d);
          break;
        case kLinkTo:
          if (edited) PageAttrDlgUpdateLinkTo(d);
          break;
        case kLinkBrowse: {
          std::string url;
          if (BrowseLinkTarget(DocOfDlg(d), &url)) {
            CtlSetTextIfChanged(dlg, kLinkTo, url);
            PageAttrDlgUpdateLinkTo(d);
          }
          break;
        }
        case kLinkAbs:
          UrlFieldToggleAbsRel(Ctl(dlg, kLinkTo), DocOfDlg(d), Ctl(dlg, kLinkAbs), &d->linkAbs);
          break;
        default: break;
      }
      break;
    }
    case E_CLOSE:
      // Closing drops the edits, as Cancel does, whereas closing the rating dialog applies them.
      WinDestroyKeepPlace(dlg);
      break;
    case E_DESTROY:
      // Frees the string held by the Bulletin button, which nothing else releases when the dialog
      // goes.
      SetBulletin(dlg, "");
      // Runs for each way the dialog can end, so the record goes with the window. Pointers to the
      // record are dead from here on.
      g_dialogs.remove_if([dlg](const PageAttrDlg& d) { return d.dlg == dlg; });
      break;
    default:
      break;
  }
  return 0;
}

// ---------------------------------------------------------------- SafeSurf

namespace {

// The level texts of each category (the list rows read "category: text").
const char* const kProfanity[10] = {"Unrated", "Subtle Innuendo", "Explicit Innuendo", "Technical Reference",
                                    "Non-Graphic-Artistic", "Graphic-Artistic", "Graphic", "Detailed Graphic",
                                    "Explicit Vulgarity", "Explicit and Crude"};
// The position of a text in `levels` is the rating number itself, so the order of the texts and of
// the categories is part of the label format.
struct Category {
  const char* name;
  const char* levels[10];
};
// The first eight level texts, which most categories share; they differ mainly in the last two.
// The macro is dropped again after the table.
#define PROF8 kProfanity[0], kProfanity[1], kProfanity[2], kProfanity[3], kProfanity[4], kProfanity[5], kProfanity[6], kProfanity[7]
const Category kCategories[kRatingCategories] = {
    {"Age Range",
     {"Unrated", "All Ages", "Older Children", "Teens", "Older Teens", "Adult Supervision Recommended", "Adults",
      "Limited to Adults", "Adults Only", "Explicitly for Adults"}},
    {"Profanity", {PROF8, kProfanity[8], kProfanity[9]}},
    {"Heterosexuality",
     {PROF8, "Explicitly Graphic or Inviting Participation", "Explicit and Crude or Explicitly Inviting Participation"}},
    {"Homosexuality",
     {PROF8, "Explicitly Graphic or Inviting Participation", "Explicit and Crude or Explicitly Inviting Participation"}},
    {"Nudity", {PROF8, kProfanity[8], kProfanity[9]}},
    {"Violence",
     {PROF8, "Inviting Participation in Graphic Interactive Format",
      "Encouraging Personal Participation, Weapon Making"}},
    {"Sex, Violence & Profanity", {PROF8, kProfanity[8], kProfanity[9]}},
    {"Intolerance",
     {"Unrated", "Subtle Innuendo", "Explicit Innuendo", "Technical Reference", "Non-Graphic-Literary",
      "Graphic-Literary", "Graphic Discussions", "Endorsing Hatred", "Endorsing Violent or Hateful Action",
      "Advocating Violent or Hateful Action"}},
    {"Glorifying Drug Use", {PROF8, "Simulated Interactive Participation", "Soliciting Personal Participation"}},
    {"Other Adult Themes", {PROF8, kProfanity[8], kProfanity[9]}},
    {"Gambling",
     {kProfanity[0], kProfanity[1], kProfanity[2], kProfanity[3], "Non-Graphic-Artistic, Advertising",
      "Graphic-Artistic, Advertising", "Simulated Gambling", "Real Life Gambling without Stakes",
      "Encouraging Interactive Real Life Participation with Stakes", "Providing Means with Stakes"}},
};
#undef PROF8

// What the rating dialog edits: the levels and the PICS field they go to.
struct SafeSurfData {
  // Indexed like kCategories, with 0 for unrated.
  int levels[kRatingCategories] = {};
  XvtWindow field = NULL_WIN;
};

void PageAttrDlgSafeSurf(PageAttrDlg* d) {
  // The dialog gets a pointer to this local, so it must have ended before this function returns;
  // that is why it is opened as a modal one.
  SafeSurfData data;
  data.field = Ctl(d->dlg, kPics);
  SafeSurfLevels(CtlText(d->dlg, kPics, 1000).c_str(), data.levels);
  if (!OpenModalDialog(kSafeSurfDialog, reinterpret_cast<XvtData>(&data))) xvt_dm_post_error("Can't open dialog");
}

SafeSurfData* DataOf(XvtWindow dlg) { return reinterpret_cast<SafeSurfData*>(xvt_vobj_get_data(dlg)); }

void SafeSurfDlgInit(XvtWindow dlg) {
  SafeSurfData* data = DataOf(dlg);
  for (int i = 0; i < kRatingCategories; ++i) {
    // The category lists follow OK (1) and Cancel (2), so category i has control id 3 + i.
    // SafeSurfDlgApply relies on the same numbering.
    XvtWindow list = Ctl(dlg, static_cast<short>(3 + i));
    if (!list) continue;
    xvt_list_clear(list);
    for (const char* level : kCategories[i].levels)
      xvt_list_add(list, -1, (std::string(kCategories[i].name) + ": " + level).c_str());
    const int at = data ? data->levels[i] : 0;
    // A label typed by hand may hold any number; a level outside 0 to 9 shows as unrated.
    xvt_list_set_sel(list, at >= 0 && at < 10 ? at : 0, true);
  }
}

void SafeSurfDlgApply(XvtWindow dlg) {
  SafeSurfData* data = DataOf(dlg);
  int levels[kRatingCategories] = {};
  for (int i = 0; i < kRatingCategories; ++i) {
    const int sel = xvt_list_get_sel_index(Ctl(dlg, static_cast<short>(3 + i)));
    // No selection counts as unrated, so a negative index never reaches the label.
    levels[i] = sel > 0 ? sel : 0;
  }
  const std::string label = SafeSurfLabel(levels, PrefsGet().mailAddress.c_str(), xvt_time_now());
  // The field belongs to the dialog underneath and is checked before use. With every category
  // unrated the label is empty, which clears the field.
  if (data && data->field && xvt_vobj_is_valid(data->field)) xvt_vobj_set_title(data->field, label.c_str());
  xvt_vobj_destroy(dlg);
}

}  // namespace

long SafeSurfDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      DlgSetControlFont(dlg);
      SafeSurfDlgInit(dlg);
      break;
    case E_CONTROL:
      if (ev->v.ctl.id == kOk) SafeSurfDlgApply(dlg);
      else if (ev->v.ctl.id == kCancel) xvt_vobj_destroy(dlg);
      break;
    case E_CLOSE:
      SafeSurfDlgApply(dlg);  // the close box applies, as OK
      break;
    default:
      break;
  }
  return 0;
}

std::string SafeSurfLabel(const int levels[kRatingCategories], const char* mail, time_t now) {
  bool any = false;
  for (int i = 0; i < kRatingCategories; ++i) any |= levels[i] != 0;
  // A page with no rating gets no label at all instead of one with an empty rating list.
  if (!any) return {};
  std::string label = "(PICS-1.0 \"" + std::string(RatingServiceUrl) + "\" l";
  if (mail && *mail) label += " by \"" + std::string(mail) + "\"";
  struct tm local{};
  localtime_r(&now, &local);
  tzset();
  // The standard offset from UTC, east positive (daylight saving not applied).
  const long east = -timezone;
  // The sign is printed on its own, so hours and minutes come from the absolute value: an offset
  // of -18000 seconds gives "-0500", and 19800 gives "+0530", from 19800 / 3600 = 5 and 330 % 60 =
  // 30.
  const long off = east < 0 ? -east : east;
  char date[64];
  std::snprintf(date, sizeof date, "%04d.%02d.%02dT%02d:%02d%c%02ld%02ld", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, east < 0 ? '-' : '+', off / 3600, (off / 60) % 60);
  label += " on \"" + std::string(date) + "\" r (";
  std::string pairs;
  for (int i = 0; i < kRatingCategories; ++i) {
    if (!levels[i]) continue;
    char pair[32];
    // The category is one hexadecimal digit after two zeros, so category 10 at level 3 gives
    // "SS~~00A 3 ". Unrated categories are left out, and SafeSurfLevels reads them back as 0.
    std::snprintf(pair, sizeof pair, "SS~~00%X %d ", i, levels[i]);
    pairs += pair;
  }
  // Removes the blank after the last pair. The test is needed because pop_back on an empty string
  // is undefined.
  if (!pairs.empty()) pairs.pop_back();
  // The rating list and the label itself both close.
  return (label + pairs + "))").substr(0, 1000);
}

bool SafeSurfLevels(const char* label, int levels[kRatingCategories]) {
  // Cleared before any test, so a null, foreign or unreadable label leaves all categories unrated.
  for (int i = 0; i < kRatingCategories; ++i) levels[i] = 0;
  if (!label || strncasecmp(label, "(PICS-1.0", 9) != 0) return false;
  std::string service = RatingServiceUrl;
  service.pop_back();  // without its final "/"
  const std::string text = label;
  // Finds the first match without regard to case. Adding the length to i, instead of subtracting
  // it from the text size, keeps a label shorter than the search text from wrapping the unsigned
  // value.
  auto find = [&](const std::string& what) -> size_t {
    for (size_t i = 0; i + what.size() <= text.size(); ++i)
      if (strncasecmp(text.c_str() + i, what.c_str(), what.size()) == 0) return i;
    return std::string::npos;
  };
  if (find(service) == std::string::npos) return false;
  for (int i = 0; i < kRatingCategories; ++i) {
    char key[16];
    // Three hexadecimal digits give the same key SafeSurfLabel writes: category 10 is "SS~~00A" in
    // both.
    std::snprintf(key, sizeof key, "SS~~%03X", i);
    size_t at = find(key);
    if (at == std::string::npos) continue;
    at += std::strlen(key);
    while (at < text.size() && text[at] == ' ') ++at;
    // Reads the digits after the blanks, so "SS~~001 3" sets category 1 to 3. The value is not
    // limited here; SafeSurfDlgInit does that when it shows it.
    levels[i] = std::atoi(text.c_str() + at);
  }
  return true;
}

void CmdPageAttributes(PageWindow* pw) {
  if (!pw || !pw->view) return;
  XvtWindow var = NULL_WIN;
  if (PageAttrDlg* d = RecordFor(pw->win)) {
    // Open for another page (another frame was made active since): it
    // makes way for the page the command is for now.
    if (d->view == FramesCommandView(pw)) var = d->dlg;
    else {
      // The handle is copied first, because destroying the window can remove the record `d` points
      // to. The removal below also covers a window that was no longer valid.
      const XvtWindow old = d->dlg;
      if (xvt_vobj_is_valid(old)) WinDestroyKeepPlace(old);
      g_dialogs.remove_if([old](const PageAttrDlg& r) { return r.dlg == old; });
    }
  }
  // `var` holds the dialog that already shows the right page, or NULL_WIN when a new one is to be
  // made.
  OpenModelessDialog(&var, kPageAttrDialog, reinterpret_cast<XvtData>(pw->win));
}

void PageAttrDialogsForget(PageWindow* pw) {
  if (!pw) return;
  if (PageAttrDlg* d = RecordFor(pw->win)) {
    // Copied for the same reason as in CmdPageAttributes: the record may vanish while the window
    // is destroyed.
    const XvtWindow dlg = d->dlg;
    if (xvt_vobj_is_valid(dlg)) WinDestroyKeepPlace(dlg);
  }
  // Catches records whose dialog was already invalid, so none is left naming a page window that is
  // going away.
  g_dialogs.remove_if([pw](const PageAttrDlg& d) { return d.win == pw->win; });
}

XvtWindow PageAttrDialogOf(PageWindow* pw) {
  PageAttrDlg* d = pw ? RecordFor(pw->win) : nullptr;
  return d ? d->dlg : NULL_WIN;
}

void PageHeadChanged(DocInfo* doc) {
  for (View* v = doc ? doc->views : nullptr; v; v = v->nextView) {
    PageWindow* pw = PageWindowOfView(v);
    // A page shown inside a frame is not its window's main view and is passed over, because the
    // glyphs are built from the main page.
    if (!pw || pw->view != v) continue;
    // The old glyphs are freed before new ones are built from the changed head.
    ViewFreeGlyphs(pw);
    ViewBuildGlyphs(v);
  }
}
