/*
 * Runs the modeless Image and Link dialogs and the modal E-mail Link dialog of a page window, and
 * holds the URL helpers behind their Abs/Rel and Browse buttons. On E_CREATE a modeless dialog
 * gets a record in g_dialogs and fills its fields from the element at the selection; control
 * events then keep buttons and fields in step, and OK writes the attributes back through
 * ViewPlaceImageTag or ViewMakeLink. ElemDialogsReload loads the element now selected into a
 * dialog that is already open. A record names its element by paragraph id and offsets and its page
 * by window handle, so both are looked up afresh at each use. The record goes at E_DESTROY, so no
 * pointer to it may be used once the dialog has been closed.
 */
#include "shell/element_dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "base/mem.h"
#include "base/namevalue.h"
#include "base/url.h"
#include "document/page.h"
#include "document/undo.h"
#include "document/urls.h"
#include "edit/attr_list.h"
#include "edit/copied_urls.h"
#include "edit/format.h"
#include "edit/inspect.h"
#include "edit/page_head.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "document/paras.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_dm_choose.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/alert.h"
#include "shell/bulletin_dialog.h"
#include "shell/deselect.h"
#include "shell/dialog_table.h"
#include "shell/dlg_controls.h"
#include "shell/frame_dialogs.h"
#include "shell/frame_windows.h"
#include "shell/help.h"
#include "shell/image_place.h"
#include "shell/map_editor.h"
#include "shell/menu_state.h"
#include "shell/pagewin.h"
#include "transfer/fetch.h"
#include "view/edit.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// These two ids mean the same in all three dialogs, so the handlers can share them.
enum : short { kOk = 1, kCancel = 2 };
// Image dialog.
enum : short { kImgHelp = 3, kImgUrl = 4, kImgBrowse = 5, kImgAbs = 6, kImgTop = 7, kImgMiddle = 8, kImgBottom = 9,
               kImgLeft = 10, kImgRight = 11, kImgImport = 13, kImgWidth = 14, kImgHeight = 15, kImgAlt = 16,
               kImgBorder = 17, kImgMap = 18, kImgSelectOnly = 25, kImgMapButton = 26, kImgPreview = 29 };
// Link dialog.
enum : short { kLnkBulletin = 3, kLnkHelp = 4, kLnkSelectOnly = 5, kLnkUrl = 6, kLnkBrowse = 7, kLnkAbs = 8,
               kLnkAnchor = 9, kLnkTarget = 10 };
// E-mail Link dialog.
constexpr short kMailAddress = 3;

// What an open element dialog shows: the page window it belongs to, the
// element's run (by paragraph id, -1 when none) and the state its controls
// keep between events.
struct ElemDlg {
  XvtWindow dlg = NULL_WIN;
  XvtWindow win = NULL_WIN;  // the page window
  // kImageDialog or kLinkDialog; together with win it finds an open dialog, and it picks the slot
  // in the window's top state.
  long resource = 0;
  // An id and not a vpara pointer: KeptRun finds the paragraph again, or learns that it is gone.
  int32_t paraId = -1;
  // Offsets into the paragraph's text, the end being the first byte behind the run, so end may
  // equal the paragraph's length.
  int32_t start = 0, end = 0;
  // The state from UrlFieldAbsRelState: 0 absolute and can be made relative, 1 relative, 2 nothing
  // to switch.
  int absRel = 2;
  bool runSelected = false;     // the run was the selection when the dialog last looked
  bool loading = false;         // fields being filled: their edits are not the user's
  // Holds from the user's click until the box is no longer offered or another picture is loaded;
  // OK remembers the choice only while it is set.
  bool importChanged = false;   // the user changed "Import Image"
  bool sizeAsked = false;       // the reset question was answered "Retain"
  // Keeps the width behind a plain on/off box: a picture with BORDER=3 is written back with 3 if
  // the box stays on.
  int border = 1;               // BORDER of the shown IMG
  // ISMAP and USEMAP are carried from the shown picture to OK, which writes them from here and not
  // from a control.
  bool ismap = false;
  std::string usemap;
};
// A list: a record stays where it is while others come and go (a modal
// question inside a handler may open another dialog).
std::list<ElemDlg> g_dialogs;

ElemDlg* RecordOf(XvtWindow dlg) {
  for (ElemDlg& d : g_dialogs)
    if (d.dlg == dlg) return &d;
  return nullptr;
}

// OpenElemDialog looks here first, so that a window's open dialog is handed on instead of
// forgotten.
ElemDlg* RecordFor(XvtWindow win, long resource) {
  for (ElemDlg& d : g_dialogs)
    if (d.win == win && d.resource == resource && d.dlg != NULL_WIN) return &d;
  return nullptr;
}

PageWindow* WindowOf(const ElemDlg* d) { return d && d->win != NULL_WIN ? PageWindowOf(d->win) : nullptr; }
// The page the dialogs edit: the window's active frame, else its page.
View* EditedView(PageWindow* pw) {
  // The view is checked for being live before the frames are asked, and callers must be ready for
  // null.
  return pw && pw->view && ViewIsLive(pw->view) ? FramesCommandView(pw) : nullptr;
}
View* ViewOfDlg(const ElemDlg* d) { return EditedView(WindowOf(d)); }
const DocInfo* DocOfDlg(const ElemDlg* d) {
  View* v = ViewOfDlg(d);
  return v ? v->doc : nullptr;
}

XvtWindow Ctl(XvtWindow dlg, short id) { return xvt_win_get_ctl(dlg, id); }


void Enable(XvtWindow dlg, short id, bool on) {
  if (XvtWindow c = Ctl(dlg, id)) xvt_vobj_set_enabled(c, on);
}
void Focus(XvtWindow dlg, short id) {
  if (XvtWindow c = Ctl(dlg, id)) xvt_scr_set_focus_vobj(c);
}

// An attribute of the item at `item` (cut to size - 1 bytes), "" when absent.
std::string ItemAttr(const char* item, const char* name, int size) {
  // One byte more than size leaves room for the closing zero. A missing attribute and an empty
  // value both give "", so code that needs to know about presence calls html_item_attr without a
  // buffer.
  std::string buf(static_cast<size_t>(size) + 1, '\0');
  if (!html_item_attr(item, buf.data(), size + 1, name)) return {};
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

bool Ieq(const std::string& a, const char* b) { return mystricmp(a.c_str(), b) == 0; }

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return s.size() >= n && mystricmp(s.substr(0, n).c_str(), prefix) == 0;
}

