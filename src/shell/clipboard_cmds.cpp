#include "shell/clipboard_cmds.h"

#include <cstring>

#include "base/mem.h"
#include "document/page.h"
#include "document/urls.h"
#include "document/para_edit.h"
#include "document/undo.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "platform/toolkit/xvt_cb.h"
#include "platform/toolkit/xvt_win.h"
#include "shell/clipboard_html.h"
#include "shell/field_edit.h"
#include "shell/link_clipboard.h"
#include "shell/frame_windows.h"
#include "shell/pagewin.h"
#include "shell/paste_picture.h"
#include "shell/save_links.h"
#include "view/edit.h"
#include "view/selection_view.h"
#include "view/view.h"

namespace {

// The private clipboard forms: the tagged text, and the URL and BASE of the
// page it came from (two lines), so that its relative links are rewritten
// when it lands in a page in another folder.
constexpr const char* kTaggedForm = "HTML";
constexpr const char* kSourceForm = "_BRL";

// The page the commands act on: the active frame, else the window's page.
View* ViewOf(PageWindow* pw) { return FramesCommandView(pw); }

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
  const std::string split = edit_text::EndItem(TAG_P) + edit_text::StartItem(TAG_P);
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    // Plain bytes up to the next one that needs a look go whole.
    size_t run = i;
    while (run < text.size()) {
      const unsigned char c = static_cast<unsigned char>(text[run]);
      if (c == '\r' || c == '\n' || c == '\t' || c == kTagByte || c == 0) break;
      ++run;
    }
    out.append(text, i, run - i);
    if (run == text.size()) break;
    i = run;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (i + 1 < text.size()) out += split;
      continue;
    }
    if (c == '\t') out += ' ';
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
  // Items hold zero bytes: the length is the tagged text's own.
  const std::string t(tagged, static_cast<size_t>(html_text_len(tagged)));
  const std::string plain = TaggedToPlain(t.data(), t.size());
  if (!xvtk_cb_open(true)) {
    xvt_scr_beep();
    return false;
  }
  bool ok = xvtk_cb_put_data(CB_TEXT, nullptr, static_cast<long>(plain.size()), plain.data());
  ok = xvtk_cb_put_data(CB_APPL, kTaggedForm, static_cast<long>(t.size()), t.data()) && ok;
  const std::string html = TaggedToHtmlSource(t.data(), t.size(), view->doc->url, view->doc->baseHref);
  xvtk_cb_put_data(CB_HTML, nullptr, static_cast<long>(html.size()), html.data());
  const std::string source = std::string(view->doc->url ? view->doc->url : "") + "\n" +
                             (view->doc->baseHref ? view->doc->baseHref : "");
  xvtk_cb_put_data(CB_APPL, kSourceForm, static_cast<long>(source.size()), source.data());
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
  std::string fromUrl, fromBase;  // the page the tagged text was copied from
  long size = 0;
  if (xvtk_cb_has_format(CB_APPL, kTaggedForm)) {
    const char* d = xvtk_cb_get_data(CB_APPL, kTaggedForm, &size);
    // Tagged text from outside is only taken when it is well made.
    if (d && size > 0 && html_tagged_valid(d, static_cast<size_t>(size))) text.assign(d, static_cast<size_t>(size));
    long n = 0;
    const char* src = xvtk_cb_has_format(CB_APPL, kSourceForm) ? xvtk_cb_get_data(CB_APPL, kSourceForm, &n) : nullptr;
    if (!text.empty() && src && n > 0) {
      const std::string s(src, static_cast<size_t>(n));
      const size_t nl = s.find('\n');
      fromUrl = s.substr(0, nl);
      fromBase = nl == std::string::npos ? "" : s.substr(nl + 1);
    }
  }
  // A copied link becomes a link here (the clipboard is closed then).
  if (text.empty() && ClipboardPasteLink(view)) return;
  if (text.empty() && xvtk_cb_has_format(CB_TEXT, nullptr)) {
    const char* d = xvtk_cb_get_data(CB_TEXT, nullptr, &size);
    if (d && size > 0) text = PlainToTagged(std::string(d, static_cast<size_t>(size)));
  }
  if (text.empty() && xvtk_cb_has_format(CB_PICT, nullptr)) {
    // A picture: saved beside the page and put in as an IMG.
    XvtImage picture = xvtk_cb_get_picture();
    xvtk_cb_close();
    PastePicture(view, picture);
    return;
  }
  xvtk_cb_close();
  if (text.empty()) {
    xvt_scr_beep();
    return;
  }
  // Its links are made right for this page (the save options may be
  // asked, with the clipboard closed); a cancel pastes nothing.
  if (!fromUrl.empty() &&
      !RelocateTextLinks(view, &text, fromUrl.c_str(), fromBase.empty() ? nullptr : fromBase.c_str()))
    return;
  DocInfo* doc = view->doc;
  UndoBreakTyping(doc);
  UndoRecord* top = doc->undoList;
  // One insertion, one refresh: a long text is recorded in runs that are
  // folded into one undo step.
  const ChunkyHold hold(doc);
  ViewInsertText(view, text.data(), static_cast<int>(text.size()), false, false);
  if (doc->undoList != top) UndoGroupSince(doc, false, top);
  UndoBreakTyping(doc);
}

void CmdCopy(PageWindow* pw) {
  if (FieldEditCommand(pw, FieldOp::Copy)) return;
  ViewCopySelection(ViewOf(pw));
}

void CmdCut(PageWindow* pw) {
  if (FieldEditCommand(pw, FieldOp::Cut)) return;
  View* v = ViewOf(pw);
  if (!v || ViewEditRefused(v)) return;
  if (ViewCopySelection(v)) ViewInsertText(v, "", 0, false, false);
}

void CmdPaste(PageWindow* pw) {
  if (FieldEditCommand(pw, FieldOp::Paste)) return;
  ViewPasteClipboard(ViewOf(pw));
}

void CmdCopyUrl(PageWindow* pw) { ViewCopyUrl(ViewOf(pw)); }

std::string RewriteLinks(const std::string& tagged, const char* fromUrl, const char* fromBase, const char* toUrl,
                         const char* toBase) {
  std::string out;
  for (size_t i = 0; i < tagged.size();) {
    const int len = edit_text::UnitLen(tagged, i);
    const size_t n = static_cast<size_t>(len);
    if (!edit_text::IsItem(tagged, i) || edit_text::IsEnd(tagged, i)) {
      out.append(tagged, i, n);
      i += n;
      continue;
    }
    const int code = static_cast<unsigned char>(tagged[i + 3]);
    const char* name = code == TAG_A ? "HREF" : code == TAG_IMG ? "SRC" : nullptr;
    std::string item = tagged.substr(i, n);
    char value[2048];
    if (name && html_item_attr(item.c_str(), value, sizeof value, name) && value[0] && value[0] != '#') {
      char* full = UrlResolveDup(value, fromUrl, fromBase);
      char* rel = full ? UrlMakeRelative(full, toUrl, toBase) : nullptr;
      if (rel && std::strcmp(rel, value) != 0) {
        const std::string attrs(item, 4);
        item = edit_text::StartItem(code, edit_text::AttrsWith(code, attrs.c_str(), name, rel).c_str());
      }
      myfree(rel);
      myfree(full);
    }
    out += item;
    i += n;
  }
  return out;
}
