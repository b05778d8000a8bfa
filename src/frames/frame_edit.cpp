// Frameset edits: the FRAME item rewrite of the Frame Info dialog and the
// byte-range replacement every frameset edit goes through, recorded as one
// undo step that re-lays out the frameset's views when replayed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>

#include "base/internal_error.h"
#include "base/mem.h"
#include "document/page.h"
#include "document/undo.h"
#include "frames/frames.h"
#include "frames/frame_text.h"
#include "frames/frameset_editor.h"
#include "html/lhtml.h"
#include "view/view.h"

namespace {

// The copy is a new[] buffer that goes to UndoPush as the record's saved bytes, so the record
// doesn't depend on the caller's local string. With n of 0 it is an empty string rather than null.
char* RecordCopy(const char* s, size_t n) {
  char* out = new char[n + 1];
  if (n) std::memcpy(out, s, n);
  out[n] = 0;
  return out;
}

// A missing attribute reads as an empty string, whatever the failed lookup left in buf.
void ReadAttr(const char* item, const char* name, char* buf, int size) {
  buf[0] = 0;
  if (!html_item_attr(item, buf, size, name)) buf[0] = 0;
}

// " NAME" or " NAME=\"value\"" (a double quote inside as &quot;).
void AppendAttr(std::string* out, const char* name, const char* value) {
  *out += ' ';
  *out += name;
  if (!value) return;
  *out += "=\"";
  for (const char* p = value; *p; ++p) {
    if (*p == '"') *out += "&quot;";
    else *out += *p;
  }
  *out += '"';
}

// The old text is freed first, so `text` must be a separate copy, and pointers into framesetText
// (items found earlier) are dead afterwards. Callers finish with such pointers, or copy the bytes,
// before they come here.
void SetText(DocInfo* page, const std::string& text) {
  myfree(page->framesetText);
  page->framesetText = mystrndup(text.data(), text.size());
}

// The frames whose SRC the edit changed load it again rather than keep the
// page a link put there; then the views are laid out anew.
void Refresh(DocInfo* page) {
  // Several views can show the same page, so each one is marked, not just the view the edit came
  // from.
  for (View* v = page->views; v; v = v->nextView) v->needsFormat = true;
  FramesetRelayoutViews(page);
}

}  // namespace

// The view whose frameset holds this frame; null for a null view or one without a parent.
View* FramesetViewOf(const View* frame) { return frame ? frame->frameParent : nullptr; }

// Reads the dialog's fields from the FRAME item at the node's tagOffset in the parent's frameset
// text. The fields are reset first, so a false return leaves them in their initial state.
bool FrameInfoRead(const View* frame, FrameInfoFields* out) {
  *out = FrameInfoFields{};
  FrameNode* node = FrameNodeOfView(frame);
  View* fs = FramesetViewOf(frame);
  if (!node || !fs || !fs->doc || !fs->doc->framesetText || node->tagOffset < 0) return false;
  const char* text = fs->doc->framesetText;
  // The offset has to lie inside the current text before the item there is looked at.
  if (node->tagOffset >= html_text_len(text)) return false;
  const char* item = text + node->tagOffset;
  // Only a FRAME item will do; an offset that leads to another kind of item ends the read.
  if (html_item_code(item) != TAG_FRAME) return false;
  ReadAttr(item, "SRC", out->src, 401);
  ReadAttr(item, "NAME", out->name, 401);
  ReadAttr(item, "MARGINWIDTH", out->marginWidth, 401);
  ReadAttr(item, "MARGINHEIGHT", out->marginHeight, 401);
  char scrolling[401];
  ReadAttr(item, "SCROLLING", scrolling, sizeof scrolling);
  // Only "No", in either case, turns scrolling off. Another value, or no SCROLLING at all (read as
  // an empty string), leaves noScroll false.
  out->noScroll = strcasecmp(scrolling, "No") == 0;
  char dummy[8];
  // NORESIZE counts by being there; its value lands in dummy and is ignored.
  out->noResize = html_item_attr(item, dummy, sizeof dummy, "NORESIZE") != 0;
  return true;
}