// Whether the selection is exactly the run.
bool SelectionIsRun(View* v, const SelRun& run) {
  // A caret never counts, and both ends must lie in the run's own paragraph at exactly its
  // offsets. SelectionOrdered makes the direction of the drag irrelevant.
  if (!v || !run.vp || !run.vp->para || SelectionIsCaret(v->selection)) return false;
  ViewPosition a, b;
  SelectionOrdered(v->selection, &a, &b);
  return a.vp == run.vp && b.vp == run.vp && a.offset == run.start && b.offset == run.end;
}

// The run the dialog keeps, found again in the view (no vpara when its
// paragraph is gone).
SelRun KeptRun(const ElemDlg* d) {
  SelRun run;
  View* v = ViewOfDlg(d);
  if (!v || d->paraId < 0) return run;
  vpara* vp = ViewFindVpara(v, nullptr, d->paraId);
  // A run that reaches past the paragraph's present length is out of date and is dropped; callers
  // test run.vp to see whether they got one.
  if (!vp || !vp->para || d->end > vp->para->length) return run;
  run = {vp, d->start, d->end};
  return run;
}

void KeepRun(ElemDlg* d, const SelRun& run) {
  d->paraId = run.vp && run.vp->para ? run.vp->para->id : -1;
  d->start = run.start;
  d->end = run.end;
}

bool SameRun(const ElemDlg* d, const SelRun& run) {
  return run.vp && run.vp->para && d->paraId == run.vp->para->id && d->start == run.start && d->end == run.end;
}

// "Select Only" is on while the dialog shows an element that is not exactly
// the selection.
void UpdateSelectOnly(ElemDlg* d, short button) {
  // The result is also stored in runSelected, which ElemDialogHeld reports, so this has to run
  // after KeepRun.
  const SelRun run = KeptRun(d);
  d->runSelected = run.vp && SelectionIsRun(ViewOfDlg(d), run);
  Enable(d->dlg, button, run.vp && !d->runSelected);
}

// A range that differs from the element's run only by invisible items at
// either end becomes exactly the run.
void SelSnapToElement(View* v, const SelRun& run) {
  if (!v || !run.vp || !run.vp->para || !run.vp->para->text || SelectionIsCaret(v->selection)) return;
  ViewPosition a, b;
  SelectionOrdered(v->selection, &a, &b);
  if (a.vp != run.vp || b.vp != run.vp) return;
  const std::string t(run.vp->para->text, static_cast<size_t>(run.vp->para->length));
  // Walks from the lower offset to the higher one, stepping over invisible items. It fails at
  // plain text, at a visible item, or when an item does not end exactly at the target. With a run
  // of 10..40, a 6-byte invisible item at 40 and a selection of 10..46, the walk goes 40 to 46 and
  // the selection becomes 10..40.
  auto reaches = [&](int32_t from, int32_t to) {
    if (from > to) std::swap(from, to);
    size_t i = static_cast<size_t>(from);
    while (i < static_cast<size_t>(to) && static_cast<unsigned char>(t[i]) == kTagByte &&
           !ParaItemVisible(t.c_str() + i))
      i += static_cast<size_t>(html_item_len(t.c_str() + i));
    return i == static_cast<size_t>(to);
  };
  // A selection that already matches is left alone, so it is not set again for nothing.
  if (reaches(a.offset, run.start) && reaches(b.offset, run.end) &&
      (a.offset != run.start || b.offset != run.end))
    ViewSelectRange(v, run.vp->para->id, run.start, run.vp->para->id, run.end);
}

// A MAP right behind the picture belongs to the page, not to the picture:
// a range over the picture that ends behind that MAP ends before it.
void SelEndBeforeMap(View* v, const SelRun& run) {
  // With a picture at 10..40 and its MAP at 40..120, a selection of 5..120 becomes 5..40. One that
  // starts behind the picture's start, or ends inside the MAP, is left as it is.
  if (!v || !run.vp || !run.vp->para || !run.vp->para->text || SelectionIsCaret(v->selection)) return;
  ViewPosition a, b;
  SelectionOrdered(v->selection, &a, &b);
  if (a.vp != run.vp || b.vp != run.vp || a.offset > run.start) return;
  const std::string t(run.vp->para->text, static_cast<size_t>(run.vp->para->length));
  size_t i = static_cast<size_t>(run.end);
  if (!edit_text::IsStartOf(t, i, TAG_MAP)) return;
  while (i < t.size() && !edit_text::IsEndOf(t, i, TAG_MAP)) i += static_cast<size_t>(edit_text::UnitLen(t, i));
  // The MAP's end item was not found in this paragraph, so there is no place behind it to compare
  // with.
  if (i >= t.size()) return;
  // Steps over the end item itself, so that i is the first byte behind the MAP.
  i += static_cast<size_t>(edit_text::UnitLen(t, i));
  if (static_cast<size_t>(b.offset) >= i) ViewSelectRange(v, a.vp->para->id, a.offset, run.vp->para->id, run.end);
}

// Select Only: the kept run becomes the selection; a beep when its
// paragraph is gone.
void ElemDlgSelectElement(ElemDlg* d, short button) {
  View* v = ViewOfDlg(d);
  const SelRun run = KeptRun(d);
  if (!v || !run.vp) {
    xvt_scr_beep();
  } else {
    ViewSelectRange(v, run.vp->para->id, run.start, run.vp->para->id, run.end);
    if (v->win) xvt_dwin_invalidate_rect(v->win, nullptr);
    d->runSelected = true;
  }
  // Off in both cases: either the run is now the selection, or there is no run left to select.
  Enable(d->dlg, button, false);
}

// A link element (A with HREF) at or around the selection.
SelRun LinkAtSelection(View* v) {
  // SelGetElements answers first; failing that, the enclosing A is tried, which may be an anchor
  // without HREF and must then not pass for a link.
  SelRun run;
  if (!v) return run;
  SelElements e;
  SelGetElements(v, &e);
  if (e.link.vp) return e.link;
  if (SelFindElement(v, TAG_A, &run) && run.vp->para && run.vp->para->text &&
      html_item_attr(run.vp->para->text + run.start, nullptr, 0, "HREF"))
    return run;
  // A fresh run, because SelFindElement may have filled `run` with an A that has no HREF.
  return SelRun();
}

