// The Applet dialog (Element > Java Applet, or Get Attributes on an
// applet): the class, name, size, alignment and the PARAM list of the
// APPLET element at the selection, written back as one undo step.
#include "shell/applet_dialog.h"

#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "applets/applet_params.h"
#include "base/mem.h"
#include "base/url.h"
#include "crud/mime.h"
#include "edit/inspect.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/alert.h"
#include "shell/dialog_table.h"
#include "shell/dlg_controls.h"
#include "shell/element_dialogs.h"
#include "shell/frame_windows.h"
#include "shell/help.h"
#include "shell/pagewin.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/top_state.h"
#include "view/view.h"
#include "view/vpara.h"

using namespace edit_text;

namespace {

enum : short {
  kOk = 1, kCancel = 2, kDisplay = 3, kSelectOnly = 4, kHelp = 5, kClass = 6, kBrowse = 7, kAbs = 8, kName = 9,
  kWidth = 10, kHeight = 11, kTop = 12, kRight = 16, kText = 18, kNormal = 19, kImage = 20, kLink = 21,
  kList = 22, kAdd = 23, kChange = 24, kRemove = 25,
};

struct AppletDlg {
  XvtWindow dlg = NULL_WIN;
  XvtWindow win = NULL_WIN;  // the page window
  std::vector<AppletListEntry> params;
  int absRel = 2;
};
std::list<AppletDlg> dialogs;

AppletDlg* RecordOf(XvtWindow dlg) {
  for (AppletDlg& d : dialogs)
    if (d.dlg == dlg) return &d;
  return nullptr;
}

View* ViewOfDlg(const AppletDlg& d) {
  PageWindow* pw = d.win ? PageWindowOf(d.win) : nullptr;
  return pw && pw->view && ViewIsLive(pw->view) ? FramesCommandView(pw) : nullptr;
}

XvtWindow Ctl(XvtWindow dlg, short id) { return xvt_win_get_ctl(dlg, id); }
void Enable(XvtWindow dlg, short id, bool on) {
  if (XvtWindow c = Ctl(dlg, id)) xvt_vobj_set_enabled(c, on);
}
void SetData(XvtWindow dlg, short id, long value) {
  if (XvtWindow c = Ctl(dlg, id)) xvt_vobj_set_data(c, static_cast<XvtData>(value));
}
long Data(XvtWindow dlg, short id) {
  XvtWindow c = Ctl(dlg, id);
  return c ? static_cast<long>(xvt_vobj_get_data(c)) : -1;
}

std::string ItemAttr(const char* item, const char* name, int size, bool* present = nullptr) {
  std::string buf(static_cast<size_t>(size) + 1, '\0');
  const bool has = html_item_attr(item, buf.data(), size + 1, name) != 0;
  if (present) *present = has;
  if (!has) return {};
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

void ShowList(AppletDlg& d) {
  XvtWindow list = Ctl(d.dlg, kList);
  if (!list) return;
  xvt_list_clear(list);
  for (size_t i = 0; i < d.params.size(); ++i) xvt_list_add(list, static_cast<int>(i), d.params[i].text.c_str());
}

int SelectedRow(const AppletDlg& d) {
  XvtWindow list = Ctl(d.dlg, kList);
  const int row = list ? xvt_list_get_sel_index(list) : -1;
  return row >= 0 && static_cast<size_t>(row) < d.params.size() ? row : -1;
}

void UpdateButtons(AppletDlg& d) {
  const bool text = !CtlText(d.dlg, kText, 700).empty();
  const bool row = SelectedRow(d) >= 0;
  Enable(d.dlg, kAdd, text);
  Enable(d.dlg, kChange, text && row);
  Enable(d.dlg, kRemove, row);
  Enable(d.dlg, kOk, !CtlText(d.dlg, kClass, 700).empty());
}

void CodeChanged(AppletDlg& d) {
  View* v = ViewOfDlg(d);
  UrlFieldUpdateAbsRel(CtlText(d.dlg, kClass, 700).c_str(), v ? v->doc : nullptr, Ctl(d.dlg, kAbs), false,
                       &d.absRel);
  UpdateButtons(d);
}

// The dialog shows the APPLET element at the selection, when there is one.
void Fill(AppletDlg& d) {
  SetData(d.dlg, kClass, -1);
  SetData(d.dlg, kSelectOnly, -1);
  SetData(d.dlg, kOk, -1);
  DlgCheckRadio(d.dlg, 14, kTop, kRight);
  DlgCheckRadio(d.dlg, kNormal, kNormal, kLink);
  View* v = ViewOfDlg(d);
  SelRun run;
  vpara* vp = v ? SelFindElement(v, TAG_APPLET, &run) : nullptr;
  if (!vp || !vp->para || !vp->para->text) return;
  const char* item = vp->para->text + run.start;
  bool hasCode = false;
  const std::string code = ItemAttr(item, "CODE", 256, &hasCode);
  if (!hasCode) return;
  const std::string base = ItemAttr(item, "CODEBASE", 500);
  std::string shown = code;
  if (!base.empty()) shown = base + (base.back() == '/' ? "" : "/") + code;
  CtlSetText(d.dlg, kClass, shown);
  bool hasName = false;
  std::string name = ItemAttr(item, "NAME", 200, &hasName);
  if (!hasName) name = ItemAttr(item, "ID", 200);
  CtlSetText(d.dlg, kName, name);
  CtlSetText(d.dlg, kWidth, ItemAttr(item, "WIDTH", 50));
  CtlSetText(d.dlg, kHeight, ItemAttr(item, "HEIGHT", 50));
  const std::string align = ItemAttr(item, "ALIGN", 50);
  short radio = 14;
  if (!mystricmp(align.c_str(), "TOP") || !mystricmp(align.c_str(), "TEXTTOP")) radio = 12;
  else if (!mystricmp(align.c_str(), "MIDDLE") || !mystricmp(align.c_str(), "ABSMIDDLE")) radio = 13;
  else if (!mystricmp(align.c_str(), "LEFT")) radio = 15;
  else if (!mystricmp(align.c_str(), "RIGHT")) radio = 16;
  DlgCheckRadio(d.dlg, radio, kTop, kRight);
  // The PARAMs right after the start item, white space between.
  d.params.clear();
  const std::string t(vp->para->text, vp->para->length);
  size_t p = static_cast<size_t>(run.start) + static_cast<size_t>(UnitLen(t, static_cast<size_t>(run.start)));
  for (;;) {
    while (p < t.size() && (t[p] == ' ' || t[p] == '\n' || t[p] == '\t' || t[p] == '\r')) ++p;
    if (p >= t.size() || !IsStartOf(t, p, TAG_PARAM)) break;
    const char* pi = t.c_str() + p;
    bool hasPName = false, hasRef = false, hasValue = false, hasType = false;
    const std::string pname = ItemAttr(pi, "NAME", 198, &hasPName);
    std::string value = ItemAttr(pi, "VALUEREF", 500, &hasRef);
    if (!hasRef) value = ItemAttr(pi, "VALUE", 500, &hasValue);
    const std::string type = ItemAttr(pi, "TYPE", 200, &hasType);
    if (hasPName && (hasRef || hasValue)) {
      AppletListEntry e;
      e.text = pname + "=" + value;
      e.hasType = hasType || hasRef;
      e.type = hasType ? type : "";
      d.params.push_back(e);
    }
    p += static_cast<size_t>(UnitLen(t, p));
  }
  ShowList(d);
  SetData(d.dlg, kClass, run.start);
  SetData(d.dlg, kSelectOnly, run.end);
  SetData(d.dlg, kOk, vp->para->id);
  ViewSelectRange(v, vp->para->id, run.start, vp->para->id, run.end);
}

// A parameter without "=" is asked about; false on Cancel.
bool CheckParam(const std::string& text) {
  if (text.find('=') != std::string::npos) return true;
  return AlertBox("No Value", "Yes", "Cancel", nullptr, nullptr, nullptr, "%s",
                  "This parameter has no value\n(In most cases you should put an = after the\nparameter name and "
                  "follow it with a value).\nWas that intentional?") == 1;
}

AppletListEntry EntryFromFields(AppletDlg& d, const std::string& text) {
  AppletListEntry e;
  e.text = text;
  const size_t eq = text.find('=');
  const std::string value = eq == std::string::npos ? std::string() : text.substr(eq + 1);
  if (CtlChecked(d.dlg, kLink) || CtlChecked(d.dlg, kImage)) {
    const char* mime = mime_type_of(value.c_str());
    e.hasType = true;
    e.type = mime ? mime : "";
    if (CtlChecked(d.dlg, kImage) && e.type.compare(0, 5, "image") != 0) e.type = "image";
  }
  return e;
}

bool AddOrChange(AppletDlg& d, bool change) {
  const std::string text = CtlText(d.dlg, kText, 700);
  if (text.empty()) return false;
  if (!CheckParam(text)) return false;
  const int row = SelectedRow(d);
  const AppletListEntry e = EntryFromFields(d, text);
  if (change && row >= 0) d.params[static_cast<size_t>(row)] = e;
  else if (row >= 0) d.params.insert(d.params.begin() + row, e);
  else d.params.push_back(e);
  ShowList(d);
  CtlSetText(d.dlg, kText, "");
  UpdateButtons(d);
  return true;
}

void Remove(AppletDlg& d) {
  const int row = SelectedRow(d);
  if (row < 0) return;
  d.params.erase(d.params.begin() + row);
  ShowList(d);
  if (XvtWindow list = Ctl(d.dlg, kList); list && static_cast<size_t>(row) < d.params.size())
    xvt_list_set_sel(list, row, true);
  CtlSetText(d.dlg, kText, "");
  UpdateButtons(d);
}

void ListSelect(AppletDlg& d) {
  const int row = SelectedRow(d);
  UpdateButtons(d);
  if (row < 0) return;
  const AppletListEntry& e = d.params[static_cast<size_t>(row)];
  CtlSetText(d.dlg, kText, e.text);
  DlgCheckRadio(d.dlg, !e.hasType ? kNormal : e.type.compare(0, 5, "image") == 0 ? kImage : kLink, kNormal, kLink);
}

// Text left in the parameter field is offered before OK; false on Cancel.
bool OfferUnused(AppletDlg& d) {
  const std::string text = CtlText(d.dlg, kText, 700);
  if (text.empty()) return true;
  const int row = SelectedRow(d);
  if (row >= 0) {
    if (d.params[static_cast<size_t>(row)].text == text) return true;
    const int a = AlertBox("Unused changes", "Change", "Cancel", "Don't Change", nullptr, nullptr, "%s",
                           "Change the old item you selected?");
    if (a == 2) return false;
    return a != 1 || AddOrChange(d, true);
  }
  const int a = AlertBox("Unused changes", "Add", "Cancel", "Don't Add", nullptr, nullptr, "%s",
                         "Add the new items you typed in?");
  if (a == 2) return false;
  return a != 1 || AddOrChange(d, false);
}

void Close(AppletDlg& d) { WinDestroyKeepPlace(d.dlg); }

void Apply(AppletDlg& d) {
  View* v = ViewOfDlg(d);
  if (!v) return;
  if (!OfferUnused(d)) return;
  AppletFields f;
  f.classUrl = CtlText(d.dlg, kClass, 700);
  f.name = CtlText(d.dlg, kName, 600);
  f.width = CtlText(d.dlg, kWidth, 50);
  f.height = CtlText(d.dlg, kHeight, 50);
  for (short id = kTop; id <= kRight; ++id)
    if (CtlChecked(d.dlg, id)) f.align = id - kTop;
  f.params = d.params;
  // An element the dialog was filled from is replaced whole.
  const long paraId = Data(d.dlg, kOk), start = Data(d.dlg, kClass), end = Data(d.dlg, kSelectOnly);
  if (paraId >= 0 && start >= 0 && end > start && AppletSizeFieldOk(f.width) && AppletSizeFieldOk(f.height))
    ViewSelectRange(v, static_cast<int32_t>(paraId), static_cast<int32_t>(start), static_cast<int32_t>(paraId),
                    static_cast<int32_t>(end));
  switch (AppletInsert(v, f)) {
    case AppletInsertResult::kDone: Close(d); return;
    case AppletInsertResult::kSpansParagraphs: xvt_dm_post_error("Applets may not span paragraphs"); return;
    case AppletInsertResult::kBadWidth: xvt_dm_post_error("Bad width"); return;
    case AppletInsertResult::kBadHeight: xvt_dm_post_error("Bad height"); return;
    case AppletInsertResult::kNoClass:
    case AppletInsertResult::kRefused: return;
  }
}

}  // namespace

long AppletDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  switch (ev->type) {
    case E_CREATE: {
      dialogs.push_back(AppletDlg{});
      AppletDlg& d = dialogs.back();
      d.dlg = dlg;
      const XvtWindow win = reinterpret_cast<XvtWindow>(xvt_vobj_get_data(dlg));
      d.win = win != NULL_WIN && PageWindowOf(win) ? win : NULL_WIN;
      DlgSetControlFont(dlg);
      if (View* v = ViewOfDlg(d); v && v->topState) v->topState->elementDialogs[kDlgApplet] = dlg;
      Fill(d);
      CodeChanged(d);
      if (XvtWindow c = Ctl(dlg, kClass)) xvt_scr_set_focus_vobj(c);
      break;
    }
    case E_CONTROL: {
      AppletDlg* d = RecordOf(dlg);
      if (!d) break;
      const short id = ev->v.ctl.id;
      const bool edit = !ev->v.ctl.ci.focus_change;
      switch (id) {
        case kOk: Apply(*d); break;
        case kCancel: Close(*d); break;
        case kHelp: HelpButton(dlg); break;
        case kAbs: {
          View* v = ViewOfDlg(*d);
          UrlFieldToggleAbsRel(Ctl(dlg, kClass), v ? v->doc : nullptr, Ctl(dlg, kAbs), &d->absRel);
          break;
        }
        case kClass: if (edit) CodeChanged(*d); break;
        case kText: if (edit) UpdateButtons(*d); break;
        case kList: ListSelect(*d); break;
        case kAdd: AddOrChange(*d, false); break;
        case kChange: AddOrChange(*d, true); break;
        case kRemove: Remove(*d); break;
        case kSelectOnly: {
          View* v = ViewOfDlg(*d);
          const long paraId = Data(dlg, kOk), start = Data(dlg, kClass), end = Data(dlg, kSelectOnly);
          if (v && paraId >= 0 && start >= 0 && end > start)
            ViewSelectRange(v, static_cast<int32_t>(paraId), static_cast<int32_t>(start),
                            static_cast<int32_t>(paraId), static_cast<int32_t>(end));
          break;
        }
        case kBrowse:
        case kDisplay:
          xvt_dm_post_error("This button of the Applet dialog is not available in this version");
          break;
        default:
          if (id >= kTop && id <= kRight) DlgCheckRadio(dlg, id, kTop, kRight);
          else if (id >= kNormal && id <= kLink) DlgCheckRadio(dlg, id, kNormal, kLink);
          break;
      }
      break;
    }
    case E_CLOSE:
      WinDestroyKeepPlace(dlg);
      break;
    case E_DESTROY: {
      HelpDetachWindow(dlg);
      if (AppletDlg* d = RecordOf(dlg)) {
        PageWindow* pw = d->win ? PageWindowOf(d->win) : nullptr;
        if (pw && pw->view && pw->view->topState && pw->view->topState->elementDialogs[kDlgApplet] == dlg)
          pw->view->topState->elementDialogs[kDlgApplet] = NULL_WIN;
      }
      dialogs.remove_if([dlg](const AppletDlg& d) { return d.dlg == dlg; });
      break;
    }
    default:
      break;
  }
  return 0;
}

void AppletDlgOpen(PageWindow* pw) {
  if (!pw || !pw->view) return;
  XvtWindow var = NULL_WIN;
  for (AppletDlg& d : dialogs)
    if (d.win == pw->win) var = d.dlg;
  OpenModelessDialog(&var, 137, reinterpret_cast<XvtData>(pw->win));
}

XvtWindow AppletDialogOf(PageWindow* pw) {
  for (AppletDlg& d : dialogs)
    if (pw && d.win == pw->win && xvt_vobj_is_valid(d.dlg)) return d.dlg;
  return NULL_WIN;
}
