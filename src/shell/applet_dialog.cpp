// The Applet dialog (Element > Java Applet, or Get Attributes on an
// applet): the class, name, size, alignment and the PARAM list of the
// APPLET element at the selection, written back as one undo step.
#include "shell/applet_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "applets/applet_params.h"
#include "base/mem.h"
#include "base/url.h"
#include "crud/mime.h"
#include "crud/queries.h"
#include "crud/store.h"
#include "crud/task.h"
#include "document/page.h"
#include "document/urls.h"
#include "edit/inspect.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "miniweb/miniweb.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/alert.h"
#include "shell/deselect.h"
#include "shell/dialog_table.h"
#include "shell/dlg_controls.h"
#include "shell/element_dialogs.h"
#include "shell/frame_windows.h"
#include "shell/help.h"
#include "shell/location_chooser.h"
#include "shell/pagewin.h"
#include "transfer/fetch.h"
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
  // The APPLET element the dialog was filled from (paragraph id -1 for
  // none), and whether it was the selection when the dialog last looked.
  int32_t paraId = -1;
  int32_t start = 0, end = 0;
  bool runSelected = false;
  // A description that arrived inside a request step, run from the idle.
  std::vector<ParamEntry> deferred;
};
std::list<AppletDlg> dialogs;
// The class URL a dropped class file opens the dialog with.
std::string openingClass;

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

// The dialog shows the APPLET element at the selection, when there is one
// and it is asked to.
void Fill(AppletDlg& d, bool fromSelection) {
  d.paraId = -1;
  d.runSelected = false;
  DlgCheckRadio(d.dlg, 14, kTop, kRight);
  DlgCheckRadio(d.dlg, kNormal, kNormal, kLink);
  if (!fromSelection) return;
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
  d.paraId = vp->para->id;
  d.start = run.start;
  d.end = run.end;
  ViewSelectRange(v, vp->para->id, run.start, vp->para->id, run.end);
  d.runSelected = true;
}

// Select Only: the element the dialog was filled from is the selection again.
void SelectHeld(AppletDlg& d) {
  View* v = ViewOfDlg(d);
  if (!v || d.paraId < 0 || d.end <= d.start) return;
  ViewSelectRange(v, d.paraId, d.start, d.paraId, d.end);
  d.runSelected = true;
}

// ---- The parameter dialog, built at run time ------------------------------------

struct ParamRun {
  View* view = nullptr;  // the page the applet is for
  std::vector<ParamEntry>* entries = nullptr;
  std::string classBase;
  int page = 0;
  bool ok = false, cancel = false, retain = false;
  bool done = false;  // OK or Cancel
};

void Collect(XvtWindow dlg, ParamRun& r) {
  for (int i : AppletParamPage(*r.entries, r.page)) {
    ParamEntry& e = (*r.entries)[static_cast<size_t>(i)];
    std::string v;
    if (e.kind == kParamChoice) {
      for (size_t k = 0; k < e.choices.size() && k < 10; ++k)
        if (CtlChecked(dlg, static_cast<short>(3000 + 10 * i + static_cast<int>(k)))) v = e.choices[k];
    } else if (e.kind == kParamText || e.kind == kParamUrl || e.kind == kParamImageUrl) {
      v = CtlText(dlg, static_cast<short>(2000 + i), 500);
    } else {
      continue;
    }
    e.hasValue = !v.empty();
    e.value = v;
  }
}

// The location chooser hands its choice to the string it was opened for.
int TakeChosen(void* owner, const char* path, LocationRequest*) {
  if (owner && path) *static_cast<std::string*>(owner) = path;
  return 1;
}

// The field's text resolved against the page (where the chooser starts).
std::string ResolvedField(const std::string& text, const View* v) {
  if (text.empty() || !v || !v->doc) return text;
  char* full = UrlResolveDup(text.c_str(), v->doc->url ? v->doc->url : "", v->doc->baseHref);
  std::string out = full ? full : text;
  myfree(full);
  return out;
}

