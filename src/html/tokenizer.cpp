// The tokenizer: characters, references, tags, attribute text, comments,
// the open-element stack with its implicit closes and end-tag matching.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/internal_error.h"
#include "base/mem.h"
#include "html/state.h"

int htmlConform = 0;

namespace {

// html_read_char's common case inline: a plain byte of the current block
// (no byte given back, none to translate or drop).
inline int ReadChar(HtmlState* s) {
  if (!s->haveChar && s->blockPos < s->blockCount) {
    const unsigned char c = static_cast<unsigned char>(s->block[static_cast<size_t>(s->blockPos)]);
    if (c != 0 && c < 0x7F) {
      ++s->blockPos;
      ++s->bytesIn;
      return c;
    }
  }
  return html_read_char(s);
}
// LISTING mode: LISTING is the innermost element, or only the text paragraph
// that its content fills stands inside it.
bool InListing(const HtmlState* s) {
  int d = s->depth();
  if (!d) return false;
  if (s->stack[static_cast<size_t>(d - 1)].code == TAG_LISTING) return true;
  return d >= 2 && s->stack[static_cast<size_t>(d - 1)].code == TAG_P &&
         s->stack[static_cast<size_t>(d - 2)].code == TAG_LISTING;
}

inline bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Gives back bytes so that they come out in their own order.
inline void PushReversed(HtmlState* s, const char* bytes, size_t n) {
  std::vector<unsigned char>& pb = s->pushback;
  const size_t at = pb.size();
  pb.resize(at + n);
  unsigned char* to = pb.data() + at;
  for (size_t i = n; i-- > 0;) *to++ = static_cast<unsigned char>(bytes[i]);
}

void PushItemWhole(HtmlState* s, int code, const std::string& attrs) {
  // Bytes come out first-in-first-out of this call: header, then attributes.
  PushReversed(s, attrs.data(), attrs.size());
  html_push_item(s, code, static_cast<int>(attrs.size()));
}

void PushEnd(HtmlState* s, int code) {
  s->pushback.push_back(static_cast<unsigned char>(code));
  html_push_item(s, TAG_END, 1);
}

// Implicit closes for the start (or end) tag of the element code.
void ImplicitCloses(HtmlState* s, int code) {
  static const int kDl[] = {TAG_DL, -1};
  static const int kList[] = {TAG_UL, TAG_OL, -1};
  static const int kCell[] = {TAG_TABLE, TAG_TBODY, TAG_TFOOT, TAG_THEAD, TAG_TR, -1};
  static const int kRow[] = {TAG_TABLE, TAG_TBODY, TAG_TFOOT, TAG_THEAD, -1};
  static const int kSection[] = {TAG_TABLE, -1};
  const int* stops = nullptr;
  switch (code) {
    case TAG_DD: case TAG_DT: stops = kDl; break;
    case TAG_LI: stops = kList; break;
    case TAG_TH: case TAG_TD: stops = kCell; break;
    case TAG_TR: stops = kRow; break;
    case TAG_THEAD: case TAG_TBODY: case TAG_TFOOT: stops = kSection; break;
    default: return;
  }
  int found = -1;
  for (int i = s->depth() - 1; i >= 0 && found < 0; --i)
    for (const int* p = stops; *p >= 0; ++p)
      if (s->stack[static_cast<size_t>(i)].code == *p) {
        found = i;
        break;
      }
  if (found < 0 || found == s->depth() - 1) return;
  for (int i = found + 1; i < s->depth(); ++i) PushEnd(s, s->stack[static_cast<size_t>(i)].code);
  for (int i = s->depth() - 1; i > found; --i) {
    int c = s->stack[static_cast<size_t>(i)].code;
    if (c != TAG_P && !(c == TAG_A && !s->pendingAnchor.empty())) {
      html_report(s, 3, c);
      break;
    }
  }
}

// Attribute text after a tag name, up to the ">" that ends the tag.
void ReadAttrText(HtmlState* s, std::string* out) {
  out->clear();
  int quote = 0;
  size_t refStart = std::string::npos;  // position of a pending "&" reference
  bool truncated = false;
  // A reference being read may run past the limit for a moment: the limit
  // applies to the text it decodes to, so that a value written back with
  // escapes is read back whole.
  auto put = [&](int c) -> bool {
    size_t cap = static_cast<size_t>(kMaxAttrText);
    if (refStart != std::string::npos) cap += static_cast<size_t>(kMaxNameLength) + 8;
    if (out->size() >= cap) {
      truncated = true;
      return false;
    }
    out->push_back(static_cast<char>(c));
    return true;
  };
  auto clip = [&] {
    if (out->size() <= static_cast<size_t>(kMaxAttrText)) return;
    out->resize(static_cast<size_t>(kMaxAttrText));
    truncated = true;
  };
  // Decodes the reference that began at refStart; true when c (";") was eaten.
  auto finishRef = [&](int c) -> bool {
    size_t start = refStart;
    refStart = std::string::npos;
    if (start == std::string::npos || start >= out->size()) return false;
    std::string run = out->substr(start + 1);
    int code = -1;
    if (!run.empty() && run[0] == '#') {
      bool digits = run.size() > 1;
      for (size_t i = 1; i < run.size(); ++i)
        if (!IsDigit(static_cast<unsigned char>(run[i]))) digits = false;
      if (digits) code = html_numeric_char(run.c_str() + 1);
    } else if (!run.empty() && IsLetter(static_cast<unsigned char>(run[0]))) {
      code = html_entity_code(run.c_str());
    }
    if (code < 0) return false;
    out->resize(start);
    if (quote && code == quote) {
      // Decoded, the value's own quote would end it: the reference stays,
      // in the one form the attribute readers decode.
      *out += quote == '"' ? "&quot;" : "&#39;";
      return c == ';';
    }
    out->push_back(static_cast<char>(code));
    return c == ';';
  };
  // A run of bytes the loop below would only append one by one is taken
  // straight from the block: outside quotes anything but the tag's end,
  // quotes, white space and "&"; inside them anything but the quote, ">"
  // and "&". Bytes past the limit are read and dropped, as put drops them.
  auto takeRun = [&] {
    if (s->haveChar || refStart != std::string::npos) return;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(s->block.data());
    const size_t from = static_cast<size_t>(s->blockPos), to = static_cast<size_t>(s->blockCount);
    size_t e = from;
    if (quote) {
      while (e < to) {
        const unsigned char c = b[e];
        if (c == 0 || c >= 0x7F || c == quote || c == '>' || c == '&') break;
        ++e;
      }
    } else {
      while (e < to) {
        const unsigned char c = b[e];
        if (c == 0 || c >= 0x7F || c == '>' || c == '"' || c == '\'' || c == '&' || html_isspace(c)) break;
        ++e;
      }
    }
    if (e == from) return;
    const size_t n = e - from, cap = static_cast<size_t>(kMaxAttrText);
    const size_t room = out->size() < cap ? cap - out->size() : 0;
    out->append(reinterpret_cast<const char*>(b + from), std::min(n, room));
    if (n > room) truncated = true;
    s->blockPos = static_cast<int>(e);
    s->bytesIn += n;
  };
  for (;;) {
    takeRun();
    int c = ReadChar(s);
    if (c < 0) {
      if (refStart != std::string::npos) finishRef(-1);
      clip();
      html_report(s, 4, s->depth() ? s->top() : 255);
      if (quote) {
        put(quote);
        s->doc->flags |= kDocErrors;
        if (s->errorCb) html_report(s, 22, 0);
      }
      break;
    }
    if (refStart != std::string::npos) {
      bool run = IsLetter(c) || IsDigit(c) || c == '#';
      if (run && out->size() - refStart <= static_cast<size_t>(kMaxNameLength) + 1) {
        put(c);
        continue;
      }
      bool ate = finishRef(c);
      clip();
      if (ate) continue;
    }
    if (quote) {
      if (c == quote) {
        quote = 0;
        put(c);
        continue;
      }
      if (c == '>') {
        if (!htmlConform) {
          if (s->errorCb) html_report(s, 21, 0);
          break;
        }
        put(c);
        continue;
      }
      if (c == '&') {
        if (put(c)) refStart = out->size() - 1;
        continue;
      }
      put(c);
      continue;
    }
    if (c == '>') break;
    if (c == '"' || c == '\'') {
      quote = c;
      put(c);
      continue;
    }
    if (html_isspace(c)) {
      if (!out->empty() && out->back() == ' ') continue;
      put(' ');
      continue;
    }
    if (c == '&') {
      if (put(c)) refStart = out->size() - 1;
      continue;
    }
    put(c);
  }
  if (truncated) s->doc->flags |= kDocErrors;
}

// Comment text after "<!", up to the ">" that ends it.
void ReadComment(HtmlState* s, std::string* out) {
  enum { Start, OneDash, Open, OpenDash, Closed, ClosedSpace, NotDashed } st = Start;
  out->clear();
  for (;;) {
    int c = ReadChar(s);
    if (c < 0) {
      html_report(s, 4, s->depth() ? s->top() : 255);
      return;
    }
    bool ends = st == Start || st == OneDash || st == Closed || st == ClosedSpace || st == NotDashed;
    if (c == '>' && ends) return;
    if (out->size() < static_cast<size_t>(kMaxCommentText))
      out->push_back(static_cast<char>(c));
    else
      s->doc->flags |= kDocErrors;
    bool dash = c == '-';
    bool space = c == '!' || html_isspace(c);
    switch (st) {
      case Start: st = dash ? OneDash : NotDashed; break;
      case OneDash: st = dash ? Open : NotDashed; break;
      case Open: st = dash ? OpenDash : Open; break;
      case OpenDash: st = dash ? Closed : Open; break;
      case Closed: st = dash ? Closed : space ? ClosedSpace : Open; break;
      case ClosedSpace: st = dash ? OpenDash : space ? Closed : Open; break;
      case NotDashed: break;
    }
  }
}

// Skips input up to and including the next ">".
void SkipToClose(HtmlState* s) {
  for (int c = ReadChar(s); c >= 0 && c != '>'; c = ReadChar(s)) {
  }
}

// The content of SCRIPT or STYLE, byte for byte, up to its end tag: "</"
// and the element's name in any case, not followed by a letter or digit,
// then anything up to ">". Scripts are full of "<" and "&" that are not
// markup; reading them as HTML would break them when the page is saved.
void ReadRawContent(HtmlState* s, int code, std::string* out) {
  const char* name = html_tag_name(code);
  size_t n = std::strlen(name);
  for (;;) {
    int c = ReadChar(s);
    if (c < 0) return;
    out->push_back(static_cast<char>(c));
    if (c != '<') continue;
    size_t start = out->size() - 1;
    c = ReadChar(s);
    if (c != '/') {
      if (c >= 0) {
        s->haveChar = true;
        s->pushedChar = c;
      }
      continue;
    }
    out->push_back('/');
    size_t k = 0;
    for (; k < n; ++k) {
      c = ReadChar(s);
      if (c < 0 || std::toupper(c) != static_cast<unsigned char>(name[k])) break;
      out->push_back(static_cast<char>(c));
    }
    if (k == n) {
      c = ReadChar(s);
      if (c < 0 || !(IsLetter(c) || IsDigit(c))) {
        out->resize(start);
        while (c >= 0 && html_isspace(c)) c = ReadChar(s);
        if (c >= 0 && c != '>') {
          html_report(s, 2, code);
          SkipToClose(s);
        }
        return;
      }
    }
    if (c < 0) return;
    s->haveChar = true;
    s->pushedChar = c;
  }
}

int ReadReference(HtmlState* s) {
  int c = ReadChar(s);
  if (c == '#') {
    char digits[kMaxDigits + 1];
    int n = 0;
    for (;;) {
      c = ReadChar(s);
      if (c >= 0 && IsDigit(c) && n < kMaxDigits) {
        digits[n++] = static_cast<char>(c);
        continue;
      }
      break;
    }
    digits[n] = 0;
    if (c >= 0 && c != ';') {
      s->haveChar = true;
      s->pushedChar = c;
    }
    return html_numeric_char(digits);
  }
  char name[kMaxNameLength + 1];
  int n = 0;
  while (c >= 0 && IsLetter(c) && n < kMaxNameLength) {
    name[n++] = static_cast<char>(c);
    c = ReadChar(s);
  }
  name[n] = 0;
  bool semi = c == ';';
  int next = c;
  if (c >= 0 && !semi) {
    s->haveChar = true;
    s->pushedChar = c;
  }
  int code = n ? html_entity_code(name) : -1;
  if (code >= 0) return code;
  // Unknown: "&" itself, the name read again as text.
  if (semi) s->pushback.push_back(';');
  for (int i = n; i-- > 0;) s->pushback.push_back(static_cast<unsigned char>(name[i]));
  if (!(n == 0 && next == '{')) html_report(s, 1, 255);
  return '&';
}

// What ReadTag returns when it only gave tokens back (or none at all): the
// caller takes the next token itself. Reading tags this way, never by
// recursion, keeps the stack flat however many tags in a row make nothing
// (a run of end tags that close nothing, say).
constexpr int kTokensGivenBack = -2;

int ReadTag(HtmlState* s) {
  std::string& text = s->tagText;  // what was read after "<", for giving it back inside LISTING
  text.clear();
  int c = ReadChar(s);
  // Markup begins only where a letter, "/", "!" or "?" follows the "<" at
  // once; any other "<" ("a < b", "<3", "<<<") is text.
  if (!(IsLetter(c) || c == '/' || c == '!' || c == '?')) {
    if (c >= 0) {
      s->haveChar = true;
      s->pushedChar = c;
    }
    return '<';
  }
  bool end = false;
  if (c == '/') {
    end = true;
    text.push_back('/');
    c = ReadChar(s);
    while (c >= 0 && html_isspace(c)) {
      text.push_back(static_cast<char>(c));
      c = ReadChar(s);
    }
  }
  char name[kMaxNameLength + 2];
  char upper[kMaxNameLength + 2];  // the name folded, for looking it up
  int n = 0;
  if (c == '!' && !end) {
    name[n++] = '!';
    c = ReadChar(s);
  } else {
    while (c >= 0 && (IsLetter(c) || IsDigit(c)) && n < kMaxNameLength) {
      name[n] = static_cast<char>(c);
      upper[n++] = static_cast<char>(c >= 'a' ? c - ('a' - 'A') : c);
      c = ReadChar(s);
    }
  }
  name[n] = 0;
  if (c >= 0) {
    s->haveChar = true;
    s->pushedChar = c;
  }
  text.append(name, static_cast<size_t>(n));

  if (InListing(s) && !(end && mystricmp(name, "LISTING") == 0)) {
    for (size_t i = text.size(); i-- > 0;) s->pushback.push_back(static_cast<unsigned char>(text[i]));
    return '<';
  }

  int code = name[0] == '!' ? TAG_COMMENT : html_tag_code_upper(upper, static_cast<size_t>(n));
  std::string& attrs = s->tagAttrs;
  if (code == TAG_UNKNOWN) {
    if (s->errorCb) html_report(s, 16, 255);
    ReadAttrText(s, &attrs);
    // The item holds "/", the name and the attribute text, in that order.
    PushReversed(s, attrs.data(), attrs.size());
    PushReversed(s, name, static_cast<size_t>(n));
    if (end) PushReversed(s, "/", 1);
    html_push_item(s, TAG_UNKNOWN, static_cast<int>(attrs.size()) + n + (end ? 1 : 0));
    return kTokensGivenBack;
  }
  bool capture = (s->flags & kStCapture) != 0;
  if (!end) {
    if (html_tag_has_end(code) && !capture) html_push_open(s, code);
    if (code == TAG_COMMENT)
      ReadComment(s, &attrs);
    else
      ReadAttrText(s, &attrs);
    if ((code == TAG_SCRIPT || code == TAG_STYLE) && !capture) {
      // Start item, content as characters and the end item come out in
      // that order; the element is closed by the end of the input too.
      std::string content;
      ReadRawContent(s, code, &content);
      PushEnd(s, code);
      html_push_bytes(s, content.data(), content.size());
      PushItemWhole(s, code, attrs);
      return kTokensGivenBack;
    }
    PushItemWhole(s, code, attrs);
    // Inside SCRIPT and STYLE tags are only tokens: no element closes or raw mode.
    if (!capture) {
      ImplicitCloses(s, code);
      if (code == TAG_PLAINTEXT) s->raw = 1;
    }
    return kTokensGivenBack;
  }
  if (capture || !html_tag_has_end(code)) {
    int b = ReadChar(s);
    if (b != '>') {
      html_report(s, 2, code);
      if (b >= 0) SkipToClose(s);
    }
    if (capture)
      PushEnd(s, code);
    else
      ImplicitCloses(s, code);
    return kTokensGivenBack;
  }
  int b = ReadChar(s);
  while (b >= 0 && html_isspace(b)) b = ReadChar(s);
  if (b != '>') {
    html_report(s, 2, code);
    if (b >= 0) SkipToClose(s);
  }
  int found = -1;
  int skipped = -1;
  for (int i = s->depth() - 1; i >= 0; --i) {
    int e = s->stack[static_cast<size_t>(i)].code;
    if (e == code) {
      found = i;
      break;
    }
    if (e != TAG_P && !(e == TAG_A && !s->pendingAnchor.empty())) skipped = e;
  }
  if (code == TAG_A && !s->pendingAnchor.empty())
    s->pendingAnchor.clear();
  else if (skipped >= 0)
    html_report(s, 3, skipped);
  if (found >= 0)
    for (int i = found; i < s->depth(); ++i) PushEnd(s, s->stack[static_cast<size_t>(i)].code);
  return kTokensGivenBack;
}
}  // namespace

