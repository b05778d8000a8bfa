// The parser's outer steps: entry points, leading comments, HTML and HEAD,
// head items, the title, SCRIPT and STYLE, the frameset check, trailing
// content and the ISINDEX form.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/mem.h"
#include "platform/toolkit/xvt_dm.h"
#include "html/state.h"

namespace {
// Turns a page's tokens into an HtmlDoc. The html_parse functions put the caller's reader into a
// fresh HtmlState, and Run prepares tables and document before ParseDocument takes comments, head,
// body and trailing content in page order. A step that meets something belonging to a later step
// gives it back to the pushback, which is how control passes on. The stack of open elements is
// shared with the tokenizer and the tree builder, and HTML or BODY entries the page left out are
// put into it here. Irregularities go through html_record to the callback or the document's error
// lists.
const char kIsindexPrompt[] = "This is a searchable index. Enter search keywords:";

// Keeps two parallel arrays, codes and their arguments. The length is counted on the codes alone,
// because an argument may be 0 (the code of HTML) while a code of 0 ends the list. A null list
// counts as empty.
void AddCode(uint16_t** codes, uint8_t** args, int code, int arg) {
  size_t n = 0;
  while (*codes && (*codes)[n]) ++n;
  // One place for the new entry and one for the terminating 0: a first call has n = 0 and asks for
  // two.
  auto* c = static_cast<uint16_t*>(myrealloc(*codes, sizeof(uint16_t) * (n + 2)));
  auto* a = static_cast<uint8_t*>(myrealloc(*args, n + 2));
  if (!c || !a) xvt_dm_post_fatal_exit("out of memory");
  c[n] = static_cast<uint16_t>(code);
  c[n + 1] = 0;
  a[n] = static_cast<uint8_t>(arg);
  a[n + 1] = 0;
  *codes = c;
  *args = a;
}

// The copy is made before the old string is freed, so value may point into the field being
// replaced.
void SetString(char** field, const char* value) {
  char* copy = mystrdup(value);
  myfree(*field);
  *field = copy;
}

// Removes the innermost entry of that code.
bool RemoveEntry(HtmlState* s, int code) {
  for (size_t i = s->stack.size(); i-- > 0;)
    if (s->stack[i].code == code) {
      s->stack.erase(s->stack.begin() + static_cast<long>(i));
      return true;
    }
  return false;
}

// Finds the outermost HTML entry. The -1 for none suits the callers, which insert at the result
// plus one and so land at the bottom of the stack.
int HtmlIndex(HtmlState* s) {
  for (size_t i = 0; i < s->stack.size(); ++i)
    if (s->stack[i].code == TAG_HTML) return static_cast<int>(i);
  return -1;
}

// The body has begun inside the head: its HEAD entry becomes BODY.
void HeadBecomesBody(HtmlState* s) {
  // This flag keeps html_parse_body from inserting a second BODY entry, and lets ParseDocument
  // close this one at the end without reporting it.
  s->flags |= kStBodyImplied;
  for (size_t i = s->stack.size(); i-- > 0;)
    if (s->stack[i].code == TAG_HEAD) {
      s->stack[i].code = TAG_BODY;
      return;
    }
  // With no HEAD entry left to rename, BODY goes directly above HTML, below whatever else is open.
  int h = HtmlIndex(s);
  s->stack.insert(s->stack.begin() + (h + 1), OpenEntry{TAG_BODY, -1});
}

// Collects comment items (white space between them skipped) into the list,
// stopping at one that begins with "--#" when asked.
void CollectComments(HtmlState* s, char*** list, bool stopAtSsi) {
  for (;;) {
    html_skip_ws_tokens(s);
    int len = 0;
    int t = html_peek(s, &len, nullptr);
    // The token was peeked at, not taken, so anything but a comment stays for the caller.
    if (t != 256 + TAG_COMMENT) return;
    html_next_token(s);
    html_read_header(s, &len);
    std::string text;
    html_read_attrs(s, len, &text);
    if (stopAtSsi && text.compare(0, 3, "--#") == 0) {
      // The pushback gives out its last byte first, so the attribute bytes go back before the
      // header that must precede them. The comment can then be read again as if untouched.
      html_push_bytes(s, text.data(), text.size());
      html_push_item(s, TAG_COMMENT, len);
      // Tells the loop in ParseDocument that this comment belongs to the body. Without the flag
      // the loop would collect again, stop at the same comment and make no progress.
      s->flags |= kStSsiComment;
      return;
    }
    html_doc_list_add(s, list, mystrndup(text.data(), text.size()));
  }
}

// Gathers the title's characters with each run of white space made one space. Tags inside are
// dropped and recorded as error 14, but their text stays: "a <B>b</B> c" gives "a b c". At the end
// of the input the title is what was read so far.
void ReadTitle(HtmlState* s) {
  int base = s->depth();  // TITLE is the top entry
  std::string title;
  bool lastSpace = false;
  for (;;) {
    int t = html_next_token(s);
    if (t < 0) break;
    if (t != kTagByte) {
      if (html_isspace(t)) {
        if (!lastSpace) title.push_back(' ');
        lastSpace = true;
      } else {
        title.push_back(static_cast<char>(t));
        lastSpace = false;
      }
      continue;
    }
    int len = 0;
    int code = html_read_header(s, &len);
    // The first attribute byte of an end item is the code of the element it ends; the rest, len -
    // 1 bytes, is skipped.
    if (code == TAG_END) {
      int ended = html_next_token(s);
      html_skip_attrs(s, len - 1);
      // A depth above base means an element opened inside the title is still open, so this end tag
      // closes that one, whatever it names. At base depth any end tag ends the title.
      if (s->depth() > base) {
        s->stack.pop_back();
        continue;
      }
      if (s->depth() && s->top() == ended) s->stack.pop_back();
      else RemoveEntry(s, TAG_TITLE);
      break;
    }
    html_skip_attrs(s, len);
    html_record(s, 14, code);
  }
  // With several TITLE elements the last one wins. The earlier string itself moves to oldTitles,
  // so it must not be freed here.
  if (s->doc->title) html_doc_list_add(s, &s->doc->oldTitles, s->doc->title);
  s->doc->title = mystrndup(title.data(), title.size());
}

// SCRIPT or STYLE read whole: start item, content (characters exactly as
// the page had them, see the tokenizer), end item.
std::string Capture(HtmlState* s, int code, const std::string& attrs) {
  std::string out;
  // An item's header is the tag byte, the attribute length with its high byte first, and the code.
  // A length of 300 is written as 1 and 44.
  char head[4] = {static_cast<char>(kTagByte), static_cast<char>(attrs.size() >> 8),
                  static_cast<char>(attrs.size() & 0xFF), static_cast<char>(code)};
  out.append(head, 4);
  out += attrs;
  // The flag makes the tokenizer hand over the content unaltered, so it has to be cleared again on
  // the way out, also when the input ends early.
  s->flags |= kStCapture;
  for (;;) {
    int t = html_next_token(s);
    if (t < 0) break;
    if (t != kTagByte) {
      out.push_back(static_cast<char>(t));
      continue;
    }
    int len = 0;
    int c = html_read_header(s, &len);
    std::string a;
    html_read_attrs(s, len, &a);
    char h[4] = {static_cast<char>(kTagByte), static_cast<char>(a.size() >> 8),
                 static_cast<char>(a.size() & 0xFF), static_cast<char>(c)};
    out.append(h, 4);
    out += a;
    // An end item carries one attribute byte, the ended code. Other end items are copied as
    // content, and the matching one is copied before the loop ends, so the result includes it
    // unless the input ran out.
    if (c == TAG_END && a.size() == 1 && static_cast<unsigned char>(a[0]) == code) break;
  }
  s->flags &= ~kStCapture;
  // The end item was copied rather than acted on, so the element's open entry is still to be
  // removed.
  if (s->depth() && s->top() == code)
    s->stack.pop_back();
  else
    RemoveEntry(s, code);
  return out;
}

// Handles head items until the head ends in one of three ways: its end tag, a BODY tag, or
// something that cannot stand in a head. The last, which includes the end of the input, turns the
// HEAD entry into BODY.
void ReadHead(HtmlState* s) {
  for (;;) {
    html_skip_ws_tokens(s);
    int t = html_next_token(s);
    if (t < 0) {
      html_record(s, 10, 255);
      HeadBecomesBody(s);
      return;
    }
    if (t != kTagByte) {
      html_push_token(s, t);
      html_record(s, 10, 255);
      HeadBecomesBody(s);
      return;
    }
    int len = 0;
    int code = html_read_header(s, &len);
    switch (code) {
      case TAG_END: {
        int ended = html_next_token(s);
        html_skip_attrs(s, len - 1);
        if (ended == TAG_HEAD) {
          RemoveEntry(s, TAG_HEAD);
          return;
        }
        // A wrong end tag closes the innermost element if it names it, is reported, and leaves the
        // head open.
        if (s->depth() && s->top() == ended) s->stack.pop_back();
        html_report(s, 3, TAG_HEAD);
        continue;
      }
      case TAG_BODY:
        html_record(s, 10, 1);
        // The attributes have not been read yet, so giving back the header makes the item whole
        // again. html_parse_body then reads it and keeps the attributes.
        html_push_item(s, code, len);
        RemoveEntry(s, TAG_HEAD);
        return;
      case TAG_ISINDEX: case TAG_LINK: case TAG_BASE: case TAG_META: case TAG_TITLE:
      case TAG_SCRIPT: case TAG_STYLE: case TAG_COMMENT: case TAG_UNKNOWN:
        html_read_head_item(s, code, len);
        continue;
      default:
        // The element that started the body is given back too, so that the tree builder sees it as
        // the body's first item.
        html_push_item(s, code, len);
        html_record(s, 10, code);
        HeadBecomesBody(s);
        return;
    }
  }
}

// The frameset check before each body.
void FramesetCheck(HtmlState* s) {
  // A frameset, outer comments and NOFRAMES are looked for in this order, and each may be absent.
  // The NOFRAMES tag is taken and noted in the document's flags, so what it encloses is then
  // parsed as body.
  html_skip_ws_tokens(s);
  int len = 0;
  if (html_peek(s, &len, nullptr) == 256 + TAG_FRAMESET) {
    html_next_token(s);
    html_read_header(s, &len);
    html_read_frameset(s, len);
  }
  CollectComments(s, &s->doc->outerComments, true);
  if (html_peek(s, &len, nullptr) == 256 + TAG_NOFRAMES) {
    html_next_token(s);
    html_read_header(s, &len);
    html_skip_attrs(s, len);
    s->doc->flags |= kDocNoframes;
  }
}

// The chain given here may hold several siblings and is joined on whole. A body that produced
// nothing passes null and changes nothing.
void AppendBody(HtmlState* s, Para* first) {
  if (!first) return;
  if (!s->doc->body) {
    s->doc->body = first;
    return;
  }
  Para* last = s->doc->body;
  while (last->next) last = last->next;
  last->next = first;
}

// Runs the numbered steps once each, except that content after the body sends control back through
// the frameset check and the body parser. What those produce joins the same list of nodes.
void ParseDocument(HtmlState* s) {
  HtmlDoc* doc = s->doc;
  int len = 0, ended = 0;
  // 1-2. Leading comments, HTML.
  CollectComments(s, &doc->leadingComments, false);
  if (html_peek(s, &len, nullptr) == 256 + TAG_HTML) {
    html_next_token(s);
    html_read_header(s, &len);
    html_skip_attrs(s, len);
    CollectComments(s, &doc->leadingComments, false);
  } else {
    // The missing HTML goes in at the bottom of the stack, with offset -1 since it has no start
    // item in a text.
    s->stack.insert(s->stack.begin(), OpenEntry{TAG_HTML, -1});
    s->flags |= kStHtmlImplied;
  }
  // 3. HEAD.
  html_skip_ws_tokens(s);
  if (html_peek(s, &len, nullptr) == 256 + TAG_HEAD) {
    html_next_token(s);
    html_read_header(s, &len);
    html_skip_attrs(s, len);
    ReadHead(s);
  }
  html_skip_ws_tokens(s);
  bool ended_html = false;
  // An HTML end tag directly after the head means a page with no body, so step 4 is passed over.
  if (html_peek(s, &len, &ended) == 256 + TAG_END && ended == TAG_HTML) {
    html_next_token(s);
    html_read_header(s, &len);
    html_pop_end(s, len, s->top());
    ended_html = true;
  }
  // 4. Frameset check and body.
  if (!ended_html) {
    FramesetCheck(s);
    html_parse_body(s);
  }
  // 5. After the body.
  bool stoppedEarly = false;
  for (;;) {
    html_skip_ws_tokens(s);
    int t = html_peek(s, &len, &ended);
    if (t < 0) break;
    // Plain text here ends the parse, and step 6 records it as error 12.
    if (t < 256) {
      stoppedEarly = true;
      break;
    }
    int code = t - 256;
    // With the flag set the comment is a "--#" one, which goes on to the body parser below instead
    // of the outer comments.
    if (code == TAG_COMMENT && !(s->flags & kStSsiComment)) {
      CollectComments(s, &doc->outerComments, true);
      continue;
    }
    if (code == TAG_END) {
      html_next_token(s);
      html_read_header(s, &len);
      ended = html_next_token(s);
      html_skip_attrs(s, len - 1);
      if (ended == TAG_HTML) {
        // Everything still open inside HTML closes with it.
        int h = -1;
        for (size_t i = s->stack.size(); i-- > 0;)
          if (s->stack[i].code == TAG_HTML) {
            h = static_cast<int>(i);
            break;
          }
        // Cuts off the HTML entry and all above it: HTML, BODY, B with h = 0 leaves an empty
        // stack.
        if (h >= 0) s->stack.resize(static_cast<size_t>(h));
        // In conforming mode the page ends here. Comments may still follow, and anything else left
        // makes stoppedEarly true.
        if (htmlConform) {
          CollectComments(s, &doc->outerComments, false);
          html_skip_ws_tokens(s);
          stoppedEarly = html_peek(s, &len, nullptr) >= 0;
          break;
        }
      } else if (s->depth() && s->top() == ended) {
        s->stack.pop_back();
      }
      continue;
    }
    // Content after the end of the page.
    if (htmlConform) {
      stoppedEarly = true;
      break;
    }
    // Cleared before FramesetCheck, which sets it again if it meets another "--#" comment.
    s->flags &= ~kStSsiComment;
    s->pendingAnchor.clear();
    // Error 12 is recorded once per parse, however many pieces of content follow the page.
    if (!s->error12) {
      html_record(s, 12, 255);
      s->error12 = true;
    }
    // Both counts are needed to see progress: tokens that had been given back are consumed without
    // any new input byte being read.
    const auto readBefore = s->bytesIn;
    const size_t pendingBefore = s->pushback.size();
    FramesetCheck(s);
    html_parse_body(s);
    if (s->bytesIn == readBefore && s->pushback.size() == pendingBefore) {
      // A "--#" comment right before the end of the input makes no node:
      // the body gives it back, and this loop would give it to the body
      // again for ever. It stays an outer comment.
      CollectComments(s, &doc->outerComments, false);
      if (s->bytesIn == readBefore && s->pushback.size() == pendingBefore) break;
    }
  }
  // 6. The end.
  if (stoppedEarly && !s->error12) {
    html_record(s, 12, 255);
    s->error12 = true;
  }
  // An implied BODY lies above an implied HTML, so it is popped first. Neither counts as unclosed,
  // since the page never opened them.
  if ((s->flags & kStBodyImplied) && s->depth() && s->top() == TAG_BODY) s->stack.pop_back();
  if ((s->flags & kStHtmlImplied) && s->depth() && s->top() == TAG_HTML) s->stack.pop_back();
  if (s->depth()) html_record(s, 13, s->top());
  // 7. The ISINDEX form.
  if (doc->flags & kDocIsindex) {
    // Built after all content has been parsed, so the form becomes the last node of the body.
    Para* form = html_new_para(s, TAG_FORM, nullptr);
    html_make_isindex_form(s, form, doc->isindexAttrs);
    AppendBody(s, form);
  }
}

HtmlDoc* Run(HtmlState& s, HtmlDoc* doc) {
  html_init_tables();
  // No field is set here although the parse reads several before writing them, so this depends on
  // myalloc returning zeroed memory.
  if (!doc) doc = static_cast<HtmlDoc*>(myalloc(sizeof(HtmlDoc)));
  s.doc = doc;
  ParseDocument(&s);
  return doc;
}
}  // namespace