// "Browse..." of an image or link parameter: the picture from the image
// chooser, the link target from the link chooser; the field gets it as the
// page refers to it and the parameter's type follows the chosen file's.
void ParamBrowse(XvtWindow dlg, ParamRun& r, size_t i) {
  if (i >= r.entries->size()) return;
  ParamEntry& e = (*r.entries)[i];
  View* v = r.view && ViewIsLive(r.view) ? r.view : nullptr;
  const DocInfo* doc = v ? v->doc : nullptr;
  const short field = static_cast<short>(2000 + i);
  std::string chosen;
  if (e.kind == kParamImageUrl) {
    char path[1024] = {};
    std::snprintf(path, sizeof path, "%s", ResolvedField(CtlText(dlg, field, 500), v).c_str());
    std::string picked;
    LocationDlgOpen(&picked, 411, path, sizeof path, kLocImage, TakeChosen, nullptr);
    if (picked.empty()) return;
    chosen = UrlRelativeToDoc(picked.c_str(), doc);
  } else if (e.kind == kParamUrl) {
    if (!BrowseLinkTarget(doc, &chosen)) return;
  } else {
    return;
  }
  if (!xvt_vobj_is_valid(dlg)) return;
  CtlSetText(dlg, field, chosen);
  const char* mime = mime_type_of(chosen.c_str());
  e.hasType = true;
  e.type = mime && std::strcmp(mime, "*/*") != 0 ? mime : "";
}

long ParamDlgEvent(XvtWindow dlg, XvtEvent* ev) {
  ParamRun* r = reinterpret_cast<ParamRun*>(xvt_vobj_get_data(dlg));
  if (!r) return 0;
  switch (ev->type) {
    case E_CREATE:
      for (int i : AppletParamPage(*r->entries, r->page))
        if (XvtWindow c = Ctl(dlg, static_cast<short>(2000 + i))) {
          xvt_scr_set_focus_vobj(c);
          break;
        }
      break;
    case E_CONTROL: {
      const short id = ev->v.ctl.id;
      if (id >= 1 && id <= 4) {
        if (id == 2) r->cancel = r->done = true;
        else Collect(dlg, *r);
        if (id == 1) r->ok = r->done = true;
        if (id == 3 && r->page > 0) --r->page;
        if (id == 4) ++r->page;
        xvt_vobj_destroy(dlg);
      } else if (id == 5) {
        r->retain = !r->retain;
        CtlSetChecked(dlg, 5, r->retain);
      } else if (id >= 3000 && id < 4000) {
        const short group = static_cast<short>(3000 + (id - 3000) / 10 * 10);
        for (short k = 0; k < 10; ++k) CtlSetChecked(dlg, static_cast<short>(group + k), group + k == id);
      } else if (id >= 5000 && id < 6000) {
        const size_t i = static_cast<size_t>(id - 5000);
        if (i < r->entries->size()) {
          (*r->entries)[i].flags ^= kParamCopy;
          CtlSetChecked(dlg, id, ((*r->entries)[i].flags & kParamCopy) != 0);
        }
      } else if (id >= 4000 && id < 5000) {
        ParamBrowse(dlg, *r, static_cast<size_t>(id - 4000));
      }
      break;
    }
    case E_CLOSE:
      r->cancel = r->done = true;
      xvt_vobj_destroy(dlg);
      break;
    default:
      break;
  }
  return 0;
}

