// Plain and formatted text export.
#include <cstring>
#include <string>

#include "base/internal_error.h"
#include "base/mem.h"
#include "document/page.h"
#include "document/paras.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "tools/export.h"
#include "view/lists.h"
#include "view/style.h"
#include "view/view.h"
#include "view/vpara.h"

namespace {

constexpr int kColumns = 80;

// Sends bytes straight to the sink. The first refusal clears ok for good: later puts do nothing,
// and the loops test ok to stop early.
struct Out {
  ExportSink sink;
  void* data;
  bool crlf;
  bool ok = true;
  void put(int c) {
    if (ok && sink(data, c & 0xFF) != 0) ok = false;
  }
  void text(const std::string& s) {
    for (char c : s) put(static_cast<unsigned char>(c));
  }
  void end() {
    if (crlf) put('\r');
    put('\n');
  }
};

bool is_tag(const char* p) { return static_cast<unsigned char>(*p) == kTagByte; }
int code_of(const char* p) { return html_item_code(p); }
bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// ---- Plain text ----

void plain_para(Out& o, const Para* p) {
  // The text mixes characters with inline items. HR and BR leave a mark in the output; other items
  // are stepped over by their length. The paragraph ends its line even when it wrote no
  // characters.
  const char* t = p->text;
  const char* end = t + p->length;
  bool pre = html_in_pre(p);
  auto skip_space = [&](const char* q) {
    while (q < end && space(*q)) ++q;
    return q;
  };
  for (const char* q = t; q < end && *q && o.ok;) {
    if (is_tag(q)) {
      int n = html_item_len(q);
      int code = code_of(q);
      // An item without a length still moves the loop on by one byte.
      q += n > 0 ? n : 1;
      if (code == TAG_HR) {
        o.end();
        o.text("\t" + std::string(49, '-'));
        o.end();
        q = skip_space(q);
      } else if (code == TAG_BR) {
        o.end();
        q = skip_space(q);
      }
      continue;
    }
    if (pre) {
      // A carriage return, with or without a line feed, is one break. At the very end of the
      // paragraph it writes none, since the closing o.end() ends that line.
      if (*q == '\r') {
        ++q;
        if (q < end && *q == '\n') ++q;
        if (q < end) o.end();
        continue;
      }
      if (*q == '\n') {
        o.end();
        ++q;
        continue;
      }
      o.put(static_cast<unsigned char>(*q++));
      continue;
    }
    if (space(*q)) {
      o.put(' ');
      q = skip_space(q);
      continue;
    }
    o.put(static_cast<unsigned char>(*q++));
  }
  o.end();
}

// ---- Formatted text ----

std::string attr_of(const char* item, const char* name, bool* has = nullptr) {
  char buf[512];
  bool found = html_item_attr(item, buf, sizeof buf, name);
  if (has) *has = found;
  return found ? buf : "";
}

// Lays out one paragraph on lines of 80 columns. write gathers words and placeholders in line;
// end_line aligns and sends it, then opens the next with contIndent blanks. Use one Formatter per
// paragraph: wrote must start false, so that a paragraph without visible content still gives one
// line.
struct Formatter {
  Out& o;
  View* view;
  vpara* vp;
  int contIndent = 0;
  int firstIndent = 0;
  std::string line;
  // Length of the prefix the line started with. only_indent compares against it to tell whether
  // any content has been added.
  size_t indentLen = 0;
  bool wrote = false;

  void start_line(const std::string& prefix) {
    line = prefix;
    indentLen = line.size();
  }
  bool only_indent() const { return line.size() == indentLen; }