// The Abs/Rel button of the dialog's URL field.
void AbsRelUpdate(ElemDlg* d, short field, short button, bool checkDrive) {
  // The new state goes into d->absRel, which the next press of the button acts on, so this must
  // follow a change of the field's text.
  UrlFieldUpdateAbsRel(CtlText(d->dlg, field, 600).c_str(), DocOfDlg(d), Ctl(d->dlg, button), checkDrive, &d->absRel);
}

// ---------------------------------------------------------------- Image

const short kAlignButtons[] = {kImgTop, kImgMiddle, kImgBottom, kImgLeft, kImgRight};

// The five alignment ids run from 7 to 11 without a gap, so the first and last are enough to name
// the group.
void CheckAlign(XvtWindow dlg, short id) { DlgCheckRadio(dlg, id, kImgTop, kImgRight); }

// The location changed: OK and Preview need one; the Abs/Rel button and
// the Import box follow it.
void ImageDlgUrlChanged(ElemDlg* d) {
  const std::string src = CtlText(d->dlg, kImgUrl, 400);
  Enable(d->dlg, kOk, !src.empty());
  Enable(d->dlg, kImgPreview, !src.empty());
  AbsRelUpdate(d, kImgUrl, kImgAbs, true);
  View* v = ViewOfDlg(d);
  const ImageCopyChoice c = v ? ImageImportDefault(v, src.c_str()) : ImageCopyChoice{};
  Enable(d->dlg, kImgImport, c.offered);
  // The user's own tick survives while the box is still offered. Once a location makes the box
  // unavailable, the default is shown and the user's change is forgotten, so OK will not remember
  // it.
  if (!(c.offered && d->importChanged)) {
    CtlSetChecked(d->dlg, kImgImport, c.on);
    d->importChanged = false;
  }
}

// A new location with a size still filled in: asked once whether the size
// goes.
void ImageDlgAskResetSize(ElemDlg* d) {
  // Asked when the user edits the location. With both size fields empty there is nothing to reset,
  // and after "Retain" the question stays away until another picture is loaded.
  if (d->sizeAsked || (CtlText(d->dlg, kImgWidth, 40).empty() && CtlText(d->dlg, kImgHeight, 40).empty())) return;
  const int a = AlertBox("Reset Width/Height", "Reset", "Retain", nullptr, nullptr, nullptr, "%s",
                         "You have changed the image, but retained the old width and height.\n"
                         "Do you wish to set them to the default?");
  // "Reset" need not set sizeAsked: the fields are empty now, so the test above stops the question
  // until a size is filled in again. Whatever else the box returns counts as "Retain".
  if (a == 1) {
    d->loading = true;
    CtlSetTextIfChanged(d->dlg, kImgWidth, "");
    CtlSetTextIfChanged(d->dlg, kImgHeight, "");
    d->loading = false;
  } else {
    d->sizeAsked = true;
  }
}

void ImageDlgLoad(ElemDlg* d, const SelRun& run) {
  View* v = ViewOfDlg(d);
  if (!v || !run.vp || !run.vp->para || !run.vp->para->text) return;
  // The element already shown is not loaded again, so a reload after a selection change does not
  // overwrite what the user has typed for it.
  if (SameRun(d, run)) return;
  SelSnapToElement(v, run);
  SelEndBeforeMap(v, run);
  const char* item = run.vp->para->text + run.start;
  // While this is set, edit events of the location field are ignored. Otherwise filling the fields
  // could bring up the question about the old width and height.
  d->loading = true;
  d->ismap = html_item_attr(item, nullptr, 0, "ISMAP") != 0;
  const std::string border = ItemAttr(item, "BORDER", 400);
  // A picture without BORDER counts as 1, and a value that does not begin with a number gives 0,
  // which shows as the box being off.
  d->border = border.empty() ? 1 : std::atoi(border.c_str());
  d->usemap = ItemAttr(item, "USEMAP", 400);
  const std::string align = ItemAttr(item, "ALIGN", 400);
  // Bottom stands for a missing ALIGN and for values that have no button. TEXTTOP and ABSMIDDLE
  // share the Top and Middle buttons, so OK writes them back as plain "Top" and "Middle".
  short button = kImgBottom;
  if (Ieq(align, "TOP") || Ieq(align, "TEXTTOP")) button = kImgTop;
  else if (Ieq(align, "MIDDLE") || Ieq(align, "ABSMIDDLE")) button = kImgMiddle;
  else if (Ieq(align, "RIGHT")) button = kImgRight;
  else if (Ieq(align, "LEFT")) button = kImgLeft;
  CheckAlign(d->dlg, button);
  CtlSetTextIfChanged(d->dlg, kImgUrl, ItemAttr(item, "SRC", 400));
  CtlSetTextIfChanged(d->dlg, kImgAlt, ItemAttr(item, "ALT", 400));
  CtlSetTextIfChanged(d->dlg, kImgWidth, ItemAttr(item, "WIDTH", 400));
  CtlSetTextIfChanged(d->dlg, kImgHeight, ItemAttr(item, "HEIGHT", 400));
  CtlSetChecked(d->dlg, kImgBorder, d->border > 0);
  CtlSetChecked(d->dlg, kImgMap, d->ismap);
  d->importChanged = false;
  d->sizeAsked = false;
  // Called directly, since the field's own events were held back; it sets OK, Preview, Abs/Rel and
  // the Import box for the new location.
  ImageDlgUrlChanged(d);
  d->importChanged = false;
  // Must come before UpdateSelectOnly, which compares the selection with the kept run.
  KeepRun(d, run);
  d->loading = false;
  UpdateSelectOnly(d, kImgSelectOnly);
}