void html_list_append(ListEnd* end, char*** list, char* const* items, size_t m) {
  // The remembered end is used while field and block are the same; otherwise the items are counted
  // again. As only addresses are compared, other code must not change the number of items in place
  // between calls.
  if (end->list != list || end->block != *list || !*list) {
    size_t n = 0;
    while (*list && (*list)[n]) ++n;
    *end = {list, *list, n, *list ? n + 1 : 0};
  }
  size_t n = end->count;
  if (n + m + 1 > end->capacity) {
    // The block starts at 8 pointers and doubles. One pointer is for the terminating null, so 8
    // hold seven items and the eighth item brings 16.
    size_t capacity = end->capacity < 8 ? 8 : end->capacity * 2;
    if (capacity < n + m + 1) capacity = n + m + 1;
    auto* l = static_cast<char**>(myrealloc(*list, sizeof(char*) * capacity));
    if (!l) xvt_dm_post_fatal_exit("out of memory");
    *list = l;
    // myrealloc may have moved the block; without the new address the next call would count the
    // whole list again.
    end->block = l;
    end->capacity = capacity;
  }
  for (size_t i = 0; i < m; ++i) (*list)[n + i] = items[i];
  (*list)[n + m] = nullptr;
  end->count = n + m;
}

void html_doc_list_add(HtmlState* s, char*** list, char* item) {
  ListEnd* end = nullptr;
  for (ListEnd& e : s->listEnds)
    if (e.list == list) end = &e;
  if (!end) {
    // The null block makes html_list_append count first, so items already in a document the caller
    // passed in are kept.
    s->listEnds.push_back({list, nullptr, 0, 0});
    end = &s->listEnds.back();
  }
  html_list_append(end, list, &item, 1);
}