  // Trailing blanks are removed first, so they do not count in the alignment. moreText is false
  // for the paragraph's last line, which is not justified.
  void end_line(bool moreText) {
    while (line.size() > 0 && line.back() == ' ') line.pop_back();
    int len = static_cast<int>(line.size());
    std::string out = line;
    if (vp->align == 3 && moreText && len < kColumns) {
      // Spread the missing columns over the blanks after the indent.
      std::vector<size_t> gaps;
      // Removing blanks may have left the line shorter than its indent, hence the smaller of the
      // two.
      for (size_t i = std::min(indentLen, line.size()); i < line.size(); ++i)
        if (line[i] == ' ') gaps.push_back(i);
      if (!gaps.empty()) {
        int missing = kColumns - len;
        // The remainder goes to the leftmost gaps. A line of 74 with 4 gaps misses 6 columns: each
        // gap gets 1 more blank, and the first 2 get another.
        int each = missing / static_cast<int>(gaps.size());
        int extra = missing % static_cast<int>(gaps.size());
        out.clear();
        size_t g = 0;
        for (size_t i = 0; i < line.size(); ++i) {
          out += line[i];
          if (g < gaps.size() && gaps[g] == i) {
            out.append(static_cast<size_t>(each + (static_cast<int>(g) < extra ? 1 : 0)), ' ');
            ++g;
          }
        }
      }
    } else if (vp->align == 1 && len < kColumns) {
      // A line of 70 is moved right by 5 columns.
      out = std::string(static_cast<size_t>((kColumns - len) / 2), ' ') + line;
    } else if (vp->align == 2 && len < kColumns) {
      out = std::string(static_cast<size_t>(kColumns - len), ' ') + line;
    }
    o.text(out);
    o.end();
    wrote = true;
    start_line(std::string(static_cast<size_t>(contIndent), ' '));
  }