void html_report(HtmlState* s, int code, int arg) {
  if (s->doc) s->doc->flags |= kDocErrors;
  html_log_repair(code, arg);
  if (s->errorCb) s->errorCb(s->ud, code, arg & 0xFF);
}

void html_internal(HtmlState* s, const char* text) {
  if (s->flags & kStInternalReported) return;
  s->flags |= kStInternalReported;
  ReportInternalError(text);
}

int html_read_char(HtmlState* s) {
  for (;;) {
    int c;
    if (s->haveChar) {
      s->haveChar = false;
      return s->pushedChar;
    }
    if (s->eof) return -1;
    if (s->blockReader) {
      if (s->blockPos >= s->blockCount) {
        if (s->block.empty()) s->block.resize(kBlockSize);
        int n = s->blockReader(s->ud, s->block.data(), s->lastBlockSize);
        if (n <= 0) {
          s->eof = true;
          std::vector<char>().swap(s->block);
          return -1;
        }
        if (n > kBlockSize) n = kBlockSize;
        s->lastBlockSize = n;
        s->blockCount = n;
        s->blockPos = 0;
      }
      c = static_cast<unsigned char>(s->block[static_cast<size_t>(s->blockPos++)]);
    } else if (s->lineReader) {
      c = s->lineReader(s->ud, s->filling, s->fillCount);
    } else if (s->charReader) {
      c = s->charReader(s->ud);
    } else {
      c = -1;
    }
    if (c < 0) {
      s->eof = true;
      return -1;
    }
    ++s->bytesIn;
    c &= 0xFF;
    if (c & 0x80) c = html_char_from_net(c) & 0xFF;
    if (c == 0 || c == 0x7F) continue;
    return c;
  }
}

