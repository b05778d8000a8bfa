#include "shell/menu_state.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "document/page.h"
#include "edit/inspect.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_menu.h"
#include "resources/res.h"
#include "shell/applet_dialog.h"
#include "shell/element_dialogs.h"
#include "shell/find_dialog.h"
#include "shell/focus.h"
#include "shell/form_dialogs.h"
#include "shell/frame_dialogs.h"
#include "shell/menu_rules.h"
#include "shell/commands.h"
#include "shell/frame_windows.h"
#include "shell/pagewin.h"
#include "shell/pane.h"
#include "shell/spell_dialog.h"
#include "shell/toolbar.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/inline_object.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

struct StyleItem {
  long item;
  int code;
};
constexpr StyleItem kStyles[] = {
    {1122, 0x70}, {1123, 0x75}, {1124, 0x7D}, {1125, 0x7C}, {1127, 0x77}, {1133, 0x71}, {1134, 0x72}, {1135, 0x73},
    {1136, 0x74}, {1137, 0x76}, {1138, 0x78}, {1139, 0x79}, {1130, 0x7A}, {1131, 0x7B}, {1140, 0x7E}, {1128, 0x82},
};
// Items that change the page, off while it may not be edited.
constexpr long kEditing[] = {32027, 32029, 1093, 1097, 1104, 1105, 1107, 1108, 1113, 1118, 1121, 1142, 1143, 1145,
                             1173, 1174, 1175, 1177, 1186, 1187, 1188, 1190, 1191};

bool IsHeading(int code) { return code >= TAG_H1 && code < TAG_H1 + 6; }

// An item's title: the literal text, else string `id` of the table (its
// "~" marking the mnemonic).
void SetTitle(XvtWindow win, long item, const char* literal, long id) {
  char title[64] = {};
  if (literal) std::snprintf(title, sizeof title, "%s", literal);
  else xvt_res_get_str(id, title, 41);
  for (char& c : title)
    if (c == '~') c = '&';
  if (title[0]) xvt_menu_set_item_title(win, item, title);
}

}  // namespace

void PageWinUpdateUndoItems(PageWindow* pw) {
  if (!pw || !pw->win || !pw->view) return;
  for (const bool redo : {false, true}) {
    const DocInfo* doc = UndoViewOf(pw, redo)->doc;
    const bool editable = doc && !(doc->flags & kDocNotEditable);
    xvt_menu_set_item_enabled(pw->win, redo ? 1088 : 32026, editable && (redo ? doc->redoList : doc->undoList));
  }
  ToolbarSync(pw);
}