void ImageDlgInit(ElemDlg* d) {
  d->loading = true;
  CtlSetTextIfChanged(d->dlg, kImgUrl, "");
  CtlSetTextIfChanged(d->dlg, kImgAlt, "");
  d->border = 1;
  CtlSetChecked(d->dlg, kImgBorder, true);
  CheckAlign(d->dlg, kImgBottom);
  d->loading = false;
  Enable(d->dlg, kImgSelectOnly, false);
  // With no picture at the selection the record keeps paraId -1, and the dialog serves to insert a
  // new one.
  SelRun run;
  if (View* v = ViewOfDlg(d); v && SelFindElement(v, TAG_IMG, &run)) ImageDlgLoad(d, run);
  else ImageDlgUrlChanged(d);
  Focus(d->dlg, kImgUrl);
}

void ImageDlgBrowse(ElemDlg* d) {
  char path[1024] = {};
  const std::string dir = ChooserFolderOf(DocOfDlg(d));
  // Cancelling, or an empty path, leaves the location as it was.
  if (xvt_dm_post_file_open(nullptr, "Insert Image", dir.empty() ? nullptr : dir.c_str(), path, sizeof path) !=
          XVT_FL_OK ||
      !path[0])
    return;
  CtlSetTextIfChanged(d->dlg, kImgUrl, UrlRelativeToDoc(path, DocOfDlg(d)));
  ImageDlgUrlChanged(d);
}

void ImageDlgPreview(ElemDlg* d) {
  View* v = ViewOfDlg(d);
  const std::string src = CtlText(d->dlg, kImgUrl, 400);
  if (!v || src.empty()) return;
  // The resolved URL belongs to this function and is freed below; when there is none, the typed
  // text is opened instead.
  char* full = PageResolveUrl(src.c_str(), v->doc);
  // In a window of its own: the page being edited stays where it is.
  OpenURL(full ? full : src.c_str(), v, kOpenNewWindow, kFetchBrowse, "Brelvo Image dlg");
  myfree(full);
}

// E_DESTROY erases the record through Forget, so callers must return without touching d again.
void Close(ElemDlg* d) { WinDestroyKeepPlace(d->dlg); }

// Takes the attributes of the picture at the selection, overlays those the dialog manages, and
// hands the list to ViewPlaceImageTag. The dialog closes once the picture is placed, or at once
// when its page is gone.
void ImageDlgApply(ElemDlg* d) {
  if (d->importChanged) ImageImportRemember(CtlChecked(d->dlg, kImgImport));
  View* v = ViewOfDlg(d);
  if (!v) {
    Close(d);
    return;
  }
  // A refused edit leaves the dialog open with what the user has filled in.
  if (ViewEditRefused(v)) return;
  // Starting from the existing attributes lets those the dialog does not manage pass through. The
  // list belongs to this function and is freed after placing.
  NameValueList* list = SelElementAttrs(v, TAG_IMG);
  // A copied link's title typed or pasted in stands for its URL.
  AttrListSet(list, "SRC", CopiedUrlForTitle(CtlText(d->dlg, kImgUrl, 400).c_str()).c_str(), true);
  for (const auto& [id, name] : {std::pair<short, const char*>{kImgWidth, "WIDTH"}, {kImgHeight, "HEIGHT"},
                                 {kImgAlt, "ALT"}}) {
    // The last argument is false for an empty field, so a cleared width, height or text does not
    // go out as an empty attribute.
    const std::string value = CtlText(d->dlg, id, 400);
    AttrListSet(list, name, value.c_str(), !value.empty());
  }
  AttrListSet(list, "USEMAP", d->usemap.c_str(), !d->usemap.empty());
  AttrListSet(list, "ISMAP", nullptr, d->ismap);
  // Box on gives the picture's own width, so 3 stays 3 and a picture that had 0 gets 1; box off
  // gives 0. BORDER is left out at 1, which ImageDlgLoad takes a missing BORDER to mean.
  const int border = CtlChecked(d->dlg, kImgBorder) ? (d->border > 0 ? d->border : 1) : 0;
  AttrListSetInt(list, "BORDER", border, border != 1);
  // Bottom yields null, so it is written as no ALIGN, matching how ImageDlgLoad shows a picture
  // without one.
  const char* align = CtlChecked(d->dlg, kImgTop)      ? "Top"
                      : CtlChecked(d->dlg, kImgMiddle) ? "Middle"
                      : CtlChecked(d->dlg, kImgLeft)   ? "Left"
                      : CtlChecked(d->dlg, kImgRight)  ? "Right"
                                                    : nullptr;
  AttrListSet(list, "ALIGN", align ? align : "", align != nullptr);
  const std::string src = CtlText(d->dlg, kImgUrl, 400);
  // Disabled while the picture is being placed, so the dialog takes no second OK. It is enabled
  // again before the result is tested, since a failure hands it back to the user.
  xvt_vobj_set_enabled(d->dlg, false);
  const bool placed = ViewPlaceImageTag(v, list, src[0] == '/', CtlChecked(d->dlg, kImgImport));
  nvlist_free(list);
  xvt_vobj_set_enabled(d->dlg, true);
  if (!placed) {
    Focus(d->dlg, kImgUrl);
    return;
  }
  ViewInvalidateMenus(v);
  if (v->win) xvt_dwin_invalidate_rect(v->win, nullptr);
  Close(d);
}

// ---------------------------------------------------------------- Link

void LinkDlgUpdate(ElemDlg* d) {
  const std::string url = CtlText(d->dlg, kLnkUrl, 400);
  const std::string anchor = CtlText(d->dlg, kLnkAnchor, 40);
  AbsRelUpdate(d, kLnkUrl, kLnkAbs, false);
  // Either field is enough: an anchor name alone makes a link of the form "#name".
  Enable(d->dlg, kOk, !url.empty() || !anchor.empty());
}

// The link's bulletin text, kept by the "Bulletin..." button for the
// Bulletin dialog (which edits its owner's data word).
void SetBulletin(XvtWindow dlg, const std::string& text) {
  XvtWindow b = Ctl(dlg, kLnkBulletin);
  if (!b) return;
  // The button's data word owns its string, so the old copy is freed before the new one is stored.
  // Empty text is stored as null, which is how E_DESTROY releases it.
  myfree(reinterpret_cast<char*>(xvt_vobj_get_data(b)));
  xvt_vobj_set_data(b, reinterpret_cast<XvtData>(text.empty() ? nullptr : mystrdup(text.c_str())));
}
std::string Bulletin(XvtWindow dlg) {
  XvtWindow b = Ctl(dlg, kLnkBulletin);
  const char* t = b ? reinterpret_cast<const char*>(xvt_vobj_get_data(b)) : nullptr;
  return t ? t : "";
}