// Makes an item in memory of its own for a document list, which then owns it. The size is 4 header
// bytes, the attributes and one final byte.
char* html_item_string(int code, const std::string& attrs) {
  size_t n = attrs.size();
  char* p = static_cast<char*>(myalloc(n + 5));
  p[0] = static_cast<char>(kTagByte);
  p[1] = static_cast<char>((n >> 8) & 0xFF);
  p[2] = static_cast<char>(n & 0xFF);
  p[3] = static_cast<char>(code);
  if (n) std::memcpy(p + 4, attrs.data(), n);
  return p;
}

// The log and the document's error flag are served in any case. The lists of codes in the document
// are filled when there is no callback, and just for codes 10, 14, 12 and 13.
void html_record(HtmlState* s, int code, int arg) {
  s->doc->flags |= kDocErrors;
  html_log_repair(code, arg);
  if (s->errorCb) {
    s->errorCb(s->ud, code, arg & 0xFF);
    return;
  }
  if (code == 10 || code == 14) AddCode(&s->doc->headErrors, &s->doc->headErrorArgs, code, arg);
  if (code == 12 || code == 13) AddCode(&s->doc->endErrors, &s->doc->endErrorArgs, code, arg);
}

// The item's header has been read already; its attributes are taken here. TITLE, SCRIPT and STYLE
// go on to read their content up to the end tag.
void html_read_head_item(HtmlState* s, int code, int attrLen) {
  HtmlDoc* doc = s->doc;
  std::string attrs;
  html_read_attrs(s, attrLen, &attrs);
  // No attribute value can be longer than the whole attribute text, so a buffer of this size holds
  // any of them.
  std::vector<char> buf(attrs.size() + 1);
  int size = static_cast<int>(buf.size());
  switch (code) {
    case TAG_ISINDEX:
      doc->flags |= kDocIsindex;
      if (html_find_attr(attrs.data(), attrLen, code, nullptr, 0, "PROMPT", nullptr))
        SetString(&doc->isindexAttrs, attrs.c_str());
      return;
    case TAG_LINK: {
      std::vector<char> href(buf.size());
      bool hasHref = html_find_attr(attrs.data(), attrLen, code, href.data(), size, "HREF", nullptr);
      // REL decides what the link is, and TYPE is asked when there is no REL.
      if (!html_find_attr(attrs.data(), attrLen, code, buf.data(), size, "REL", nullptr))
        html_find_attr(attrs.data(), attrLen, code, buf.data(), size, "TYPE", nullptr);
      if (mystricmp(buf.data(), "UP") == 0) SetString(&doc->upUrl, href.data());
      if (std::strcmp(buf.data(), "NEXT") == 0) SetString(&doc->nextUrl, href.data());
      // A style sheet with an address is kept in its own field and not among the links. UP and
      // NEXT set their fields and are listed as links as well.
      if (std::strcmp(buf.data(), "STYLE") == 0 && hasHref) {
        SetString(&doc->styleSheet, href.data());
        return;
      }
      const char* p = html_skip_space(attrs.c_str());
      if (*p) html_doc_list_add(s, &doc->links, mystrdup(p));
      return;
    }
    case TAG_BASE:
      // HREF and TARGET are set independently, so a later BASE with one of them leaves the other
      // as it was.
      if (html_find_attr(attrs.data(), attrLen, code, buf.data(), size, "HREF", nullptr))
        SetString(&doc->baseHref, buf.data());
      if (html_find_attr(attrs.data(), attrLen, code, buf.data(), size, "TARGET", nullptr))
        SetString(&doc->baseTarget, buf.data());
      return;
    case TAG_TITLE:
      ReadTitle(s);
      return;
    case TAG_SCRIPT:
    case TAG_STYLE: {
      std::string whole = Capture(s, code, attrs);
      char* item = static_cast<char*>(myalloc(whole.size() + 1));
      std::memcpy(item, whole.data(), whole.size());
      html_doc_list_add(s, &doc->headItems, item);
      return;
    }
    default:  // META, comments, unknown elements
      html_doc_list_add(s, &doc->headItems, html_item_string(code, attrs));
      return;
  }
}