int html_next_token_slow(HtmlState* s) {
  for (;;) {
    if (!s->pushback.empty()) {
      int c = s->pushback.back();
      s->pushback.pop_back();
      return c;
    }
    int c = ReadChar(s);
    if (c < 0) return -1;
    if (s->raw) return c;
    if (c == '&' && !InListing(s)) return ReadReference(s);
    if (c != '<') return c;
    c = ReadTag(s);
    if (c != kTokensGivenBack) return c;
  }
}

void html_push_token(HtmlState* s, int byte) { s->pushback.push_back(static_cast<unsigned char>(byte)); }

void html_push_item(HtmlState* s, int code, int attrLen) {
  std::vector<unsigned char>& pb = s->pushback;
  const size_t at = pb.size();
  pb.resize(at + 4);
  unsigned char* to = pb.data() + at;
  to[0] = static_cast<unsigned char>(code);
  to[1] = static_cast<unsigned char>(attrLen & 0xFF);
  to[2] = static_cast<unsigned char>((attrLen >> 8) & 0xFF);
  to[3] = kTagByte;
}

void html_push_bytes(HtmlState* s, const char* bytes, size_t n) { PushReversed(s, bytes, n); }

void html_push_open(HtmlState* s, int code) { s->stack.push_back({code, -1}); }