// The "Target Frame:" list: the frames of the window's frameset.
void LinkTargetsFill(ElemDlg* d) {
  PageWindow* pw = WindowOf(d);
  View* frame = pw ? FrameActiveOf(pw) : nullptr;
  // Restored and not simply cleared, because LinkDlgLoad calls this in the middle of its own
  // loading while LinkDlgInit calls it outside.
  const bool was = d->loading;
  d->loading = true;
  FrameTargetListFill(Ctl(d->dlg, kLnkTarget), frame ? frame : ViewOfDlg(d));
  d->loading = was;
}

void LinkDlgLoad(ElemDlg* d, const SelRun& run) {
  View* v = ViewOfDlg(d);
  if (!v || !run.vp || !run.vp->para || !run.vp->para->text) return;
  const char* item = run.vp->para->text + run.start;
  // An A without HREF changes nothing, and the link already shown is not loaded over the user's
  // edits.
  if (!html_item_attr(item, nullptr, 0, "HREF") || SameRun(d, run)) return;
  SelSnapToElement(v, run);
  const std::string href = ItemAttr(item, "HREF", 1000);
  // Split at the last '#': "a.htm#top" gives "a.htm" and "top". Without a '#', the whole text goes
  // into the URL field and the anchor is emptied.
  const size_t hash = href.rfind('#');
  d->loading = true;
  CtlSetTextIfChanged(d->dlg, kLnkUrl, href.substr(0, hash));
  CtlSetTextIfChanged(d->dlg, kLnkAnchor, hash == std::string::npos ? "" : href.substr(hash + 1, 39));
  CtlSetTextIfChanged(d->dlg, kLnkTarget, ItemAttr(item, "TARGET", 100));
  LinkTargetsFill(d);
  // Also called when the link has no bulletin, so the text of the link shown before does not
  // linger.
  SetBulletin(d->dlg, ItemAttr(item, "Bulletin-Text", kBulletinMax));
  KeepRun(d, run);
  d->loading = false;
  LinkDlgUpdate(d);
  UpdateSelectOnly(d, kLnkSelectOnly);
}

void LinkDlgInit(ElemDlg* d) {
  d->loading = true;
  CtlSetTextIfChanged(d->dlg, kLnkUrl, "");
  CtlSetTextIfChanged(d->dlg, kLnkAnchor, "");
  CtlSetTextIfChanged(d->dlg, kLnkTarget, "");
  d->loading = false;
  Enable(d->dlg, kOk, false);
  Enable(d->dlg, kLnkSelectOnly, false);
  // Without a link at the selection the dialog opens empty, and just the target list and the
  // buttons need setting.
  const SelRun run = LinkAtSelection(ViewOfDlg(d));
  if (run.vp) {
    LinkDlgLoad(d, run);
  } else {
    LinkTargetsFill(d);
    LinkDlgUpdate(d);
  }
  Focus(d->dlg, kLnkUrl);
}

void LinkDlgBrowse(ElemDlg* d) {
  std::string url;
  if (!BrowseLinkTarget(DocOfDlg(d), &url)) return;
  CtlSetTextIfChanged(d->dlg, kLnkUrl, url);
  LinkDlgUpdate(d);
}

// Makes or changes the link through ViewMakeLink, then adds the bulletin to the finished link in a
// second step. The view and undo list are read up front so that both steps can be joined into one
// undo.
void LinkDlgApply(ElemDlg* d) {
  View* v = ViewOfDlg(d);
  if (!v) {
    Close(d);
    return;
  }
  if (ViewEditRefused(v)) return;
  const std::string typed = CtlText(d->dlg, kLnkUrl, 500);
  const std::string target = CtlText(d->dlg, kLnkTarget, 100);
  const std::string anchor = CtlText(d->dlg, kLnkAnchor, 100);
  // A copied link's title typed or pasted in stands for its URL; the
  // anchor name goes on the URL it stands for.
  const std::string page = CopiedUrlForTitle(typed.c_str());
  // An anchor that would bring the typed text and itself to 498 bytes or more is left off whole; a
  // cut name would point somewhere else.
  const bool named = !anchor.empty() && typed.size() + anchor.size() < 498;
  // "top" and "#top" both give "#top".
  const std::string hash = named ? (anchor[0] == '#' ? "" : "#") + anchor : "";
  const std::string url = page + hash;
  // A caret inside the link the dialog shows edits that link.
  const SelRun kept = KeptRun(d);
  // The caret must still be in the very link the dialog shows. Selecting that link's run makes
  // ViewMakeLink work on it instead of inserting new text at the caret.
  if (SelectionIsCaret(v->selection) && kept.vp) {
    const SelRun around = LinkAtSelection(v);
    if (around.vp == kept.vp && around.start == kept.start && around.end == kept.end) SelSelectRun(v, kept);
  }
  std::string text;
  // A caret that is still a caret needs text to carry the link: the linked page's title if
  // PageFind knows the page, else what was typed. "a.htm" with anchor "top" then reads
  // "a.htm#top".
  if (SelectionIsCaret(v->selection)) {
    const DocInfo* linked = page.empty() ? nullptr : PageFind(page.c_str(), v->doc->url, v->doc->baseHref);
    text = linked && linked->title && *linked->title ? linked->title : typed + hash;
  }
  DocInfo* doc = v->doc;
  // The newest undo record before the edit; the records above it afterwards are this command's
  // own.
  UndoRecord* top = doc->undoList;
  if (!ViewMakeLink(v, url.c_str(), text.c_str(), nullptr, target.empty() ? nullptr : target.c_str())) {
    Focus(d->dlg, kLnkUrl);
    return;
  }
  const std::string bulletin = Bulletin(d->dlg);
  if (!bulletin.empty()) {
    // The bulletin goes on the link just made, in the same undo step.
    const SelRun made = LinkAtSelection(v);
    if (made.vp && made.vp->para && made.vp->para->text) {
      // The link's start item rewritten in place.
      Para* para = made.vp->para;
      // Points into the paragraph's text, which is about to be replaced, so the id, the old length
      // and the attribute list are taken from it first.
      const char* item = para->text + made.start;
      const int32_t id = para->id;
      const int32_t oldLen = html_item_len(item);
      NameValueList* list = html_item_attr_list(item);
      AttrListSet(list, "Bulletin-Text", bulletin.c_str(), true);
      AttrListSet(list, "Bulletin-Date", DateNowGmt().c_str(), true);
      char* buf = html_attr_list_alloc(list, 8);
      const int n = html_attr_list_make_item(list, buf, nullptr, 0);
      std::string text(para->text, static_cast<size_t>(para->length));
      // Swaps just the start item; the link's text and end item behind it move by n - oldLen.
      text.replace(static_cast<size_t>(made.start), static_cast<size_t>(oldLen), buf, static_cast<size_t>(n));
      myfree(buf);
      nvlist_free(list);
      ParaSetTextRecorded(doc, para, text, false);
      // The views of this page are flagged and reformatted before the selection is set, because
      // the new offsets refer to the rewritten text.
      for (View* w = doc->views; w; w = w->nextView) w->needsFormat = true;
      DocFormatPendingViews(doc);
      // The end moves with the size of the start item: a link at 10..50 whose start item grows
      // from 20 to 65 bytes is selected as 10..95.
      ViewSelectRange(v, id, made.start, id, made.end + n - oldLen);
      // Grouping is needed only for two or more new records. With none, the list still begins at
      // top; with one, its next is top.
      if (doc->undoList != top && doc->undoList && doc->undoList->next != top) UndoGroupSince(doc, false, top);
    }
  }
  UndoBreakTyping(doc);
  ViewInvalidateMenus(v);
  if (v->win) xvt_dwin_invalidate_rect(v->win, nullptr);
  Close(d);
}