// May run several times in a parse. Each BODY tag replaces bodyAttrs and moves the former text to
// oldBodyAttrs, while the nodes of every run are joined into one body.
void html_parse_body(HtmlState* s) {
  HtmlDoc* doc = s->doc;
  int len = 0;
  html_skip_ws_tokens(s);
  if (html_peek(s, &len, nullptr) == 256 + TAG_BODY) {
    html_next_token(s);
    html_read_header(s, &len);
    std::string attrs;
    html_read_attrs(s, len, &attrs);
    if (doc->bodyAttrs) html_doc_list_add(s, &doc->oldBodyAttrs, doc->bodyAttrs);
    doc->bodyAttrs = mystrndup(attrs.data(), attrs.size());
  } else if (!(s->flags & kStBodyImplied)) {
    // BODY belongs directly above HTML: with HTML at index 0 it goes in at 1, and entries opened
    // since move up.
    int h = HtmlIndex(s);
    s->stack.insert(s->stack.begin() + (h + 1), OpenEntry{TAG_BODY, -1});
    s->flags |= kStBodyImplied;
  }
  AppendBody(s, html_build_paras(s, nullptr));
}

// Fills the given form with a single paragraph holding a rule, the prompt, a line break, a text
// field and a second rule. Earlier attributes of the form are discarded.
void html_make_isindex_form(HtmlState* s, Para* form, const char* isindexAttrs) {
  HtmlDoc* doc = s->doc;
  form->code = TAG_FORM;
  form->flags |= kParaFromIsindex;
  myfree(form->Attrs());
  form->SetAttrs(nullptr);
  if (doc->url) {
    // The form is sent to the page itself, named relative to its directory: "docs/find.html" gives
    // "ACTION=find.html". Without a slash the whole address is used.
    const char* slash = std::strrchr(doc->url, '/');
    std::string a = "ACTION=";
    a += slash ? slash + 1 : doc->url;
    form->SetAttrs(mystrdup(a.c_str()));
  }
  Para* p = html_new_para(s, TAG_P, form);
  form->child = p;
  std::string prompt = kIsindexPrompt;
  if (isindexAttrs) {
    std::vector<char> buf(std::strlen(isindexAttrs) + 1);
    if (html_attr(isindexAttrs, TAG_ISINDEX, buf.data(), static_cast<int>(buf.size()), "PROMPT"))
      prompt = buf.data();
  }
  std::string text;
  auto item = [&](int code, const char* attrs) {
    size_t n = attrs ? std::strlen(attrs) : 0;
    text.push_back(static_cast<char>(kTagByte));
    text.push_back(static_cast<char>(n >> 8));
    text.push_back(static_cast<char>(n & 0xFF));
    text.push_back(static_cast<char>(code));
    if (n) text.append(attrs, n);
  };
  item(TAG_HR, nullptr);
  text += prompt;
  item(TAG_BR, nullptr);
  item(TAG_INPUT, " TYPE=TEXT NAME=ISINDEX");
  item(TAG_HR, nullptr);
  // Cut before the length is stored, because length and capacity are 16-bit fields and a long
  // PROMPT could otherwise overflow them.
  if (text.size() > static_cast<size_t>(kMaxTaggedText - 2)) text.resize(kMaxTaggedText - 2);
  myfree(p->text);
  p->text = static_cast<char*>(myalloc(text.size() + 2));
  std::memcpy(p->text, text.data(), text.size());
  p->length = static_cast<uint16_t>(text.size());
  p->capacity = static_cast<uint16_t>(text.size() + 1);
}