  // Each pass adds one visible item or one word, then decides what the gap behind it becomes.
  // Lines go out as soon as the next piece does not fit, so only the current line is held.
  void write(const char* text, const char* end, const std::string& prefix) {
    start_line(prefix);
    auto skip_gap = [&](const char* q) {
      // White space and invisible items both count as gap, so a blank on either side of such an
      // item does not show up twice.
      while (q < end && *q && (space(*q) || (is_tag(q) && !ParaItemVisible(q))))
        q += is_tag(q) ? std::max(1, html_item_len(q)) : 1;
      return q;
    };
    const char* q = skip_gap(text);
    while (q < end && *q && o.ok) {
      if (is_tag(q)) {
        int code = code_of(q);
        int span = std::max(1, html_item_span(q));
        if (code == TAG_BR) {
          end_line(true);
          q = skip_gap(q + span);
          continue;
        }
        if (code == TAG_HR) {
          if (!only_indent()) end_line(true);
          o.text(TextItemPlaceholder(q));
          o.end();
          wrote = true;
          q = skip_gap(q + span);
          // The rule did not pass through end_line, so the next line has to be opened here.
          start_line(std::string(static_cast<size_t>(contIndent), ' '));
          continue;
        }
        std::string ph = TextItemPlaceholder(q);
        // On a fresh line a long placeholder is cut to end at column 79, because moving it to
        // another line would not make it fit. After an indent of 10, 69 characters of it remain.
        if (only_indent() && line.size() + ph.size() > 79) ph.resize(line.size() < 79 ? 79 - line.size() : 0);
        if (line.size() + ph.size() > kColumns && !only_indent()) {
          end_line(true);
          // q has not moved: the next pass places the same item on the fresh line.
          continue;
        }
        line += ph;
        q += span;
      } else {
        // The word's start and the line's length before it are kept, so that a word which does not
        // fit can be taken back and read again.
        const char* wordStart = q;
        size_t lineStart = line.size();
        bool atIndent = only_indent();
        bool moved = false;
        while (q < end && *q && !space(*q) && !(is_tag(q) && ParaItemVisible(q))) {
          if (is_tag(q)) {
            // An invisible item inside a word is dropped without splitting the word.
            q += std::max(1, html_item_len(q));
            continue;
          }
          if (static_cast<int>(line.size()) >= kColumns) {
            if (!atIndent) {
              // The word goes to the next line whole.
              line.resize(lineStart);
              end_line(true);
              q = wordStart;
              moved = true;
              break;
            }
            end_line(true);  // a word longer than the line is broken at column 80
          }
          line += *q++;
        }
        if (moved) continue;
      }
      const char* gap = q;
      q = skip_gap(q);
      // At the paragraph's end the line is left to the closing end_line(false), which does not
      // justify it.
      if (q >= end || !*q) break;
      bool blank = false;
      // A gap made only of invisible items gives no blank, so the pieces around it stay joined.
      for (const char* g = gap; g < q; g += is_tag(g) ? std::max(1, html_item_len(g)) : 1)
        if (!is_tag(g)) blank = true;
      // From 79 columns on, a blank would leave no room for another character, so the line ends
      // instead.
      if (line.size() > 78)
        end_line(true);
      else if (blank)
        line += ' ';
    }
    // A paragraph that ended with a rule has written its last line already.
    if (!only_indent() || !wrote) end_line(false);
  }
};

// The list prefix of the paragraph's first line, padded to the first indent.
std::string list_prefix(View* view, vpara* vp, int firstIndent) {
  // Climbs as long as each step is a first child, to find the outermost item that starts on this
  // line; the loop then comes back down to vp and adds a sign for each list item on the way.
  vpara* top = vp;
  while (top->parent && top->parent->firstChild == top) top = top->parent;
  std::string s;
  StyleSheet* sheet = view->styleSheet ? view->styleSheet : BuiltinStyleSheet();
  for (vpara* v = top;; v = v->firstChild) {
    if (v->para && v->para->code == TAG_LI) {
      // The sign starts two columns before the item's first indent. At 8 columns the padding is 6,
      // the bullet and its blank take two, and the text begins at 8.
      int pad = TextColumns(view, v->firstIndent) - 2;
      if (pad > static_cast<int>(s.size())) s.append(static_cast<size_t>(pad) - s.size(), ' ');
      vpara* list = v->parent;
      int lcode = list && list->para ? list->para->code : -1;
      // UL, DIR and MENU share one code.
      if (lcode == TAG_UL) {
        // A list that itself has a parent gets the letter o; one at the top gets the star.
        s += list->parent ? "o " : "* ";
      } else {
        char type[64] = "";
        if (list && list->para && list->para->Attrs()) html_attr(list->para->Attrs(), lcode, type, sizeof type, "TYPE");
        char num[9];
        ListNumberText(nullptr, num, sizeof num, ListItemNumber(vp->para),
                       ListNumberType(sheet->listNumberKinds[0], type[0] ? type : nullptr));
        s += num;
        s += ' ';
      }
    }
    if (v == vp || !v->firstChild) break;
  }
  // A prefix already longer than the indent is kept whole.
  if (firstIndent > static_cast<int>(s.size())) s.append(static_cast<size_t>(firstIndent) - s.size(), ' ');
  return s;
}

void formatted_vpara(Out& o, View* view, vpara* vp) {
  // Children first (a paragraph with children is not written itself), walked
  // without recursion.
  std::vector<vpara*> stack{vp};
  while (!stack.empty() && o.ok) {
    vpara* v = stack.back();
    stack.pop_back();
    if (v->firstChild) {
      std::vector<vpara*> kids;
      for (vpara* c = v->firstChild; c; c = c->next) kids.push_back(c);
      // Pushed in reverse, so that the first child is taken off the stack first.
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
      continue;
    }
    Para* p = v->para;
    // No text gives an empty line, while text of length 0 gives nothing.
    if (!p || !p->text) {
      o.end();
      continue;
    }
    if (p->length == 0) continue;
    const char* t = p->text;
    const char* end = t + p->length;
    // Preformatted lines are neither wrapped nor aligned, and they get no indent or list sign.
    if (html_in_pre(p)) {
      for (const char* q = t; q < end && *q && o.ok;) {
        if (is_tag(q)) {
          int span = std::max(1, html_item_span(q));
          if (ParaItemVisible(q)) {
            int code = code_of(q);
            // A rule stands on a line of its own, with a line end before and after; a break needs
            // only the one before.
            if (code == TAG_HR || code == TAG_BR) o.end();
            o.text(TextItemPlaceholder(q));
            if (code == TAG_HR) o.end();
          }
          q += span;
          continue;
        }
        // Dropped, so that a carriage return with a line feed makes one line end.
        if (*q == '\r') {
          ++q;
          continue;
        }
        if (*q == '\n')
          o.end();
        else
          o.put(static_cast<unsigned char>(*q));
        ++q;
      }
      o.end();
      continue;
    }
    Formatter f{o, view, v, 0, 0, {}, 0, false};
    f.firstIndent = TextColumns(view, v->firstIndent);
    f.contIndent = TextColumns(view, v->leftIndent);
    // A space before the paragraph of 8 or more becomes one empty line, however large it is.
    if (v->spaceBefore > 7) o.end();
    f.write(t, end, list_prefix(view, v, f.firstIndent));
  }
}

int string_sink(void* data, int c) {
  static_cast<std::string*>(data)->push_back(static_cast<char>(c));
  return 0;
}

}  // namespace

