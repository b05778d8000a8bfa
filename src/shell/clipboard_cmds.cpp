#include "shell/clipboard_cmds.h"

#include <cstring>

#include "document/page.h"
#include "document/para_edit.h"
#include "document/undo.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "platform/toolkit/xvt_cb.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/pagewin.h"
#include "view/edit.h"
#include "view/selection_view.h"
#include "view/view.h"

namespace {

// The private clipboard form holding tagged text.
constexpr const char* kTaggedForm = "HTML";

View* ViewOf(PageWindow* pw) { return pw ? pw->view : nullptr; }

}  // namespace

std::string TaggedToPlain(const char* t, size_t len) {
  std::string out;
  bool any = false;
  for (size_t i = 0; i < len;) {
    if (static_cast<unsigned char>(t[i]) == kTagByte) {
      const int n = html_item_len(t + i);
      const int code = html_item_code(t + i);
      if (TaggedIsBlockItem(t + i) && code != TAG_END && any) out += "\r\n";
      else if (code == TAG_BR) out += "\r\n";
      i += static_cast<size_t>(n > 0 ? n : 1);
      continue;
    }
    if (t[i] == 0) break;
    out += t[i++];
    any = true;
  }
  return out;
}

std::string PlainToTagged(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (i + 1 < text.size()) out += edit_text::EndItem(TAG_P) + edit_text::StartItem(TAG_P);
      continue;
    }
    if (c == kTagByte || c == 0) continue;
    out += static_cast<char>(c == '\t' ? ' ' : c);
  }
  return out;
}

bool ViewCopySelection(View* view) {
  if (!view || !view->doc || SelectionIsCaret(view->selection)) {
    xvt_scr_beep();
    return false;
  }
  const char* tagged = SelectionCopyTagged(view, &view->selection, true);
  if (!tagged) return false;
  const std::string t(tagged);
  const std::string plain = TaggedToPlain(t.data(), t.size());
  if (!xvtk_cb_open(true)) {
    xvt_scr_beep();
    return false;
  }
  bool ok = xvtk_cb_put_data(CB_TEXT, nullptr, static_cast<long>(plain.size()), plain.data());
  ok = xvtk_cb_put_data(CB_APPL, kTaggedForm, static_cast<long>(t.size()), t.data()) && ok;
  xvtk_cb_close();
  return ok;
}

void ViewPasteClipboard(View* view) {
  if (!view || !view->doc || ViewEditRefused(view)) return;
  if (!xvtk_cb_open(false)) {
    xvt_scr_beep();
    return;
  }
  std::string text;
  long size = 0;
  if (xvtk_cb_has_format(CB_APPL, kTaggedForm)) {
    const char* d = xvtk_cb_get_data(CB_APPL, kTaggedForm, &size);
    // Tagged text from outside is only taken when it is well made.
    if (d && size > 0 && html_tagged_valid(d, static_cast<size_t>(size))) text.assign(d, static_cast<size_t>(size));
  }
  if (text.empty() && xvtk_cb_has_format(CB_TEXT, nullptr)) {
    const char* d = xvtk_cb_get_data(CB_TEXT, nullptr, &size);
    if (d && size > 0) text = PlainToTagged(std::string(d, static_cast<size_t>(size)));
  }
  xvtk_cb_close();
  if (text.empty()) {
    xvt_scr_beep();
    return;
  }
  UndoBreakTyping(view->doc);
  ViewInsertText(view, text.data(), static_cast<int>(text.size()), false, false);
  DocFormatPendingViews(view->doc);
}

void CmdCopy(PageWindow* pw) { ViewCopySelection(ViewOf(pw)); }

void CmdCut(PageWindow* pw) {
  View* v = ViewOf(pw);
  if (!v || ViewEditRefused(v)) return;
  if (ViewCopySelection(v)) ViewInsertText(v, "", 0, false, false);
}

void CmdPaste(PageWindow* pw) { ViewPasteClipboard(ViewOf(pw)); }

void CmdCopyUrl(PageWindow* pw) {
  View* v = ViewOf(pw);
  if (!v || !v->doc || !v->doc->url || !xvtk_cb_open(true)) {
    xvt_scr_beep();
    return;
  }
  xvtk_cb_put_data(CB_TEXT, nullptr, static_cast<long>(std::strlen(v->doc->url)), v->doc->url);
  xvtk_cb_close();
}