// The reverse of FrameInfoRead: builds a new FRAME item from the fields alone. Empty text fields
// and flags that are off leave their attribute out, so clearing a field in the dialog removes it
// from the item.
bool FrameInfoItem(const FrameInfoFields& f, char* out, int size) {
  std::string attrs;
  if (f.src[0]) AppendAttr(&attrs, "SRC", f.src);
  if (f.name[0]) AppendAttr(&attrs, "NAME", f.name);
  if (f.marginWidth[0]) AppendAttr(&attrs, "MARGINWIDTH", f.marginWidth);
  if (f.marginHeight[0]) AppendAttr(&attrs, "MARGINHEIGHT", f.marginHeight);
  if (f.noScroll) AppendAttr(&attrs, "SCROLLING", "No");
  if (f.noResize) AppendAttr(&attrs, "NORESIZE", nullptr);
  // Five bytes beyond the attributes must fit as well: with a size of 100, 95 attribute bytes pass
  // and 96 fail. On failure `out` becomes an empty string, so no partial item is left there.
  if (static_cast<int>(attrs.size()) > kFrameItemAttrMax || static_cast<int>(attrs.size()) + 5 > size) {
    if (size > 0) out[0] = 0;
    return false;
  }
  html_make_tag_attrs(out, TAG_FRAME, attrs.c_str());
  return true;
}

// Replaces bytes start to end of the frameset text with n new ones, as one undo step, and lays out
// the page's views again. Equal start and end insert; n of 0 deletes. On a bad range nothing
// changes and no record is pushed.
bool FramesetReplaceText(DocInfo* page, int32_t start, int32_t end, const char* bytes, int32_t n) {
  if (!page || !page->framesetText) return false;
  const int32_t len = html_text_len(page->framesetText);
  if (start < 0 || end < start || end > len || n < 0) {
    ReportInternalError("frameset edit out of range");
    return false;
  }
  // The new text is put together from this copy because SetText frees the page's own. `bytes` may
  // point into the frameset text, as it is appended before that happens.
  const std::string old(page->framesetText, static_cast<size_t>(len));
  // The record describes the way back: the range the new bytes will occupy and the bytes they
  // displace. Replacing 10 to 14 with 7 bytes records 10 to 17 and the 4 old bytes.
  UndoPush(page, false, kUndoFramesetText, -1, start, -1, start + n,
           RecordCopy(old.data() + start, static_cast<size_t>(end - start)), nullptr);
  // Acts on the topmost record, so it has to come straight after the push. Replay tests
  // kUndoFramesetRefresh to decide whether to lay the views out again.
  UndoSetTopFlag(page, false);
  std::string text = old.substr(0, static_cast<size_t>(start));
  text.append(bytes, static_cast<size_t>(n));
  text += old.substr(static_cast<size_t>(end));
  SetText(page, text);
  PageSetModified(page, true);
  Refresh(page);
  return true;
}

// Swaps the whole FRAME item of a frame for another one. `item` must be a complete item, since its
// length is taken from the item itself.
bool FramesetReplaceTag(View* frame, const char* item) {
  FrameNode* node = FrameNodeOfView(frame);
  View* fs = FramesetViewOf(frame);
  if (!node || !fs || !fs->doc || !fs->doc->framesetText || !item) return false;
  const char* text = fs->doc->framesetText;
  if (node->tagOffset < 0 || node->tagOffset >= html_text_len(text)) return false;
  const char* old = text + node->tagOffset;
  if (html_item_code(old) != TAG_FRAME) return false;
  // The frame shows what its FRAME item names again, not a page a link put there.
  if (node->view) node->view->frameFlags &= ~kViewFrameNavigated;
  return FramesetReplaceText(fs->doc, node->tagOffset, node->tagOffset + html_item_len(old), item,
                             html_item_len(item));
}