// The toolkit's measures of the parameter dialog: texts in the "system"
// family, the heights of fields, buttons and static texts, the screen.
struct ParamMeasures {
  XvtFont font = nullptr;
  int editH = 22, buttonH = 24, textH = 16, checkW = 18, screenW = 1024, screenH = 768;
  ParamMeasures() {
    font = xvt_font_create();
    if (font) xvt_font_set_family(font, "system");
    auto metric = [](long attr, int fallback) {
      const long v = xvt_vobj_get_attr(NULL_WIN, attr);
      return v > 0 ? static_cast<int>(v) : fallback;
    };
    editH = metric(ATTR_CTL_HEIGHT, editH);
    buttonH = metric(ATTR_BUTTON_HEIGHT, buttonH);
    textH = metric(ATTR_LINE_HEIGHT, textH);
    screenW = metric(ATTR_SCREEN_WIDTH, screenW);
    screenH = metric(ATTR_SCREEN_HEIGHT, screenH);
  }
  ~ParamMeasures() {
    if (font) xvt_font_destroy(font);
  }
  ParamMeasures(const ParamMeasures&) = delete;
  ParamMeasures& operator=(const ParamMeasures&) = delete;
  int Width(const std::string& s) const {
    const int w = font && !s.empty() ? xvt_font_get_text_width(font, s.data(), static_cast<int>(s.size())) : 0;
    return w > 0 ? w : 7 * static_cast<int>(s.size());
  }
};

// One page of the run as a dialog definition.
XvtWinDefs ParamPageDefs(const ParamRun& r) {
  const std::vector<ParamEntry>& e = *r.entries;
  const std::vector<int> shown = AppletParamPage(e, r.page);
  const int pages = AppletParamPageCount(e);
  const bool marked = AppletParamHasMarked(e);
  const ParamMeasures m;
  const int kEditH = m.editH, kButtonH = m.buttonH, kCheckW = m.checkW;
  int label = 0;
  for (int i : shown)
    if (e[static_cast<size_t>(i)].kind != kParamTitle && e[static_cast<size_t>(i)].kind != kParamTextLine)
      label = std::max(label, m.Width(e[static_cast<size_t>(i)].name));
  label += 4;
  XvtWinDefs defs;
  XvtWinDef d;
  d.kind = WD_MODAL;
  d.text = AppletParamPageTitle(e, r.page, r.classBase);
  defs.push_back(d);
  auto add = [&](short kind, int x, int y, int w, int h, const std::string& text, int id, uint32_t flags = 0) {
    XvtWinDef c;
    c.kind = kind;
    c.rect = XvtRect{static_cast<short>(y), static_cast<short>(x), static_cast<short>(y + h), static_cast<short>(x + w)};
    c.text = text;
    c.id = static_cast<short>(id);
    c.flags = flags;
    defs.push_back(c);
  };
  int y = 10, right = 0;
  const int field = label + 15;
  // Two text fields share a row where the screen is wide enough for both.
  const bool pairs = label + 230 < m.screenW / 2;
  bool rowHasText = false;  // the row so far holds one text field
  for (int i : shown) {
    const ParamEntry& p = e[static_cast<size_t>(i)];
    if (p.kind == kParamTitle) {
      rowHasText = false;
      continue;
    }
    if (p.kind == kParamText && pairs && rowHasText) {
      y -= kEditH + 5;  // back to the row of the first of the pair
      const int shift = field + 200;
      add(WC_TEXT, shift + 10, y, label, m.textH, p.name, 1000 + i);
      add(WC_EDIT, shift + field, y, 200, kEditH, p.value, 2000 + i);
      right = std::max(right, shift + field + 200);
      rowHasText = false;
      y += kEditH + 5;
      continue;
    }
    rowHasText = false;
    if (p.kind == kParamTextLine) {
      add(WC_TEXT, 20, y, m.Width(p.name) + 4, m.textH, p.name, 1000 + i);
      right = std::max(right, 20 + m.Width(p.name) + 4);
      y += kEditH + 5;
      continue;
    }
    add(WC_TEXT, 10, y, label, m.textH, p.name, 1000 + i);
    if (p.kind == kParamChoice) {
      int x = field;
      for (size_t k = 0; k < p.choices.size() && k < 10; ++k) {
        const int w = m.Width(p.choices[k]) + kCheckW + 5;
        const bool on = p.hasValue && !mystricmp(p.choices[k].c_str(), p.value.c_str());
        add(WC_RADIOBUTTON, x, y, w, kEditH, p.choices[k], 3000 + 10 * i + static_cast<int>(k), on ? CTL_FLAG_CHECKED : 0);
        x += w + 5;
      }
      right = std::max(right, std::max(field, x - 5));
    } else if (p.kind == kParamUrl || p.kind == kParamImageUrl) {
      add(WC_EDIT, field, y, 300, kEditH, p.value, 2000 + i);
      const int bw = m.Width("Browse...") + 10;
      add(WC_PUSHBUTTON, field + 310, y, bw, kButtonH, "Browse...", 4000 + i);
      right = std::max(right, field + 310 + bw);
      if (p.kind == kParamImageUrl) {
        const int cw = m.Width("Copy") + 25;
        add(WC_CHECKBOX, field + 320 + bw, y, cw, kEditH, "Copy", 5000 + i, (p.flags & kParamCopy) ? CTL_FLAG_CHECKED : 0);
        right = std::max(right, field + 320 + bw + cw);
      }
    } else {
      add(WC_EDIT, field, y, 200, kEditH, p.value, 2000 + i);
      right = std::max(right, field + 200);
      rowHasText = true;
    }
    y += kEditH + 5;
  }
  const int bx = right + 10;
  const int bw = std::max(std::max(m.Width("OK"), m.Width("Cancel")) + 10, m.Width("Retain") + kCheckW);
  add(WC_PUSHBUTTON, bx, 10, bw, kButtonH, "OK", 1, CTL_FLAG_DEFAULT);
  add(WC_PUSHBUTTON, bx, kButtonH + 17, bw, kButtonH, "Cancel", 2);
  int buttons = 2 * kButtonH + 17;  // the button column's bottom
  int retainY = 2 * kButtonH + 27;
  if (pages > 1) {
    add(WC_PUSHBUTTON, bx, 2 * kButtonH + 27, bw, kButtonH, "Prev", 3, r.page > 0 ? 0 : CTL_FLAG_DISABLED);
    add(WC_PUSHBUTTON, bx, 3 * kButtonH + 32, bw, kButtonH, "Next", 4, r.page + 1 < pages ? 0 : CTL_FLAG_DISABLED);
    buttons = 4 * kButtonH + 32;
    retainY = buttons + 10;
  }
  if (marked) {
    add(WC_CHECKBOX, bx, retainY, bw, kEditH, "Retain", 5, r.retain ? CTL_FLAG_CHECKED : 0);
    buttons = retainY + kEditH;
  }
  const int width = right + bw + 20;
  const int entries = std::max(y, r.page + 1 < pages ? 3 * kButtonH + 30 : 2 * kButtonH + 25);
  const int height = std::max(entries, buttons) + 5;
  // Centred across the screen, a third of the room left above it.
  const int left = std::max(0, (m.screenW - width) / 2);
  const int top = std::max(0, (m.screenH - height) / 3);
  defs[0].rect = XvtRect{static_cast<short>(top), static_cast<short>(left), static_cast<short>(top + height),
                         static_cast<short>(left + width)};
  defs.push_back(XvtWinDef{});
  return defs;
}