// Pixels become points, then columns, both rounded toward zero: at 96 dots per inch, 40 pixels are
// 30 points or 6 columns. Without a usable resolution 96 is assumed.
int TextColumns(const View* view, int pixels) {
  int dpi = view && view->dpiX > 0 ? view->dpiX : 96;
  return static_cast<int>(static_cast<long>(pixels) * 72 / dpi / 5);
}

std::string TextItemPlaceholder(const char* item) {
  switch (code_of(item)) {
    case TAG_IMG: {
      bool has = false;
      std::string alt = attr_of(item, "ALT", &has);
      // An empty ALT is treated like a missing one.
      return has && !alt.empty() ? alt : "<Image>";
    }
    case TAG_INPUT: {
      bool has = false;
      std::string type = attr_of(item, "TYPE", &has);
      if (!has) type = "text";
      // has now tells of VALUE, no longer of TYPE; the button captions below depend on that.
      std::string value = attr_of(item, "VALUE", &has);
      if (mystricmp(type.c_str(), "submit") == 0) return "[" + (has && !value.empty() ? value : "Submit") + "]";
      if (mystricmp(type.c_str(), "reset") == 0) return "[" + (has && !value.empty() ? value : "Reset") + "]";
      if (mystricmp(type.c_str(), "radio") == 0) return "<>";
      if (mystricmp(type.c_str(), "checkbox") == 0) return "[]";
      if (mystricmp(type.c_str(), "image") == 0) return "[Image]";
      // Text fields and types not named above end here.
      return "[________]";
    }
    case TAG_SELECT:
      return "[_______]v";
    case TAG_TEXTAREA:
      return "[________]";
    case TAG_HR:
      return "\t" + std::string(54, '-');
    default:
      return "";
  }
}

int TextWritePlain(DocInfo* page, bool crlf, ExportSink sink, void* data) {
  Out o{sink, data, crlf};
  if (!page) return 0;
  // Walks the tree without recursion: down to the first child, else on to the next sibling, else
  // up until a parent has one. Paragraphs with children are not written themselves, so their text
  // is not taken twice.
  for (Para* p = page->root; p && o.ok;) {
    if (p->text && !p->child) plain_para(o, p);
    if (p->child) {
      p = p->child;
      continue;
    }
    while (p && !p->next) p = p->parent;
    if (p) p = p->next;
  }
  return o.ok ? 1 : 0;
}

// All output comes from the view's laid-out paragraphs; page is not read. A null view or one of
// another kind is reported and gives 0 before any byte is sent.
int TextWriteFormatted(DocInfo* page, bool crlf, ExportSink sink, void* data, View* view) {
  if (!view || view->kind != kViewKind) {
    ReportInternalError("No view in save Formatted Text");
    return 0;
  }
  (void)page;
  Out o{sink, data, crlf};
  for (vpara* vp = view->vparaRoot; vp && o.ok; vp = vp->next) formatted_vpara(o, view, vp);
  return o.ok ? 1 : 0;
}

std::string TextPlainString(DocInfo* page, bool crlf) {
  std::string s;
  TextWritePlain(page, crlf, string_sink, &s);
  return s;
}

// The result is empty when the view is refused, the same as for a view without paragraphs.
std::string TextFormattedString(DocInfo* page, bool crlf, View* view) {
  std::string s;
  TextWriteFormatted(page, crlf, string_sink, &s, view);
  return s;
}