// Replays one record and pushes its opposite, so undo and redo can alternate without end. `redo`
// is handed to UndoPush in the place where a new edit passes false.
void UndoReplayFrameset(DocInfo* page, UndoRecord* r, bool redo) {
  if (!page || !r) return;
  // The node records rebuild the trees with their hints (each records the
  // opposite ones).
  if (r->kind == kUndoFrameInsertNodes || r->kind == kUndoFrameDeleteNodes) {
    if (r->kind == kUndoFrameInsertNodes) FramesetInsertNodes(page, r->startOffset, r->endOffset, r->startId, redo);
    else FramesetDeleteNodes(page, r->startOffset, r->endOffset, r->startId, redo);
    // The flag is passed on to the opposite record, so replaying that one lays the views out again
    // too.
    if (r->flags & kUndoFramesetRefresh) {
      FramesetRelayoutViews(page);
      UndoSetTopFlag(page, redo);
    }
    return;
  }
  // A record without saved bytes puts nothing back: its range is simply deleted.
  const char* saved = r->saved ? r->saved : "";
  const int32_t savedLen = html_text_len(saved);
  const std::string old = page->framesetText
                              ? std::string(page->framesetText, static_cast<size_t>(html_text_len(page->framesetText)))
                              : std::string();
  int32_t start = 0, end = static_cast<int32_t>(old.size());
  // A record without ids (-1) holds a byte range; otherwise the whole text.
  if (r->startId == -1) {
    start = r->startOffset;
    end = r->endOffset;
    // The range was made for the text as it stood after the edit. If it no longer fits, the replay
    // stops before anything is pushed or changed.
    if (start < 0 || end < start || end > static_cast<int32_t>(old.size())) {
      ReportInternalError("frameset undo out of range");
      return;
    }
  }
  // The opposite of a byte range covers the bytes about to be put back: a record of 10 to 17 with
  // 4 saved bytes pushes 10 to 14 with the 7 bytes there now. A whole-text record keeps ids of 0
  // and holds all of the old text.
  UndoPush(page, redo, kUndoFramesetText, r->startId == -1 ? -1 : 0, start, r->startId == -1 ? -1 : 0,
           r->startId == -1 ? start + savedLen : 0,
           RecordCopy(old.data() + start, static_cast<size_t>(end - start)), nullptr);
  if (r->flags & kUndoFramesetRefresh) UndoSetTopFlag(page, redo);
  // The frames whose items the step rewrites show what the items name again.
  for (View* v = page->views; v; v = v->nextView) {
    // Walks the tree without recursion: siblings through next, first children through the stack.
    // The nodes' tagOffsets belong to the old text, so they are compared with the old range here,
    // before Refresh can lay the frames out anew.
    std::vector<FrameNode*> stack;
    if (v->frameTree) stack.push_back(v->frameTree);
    while (!stack.empty()) {
      FrameNode* n = stack.back();
      stack.pop_back();
      for (; n; n = n->next) {
        if (n->firstChild) stack.push_back(n->firstChild);
        if (n->view && n->tagOffset >= start && n->tagOffset < end) n->view->frameFlags &= ~kViewFrameNavigated;
      }
    }
  }
  std::string text = old.substr(0, static_cast<size_t>(start));
  text.append(saved, static_cast<size_t>(savedLen));
  text += old.substr(static_cast<size_t>(end));
  SetText(page, text);
  // A byte range of a frame node edit leaves the rebuild to the node record
  // that comes with it, so the rebuild sees the text it was made for.
  if ((r->flags & kUndoFramesetRefresh) || r->startId != -1) Refresh(page);
}

namespace {

// The nearest enclosing FRAMESET node with more than one entry in the
// direction, and the child on the way to it (whose row or col is the entry).
FrameNode* EnclosingSet(FrameNode* node, bool rows, FrameNode** child) {
  // Levels with a single entry in this direction are climbed past. For a frame in a two-column set
  // inside a three-row set, asking for rows gives the outer set, with the inner FRAMESET node as
  // the child. `child` is written only when a set is found.
  for (FrameNode* c = node; c && c->parent; c = c->parent) {
    FrameNode* p = c->parent;
    if ((rows ? p->rows : p->cols) > 1) {
      *child = c;
      return p;
    }
  }
  return nullptr;
}

}  // namespace

namespace frametext {

// Splits a ROWS or COLS value at its commas and trims spaces: "50%, *" gives "50%" and "*".
// Entries past kFrameMaxEntries are dropped.
std::vector<std::string> SplitSpec(const std::string& spec) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i <= spec.size() && static_cast<int>(out.size()) < kFrameMaxEntries) {
    size_t comma = spec.find(',', i);
    if (comma == std::string::npos) comma = spec.size();
    std::string e = spec.substr(i, comma - i);
    while (!e.empty() && e.front() == ' ') e.erase(e.begin());
    while (!e.empty() && e.back() == ' ') e.pop_back();
    // An empty piece after a final comma is no entry, so "10,20," has two. An empty one in the
    // middle stays, which keeps the later entries at their row or col index; an empty spec gives
    // one empty entry.
    if (!(comma == spec.size() && e.empty() && !out.empty())) out.push_back(e);
    i = comma + 1;
  }
  return out;
}