// ---------------------------------------------------------------- shared

int SlotOf(long resource) { return resource == kImageDialog ? kDlgImage : kDlgLink; }

// Must run before the dialog is filled, because filling finds the page through the record.
ElemDlg* Register(XvtWindow dlg, long resource) {
  g_dialogs.push_back(ElemDlg{});
  ElemDlg* d = &g_dialogs.back();
  d->dlg = dlg;
  d->resource = resource;
  // OpenElemDialog passed the page window's handle as the dialog's data. If it names no page
  // window, NULL_WIN is kept; the dialog then finds no view and OK just closes it.
  const XvtWindow win = reinterpret_cast<XvtWindow>(xvt_vobj_get_data(dlg));
  d->win = win != NULL_WIN && PageWindowOf(win) ? win : NULL_WIN;
  // The page's clicks ask before they take the element from the dialog.
  if (PageWindow* pw = WindowOf(d); pw && pw->top) pw->top->elementDialogs[SlotOf(resource)] = dlg;
  return d;
}

// The dialog leaves its window's slot.
void Unslot(const ElemDlg& d) {
  // Cleared only while it still names this dialog, so that the entry of another dialog in the same
  // slot stays.
  PageWindow* pw = WindowOf(&d);
  if (pw && pw->top && pw->top->elementDialogs[SlotOf(d.resource)] == d.dlg)
    pw->top->elementDialogs[SlotOf(d.resource)] = NULL_WIN;
}

// The slot is given up first, since that needs the record. For a dialog with no record this does
// nothing.
void Forget(XvtWindow dlg) {
  if (const ElemDlg* d = RecordOf(dlg)) Unslot(*d);
  g_dialogs.remove_if([dlg](const ElemDlg& d) { return d.dlg == dlg; });
}

// The follow-up update also settles the button again. For a picture it applies the stricter rule
// for paths starting with '/', which the toggle itself leaves out.
void AbsRelToggle(ElemDlg* d, short field, short button, bool image) {
  UrlFieldToggleAbsRel(Ctl(d->dlg, field), DocOfDlg(d), Ctl(d->dlg, button), &d->absRel);
  if (image) ImageDlgUrlChanged(d);
  else LinkDlgUpdate(d);
}

void OpenElemDialog(PageWindow* pw, long resource) {
  if (!pw || !pw->view) return;
  XvtWindow var = NULL_WIN;
  // A dialog already open for this window is passed in through var, so OpenModelessDialog knows of
  // it.
  if (ElemDlg* d = RecordFor(pw->win, resource)) var = d->dlg;
  OpenModelessDialog(&var, resource, reinterpret_cast<XvtData>(pw->win));
}

}  // namespace

// Tells what the Abs/Rel button can do with the text: 1 for a relative one such as "pic.gif", 0
// for an absolute one that UrlSameRoot accepts against the page, and 2 for empty text or another
// root.
int UrlFieldAbsRelState(const char* text, const DocInfo* doc, bool checkDrive) {
  const char* url = doc && doc->url ? doc->url : "";
  const char* base = doc && doc->baseHref && *doc->baseHref ? doc->baseHref : nullptr;
  const char* against = base ? base : url;
  // The page's base address, when it has one, decides over its URL; a "file:" address counts as
  // local.
  const bool remoteBase = is_url(against) && std::strncmp(against, "file:", 5) != 0;
  if (!text || !*text) return 2;
  const bool drive = text[0] == '/';
  // With checkDrive, a path such as "/home/pic.gif" on a remote page cannot be switched, as it
  // names a local file and not a place on the server.
  if (checkDrive && drive && remoteBase) return 2;
  if (url_has_scheme(text) || drive) return UrlSameRoot(text, url, base) ? 0 : 2;
  return 1;
}

void UrlFieldUpdateAbsRel(const char* text, const DocInfo* doc, XvtWindow button, bool checkDrive, int* state) {
  const int now = UrlFieldAbsRelState(text, doc, checkDrive);
  if (!button) {
    *state = now;
    // The state is still recorded when there is no button, so a later toggle has the right one.
    return;
  }
  // State 2 switches the button off even without a change: a new record starts at 2 while its
  // button may still be enabled.
  if (now != *state || now == 2) xvt_vobj_set_enabled(button, now != 2);
  if (now != 2) {
    char caption[8] = {};
    xvt_vobj_get_title(button, caption, sizeof caption);
    // The caption names the form a press leads to, not the one the field has now.
    const char* want = now == 0 ? "Rel" : "Abs";
    if (std::strcmp(caption, want) != 0) xvt_vobj_set_title(button, want);
  }
  *state = now;
}