// The three reader variants differ in the reader they set. ud goes to the reader and to the error
// callback alike, and a null doc makes Run allocate one.
HtmlDoc* html_parse(HtmlDoc* doc, HtmlCharReader reader, void* ud, HtmlErrorCallback cb) {
  HtmlState s;
  s.charReader = reader;
  s.ud = ud;
  s.errorCb = cb;
  return Run(s, doc);
}

HtmlDoc* html_parse_lines(HtmlDoc* doc, HtmlLineReader reader, void* ud, HtmlErrorCallback cb) {
  HtmlState s;
  s.lineReader = reader;
  s.ud = ud;
  s.errorCb = cb;
  return Run(s, doc);
}

HtmlDoc* html_parse_blocks(HtmlDoc* doc, HtmlBlockReader reader, void* ud, HtmlErrorCallback cb) {
  HtmlState s;
  s.blockReader = reader;
  s.ud = ud;
  s.errorCb = cb;
  return Run(s, doc);
}

namespace {
// Bytes of memory handed out in blocks; the error callback gets the caller's data.
struct MemoryReader {
  const char* p;
  const char* end;
  HtmlErrorCallback cb;
  void* ud;
};
// Copies up to kBlockSize bytes whatever size says, so buf must have that room. An input of 10000
// bytes comes as 4096, 4096 and 1808, and further calls return 0.
int ReadMemoryBlock(void* ud, char* buf, int /*size*/) {
  auto* m = static_cast<MemoryReader*>(ud);
  size_t n = std::min(static_cast<size_t>(m->end - m->p), static_cast<size_t>(kBlockSize));
  if (n) std::memcpy(buf, m->p, n);
  m->p += n;
  return static_cast<int>(n);
}
// The state's ud is the MemoryReader here, so the caller's own pointer has to be put back before
// the callback is called.
void MemoryError(void* ud, int code, int arg) {
  auto* m = static_cast<MemoryReader*>(ud);
  m->cb(m->ud, code, arg);
}
}  // namespace