void PageWinUpdateMenus(PageWindow* pw) {
  if (!pw || !pw->win || !pw->view || !pw->view->doc) return;
  View* v = FramesCommandView(pw);  // the page the menus' commands edit
  if (!v->doc) return;
  // A frame given another page (an undone SRC) holds no lines until it is
  // laid out again: its selection is read from the new ones.
  if (v != pw->view) ViewEnsureLayout(v);
  DocInfo* doc = v->doc;
  const bool editable = !(doc->flags & kDocNotEditable);
  for (const bool redo : {false, true}) {
    const DocInfo* undone = UndoViewOf(pw, redo)->doc;
    const bool on = undone && !(undone->flags & kDocNotEditable) && (redo ? undone->redoList : undone->undoList);
    xvt_menu_set_item_enabled(pw->win, redo ? 1088 : 32026, on);
  }
  for (long item : kEditing) xvt_menu_set_item_enabled(pw->win, item, editable);
  for (const StyleItem& s : kStyles) xvt_menu_set_item_enabled(pw->win, s.item, editable);
  // What is open where the selection starts.
  const ViewPosition& at = SelectionIsCaret(v->selection) ? v->caretPos
                           : PositionBefore(v->selection.end, v->selection.anchor) ? v->selection.end
                                                                                  : v->selection.anchor;
  std::vector<edit_text::Open> open;
  Para* para = at.vp ? at.vp->para : nullptr;
  if (para && para->text) open = edit_text::NestingAt(std::string(para->text, para->length), static_cast<size_t>(at.offset));
  for (const StyleItem& s : kStyles) xvt_menu_set_item_checked(pw->win, s.item, edit_text::Innermost(open, s.code) >= 0);
  const Para* h = para && para->parent && IsHeading(para->parent->code) ? para->parent : nullptr;
  for (int level = 1; level <= 6; ++level)
    xvt_menu_set_item_checked(pw->win, 1165 + level, h && h->code == TAG_H1 + level - 1);
  // Paragraph kinds and lists around the selection start.
  // Of each group the innermost one around the selection is ticked.
  constexpr struct {
    long item;
    int code;
    int group;
  } kKinds[] = {{1173, TAG_BLOCKQUOTE, 0}, {1174, TAG_PRE, 0}, {1175, TAG_ADDRESS, 0}, {1186, TAG_UL, 1},
                {1187, TAG_OL, 1},         {1188, TAG_DL, 1},  {1190, TAG_DT, 2},      {1191, TAG_DD, 2}};
  int innermost[3] = {0, 0, 0};
  for (const Para* p = para; p; p = p->parent)
    for (const auto& k : kKinds)
      if (p->code == k.code && !innermost[k.group]) innermost[k.group] = k.code;
  for (const auto& k : kKinds) xvt_menu_set_item_checked(pw->win, k.item, innermost[k.group] == k.code);
  char align[16] = {};
  const Para* target = h ? h : para;
  if (target && target->Attrs()) html_attr(target->Attrs(), target->code, align, sizeof align, "ALIGN");
  static const char* const kAlign[] = {"left", "center", "right", "justify"};
  for (int i = 0; i < 4; ++i) {
    const std::string a = align;
    bool on = a.size() == std::string(kAlign[i]).size();
    for (size_t k = 0; on && k < a.size(); ++k) on = std::tolower(static_cast<unsigned char>(a[k])) == kAlign[i][k];
    xvt_menu_set_item_checked(pw->win, 1179 + i, on);
  }
  // Exit Format and Remove Format name the kind of block they act on.
  const Para* parent = para ? para->parent : nullptr;
  int context = -1;
  if (parent) {
    const int u = parent->code;
    const Para* fourth = parent->parent && parent->parent->parent ? parent->parent->parent->parent : nullptr;
    if (IsHeading(u) || u == TAG_H7) context = 5;
    else if (u == TAG_DD || u == TAG_DT || u == TAG_LI) context = 6;
    else if (u == TAG_FORM) context = 7;
    else if (u == TAG_TABLE || (fourth && fourth->code == TAG_TABLE)) context = 9;
    else context = 8;
  }
  struct Titles {
    long exitText, removeText;
  };
  static const Titles kTitles[] = {{609, 601}, {611, 603}, {613, 605}, {615, 607}, {615, 607}};
  const Titles t = context < 5 ? Titles{671, 599} : kTitles[context - 5];
  SetTitle(pw->win, 1117, context == 9 ? "Exit Table Format" : nullptr, t.exitText);
  SetTitle(pw->win, 1118, context == 9 ? "Remove Table Format" : nullptr, t.removeText);
  // Unlink needs a link at the selection; Select All something to select.
  SelRun link;
  xvt_menu_set_item_enabled(pw->win, 1113, editable && SelFindElement(v, TAG_A, &link) != nullptr);
  xvt_menu_set_item_enabled(pw->win, 1094, ViewHasContent(v));
  // What may be inserted and formatted where the selection stands; a page
  // that may not be edited has its editing menus off as a whole.
  for (long menu : {1101L, 1116L, 1201L}) xvt_menu_set_item_enabled(pw->win, menu, editable);
  if (editable) PageWinApplyMenuRules(pw);
  // Show Border names what it will do next.
  SetTitle(pw->win, 1193, nullptr, v->viewFlags & kViewFlagStructure ? 629 : 627);
  // A field of the bar holding the focus takes the Edit commands itself,
  // whatever the page allows.
  if (PageWinFieldHasFocus(pw))
    for (long item : {32026L, 1088L, 32027L, 32028L, 32029L, 1093L, 1094L})
      xvt_menu_set_item_enabled(pw->win, item, true);
  // So does a text field of a form, on a page that may be edited or not:
  // a password field gives nothing to copy or cut.
  if (const InlineObject* field = PageWinFormField(pw, pw->focusMemory, nullptr)) {
    const bool hidden = field->kind == kObjPassword;
    for (long item : {32026L, 1088L, 32029L, 1093L, 1094L}) xvt_menu_set_item_enabled(pw->win, item, true);
    for (long item : {32027L, 32028L}) xvt_menu_set_item_enabled(pw->win, item, !hidden);
  }
  FrameMenusUpdate(pw);
  FindWindowUpdateMenus(pw);
  SpellDialogReset(pw);  // a change made by other means ends the running check
  ToolbarSync(pw);  // the buttons follow their items
  // The form tools come and go as the selection enters or leaves a FORM.
  bool inForm = false;
  for (const Para* p = para; p && !inForm; p = p->parent) inForm = p->code == TAG_FORM;
  FormToolsShow(pw, inForm);
  FormDialogsFollow(pw);  // the open form dialogs show the field at the selection
  ElemDialogsReload(pw);  // open element dialogs show the element now selected
  AppletDialogsLook(pw);  // the Applet dialog notes whether its applet is still the selection
}