// Runs the parameter dialog page after page until OK or Cancel; after OK
// the Applet dialog's list is made again from the entries.
void ParamDialogRun(AppletDlg& d, std::vector<ParamEntry> entries) {
  if (entries.empty()) return;
  AppletParamMerge(&entries, d.params, CtlText(d.dlg, kName, 600), CtlText(d.dlg, kWidth, 50),
                   CtlText(d.dlg, kHeight, 50));
  ParamRun r;
  r.view = ViewOfDlg(d);
  r.entries = &entries;
  std::string cls = CtlText(d.dlg, kClass, 700);
  const size_t slash = cls.find_last_of('/');
  if (slash != std::string::npos) cls = cls.substr(slash + 1);
  const size_t dot = cls.rfind('.');
  r.classBase = dot == std::string::npos ? cls : cls.substr(0, dot);
  const XvtWindow dlg = d.dlg;
  while (!r.done) {
    const XvtWinDefs defs = ParamPageDefs(r);
    if (xvt_dlg_create_def(defs.data(), 0, ParamDlgEvent, reinterpret_cast<XvtData>(&r)) == NULL_WIN) return;
  }
  // The Applet dialog may have gone while the run was up.
  AppletDlg* still = RecordOf(dlg);
  if (!r.ok || !still) return;
  AppletParamCopyImages(ViewOfDlg(*still), &entries, r.retain);
  still->params = AppletParamWriteBack(entries, r.retain);
  ShowList(*still);
  UpdateButtons(*still);
}