bool html_pop_end(HtmlState* s, int attrLen, int expected) {
  if (attrLen != 1) {
    html_internal(s, "Bad ending tag");
    html_skip_attrs(s, attrLen);
    return false;
  }
  int ended = html_next_token(s);
  if (ended != expected) {
    html_report(s, 3, expected);
    return false;
  }
  if (s->stack.empty()) {
    html_internal(s, "HTML Tag nesting all has reached an impossible state in input");
    return false;
  }
  s->stack.pop_back();
  return true;
}

int html_read_header(HtmlState* s, int* len) {
  // An item read is given back whole first: its header comes off the
  // pushback as the tokens would bring it.
  std::vector<unsigned char>& pb = s->pushback;
  if (pb.size() >= 3) {
    const int hi = pb.back();
    const int lo = pb[pb.size() - 2];
    const int code = pb[pb.size() - 3];
    pb.resize(pb.size() - 3);
    *len = (hi << 8) | lo;
    return code;
  }
  int hi = html_next_token(s);
  int lo = html_next_token(s);
  int code = html_next_token(s);
  *len = ((hi & 0xFF) << 8) | (lo & 0xFF);
  return code & 0xFF;
}

void html_read_attrs(HtmlState* s, int n, std::string* out) {
  out->clear();
  out->reserve(static_cast<size_t>(n));
  // Attribute bytes of an item always sit on the pushback stack.
  while (n > 0 && !s->pushback.empty()) {
    out->push_back(static_cast<char>(s->pushback.back()));
    s->pushback.pop_back();
    --n;
  }
}

void html_skip_attrs(HtmlState* s, int n) {
  size_t k = std::min(static_cast<size_t>(n > 0 ? n : 0), s->pushback.size());
  s->pushback.resize(s->pushback.size() - k);
}

void html_skip_ws_tokens(HtmlState* s) {
  for (;;) {
    int c = html_next_token(s);
    if (c < 0) return;
    if (c == kTagByte || !html_isspace(c)) {
      html_push_token(s, c);
      return;
    }
  }
}

int html_peek(HtmlState* s, int* len, int* ended) {
  int c = html_next_token(s);
  if (c < 0) return -1;
  if (c != kTagByte) {
    html_push_token(s, c);
    return c;
  }
  int n = 0;
  int code = html_read_header(s, &n);
  if (len) *len = n;
  if (ended) *ended = (code == TAG_END && !s->pushback.empty()) ? s->pushback.back() : -1;
  html_push_item(s, code, n);
  return 256 + code;
}
