// The paragraph tree builder: which node each block element becomes, the
// implicit nodes HTML leaves out, misplaced elements, split texts, one node
// per preformatted line, open elements carried across nodes, FRAMESET.
#include <cstring>
#include <string>

#include "base/internal_error.h"
#include "base/mem.h"
#include "html/state.h"

namespace {
bool IsList(int c) { return c == TAG_DL || c == TAG_OL || c == TAG_UL; }
bool IsListItem(int c) { return c == TAG_LI || c == TAG_DD || c == TAG_DT; }
bool IsCell(int c) { return c == TAG_TD || c == TAG_TH; }
bool IsSection(int c) { return c == TAG_THEAD || c == TAG_TBODY || c == TAG_TFOOT; }
bool IsTextNode(int c) { return c == TAG_P || c == TAG_CAPTION; }
bool IsTablePart(int c) { return c == TAG_TABLE || c == TAG_TR || c == TAG_COLGROUP || IsSection(c) || IsCell(c); }
bool IsContainer(int c) { return c >= 0x30 && c <= 0x4F; }
bool IsHeadItem(int c) { return c >= 16 && c <= 24 && (c != TAG_SCRIPT || htmlConform); }

bool In(int c, std::initializer_list<int> set) {
  for (int v : set)
    if (v == c) return true;
  return false;
}

// Whether a start item met in a COLGROUP ends it. Only a COL belongs
// there; the table part layout shows nothing else a group holds, so the
// rest (text, a paragraph, a list, a form) goes back to the table, which
// puts it in a cell as it does text met directly in it. Head items, BODY,
// HTML and HEAD make no node and are read where they stand.
bool EndsColgroup(int code) {
  if (code == TAG_COL) return false;
  if (code == TAG_ISINDEX) return true;
  return !(IsHeadItem(code) || code == TAG_BODY || code == TAG_HTML || code == TAG_HEAD);
}

// The code a node gets in that place.
int ChildCode(const Para* parent, int want) {
  if (!parent) return want;
  switch (parent->code) {
    case TAG_TABLE:
      if (In(want, {TAG_THEAD, TAG_TBODY, TAG_TFOOT, TAG_COLGROUP, TAG_CAPTION})) return want;
      return want == TAG_COL ? TAG_COLGROUP : TAG_TBODY;
    case TAG_THEAD: case TAG_TBODY: case TAG_TFOOT:
      return In(want, {TAG_TR, TAG_THEAD, TAG_TBODY, TAG_TFOOT, TAG_COLGROUP, TAG_COL, TAG_CAPTION}) ? want : TAG_TR;
    case TAG_TR:
      return In(want, {TAG_TH, TAG_TD, TAG_TR, TAG_THEAD, TAG_TBODY, TAG_TFOOT, TAG_COLGROUP, TAG_CAPTION}) ? want : TAG_TD;
    case TAG_COLGROUP:
      // Only COLs belong in a COLGROUP; anything else ends it (NextPara).
      // (An implied COL stops at the next block tag and gives it back, so
      // implying one for that tag would make COLs for ever.)
      return want;
    case TAG_UL: case TAG_OL:
      return TAG_LI;
    case TAG_DL:
      return want == TAG_DD ? TAG_DD : TAG_DT;
    default:
      return want;
  }
}

int TextCode(const Para* parent) { return ChildCode(parent, TAG_P); }

bool ListItemOk(const Para* parent) {
  if (!parent) return false;
  if (IsList(parent->code)) return true;
  return IsListItem(parent->code) && parent->parent && IsList(parent->parent->code);
}

bool TablePartOk(const Para* parent) {
  const Para* p = parent;
  while (p && !(IsCell(p->code) || p->code == TAG_TR || IsSection(p->code) ||
                p->code == TAG_CAPTION || p->code == TAG_TABLE))
    p = p->parent;
  if (!p) return false;
  if (IsCell(p->code)) p = p->parent;
  if (p && p->code == TAG_TR) p = p->parent;
  if (p && (IsSection(p->code) || p->code == TAG_CAPTION)) p = p->parent;
  return p && p->code == TAG_TABLE;
}

bool CellOk(const Para* parent) {
  const Para* p = parent;
  while (p && !(IsCell(p->code) || p->code == TAG_TR)) p = p->parent;
  if (!p) return false;
  return p->code == TAG_TR || (p->parent && p->parent->code == TAG_TR);
}

// Whether the element closes this level and belongs to an enclosing one.
bool BelongsAbove(const Para* parent, int code) {
  if (!parent) return false;
  int pc = parent->code;
  bool row = code == TAG_TR, cell = IsCell(code), cap = code == TAG_CAPTION;
  // A COLGROUP is a part of the table as a section is: one that follows a
  // section is written after it and has to be read back there (the end tags
  // of cells, rows and sections close no level).
  bool sec = IsSection(code) || code == TAG_COLGROUP;
  if (IsListItem(code) && IsListItem(pc)) return true;
  if (IsCell(pc) && (row || cell || cap || sec)) return true;
  if (pc == TAG_TR && (row || cap || sec)) return true;
  if (IsSection(pc) && (cap || sec)) return true;
  return false;
}

// Puts the text code at index B of the stack.
void SetAtBase(HtmlState* s, int code, int B) {
  if (!html_tag_has_end(code)) return;
  if (s->depth() <= B)
    s->stack.push_back({code, -1});
  else
    s->stack[static_cast<size_t>(B)] = {code, -1};
}

void PushComments(HtmlState* s, char** comments) {
  if (!comments) return;
  size_t n = 0;
  while (comments[n]) ++n;
  for (size_t i = n; i-- > 0;) {
    int len = html_item_attr_len(comments[i]);
    html_push_bytes(s, comments[i] + 4, static_cast<size_t>(len));
    html_push_item(s, html_item_code(comments[i]), len);
  }
  html_free_list(comments);
}

// Nodes live until the document is freed, so the end of the list added
// to last is remembered: a run of comments before end tags is appended in
// time for its own items.
void AppendList(HtmlState* s, char*** to, char** from) {
  if (!from) return;
  size_t m = 0;
  while (from[m]) ++m;
  html_list_append(&s->nodeListEnd, to, from, m);
  myfree(from);
}

// Comments met before a node, gathered in constant time each; the list is
// made once, for whatever takes them.
struct PendingComments {
  std::vector<char*> items;
  char** Take() {
    if (items.empty()) return nullptr;
    auto* l = static_cast<char**>(myalloc(sizeof(char*) * (items.size() + 1)));
    std::memcpy(l, items.data(), sizeof(char*) * items.size());
    l[items.size()] = nullptr;
    items.clear();
    return l;
  }
};

Para* MakeNode(HtmlState* s, int code, Para* parent, Para* prev, const std::string* attrs,
               bool cont, char** comments) {
  Para* n = html_new_para(s, code, parent);
  if (prev) prev->next = n;
  if (attrs && !attrs->empty()) n->SetAttrs(mystrndup(attrs->data(), attrs->size()));
  if (cont) {
    n->flags |= kParaImplicit;
    if (!n->Attrs() && prev && prev->Attrs()) n->SetAttrs(mystrdup(prev->Attrs()));
  }
  n->SetItemsBefore(comments);
  return n;
}

void BodyInBody(HtmlState* s, int len) {
  std::string attrs;
  html_read_attrs(s, len, &attrs);
  HtmlDoc* doc = s->doc;
  if (doc->bodyAttrs) html_doc_list_add(s, &doc->oldBodyAttrs, doc->bodyAttrs);
  doc->bodyAttrs = mystrndup(attrs.data(), attrs.size());
  if (s->flags & kStBodyImplied) {
    html_report(s, 20, TAG_BODY);
    s->flags &= ~kStBodyImplied;
  } else {
    html_report(s, 15, TAG_BODY);
  }
  if (s->depth() && s->top() == TAG_BODY) s->stack.pop_back();
}

void HtmlHeadInBody(HtmlState* s, int code, int len) {
  html_skip_attrs(s, len);
  html_report(s, (s->flags & kStBodyImplied) ? 20 : 15, code);
  if (s->depth() && s->top() == code) s->stack.pop_back();
}

// A block start item whose header was read (step 2.3).
Para* Block(HtmlState* s, int code, int len, Para* parent, Para* prev, bool cont, int B,
            char** comments) {
  std::string attrs;
  if (code == TAG_FORM && parent && parent->code == TAG_TABLE && !parent->child && !prev) {
    html_read_attrs(s, len, &attrs);
    Para* table = html_new_para(s, TAG_TABLE, parent);
    table->SetAttrs(parent->Attrs());
    parent->SetAttrs(attrs.empty() ? nullptr : mystrndup(attrs.data(), attrs.size()));
    parent->code = TAG_FORM;
    parent->child = table;
    table->SetItemsBefore(comments);
    int t = -1, f = -1;
    for (int i = s->depth() - 1; i >= 0; --i) {
      int c = s->stack[static_cast<size_t>(i)].code;
      if (c == TAG_FORM && f < 0) f = i;
      if (c == TAG_TABLE && t < 0) t = i;
    }
    if (t >= 0 && f >= 0) std::swap(s->stack[static_cast<size_t>(t)].code, s->stack[static_cast<size_t>(f)].code);
    html_report(s, 19, TAG_FORM);
    return table;
  }
  // A caption or column group met in a block of a cell (a CENTER, a list,
  // a FORM) belongs to the table as one met in the cell itself does: the
  // levels up to the cell end for it before a list could wrap it in an
  // item. Left where it was met, a caption would be laid out as a cell
  // outside any table.
  if ((code == TAG_CAPTION || code == TAG_COLGROUP) && parent && !IsTablePart(parent->code) &&
      TablePartOk(parent)) {
    html_push_item(s, code, len);
    PushComments(s, comments);
    return prev;
  }
  int cc = ChildCode(parent, code);
  if (cc != code) {
    bool swap = (cc == TAG_LI && (code == TAG_DD || code == TAG_DT)) ||
                ((cc == TAG_DD || cc == TAG_DT) && code == TAG_LI);
    if (swap)
      html_skip_attrs(s, len);
    else
      html_push_item(s, code, len);
    return MakeNode(s, cc, parent, prev, nullptr, cont, comments);
  }
  bool ok = true;
  if (IsListItem(code))
    ok = ListItemOk(parent);
  else if (In(code, {TAG_TR, TAG_CAPTION, TAG_COLGROUP, TAG_COL, TAG_THEAD, TAG_TBODY, TAG_TFOOT}))
    ok = TablePartOk(parent) && (code != TAG_COL || (parent && parent->code == TAG_COLGROUP));
  else if (IsCell(code))
    ok = CellOk(parent);
  if (!ok) {
    html_read_attrs(s, len, &attrs);
    if (s->depth() > B) s->stack.resize(static_cast<size_t>(B));
    int tc = TextCode(parent);
    if (html_tag_has_end(tc)) s->stack.push_back({tc, -1});
    return MakeNode(s, tc, parent, prev, &attrs, cont, comments);
  }
  if (BelongsAbove(parent, code)) {
    html_push_item(s, code, len);
    PushComments(s, comments);
    return prev;
  }
  html_read_attrs(s, len, &attrs);
  if (html_tag_has_end(code)) {
    OpenEntry e{code, -1};
    if (s->depth() > B && s->top() == code) e = s->stack.back();
    if (s->depth() > B) s->stack.resize(static_cast<size_t>(B));
    s->stack.push_back(e);
  } else if (s->depth() > B) {
    s->stack.resize(static_cast<size_t>(B));
  }
  return MakeNode(s, code, parent, prev, &attrs, cont, comments);
}

void ReportTooComplex(HtmlState* s) {
  if (s->flags & kStTooComplex) return;
  s->flags |= kStTooComplex;
  ReportInternalError("This page is too complex");
}

// At the nesting limit a block start item is dropped, with the open entry
// the tokenizer made for it, and its content is read into text nodes of
// the level. No node at the limit has children, so the page written and
// read again nests no deeper and comes back the same; and every node made
// there takes input of its own.
void DropBlockStart(HtmlState* s, int code, int len) {
  ReportTooComplex(s);
  html_skip_attrs(s, len);
  if (!html_tag_has_end(code)) return;
  for (size_t i = s->stack.size(); i-- > 0;)
    if (s->stack[i].code == code && s->stack[i].offset < 0) {
      s->stack.erase(s->stack.begin() + static_cast<long>(i));
      return;
    }
}

// The next node of a level, or prev when the level has ended (step 2).
Para* NextPara(HtmlState* s, Para* parent, Para* prev, bool parentPre, bool cont, int B) {
  PendingComments comments;
  // At the nesting limit only text nodes are made (see html_build_paras).
  const bool atLimit = s->levels >= kMaxNestLevels;
  int textCode = atLimit ? TAG_P : TextCode(parent);
  const bool colgroup = parent && parent->code == TAG_COLGROUP;
  bool collect = colgroup || !(parentPre && textCode == TAG_P);
  for (;;) {
    if (collect) {
      int len = 0;
      while (html_peek(s, &len, nullptr) == 256 + TAG_COMMENT) {
        html_next_token(s);
        html_read_header(s, &len);
        std::string text;
        html_read_attrs(s, len, &text);
        comments.items.push_back(html_item_string(TAG_COMMENT, text));
      }
    }
    int t = html_next_token(s);
    if (t < 0) {
      PushComments(s, comments.Take());
      return prev;
    }
    if (t != kTagByte) {
      // White space between nodes is layout of the source, not a paragraph;
      // between COLs it is that even in preformatted text.
      if ((!parentPre || colgroup) && html_isspace(t)) continue;
      html_push_token(s, t);
      if (colgroup) {
        PushComments(s, comments.Take());
        return prev;
      }
      SetAtBase(s, textCode, B);
      return MakeNode(s, textCode, parent, prev, nullptr, cont, comments.Take());
    }
    int len = 0;
    int code = html_read_header(s, &len);
    if (code == TAG_A && !cont && !htmlConform && s->pendingAnchor.empty()) {
      std::string attrs;
      html_read_attrs(s, len, &attrs);
      if (html_find_attr(attrs.data(), len, code, nullptr, 0, "HREF", nullptr)) {
        char* item = html_item_string(TAG_A, attrs);
        s->pendingAnchor.assign(item, attrs.size() + 4);
        myfree(item);
        if (s->depth() && s->top() == TAG_A) s->stack.pop_back();
        continue;
      }
      html_push_bytes(s, attrs.data(), attrs.size());
      html_push_item(s, code, len);
      html_next_token(s);
      html_read_header(s, &len);
    }
    if (code == TAG_FRAMESET || code == TAG_NOFRAMES) {
      html_push_item(s, code, len);
      PushComments(s, comments.Take());
      return prev;
    }
    if (code == TAG_END) {
      if (!comments.items.empty()) {
        char** taken = comments.Take();
        if (prev) AppendList(s, &prev->ExtraMut().itemsBeforeEnd, taken);
        else if (parent) AppendList(s, &parent->ExtraMut().itemsBeforeEnd, taken);
        else {
          // Nothing to hang them on: they join the comments after the document.
          for (char** c = taken; *c; ++c)
            html_doc_list_add(s, &s->doc->outerComments, mystrndup(*c + 4, static_cast<size_t>(html_item_attr_len(*c))));
          html_free_list(taken);
        }
      }
      // Which level an end item belongs to is told by where its entry lies
      // on the stack, not by its code alone: nested elements of one code
      // (a PRE inside a PRE) would be mistaken for each other.
      int top = s->top();
      int index = s->depth() - 1;
      bool up = parent && index < B && top != parent->code;
      if (up) {
        html_push_item(s, code, len);
        return prev;
      }
      html_pop_end(s, len, top);
      if (s->depth() >= B) continue;
      return prev;
    }
    if (colgroup && EndsColgroup(code)) {
      html_push_item(s, code, len);
      PushComments(s, comments.Take());
      return prev;
    }
    if (atLimit && (code == TAG_ISINDEX || html_is_block(code))) {
      // What follows starts a node of its own, as a written P tag says.
      DropBlockStart(s, code, len);
      cont = false;
      continue;
    }
    if (code == TAG_ISINDEX) {
      // The form takes its place as a FORM would: inside a table or a list
      // in the cell or item made for it, which the writer can write.
      int cc = ChildCode(parent, TAG_FORM);
      if (cc != TAG_FORM) {
        html_push_item(s, code, len);
        return MakeNode(s, cc, parent, prev, nullptr, cont, comments.Take());
      }
      std::string attrs;
      html_read_attrs(s, len, &attrs);
      Para* form = MakeNode(s, TAG_FORM, parent, prev, nullptr, false, comments.Take());
      html_make_isindex_form(s, form, attrs.c_str());
      return form;
    }
    if (IsHeadItem(code)) {
      if (s->errorCb) html_report(s, 11, code);
      html_read_head_item(s, code, len);
      continue;
    }
    if (code == TAG_BODY) {
      BodyInBody(s, len);
      continue;
    }
    // A stray HTML or HEAD between nodes makes no text of its own.
    if (code == TAG_HTML || code == TAG_HEAD) {
      HtmlHeadInBody(s, code, len);
      continue;
    }
    // A block with a start tag of its own never continues the line before it.
    if (html_is_block(code)) return Block(s, code, len, parent, prev, false, B, comments.Take());
    // A text-level item (or HTML, HEAD) begins a text node.
    html_push_item(s, code, len);
    if (html_tag_has_end(textCode)) {
      if (html_tag_has_end(code) && s->depth() == B + 1)
        s->stack.insert(s->stack.end() - 1, OpenEntry{textCode, -1});
      else
        SetAtBase(s, textCode, B);
    }
    return MakeNode(s, textCode, parent, prev, nullptr, cont, comments.Take());
  }
}

// Reads a text node (step 3); true when the next node continues it.
// Outside preformatted text, a run of plain bytes in the block read (none
// of them a tag's, an entity's or a byte the tokenizer turns into another)
// goes into the text as the loop below would take it one byte at a time:
// up to where the length limits stop that loop, which then takes over.
void TakePlainRun(HtmlState* s, std::string* buf, int open, bool* lastWs) {
  if (!s->pushback.empty() || s->haveChar || s->blockPos >= s->blockCount) return;
  const int64_t room = std::min<int64_t>(kParaSplitLength + 1 - static_cast<int64_t>(buf->size()),
                                         kMaxTaggedText - 1 - 5 * int64_t{open} - static_cast<int64_t>(buf->size()));
  if (room <= 0) return;
  const char* from = s->block.data() + s->blockPos;
  const int64_t left = std::min<int64_t>(room, s->blockCount - s->blockPos);
  int64_t n = 0;
  while (n < left) {
    const unsigned char c = static_cast<unsigned char>(from[n]);
    if (c == 0 || c >= 0x7F || c == '&' || c == '<') break;
    ++n;
  }
  if (n == 0) return;
  buf->append(from, static_cast<size_t>(n));
  s->blockPos += static_cast<int>(n);
  s->bytesIn += n;
  *lastWs = html_isspace(static_cast<unsigned char>(from[n - 1]));
}

bool ReadText(HtmlState* s, Para* node, Para* prev, int B, bool cont) {
  bool pre = html_in_pre(node);
  s->filling = node;
  s->fillCount = 0;
  // One buffer serves every text of the parse, so that reading a text
  // allocates only the node's own copy.
  std::string local;
  const bool shared = !s->textBufBusy;
  std::string& buf = shared ? s->textBuf : local;
  buf.clear();
  s->textBufBusy = true;
  size_t lastItemEnd = 0;
  bool lastWs = false;
  int open = 0;  // entries above the node's own whose start items lie in buf
  auto fits = [&](size_t n) {
    return buf.size() + n + 5 * static_cast<size_t>(open) + 1 <= static_cast<size_t>(kMaxTaggedText);
  };
  auto appendEnd = [&](int code) {
    char e[5] = {static_cast<char>(kTagByte), 0, 1, static_cast<char>(TAG_END), static_cast<char>(code)};
    buf.append(e, 5);
    lastItemEnd = buf.size();
  };
  // 3.2: reopened elements.
  bool reopen = cont && prev && prev->text;
  if (reopen) {
    for (int i = B + 1; i < s->depth(); ++i) {
      OpenEntry& e = s->stack[static_cast<size_t>(i)];
      if (e.offset < 0) break;
      const char* item = prev->text + e.offset;
      bool good = e.offset + 4 <= prev->length && static_cast<unsigned char>(item[0]) == kTagByte &&
                  e.offset + html_item_len(item) <= prev->length;
      const size_t cost = static_cast<size_t>(html_item_len(item)) + 5;
      const bool withinBudget =
          s->reopenedBytes + cost <= kReopenBytesPerInputByte * s->bytesIn + kReopenAllowance;
      if (!good || !fits(cost) || !withinBudget) {
        s->stack.resize(static_cast<size_t>(i));
        break;
      }
      s->reopenedBytes += cost;
      e.offset = static_cast<int>(buf.size());
      buf.append(item, static_cast<size_t>(html_item_len(item)));
      lastItemEnd = buf.size();
      ++open;
    }
  } else {
    // Elements left open by a preformatted line that nothing continued
    // were closed in that line's text already.
    for (int i = s->depth() - 1; i > B; --i)
      if (s->stack[static_cast<size_t>(i)].offset >= 0) s->stack.erase(s->stack.begin() + static_cast<long>(i));
  }
  if (!reopen && !s->pendingAnchor.empty()) {
    int off = static_cast<int>(buf.size());
    buf += s->pendingAnchor;
    lastItemEnd = buf.size();
    if (s->depth() <= B + 1)
      s->stack.push_back({TAG_A, off});
    else
      s->stack.insert(s->stack.end() - 1, OpenEntry{TAG_A, off});
    ++open;
  }
  // A TEXTAREA of this text (one left open outside it, as a body read
  // inside a frameset can find, does not count).
  auto inTextarea = [&] { return s->top() == TAG_TEXTAREA && s->stack.back().offset >= 0; };
  bool atStart = true;
  bool lineEnd = false;
  int keepCode = -1;  // a start item given back whose entry stays open
  for (;;) {
    s->fillCount = static_cast<int>(buf.size());
    if (!pre && !atStart) TakePlainRun(s, &buf, open, &lastWs);
    int t = html_next_token(s);
    if (t < 0) break;
    if (t != kTagByte) {
      bool crlf = t == '\r' || t == '\n';
      // White space that opens a text outside preformatted elements takes
      // no room on the line; the writer's indentation after a start tag is
      // of this kind, and is not read into the text.
      if (atStart && html_isspace(t) && !pre && !inTextarea()) continue;
      if (pre && crlf && !In(s->top(), {TAG_TEXTAREA, TAG_SELECT, TAG_A, TAG_SCRIPT, TAG_STYLE})) {
        for (int i = s->depth() - 1; i > B; --i) {
          const OpenEntry& e = s->stack[static_cast<size_t>(i)];
          if (e.offset >= 0) appendEnd(e.code);
        }
        if (t == '\r') {
          int u = html_next_token(s);
          if (u != '\n' && u >= 0) html_push_token(s, u);
        }
        lineEnd = true;
        break;
      }
      if (buf.size() > static_cast<size_t>(kParaSplitLength) || !fits(1)) {
        html_push_token(s, t);
        break;
      }
      buf.push_back(static_cast<char>(t));
      lastWs = html_isspace(t);
      atStart = false;
      continue;
    }
    int len = 0;
    int code = html_read_header(s, &len);
    if (buf.size() > static_cast<size_t>(kParaSplitLength)) {
      html_push_item(s, code, len);
      if (code != TAG_END && html_tag_has_end(code)) keepCode = code;
      break;
    }
    if (code == TAG_END) {
      int ended = s->pushback.empty() ? -1 : s->pushback.back();
      if (html_is_block(ended) || s->depth() == B + 1 || s->depth() <= B) {
        if (s->depth() && ended == s->top()) {
          html_next_token(s);
          html_skip_attrs(s, len - 1);
          s->stack.pop_back();
        } else {
          html_push_item(s, code, len);
        }
        break;
      }
      html_next_token(s);
      html_skip_attrs(s, len - 1);
      if (s->stack.back().offset >= 0) --open;
      s->stack.pop_back();
      appendEnd(ended);
      lastWs = false;
      atStart = false;
      continue;
    }
    if (html_is_block(code) || code == TAG_ISINDEX) {
      if (s->errorCb && s->depth() >= 2 && s->depth() != B + 2)
        html_report(s, 3, s->stack[s->stack.size() - 2].code);
      if (!htmlConform && s->pendingAnchor.empty()) {
        int inner = -1;
        for (size_t i = s->stack.size(); i-- > 0;)
          if (s->stack[i].code != code) {
            inner = s->stack[i].code;
            break;
          }
        if (inner == TAG_A) {
          // The last item of this text.
          size_t pos = 0, last = std::string::npos;
          while (pos < buf.size()) {
            if (static_cast<unsigned char>(buf[pos]) == kTagByte) {
              last = pos;
              pos += 4 + static_cast<size_t>(html_item_attr_len(buf.data() + pos));
            } else {
              ++pos;
            }
          }
          if (last != std::string::npos && static_cast<unsigned char>(buf[last + 3]) == TAG_A)
            s->pendingAnchor = buf.substr(last, 4 + static_cast<size_t>(html_item_attr_len(buf.data() + last)));
        }
      }
      html_push_item(s, code, len);
      if (html_tag_has_end(code)) keepCode = code;
      break;
    }
    if (code == TAG_FRAMESET || code == TAG_NOFRAMES) {
      // These end the body's levels wherever they stand, as they do between
      // nodes; kept inside a text they would not be read back there.
      html_push_item(s, code, len);
      keepCode = code;
      break;
    }
    if (IsHeadItem(code)) {
      if (s->errorCb) html_report(s, 11, code);
      html_read_head_item(s, code, len);
      continue;
    }
    if (code == TAG_BODY) {
      BodyInBody(s, len);
      continue;
    }
    if (code == TAG_HTML || code == TAG_HEAD) {
      HtmlHeadInBody(s, code, len);
      continue;
    }
    bool hasEnd = html_tag_has_end(code) != 0;
    if (!fits(4 + static_cast<size_t>(len) + (hasEnd ? 5 : 0))) {
      html_push_item(s, code, len);
      if (hasEnd) keepCode = code;
      html_report(s, 17, 255);
      break;
    }
    int at = static_cast<int>(buf.size());
    char h[4] = {static_cast<char>(kTagByte), static_cast<char>(len >> 8), static_cast<char>(len & 0xFF),
                 static_cast<char>(code)};
    buf.append(h, 4);
    std::string attrs;
    html_read_attrs(s, len, &attrs);
    buf += attrs;
    lastItemEnd = buf.size();
    lastWs = false;
    atStart = false;
    if (hasEnd) {
      int start = B + 1;
      for (int i = s->depth() - 1; i > B; --i)
        if (s->stack[static_cast<size_t>(i)].offset >= 0) {
          start = i + 1;
          break;
        }
      bool found = false;
      for (int i = start; i < s->depth(); ++i)
        if (s->stack[static_cast<size_t>(i)].code == code && s->stack[static_cast<size_t>(i)].offset < 0) {
          s->stack[static_cast<size_t>(i)].offset = at;
          ++open;
          found = true;
          break;
        }
      if (!found) html_internal(s, "HTML Tag nest offset quite wrong");
    }
  }
  // 3.5: the end of the text.
  if (!pre && !inTextarea() && lastWs)
    while (buf.size() > lastItemEnd && html_isspace(static_cast<unsigned char>(buf.back()))) buf.pop_back();
  if (!lineEnd) {
    bool keep = keepCode >= 0 && s->depth() > B && s->top() == keepCode && s->stack.back().offset < 0;
    OpenEntry kept{};
    if (keep) {
      kept = s->stack.back();
      s->stack.pop_back();
    }
    while (s->depth() > B) {
      OpenEntry e = s->stack.back();
      s->stack.pop_back();
      if (e.offset >= 0) appendEnd(e.code);
    }
    if (keep) s->stack.push_back(kept);
  }
  myfree(node->text);
  node->text = static_cast<char*>(myalloc(buf.size() + 2));
  if (!buf.empty()) std::memcpy(node->text, buf.data(), buf.size());
  node->length = static_cast<uint16_t>(buf.size());
  node->capacity = static_cast<uint16_t>(buf.size() + 1);
  s->filling = nullptr;
  if (shared) s->textBufBusy = false;
  return lineEnd;
}

// A COL has no content: white space and stray end items of text-level
// elements after it are skipped up to the next start item, character or
// end item of a block (given back). Text and text-level elements are
// given back too, for the table to put in a cell: skipped, they were lost.
void SkipCol(HtmlState* s) {
  for (;;) {
    int t = html_next_token(s);
    if (t < 0) return;
    if (t != kTagByte) {
      if (html_isspace(t)) continue;
      html_push_token(s, t);
      return;
    }
    int len = 0;
    int code = html_read_header(s, &len);
    int ended = code == TAG_END && !s->pushback.empty() ? s->pushback.back() : -1;
    if (code != TAG_END || (ended >= 0 && ended <= 0x53)) {
      html_push_item(s, code, len);
      return;
    }
    html_skip_attrs(s, len);
    if (code == TAG_END && s->depth() && s->top() == ended) s->stack.pop_back();
  }
}

Para* AddChild(HtmlState* s, Para* parent, int code) {
  Para* n = html_new_para(s, code, parent);
  if (!parent->child) {
    parent->child = n;
  } else {
    Para* last = parent->child;
    while (last->next) last = last->next;
    last->next = n;
  }
  return n;
}

// Adds the chain of nodes, each the child of the one before, below node at
// that depth. Past the nesting limit only a text node may stand, so the
// chain ends before a container there: what the page nests is what it
// nests when written and read again.
void AddChain(HtmlState* s, Para* node, int depth, std::initializer_list<int> codes) {
  for (int code : codes) {
    if (++depth >= kMaxNestLevels && IsContainer(code)) return;
    node = AddChild(s, node, code);
  }
}

void DefaultChildren(HtmlState* s, Para* node, int depth) {
  if (node->child) return;
  switch (node->code) {
    case TAG_DL: AddChain(s, node, depth, {TAG_DT, TAG_P}); break;
    case TAG_OL: case TAG_UL: AddChain(s, node, depth, {TAG_LI, TAG_P}); break;
    case TAG_TABLE: AddChain(s, node, depth, {TAG_TBODY, TAG_TR, TAG_TD, TAG_P}); break;
    // A section holds rows: a P directly in it would be written as nothing
    // and read back as a row, a cell and a P.
    case TAG_THEAD: case TAG_TBODY: case TAG_TFOOT: AddChain(s, node, depth, {TAG_TR, TAG_TD, TAG_P}); break;
    case TAG_TR: case TAG_COLGROUP: case TAG_COL: break;
    default: AddChain(s, node, depth, {TAG_P}); break;
  }
}

void Renumber(Para* root) {
  int id = root->id;
  Para* p = root;
  for (;;) {
    p->id = id++;
    if (p->child) {
      p = p->child;
      continue;
    }
    while (p != root && !p->next) p = p->parent;
    if (p == root) return;
    p = p->next;
  }
}

void TableFixes(HtmlState* s, Para* table, int depth) {
  bool onlyHeads = table->child != nullptr;
  for (Para* c = table->child; c; c = c->next)
    if (c->code != TAG_COLGROUP && c->code != TAG_CAPTION) onlyHeads = false;
  if (onlyHeads) AddChain(s, table, depth, {TAG_TBODY, TAG_TR, TAG_TD, TAG_P});
  Para* before = nullptr;
  for (Para* c = table->child; c; before = c, c = c->next) {
    if (c->code != TAG_CAPTION) continue;
    if (before) {
      before->next = c->next;
      c->next = table->child;
      table->child = c;
      html_report(s, 18, TAG_TABLE);
      Renumber(table);
    }
    break;
  }
}
}  // namespace

