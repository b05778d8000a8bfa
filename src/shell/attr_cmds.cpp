#include "shell/attr_cmds.h"

#include <cstdio>
#include <string>
#include <strings.h>

#include "crud/mime.h"
#include "edit/format.h"
#include "forms/form_author.h"
#include "shell/form_dialogs.h"
#include "edit/inspect.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "shell/alert.h"
#include "shell/commands.h"
#include "shell/element_dialogs.h"
#include "shell/frame_dialogs.h"
#include "shell/frame_windows.h"
#include "shell/map_editor.h"
#include "shell/page_attrs.h"
#include "shell/pagewin.h"
#include "view/edit.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

// An attribute of the item a run starts with ("" when absent).
std::string RunAttr(const SelRun& run, const char* name) {
  if (!run.vp || !run.vp->para || !run.vp->para->text) return "";
  const char* item = run.vp->para->text + run.start;
  char value[501] = {};
  return html_item_attr(item, value, sizeof value, name) ? value : "";
}

// The element selected, its dialog opened (or, already open, showing it).
void EditLink(PageWindow* pw, const SelRun& link) {
  SelSelectRun(FramesCommandView(pw), link);
  CmdLink(pw);
  ElemDialogsReload(pw);
}

void EditImage(PageWindow* pw, const SelRun& image) {
  SelSelectRun(FramesCommandView(pw), image);
  CmdImage(pw);
  ElemDialogsReload(pw);
}

// A command of the window's own table, so that its entry answers.
void WindowCommand(PageWindow* pw, long command) {
  XvtEvent ev{};
  ev.type = E_COMMAND;
  ev.v.cmd.tag = command;
  xvt_win_dispatch_event(pw->win, &ev);
}

// A link's target is a map file by its type (a prefix test, any case).
bool IsMapFile(const std::string& href) {
  const char* type = mime_type_of(href.c_str());
  static const char kMap[] = "application/x-wendmap";
  return type && strncasecmp(type, kMap, sizeof kMap - 1) == 0;
}

// The picture is selected and the map editor opens on it.
void EditImageMap(PageWindow* pw, const SelRun& image) {
  SelSelectRun(FramesCommandView(pw), image);
  CmdImageMap(pw);
}

}  // namespace

void SelectedElements(View* v, SelElements* out) {
  SelElements& e = *out;
  e = SelElements();
  if (!v || !v->doc) return;
  SelGetElements(v, &e);
  if (!SelectionIsCaret(v->selection)) {
    // Elements around the selection that end before it are not selected.
    ViewPosition a, b;
    SelectionOrdered(v->selection, &a, &b);
    for (SelRun* r : {&e.image, &e.anchor, &e.link, &e.applet})
      if (r->vp && r->vp == a.vp && r->end <= a.offset) *r = SelRun();
  } else if (SelRun link; SelFindElement(v, TAG_A, &link)) {
    // A caret inside a link stands for that link.
    if (!RunAttr(link, "HREF").empty()) e.link = link;
    else e.anchor = link;
  }
}

void CmdGetAttribute(PageWindow* pw) {
  // The active frame's page, else the window's.
  View* v = FramesCommandView(pw);
  if (!v || !v->doc || ViewEditRefused(v)) return;
  SelElements e;
  SelectedElements(v, &e);
  if (e.image.vp && e.link.vp) {
    // A picture linked to a client-side map file is edited as a map.
    const std::string href = RunAttr(e.link, "HREF");
    if (href.empty()) return EditImage(pw, e.image);
    if (IsMapFile(href)) return EditImageMap(pw, e.image);
    return EditLink(pw, e.link);
  }
  if (e.image.vp && e.anchor.vp) {
    SelSelectRun(v, e.anchor);
    return CmdAnchor(pw);
  }
  if (e.image.vp && !RunAttr(e.image, "USEMAP").empty()) return EditImageMap(pw, e.image);
  if (e.image.vp) return EditImage(pw, e.image);
  if (e.link.vp) return EditLink(pw, e.link);
  if (e.anchor.vp) {
    SelSelectRun(v, e.anchor);
    return CmdAnchor(pw);
  }
  // A form field opens its authoring dialog, in this order of kinds.
  static const struct {
    int code;
    const char* type;
    FormWin kind;
  } kFields[] = {{TAG_INPUT, "Radio", FormWin::kRadio},   {TAG_INPUT, "Checkbox", FormWin::kCheckbox},
                 {TAG_INPUT, "Text", FormWin::kText},     {TAG_TEXTAREA, nullptr, FormWin::kTextArea},
                 {TAG_SELECT, nullptr, FormWin::kSelect}, {TAG_INPUT, "Image", FormWin::kImage},
                 {TAG_INPUT, "Submit", FormWin::kSubmit}, {TAG_INPUT, "Reset", FormWin::kReset}};
  for (const auto& f : kFields) {
    SelRun run;
    if (FormFindField(v, f.code, f.type, &run)) {
      SelSelectRun(v, run);
      return FormWinOpen(pw, f.kind);
    }
  }
  // Applets and tables have dialogs of their own; a frame its Frame Info;
  // otherwise the page's own attributes.
  if (e.applet.vp) return WindowCommand(pw, 1115);
  for (const Para* p = v->caretPos.vp ? v->caretPos.vp->para : nullptr; p; p = p->parent)
    if (p->code == TAG_TABLE) return WindowCommand(pw, 1208);
  if (FrameActiveOf(pw)) return CmdFrameInfo(pw);
  CmdPageAttributes(pw);
}