// The base name of a URL without its extension.
std::string BareName(const std::string& url) {
  std::string name = url;
  const size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// A class on a server: its ".param" file is fetched (and, when that is
// missing, its ".java" source, by the fetch layer); the answer comes to
// ParamFileLoaded. In an open MiniWeb only the parts it has are asked for.
void RemoteDescription(AppletDlg& d, View* v, const std::string& classUrl) {
  std::string url = classUrl.substr(0, classUrl.rfind('.')) + ".param";
  if (MiniWebDoc* mw = DocFindContaining(url.c_str()); mw && !DocFindPart(mw, url.c_str())) {
    url = url.substr(0, url.rfind('.')) + ".java";
    if (!DocFindPart(mw, url.c_str())) return;
  }
  xvt_win_set_cursor(d.dlg, CURSOR_WAIT);
  if (!OpenURL(url.c_str(), v, kOpenBackground, kFetchApplet, "Dunmarq Java param check"))
    xvt_win_set_cursor(d.dlg, CURSOR_ARROW);
}

// The description of the class in field 6: its ".param" file, else its
// ".java" source, read where the class is a local file and fetched where
// it is on a server (false then: the answer comes later).
bool LocalDescription(AppletDlg& d, std::vector<ParamEntry>* out) {
  View* v = ViewOfDlg(d);
  const std::string cls = CtlText(d.dlg, kClass, 700);
  if (!v || cls.empty()) return false;
  // Only the latest class's description counts.
  AbortWindowRequests(v, 4, nullptr);
  const char* page = v->doc && v->doc->url ? v->doc->url : "";
  char* full = UrlResolveDup(cls.c_str(), page, v->doc ? v->doc->baseHref : nullptr);
  std::string url = full ? full : cls;
  myfree(full);
  const size_t dot = url.rfind('.');
  if (dot == std::string::npos || mystricmp(url.c_str() + dot, ".class") != 0) return false;
  char path[1024] = {};
  if (url.compare(0, 5, "file:") == 0) {
    if (!FileUrlToPath(path, url.c_str(), sizeof path)) return false;
  } else if (!is_url(url.c_str())) {
    std::snprintf(path, sizeof path, "%s", url.c_str());
  } else {
    RemoteDescription(d, v, url);
    return false;
  }
  std::string stem(path);
  stem = stem.substr(0, stem.rfind('.'));
  std::string text;
  if (xvt_fsys_read_file((stem + ".param").c_str(), &text)) {
    *out = AppletParamFileRead(text);
    return true;
  }
  if (xvt_fsys_read_file((stem + ".java").c_str(), &text)) {
    *out = AppletJavaScan(text);
    return true;
  }
  return false;
}

// Loading runs once the dialog is up, never inside the event that opened it.
void LoadLater(void* arg) {
  IdleTaskRemove(LoadLater, arg);
  XvtWindow dlg = reinterpret_cast<XvtWindow>(arg);
  AppletDlg* d = RecordOf(dlg);
  if (!d) return;
  std::vector<ParamEntry> entries;
  if (LocalDescription(*d, &entries)) ParamDialogRun(*d, std::move(entries));
}

// A description that arrived inside a request step runs here, once.
void RunDeferred(void* arg) {
  IdleTaskRemove(RunDeferred, arg);
  AppletDlg* d = RecordOf(reinterpret_cast<XvtWindow>(arg));
  if (!d) return;
  std::vector<ParamEntry> entries = std::move(d->deferred);
  d->deferred.clear();
  ParamDialogRun(*d, std::move(entries));
}

// The Applet dialog of the window the view shows in.
AppletDlg* DialogOfView(View* view) {
  PageWindow* pw = view ? PageWindowOfView(view) : nullptr;
  if (!pw) return nullptr;
  for (AppletDlg& d : dialogs)
    if (d.win == pw->win && xvt_vobj_is_valid(d.dlg)) return &d;
  return nullptr;
}

void ParamEndWait(View* view) {
  if (AppletDlg* d = DialogOfView(view)) xvt_win_set_cursor(d->dlg, CURSOR_ARROW);
}

// A fetched description: read as a parameter file or scanned as Java
// source by its type, when it is still that of the class in field 6.
void ParamFileLoaded(View* view, const char* url, DocStream* stream, const CrudDocInfo* info) {
  AppletDlg* d = DialogOfView(view);
  if (!d || !url || !stream) return;
  xvt_win_set_cursor(d->dlg, CURSOR_ARROW);
  if (BareName(url) != BareName(CtlText(d->dlg, kClass, 700))) return;
  std::string type = info && info->mime_type ? info->mime_type : "";
  type = type.substr(0, type.find(';'));
  // A server that does not know the type: the name tells it.
  if (type.empty() || type == "*/*" || type == "application/octet-stream") {
    const char* byName = mime_type_of(url);
    type = byName ? byName : "";
  }
  const std::string u = url;
  auto endsWith = [&u](const char* ext) {
    const size_t n = std::strlen(ext);
    return u.size() >= n && mystricmp(u.c_str() + u.size() - n, ext) == 0;
  };
  bool java = false;
  if (type == "text/java") java = true;
  else if (type == "application/x-wendparam") java = false;
  else if (type == "text/plain" && endsWith(".param")) java = false;
  else if (type == "text/plain" && endsWith(".java")) java = true;
  else return;
  std::string text;
  char block[4096];
  // A description is small; a huge answer is read only in its first megabyte.
  for (int32_t n; text.size() < (1u << 20) && (n = crud_read(stream, block, sizeof block)) > 0;)
    text.append(block, static_cast<size_t>(n));
  std::vector<ParamEntry> entries = java ? AppletJavaScan(text) : AppletParamFileRead(text);
  if (entries.empty()) return;
  if (InRunTasks()) {
    d->deferred = std::move(entries);
    IdleTaskAdd(RunDeferred, reinterpret_cast<void*>(d->dlg));
    return;
  }
  ParamDialogRun(*d, std::move(entries));
}

void LoadParams(AppletDlg& d) {
  IdleTaskRemove(LoadLater, reinterpret_cast<void*>(d.dlg));
  IdleTaskAdd(LoadLater, reinterpret_cast<void*>(d.dlg));
}

// "Browse...": the class from the location chooser, which starts at the
// class in the field (at the folder of a page named there); the class's
// parameters are then looked for.
void BrowseClass(AppletDlg& d) {
  const XvtWindow dlg = d.dlg;
  std::string start = ResolvedField(CtlText(dlg, kClass, 700), ViewOfDlg(d));
  if (const char* mime = mime_type_of(start.c_str()); mime && std::strncmp(mime, "text/html", 9) == 0)
    start.erase(start.find_last_of('/') == std::string::npos ? 0 : start.find_last_of('/') + 1);
  char path[1024] = {};
  std::snprintf(path, sizeof path, "%s", start.c_str());
  std::string picked;
  LocationDlgOpen(&picked, 701, path, sizeof path, kLocJavaClass, TakeChosen, nullptr);
  // The dialog or its page may have gone while the chooser was up.
  AppletDlg* still = RecordOf(dlg);
  View* v = still ? ViewOfDlg(*still) : nullptr;
  if (!still || picked.empty()) return;
  CtlSetText(dlg, kClass, UrlRelativeToDoc(picked.c_str(), v ? v->doc : nullptr));
  CodeChanged(*still);
  LoadParams(*still);
}

// "Display...": the class's Java source in a page window of its own.
void ShowSource(AppletDlg& d) {
  View* v = ViewOfDlg(d);
  const std::string cls = CtlText(d.dlg, kClass, 700);
  if (!v || cls.empty()) return;
  const char* page = v->doc && v->doc->url ? v->doc->url : "";
  char* full = UrlResolveDup(cls.c_str(), page, v->doc ? v->doc->baseHref : nullptr);
  std::string url = full ? full : cls;
  myfree(full);
  const size_t slash = url.find_last_of('/');
  const size_t dot = url.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) url.erase(dot);
  url += ".java";
  OpenURL(url.c_str(), v, kOpenNewWindow, kFetchBrowse, "Dunmarq: Applet Dlg");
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
  if (d.paraId >= 0 && d.start >= 0 && d.end > d.start && AppletSizeFieldOk(f.width) && AppletSizeFieldOk(f.height))
    ViewSelectRange(v, d.paraId, d.start, d.paraId, d.end);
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
      // With a class URL the dialog makes a new applet; without, it shows
      // the one at the selection.
      Fill(d, openingClass.empty());
      if (!openingClass.empty()) CtlSetText(dlg, kClass, openingClass);
      CodeChanged(d);
      LoadParams(d);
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
        case kSelectOnly: SelectHeld(*d); break;
        case kDisplay: ShowSource(*d); break;
        case kBrowse: BrowseClass(*d); break;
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
      IdleTaskRemove(LoadLater, reinterpret_cast<void*>(dlg));
      IdleTaskRemove(RunDeferred, reinterpret_cast<void*>(dlg));
      AppletDlg* gone = RecordOf(dlg);
      View* v = gone ? ViewOfDlg(*gone) : nullptr;
      dialogs.remove_if([dlg](const AppletDlg& d) { return d.dlg == dlg; });
      // Its descriptions still on the way are not wanted any more.
      if (v) AbortWindowRequests(v, 4, nullptr);
      break;
    }
    default:
      break;
  }
  return 0;
}