// Relies on *state matching the field's present text, so the field's edits must have gone through
// UrlFieldUpdateAbsRel. State 2 changes nothing.
void UrlFieldToggleAbsRel(XvtWindow field, const DocInfo* doc, XvtWindow button, int* state) {
  if (!field || !doc) return;
  char text[601] = {};
  xvt_vobj_get_title(field, text, sizeof text);
  const char* url = doc->url ? doc->url : "";
  const char* base = doc->baseHref && *doc->baseHref ? doc->baseHref : nullptr;
  std::string out;
  if (*state == 1) {
    std::string frag;
    out = UrlResolveString(text, url, base, &frag);  // the fragment is not kept
  } else if (*state == 0) {
    char* rel = UrlMakeRelative(text, url, base);
    // When no relative form can be made, the text goes back as it was.
    out = rel ? rel : text;
    myfree(rel);
  } else {
    return;
  }
  xvt_vobj_set_title(field, out.c_str());
  UrlFieldUpdateAbsRel(out.c_str(), doc, button, false, state);
}

// For a local page at "/home/me/a.htm" this gives "/home/me/", with the closing slash. For a
// remote or unnamed page it is empty, and callers then pass the chooser no folder.
std::string ChooserFolderOf(const DocInfo* doc) {
  if (!doc || !doc->url || is_url(doc->url) || doc->url[0] != '/') return {};
  const std::string url = doc->url;
  return url.substr(0, url.find_last_of('/') + 1);
}

bool BrowseLinkTarget(const DocInfo* doc, std::string* out) {
  char path[1024] = {};
  const std::string dir = ChooserFolderOf(doc);
  if (xvt_dm_post_file_open(nullptr, "File to link to...", dir.empty() ? nullptr : dir.c_str(), path, sizeof path) !=
          XVT_FL_OK ||
      !path[0])
    return false;
  // A remote page would carry a path that exists just on this machine, so the choice is refused
  // with a message and *out stays untouched.
  if (doc && doc->url && is_url(doc->url) && std::strncmp(doc->url, "file:", 5) != 0 && !is_url(path)) {
    xvt_dm_post_error("You may not link to a local file from a remote one");
    return false;
  }
  *out = UrlRelativeToDoc(path, doc);
  return true;
}

// Falls back to the URL unchanged when there is no page to relate it to, when the roots differ, or
// when no relative form comes back; null gives "".
std::string UrlRelativeToDoc(const char* url, const DocInfo* doc) {
  if (!url) return {};
  if (!doc || !doc->url) return url;
  const char* base = doc->baseHref && *doc->baseHref ? doc->baseHref : nullptr;
  if (!UrlSameRoot(url, doc->url, base)) return url;
  char* rel = UrlMakeRelative(url, doc->url, base);
  std::string out = rel ? rel : url;
  myfree(rel);
  return out;
}

long ImageDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      DlgSetControlFont(dlg);
      ImageDlgInit(Register(dlg, kImageDialog));
      break;
    case E_CONTROL: {
      // Looked up for each event, because the record may be gone or not yet made while controls
      // still send events.
      ElemDlg* d = RecordOf(dlg);
      if (!d) break;
      const short id = ev->v.ctl.id;
      switch (id) {
        case kOk: ImageDlgApply(d); break;
        case kCancel: Close(d); break;
        case kImgHelp: HelpButton(dlg); break;
        case kImgBrowse: ImageDlgBrowse(d); break;
        case kImgAbs: AbsRelToggle(d, kImgUrl, kImgAbs, true); break;
        case kImgSelectOnly: ElemDlgSelectElement(d, kImgSelectOnly); break;
        case kImgPreview: ImageDlgPreview(d); break;
        case kImgMapButton:
          if (PageWindow* pw = WindowOf(d)) CmdImageMap(pw);
          break;
        case kImgImport:
          // The handler flips the box itself; marking the change keeps ImageDlgUrlChanged from
          // replacing it with the default while the box is offered.
          CtlSetChecked(dlg, kImgImport, !CtlChecked(dlg, kImgImport));
          d->importChanged = true;
          break;
        case kImgBorder: CtlSetChecked(dlg, kImgBorder, !CtlChecked(dlg, kImgBorder)); break;
        case kImgUrl:
          // Focus moves are not edits, and text set by ImageDlgLoad must not raise the size
          // question.
          if (!ev->v.ctl.ci.focus_change && !d->loading) {
            ImageDlgUrlChanged(d);
            ImageDlgAskResetSize(d);
          }
          break;
        default:
          // The alignment buttons act as one radio group. Other controls without a case of their
          // own are simply read at OK.
          for (short b : kAlignButtons)
            if (id == b) CheckAlign(dlg, id);
          break;
      }
      break;
    }
    case E_CLOSE:
      WinDestroyKeepPlace(dlg);
      break;
    case E_DESTROY:
      Forget(dlg);
      break;
    default:
      break;
  }
  return 0;
}

long LinkDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      DlgSetControlFont(dlg);
      LinkDlgInit(Register(dlg, kLinkDialog));
      break;
    case E_CONTROL: {
      ElemDlg* d = RecordOf(dlg);
      if (!d) break;
      switch (ev->v.ctl.id) {
        case kOk: LinkDlgApply(d); break;
        case kCancel: Close(d); break;
        case kLnkHelp: HelpButton(dlg); break;
        case kLnkBrowse: LinkDlgBrowse(d); break;
        case kLnkAbs: AbsRelToggle(d, kLnkUrl, kLnkAbs, false); break;
        case kLnkSelectOnly: ElemDlgSelectElement(d, kLnkSelectOnly); break;
        // The Bulletin dialog is given the button as its owner, so its text comes back in the
        // button's data word, where LinkDlgApply reads it.
        case kLnkBulletin: OpenModalDialog(kBulletinDialog, reinterpret_cast<XvtData>(Ctl(dlg, kLnkBulletin))); break;
        case kLnkUrl:
        case kLnkAnchor:
          if (!ev->v.ctl.ci.focus_change && !d->loading) LinkDlgUpdate(d);
          break;
        default: break;
      }
      break;
    }
    case E_CLOSE:
      WinDestroyKeepPlace(dlg);
      break;
    case E_DESTROY:
      // Frees the text held by the button's data word, which nothing else here would release.
      SetBulletin(dlg, "");
      Forget(dlg);
      break;
    default:
      break;
  }
  return 0;
}