// Puts no spaces between entries, so "50%, *" comes back from SplitSpec and Join as "50%,*".
std::string Join(const std::vector<std::string>& entries) {
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) out += (i ? "," : "") + entries[i];
  return out;
}

// A missing attribute and an empty one both give an empty string. The buffer is then cut at the
// terminator, so the size is that of the value.
std::string ItemAttr(const char* item, const char* name) {
  std::string buf(400, '\0');
  if (!html_item_attr(item, buf.data(), 400, name)) return {};
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

// The item with attribute `name` set to value (or dropped when value is null).
std::string ItemWithAttr(const char* item, const char* name, const char* value) {
  // The attribute text starts four bytes into the item; the offsets below are counted from there.
  const int len = html_item_attr_len(item);
  const std::string attrs(item + 4, static_cast<size_t>(len));
  std::string out = attrs;
  const char* after = nullptr;
  const char* at = html_item_find_attr(item, nullptr, 0, name, &after);
  std::string added;
  if (value) AppendAttr(&added, name, value);
  // An attribute that is present is replaced where it stands, so the order of the others is kept;
  // otherwise the new one goes at the end.
  if (at && after && at >= item + 4 && after <= item + 4 + len) {
    size_t a = static_cast<size_t>(at - (item + 4)), b = static_cast<size_t>(after - (item + 4));
    while (a > 0 && attrs[a - 1] == ' ') --a;  // the separating space goes with it
    // AppendAttr begins with a space of its own, which stands in for the one removed above. With a
    // null value `added` is empty and the attribute disappears along with its space.
    out = attrs.substr(0, a) + added + attrs.substr(b);
  } else {
    out += added;
  }
  // Leaves room for what html_put_tag writes around the attributes, then cuts the string to the
  // length it returns.
  std::string result(out.size() + 8, '\0');
  const int n = html_put_tag(result.data(), 0, html_item_code(item), out.c_str());
  result.resize(static_cast<size_t>(n));
  return result;
}

// Like FramesetReplaceText, but without the refresh flag, the modified mark and the new layout,
// which stay with the caller. Replaying its record changes the text only, because it has neither
// the flag nor a whole-text id.
bool ReplaceRaw(DocInfo* page, int32_t start, int32_t end, const char* bytes, int32_t n) {
  if (!page || !page->framesetText) return false;
  const int32_t len = html_text_len(page->framesetText);
  if (start < 0 || end < start || end > len || n < 0) {
    ReportInternalError("frameset edit out of range");
    return false;
  }
  const std::string old(page->framesetText, static_cast<size_t>(len));
  UndoPush(page, false, kUndoFramesetText, -1, start, -1, start + n,
           RecordCopy(old.data() + start, static_cast<size_t>(end - start)), nullptr);
  std::string text = old.substr(0, static_cast<size_t>(start));
  text.append(bytes, static_cast<size_t>(n));
  text += old.substr(static_cast<size_t>(end));
  SetText(page, text);
  return true;
}

}  // namespace frametext

using namespace frametext;

namespace {

// The frames still fill their FRAMESET after one entry was set: of two
// entries the other takes the rest ("*", or the percentage left); of more,
// the last becomes "*" unless a "*" or percentages of about 100 remain.
void BalanceSpec(std::vector<std::string>* entries, size_t oldCount, size_t index) {
  const std::string joined = Join(*entries);
  // Any star counts, also one with a weight such as "2*", since it already takes up the space left
  // over.
  const bool hasStar = joined.find('*') != std::string::npos;
  const std::string& set = (*entries)[index];
  if (oldCount == 2 && entries->size() == 2 && !hasStar) {
    std::string& other = (*entries)[1 - index];
    // An entry set without a percent sign, such as "200", makes the other one "*".
    if (set.find('%') == std::string::npos) {
      other = "*";
    } else {
      const long v = std::atol(set.c_str());
      // Setting "30%" gives the other "70%"; "120%" gives "0%", never a negative share.
      other = std::to_string(std::max(0L, 100 - v)) + "%";
    }
    return;
  }
  // When the last entry is the one just set, it is left alone, or the "*" would overwrite the
  // user's value.
  if (entries->size() <= 2 || index + 1 == entries->size() || hasStar) return;
  long sum = 0;
  bool allPercent = true;
  for (const std::string& e : *entries) {
    allPercent = allPercent && e.find('%') != std::string::npos;
    sum += std::atol(e.c_str());
  }
  const long n = static_cast<long>(entries->size());
  // The allowance is one point per entry, for rounding: three entries may add up to 97 to 103.
  // "50%,30%,30%" adds up to 110, so it becomes "50%,30%,*".
  if (allPercent && sum >= 100 - n && sum <= 100 + n) return;
  entries->back() = "*";
}

// The page whose text defines this frame: the parent view's, not the one loaded in the frame. Null
// if that page has no frameset text.
DocInfo* PageOfNode(const View* frame) {
  View* fs = FramesetViewOf(frame);
  return fs && fs->doc && fs->doc->framesetText ? fs->doc : nullptr;
}

}  // namespace