void AppletDlgOpen(PageWindow* pw, const char* classUrl) {
  if (!pw || !pw->view) return;
  XvtWindow var = NULL_WIN;
  for (AppletDlg& d : dialogs)
    if (d.win == pw->win) var = d.dlg;
  const bool wasOpen = var != NULL_WIN;
  openingClass = classUrl ? classUrl : "";
  OpenModelessDialog(&var, 137, reinterpret_cast<XvtData>(pw->win));
  openingClass.clear();
  AppletDlg* d = RecordOf(var);
  if (wasOpen && d && classUrl) {
    CtlSetText(d->dlg, kClass, classUrl);
    CodeChanged(*d);
    LoadParams(*d);
  }
}

XvtWindow AppletDialogOf(PageWindow* pw) {
  for (AppletDlg& d : dialogs)
    if (pw && d.win == pw->win && xvt_vobj_is_valid(d.dlg)) return d.dlg;
  return NULL_WIN;
}

void AppletDlgInstall() {
  TransferHooks th = TransferHooksGet();
  th.appletParamFileLoaded = ParamFileLoaded;
  th.appletParamEndWait = ParamEndWait;
  TransferHooksInstall(th);
}

void AppletDialogsLook(PageWindow* pw) {
  for (AppletDlg& d : dialogs) {
    if (!pw || d.win != pw->win) continue;
    View* v = ViewOfDlg(d);
    d.runSelected = false;
    if (!v || d.paraId < 0 || SelectionIsCaret(v->selection)) continue;
    ViewPosition a, b;
    SelectionOrdered(v->selection, &a, &b);
    d.runSelected = a.vp && a.vp == b.vp && a.vp->para && a.vp->para->id == d.paraId && a.offset == d.start &&
                    b.offset == d.end;
  }
}

bool AppletDialogHeld(XvtWindow dlg, HeldElement* held) {
  const AppletDlg* d = RecordOf(dlg);
  if (!d || !held) return false;
  *held = HeldElement{};
  if (d->runSelected && d->paraId >= 0) *held = HeldElement{d->paraId, d->start, d->end};
  return true;
}