// The bytes are read in place and must stay valid until the call returns; they need no terminating
// zero.
HtmlDoc* html_parse_bytes(const char* bytes, size_t len, HtmlErrorCallback cb, void* ud) {
  MemoryReader m{bytes, bytes + len, cb, ud};
  HtmlState s;
  s.blockReader = ReadMemoryBlock;
  s.ud = &m;
  // MemoryError calls cb without a test, so it is installed just when there is one. Otherwise
  // html_record keeps its codes in the document.
  s.errorCb = cb ? MemoryError : nullptr;
  return Run(s, nullptr);
}

// html_log_repair uses these texts as formats with one string argument, so a text may hold one %s
// at most and no other conversion.
const char* html_error_text(int code) {
  switch (code) {
    case 1: return "Ampersand followed by an invalid escape sequence";
    case 2: return "A termination tag had attributes: %s";
    case 3: return "Missing termination tag, or a termination tag did not match the opening tag it should have: %s";
    case 4: return "An EOF was read before the closing >: %s";
    case 10: return "Body item found in header: %s";
    case 11: return "Header item found in body: %s";
    case 12: return "Characters found after page end";
    case 13: return "Some tags not closed: %s";
    case 14: return "Tag within a title tag: %s";
    case 15: return "HEAD, BODY, or HTML tag found inside BODY";
    case 16: return "Unknown tag";
    case 17: return "Paragraph too big, spit up";
    case 18: return "Caption should be first thing in %s";
    case 19: return "FORMs may not be directly inside TABLEs";
    case 20: return "HEAD, BODY, or HTML tag found after implicit start of BODY: %s";
    case 21: return "A > inside a string is treated as ending the tag, either terminate the string or use &gt;";
    case 22: return "An unterminated string was found inside a tag";
    default: return nullptr;
  }
}