// Fills in the frame's size and, for each direction, the space its set shares out and the entry
// that sizes it. The entry may belong to an outer FRAMESET, as EnclosingSet finds it.
bool FrameGetSizeSpec(const View* frame, FrameSizeSpec* out) {
  *out = FrameSizeSpec{};
  FrameNode* node = FrameNodeOfView(frame);
  DocInfo* page = PageOfNode(frame);
  if (!node || !page) return false;
  out->frameWidth = node->width;
  out->frameHeight = node->height;
  const char* text = page->framesetText;
  for (int dir = 0; dir < 2; ++dir) {
    const bool rows = dir == 1;
    FrameNode* child = nullptr;
    FrameNode* set = EnclosingSet(node, rows, &child);
    int& avail = rows ? out->availHeight : out->availWidth;
    char* entry = rows ? out->height : out->width;
    // The whole frameset's size when no FRAMESET divides this direction.
    FrameNode* sized = set ? set : node;
    while (!set && sized->parent) sized = sized->parent;
    const int count = set ? (rows ? set->rows : set->cols) : 1;
    // For a set 600 wide with two columns this gives 600 - 24 + 6 = 582. The result is at least 1,
    // even for a tiny window.
    avail = std::max(1, (rows ? sized->height : sized->width) - 12 * count + 6);
    // Without a dividing set there is no entry to show, and the text stays as the reset made it.
    // FrameSetSpecEntry returns false for such a direction.
    if (!set) continue;
    const std::vector<std::string> entries = SplitSpec(ItemAttr(text + set->tagOffset, rows ? "ROWS" : "COLS"));
    const int index = rows ? child->row : child->col;
    // A spec with fewer entries than the set has rows or columns shows "*" for the missing ones,
    // the same value FrameSetSpecEntry fills in.
    if (index >= 0 && index < static_cast<int>(entries.size()))
      std::snprintf(entry, sizeof out->width, "%s", entries[static_cast<size_t>(index)].c_str());
    else
      std::snprintf(entry, sizeof out->width, "*");
  }
  return true;
}

// Sets the entry that sizes this frame in one direction, balances the others and rewrites the
// FRAMESET item. For the first column of COLS "50%,50%", an entry of "30%" gives "30%,70%".
bool FrameSetSpecEntry(View* frame, bool rows, const char* entry) {
  FrameNode* node = FrameNodeOfView(frame);
  DocInfo* page = PageOfNode(frame);
  if (!node || !page || !entry) return false;
  FrameNode* child = nullptr;
  FrameNode* set = EnclosingSet(node, rows, &child);
  if (!set) return false;
  const char* item = page->framesetText + set->tagOffset;
  const char* name = rows ? "ROWS" : "COLS";
  std::vector<std::string> entries = SplitSpec(ItemAttr(item, name));
  if (entries.empty()) {
    ReportInternalError("Could not find ROWS/COLS in frameset");
    return false;
  }
  const size_t index = static_cast<size_t>(rows ? child->row : child->col);
  while (entries.size() <= index) entries.push_back("*");
  // Counted after the padding above, so BalanceSpec judges two-entry sets by the filled-up list.
  const size_t before = entries.size();
  entries[index] = entry;
  BalanceSpec(&entries, before, index);
  const std::string joined = Join(entries);
  const std::string fresh = ItemWithAttr(item, name, joined.c_str());
  // The new item may differ in length from the old one, so the end of the range comes from the old
  // item and the byte count from `fresh`.
  return FramesetReplaceText(page, set->tagOffset, set->tagOffset + html_item_len(item), fresh.data(),
                             static_cast<int32_t>(fresh.size()));
}