Para* html_new_para(HtmlState* s, int code, Para* parent) {
  Para* p = ParaAlloc();
  p->parent = parent;
  p->code = static_cast<uint8_t>(code);
  p->id = s->nextId++;
  if (IsTextNode(code)) {
    p->text = static_cast<char*>(myalloc(11));
    p->capacity = 10;
  }
  return p;
}

Para* html_build_paras(HtmlState* s, Para* parent) {
  ++s->levels;
  bool parentPre = parent && html_in_pre(parent);
  if (!parentPre) html_skip_ws_tokens(s);
  int B = s->depth();
  int len = 0;
  int t = html_peek(s, &len, nullptr);
  if (t >= 256 && t - 256 != TAG_END && t - 256 == s->top()) B = s->depth() - 1;
  Para* first = nullptr;
  Para* prev = nullptr;
  bool cont = false;
  for (;;) {
    Para* node = NextPara(s, parent, prev, parentPre, cont, B);
    if (node == prev) break;
    Para* before = prev;
    bool continues = cont;
    cont = false;
    if (!first) first = node;
    prev = node;
    if (node->code == TAG_COL) {
      SkipCol(s);
    } else if (node->flags & kParaFromIsindex) {
      // Its content is made already.
    } else if (IsTextNode(node->code)) {
      cont = ReadText(s, node, before, B, continues && (node->flags & kParaImplicit));
    } else if (IsContainer(node->code)) {
      bool stop = false;
      if (s->levels >= kMaxNestLevels) {
        ReportTooComplex(s);
        stop = true;
      } else {
        Para* children = html_build_paras(s, node);
        if (!node->child) node->child = children;
      }
      DefaultChildren(s, node, s->levels);
      if (node->code == TAG_TABLE) TableFixes(s, node, s->levels);
      if (stop) break;
    }
  }
  --s->levels;
  return first;
}