namespace {

// The E-mail Link dialog runs modal; its data is the page window.
XvtWindow g_mailWindow = NULL_WIN;

View* MailView() {
  return EditedView(g_mailWindow != NULL_WIN ? PageWindowOf(g_mailWindow) : nullptr);
}

void EmailLinkDlgInit(XvtWindow dlg) {
  // Set before anything else, since MailView finds the page through it.
  g_mailWindow = reinterpret_cast<XvtWindow>(xvt_vobj_get_data(dlg));
  std::string address;
  const SelRun run = LinkAtSelection(MailView());
  if (run.vp) {
    const std::string href = ItemAttr(run.vp->para->text + run.start, "HREF", 256);
    // The 7 bytes of "mailto:" are cut off, in whatever case they are written. A link of another
    // kind leaves the address empty and OK disabled.
    if (StartsWithNoCase(href, "mailto:")) address = href.substr(7);
  }
  CtlSetTextIfChanged(dlg, kMailAddress, address);
  Enable(dlg, kOk, !address.empty());
  Focus(dlg, kMailAddress);
}

// Does not ask the edit gate itself: CmdEmailLink asked it before opening the dialog.
void EmailLinkDlgApply(XvtWindow dlg) {
  View* v = MailView();
  if (!v) {
    xvt_vobj_destroy(dlg);
    return;
  }
  // 7 bytes of "mailto:" and up to 248 of address come to 255, the same limit the cut enforces.
  const std::string href = ("mailto:" + CtlText(dlg, kMailAddress, 248)).substr(0, 255);
  // A caret inside a link changes that link.
  if (SelectionIsCaret(v->selection)) {
    const SelRun run = LinkAtSelection(v);
    if (run.vp) SelSelectRun(v, run);
  }
  // If no link could be made, the dialog stays open with the address in it.
  if (!ViewMakeLink(v, href.c_str(), "", "", "")) return;
  ViewInvalidateMenus(v);
  if (v->win) xvt_dwin_invalidate_rect(v->win, nullptr);
  xvt_vobj_destroy(dlg);
}

}  // namespace

long MailLinkDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE:
      DlgSetControlFont(dlg);
      EmailLinkDlgInit(dlg);
      break;
    case E_CONTROL:
      switch (ev->v.ctl.id) {
        case kOk: EmailLinkDlgApply(dlg); break;
        case kCancel: xvt_vobj_destroy(dlg); break;
        case kMailAddress:
          if (!ev->v.ctl.ci.focus_change) Enable(dlg, kOk, !CtlText(dlg, kMailAddress, 248).empty());
          break;
        default: break;
      }
      break;
    case E_CLOSE:
      xvt_vobj_destroy(dlg);
      break;
    case E_DESTROY:
      // From here on MailView returns null until the next E-mail Link dialog sets the window.
      g_mailWindow = NULL_WIN;
      break;
    default:
      break;
  }
  return 0;
}

void CmdImage(PageWindow* pw) { OpenElemDialog(pw, kImageDialog); }
void CmdLink(PageWindow* pw) { OpenElemDialog(pw, kLinkDialog); }

void CmdEmailLink(PageWindow* pw) {
  View* v = EditedView(pw);
  if (!v || ViewEditRefused(v)) return;
  // The dialog is modal, so the menus are brought up to date once it is finished with.
  OpenModalDialog(kEmailLinkDialog, reinterpret_cast<XvtData>(pw->win));
  PageWinUpdateMenus(pw);
}

// Follows the selection: an element found there is loaded into its open dialog. With none there,
// the dialog keeps the element it shows and just "Select Only" is worked out again.
void ElemDialogsReload(PageWindow* pw) {
  View* v = EditedView(pw);
  if (!v) return;
  if (ElemDlg* d = RecordFor(pw->win, kImageDialog)) {
    SelElements e;
    SelGetElements(v, &e);
    if (e.image.vp) ImageDlgLoad(d, e.image);
    // Looked up anew, in case the dialog went away while its fields were being loaded.
    if ((d = RecordFor(pw->win, kImageDialog))) UpdateSelectOnly(d, kImgSelectOnly);
  }
  if (ElemDlg* d = RecordFor(pw->win, kLinkDialog)) {
    const SelRun run = LinkAtSelection(v);
    if (run.vp) LinkDlgLoad(d, run);
    if ((d = RecordFor(pw->win, kLinkDialog))) UpdateSelectOnly(d, kLnkSelectOnly);
  }
}

void ElemDialogsForget(PageWindow* pw) {
  if (!pw) return;
  // The handles are gathered first, because destroying a dialog erases its record and would upset
  // a loop over g_dialogs.
  std::vector<XvtWindow> open;
  for (const ElemDlg& d : g_dialogs)
    if (d.win == pw->win) open.push_back(d.dlg);
  for (XvtWindow dlg : open)
    if (xvt_vobj_is_valid(dlg)) WinDestroyKeepPlace(dlg);
  // Clears what is left: records whose dialog was no longer valid and so got no E_DESTROY from the
  // loop above.
  for (const ElemDlg& d : g_dialogs)
    if (d.win == pw->win) Unslot(d);
  g_dialogs.remove_if([pw](const ElemDlg& d) { return d.win == pw->win; });
}

bool ElemDialogHeld(XvtWindow dlg, HeldElement* held) {
  const ElemDlg* d = RecordOf(dlg);
  if (!d || !held) return false;
  *held = HeldElement{};
  // The result tells whether the dialog is known; *held names an element only if its run was the
  // selection when last checked, and is otherwise left at its defaults.
  if (d->runSelected && d->paraId >= 0) *held = HeldElement{d->paraId, d->start, d->end};
  return true;
}

XvtWindow ElemDialogOf(PageWindow* pw, long resource) {
  ElemDlg* d = pw ? RecordFor(pw->win, resource) : nullptr;
  return d ? d->dlg : NULL_WIN;
}