void html_log_repair(int code, int arg) {
  if (!htmlLogHook) return;
  const char* text = html_error_text(code);
  if (!text) return;
  // The argument names the element concerned, when there is one.
  arg &= 0xFF;
  // Code 10 with argument 1 logs "Body item found in header: BODY". An argument of 255 leaves the
  // name empty.
  const char* name = arg == 255 ? "" : arg == 254 ? "unknown element" : arg == 253 ? "end tag" : html_tag_name(arg);
  char line[256];
  std::snprintf(line, sizeof line, text, name ? name : "");
  html_log("HTML mended: %s", line);
}

// Frees the document with all it owns, so the strings and lists in it must come from the
// base/mem.h allocator and belong to no one else.
void html_free_doc(HtmlDoc* doc) {
  if (!doc) return;
  for (char* s : {doc->url, doc->url2, doc->title, doc->styleSheet, doc->upUrl, doc->nextUrl,
                  doc->baseHref, doc->baseTarget, doc->bodyAttrs, doc->frameset, doc->isindexAttrs})
    myfree(s);
  for (char** l : {doc->oldTitles, doc->links, doc->leadingComments, doc->headItems,
                   doc->outerComments, doc->oldBodyAttrs})
    html_free_list(l);
  myfree(doc->headErrors);
  myfree(doc->headErrorArgs);
  myfree(doc->endErrors);
  myfree(doc->endErrorArgs);
  html_free_paras(doc->body);
  myfree(doc);
}