int html_read_frameset(HtmlState* s, int attrLen) {
  std::string fs;
  auto appendItem = [&](int code, const std::string& attrs) -> bool {
    if (fs.size() + 4 + attrs.size() + 1 > static_cast<size_t>(kMaxTaggedText)) return false;
    char h[4] = {static_cast<char>(kTagByte), static_cast<char>(attrs.size() >> 8),
                 static_cast<char>(attrs.size() & 0xFF), static_cast<char>(code)};
    fs.append(h, 4);
    fs += attrs;
    return true;
  };
  std::string attrs;
  html_read_attrs(s, attrLen, &attrs);
  appendItem(TAG_FRAMESET, attrs);
  int nesting = 1;
  // White space is kept as the indenting writer gives it back: none after
  // an item (a line end and the indentation follow it there) and one blank
  // for a run; so the white space of the written text, read again, does
  // not make the frameset text longer with each save. Script and style
  // content stays as it is.
  bool afterItem = true, afterBlank = false, raw = false;
  while (nesting > 0) {
    int t = html_next_token(s);
    if (t < 0) break;
    if (t != kTagByte) {
      if (!raw && html_isspace(t) && (afterItem || afterBlank)) continue;
      afterBlank = !raw && html_isspace(t);
      afterItem = false;
      if (fs.size() + 2 > static_cast<size_t>(kMaxTaggedText)) {
        html_push_token(s, t);
        html_report(s, 17, 255);
        break;
      }
      fs.push_back(static_cast<char>(t));
      continue;
    }
    int len = 0;
    int code = html_read_header(s, &len);
    afterItem = true;
    afterBlank = false;
    if (code == TAG_END) {
      std::string a;
      html_read_attrs(s, len, &a);
      int ended = a.empty() ? -1 : static_cast<unsigned char>(a[0]);
      if (ended == TAG_SCRIPT || ended == TAG_STYLE) raw = false;
      if (ended != s->top()) {
        // An end tag for an element further down the stack closes the ones
        // above it first, as the tokenizer does when it reads such a tag; one
        // for an element not open at all (the tokenizer would make nothing of
        // it when the text is read again) is dropped.
        int at = -1;
        for (int i = s->depth() - 1; i >= 0 && at < 0; --i)
          if (s->stack[static_cast<size_t>(i)].code == ended) at = i;
        if (at >= 0)
          for (int i = at; i < s->depth(); ++i) {
            html_push_token(s, s->stack[static_cast<size_t>(i)].code);
            html_push_item(s, TAG_END, 1);
          }
        continue;
      }
      if (!appendItem(TAG_END, a)) {
        html_push_bytes(s, a.data(), a.size());
        html_push_item(s, code, len);
        html_report(s, 17, 255);
        break;
      }
      if (s->depth() && s->top() == ended) s->stack.pop_back();
      if (ended != TAG_FRAMESET && ended != TAG_NOFRAMES && s->errorCb)
        html_report(s, 3, s->depth() ? s->top() : 255);
      if (ended == TAG_FRAMESET) --nesting;
      continue;
    }
    if (code == TAG_BODY || code == TAG_NOFRAMES || html_is_block(code)) {
      // A body inside the frameset: parse it right here.
      std::string aside;
      aside.swap(fs);
      if (code == TAG_NOFRAMES) {
        s->doc->flags |= kDocNoframes;
        html_skip_attrs(s, len);
      } else {
        html_push_item(s, code, len);
      }
      std::vector<OpenEntry> saved = s->stack;
      int topCode = s->top();
      s->stack.clear();
      s->stack.push_back({TAG_HTML, -1});
      if (topCode != TAG_FRAMESET && topCode >= 0) s->stack.push_back({topCode, -1});
      unsigned implied = s->flags & kStBodyImplied;
      s->flags &= ~kStBodyImplied;
      html_parse_body(s);
      s->flags = (s->flags & ~kStBodyImplied) | implied;
      fs.swap(aside);
      size_t depth = saved.size();
      if (topCode != TAG_FRAMESET && depth) --depth;
      saved.resize(depth);
      for (size_t i = 1; i < saved.size(); ++i) saved[i] = {TAG_FRAMESET, -1};
      s->stack = saved;
      int l2 = 0, ended = 0;
      if (html_peek(s, &l2, &ended) == 256 + TAG_END && ended == TAG_NOFRAMES) {
        html_next_token(s);
        html_read_header(s, &l2);
        html_skip_attrs(s, l2);
      }
      continue;
    }
    std::string a;
    html_read_attrs(s, len, &a);
    if (!appendItem(code, a)) {
      html_push_bytes(s, a.data(), a.size());
      html_push_item(s, code, len);
      html_report(s, 17, 255);
      break;
    }
    if (code == TAG_FRAMESET) ++nesting;
    if (code == TAG_SCRIPT || code == TAG_STYLE) raw = true;
  }
  // A second FRAMESET after the first is kept behind it.
  std::string whole;
  if (s->doc->frameset) whole.assign(s->doc->frameset, static_cast<size_t>(html_text_len(s->doc->frameset)));
  whole += fs;
  if (whole.size() > static_cast<size_t>(kMaxTaggedText - 1)) whole.resize(static_cast<size_t>(html_text_len(s->doc->frameset)));
  myfree(s->doc->frameset);
  s->doc->frameset = static_cast<char*>(myalloc(whole.size() + 1));
  std::memcpy(s->doc->frameset, whole.data(), whole.size());
  return static_cast<int>(fs.size());
}
