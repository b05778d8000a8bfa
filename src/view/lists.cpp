// List labels: decimal, roman and alphabetic numbers; TYPE values.
#include "view/lists.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/mem.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_font.h"

namespace {

// Expects n above zero, which ListNumberText checks first. For 1994 the loop emits M and leaves
// 994, whose digits 9, 9 and 4 add CM, XC and IV.
std::string Roman(long n, bool upper) {
  const char* L = upper ? "IVXLCDM" : "ivxlcdm";
  std::string s;
  // One letter per thousand; very large numbers are cut to keep the label bounded.
  if (n > 100000) n = 100000;
  while (n >= 1000) {
    s += L[6];
    n -= 1000;
  }
  const int digits[3] = {static_cast<int>(n / 100), static_cast<int>(n / 10 % 10), static_cast<int>(n % 10)};
  for (int place = 0; place < 3; ++place) {
    // Each place moves two letters down L: hundreds use C, D, M, tens X, L, C, and units I, V, X.
    const char one = L[4 - 2 * place], five = L[5 - 2 * place], ten = L[6 - 2 * place];
    const int d = digits[place];
    if (d == 9) {
      s += one;
      s += ten;
    } else if (d >= 5) {
      s += five;
      s.append(static_cast<size_t>(d - 5), one);
    } else if (d == 4) {
      s += one;
      s += five;
    } else {
      s.append(static_cast<size_t>(d), one);
    }
  }
  return s;
}

}  // namespace

// Writes the label into buf, always terminated, and returns its width in the given font, or 0
// without a font. Kinds 1 to 4 match the results of ListNumberType; other kinds print decimal.
int ListNumberText(XvtFont font, char* buf, size_t size, long number, int kind) {
  if (!buf || size == 0) return 0;
  std::string label;
  if (kind == 1 || kind == 2) {
    // Roman and alphabetic kinds have no form for zero or negatives, so the label is then just the
    // period.
    label = number > 0 ? Roman(number, kind == 2) : "";
  } else if (kind == 3 || kind == 4) {
    if (number > 0) {
      const char letter = static_cast<char>((kind == 4 ? 'A' : 'a') + (number - 1) % 26);
      // The letter repeats once more for each full pass through the alphabet: 26 gives z, 27 gives
      // aa and 53 gives aaa.
      long count = (number - 1) / 26 + 1;
      // Capping before the assign keeps a huge number from building a huge string that would be
      // cut anyway.
      if (count > static_cast<long>(size)) count = static_cast<long>(size);
      label.assign(static_cast<size_t>(count), letter);
    }
  } else {
    char num[32];
    std::snprintf(num, sizeof num, "%ld", number);
    label = num;
  }
  // Letters stop where the buffer would no longer hold them with "." and the end.
  if (label.size() + 2 > size) label.resize(size >= 2 ? size - 2 : 0);
  if (size >= 2) label += '.';
  std::memcpy(buf, label.data(), label.size());
  buf[label.size()] = '\0';
  return font ? xvt_font_get_text_width(font, buf, -1) : 0;
}

int ListBulletType(int def, const char* t) {
  if (!t) return def;
  if (mystricmp(t, "disk") == 0) return 0;
  if (mystricmp(t, "circle") == 0) return 2;
  if (mystricmp(t, "square") == 0) return 3;
  return def;
}

int ListNumberType(int def, const char* t) {
  if (!t) return def;
  // Case must count here, since it alone separates kind 4 from 3 and 2 from 1.
  if (std::strcmp(t, "A") == 0) return 4;
  if (std::strcmp(t, "a") == 0) return 3;
  if (std::strcmp(t, "I") == 0) return 2;
  if (std::strcmp(t, "i") == 0) return 1;
  if (t[0] >= '0' && t[0] <= '9') return 0;
  return def;
}

namespace {

bool IsItem(int code) { return code == TAG_LI || code == TAG_DT || code == TAG_DD; }
bool IsList(int code) { return code == TAG_DL || code == TAG_OL || code == TAG_UL; }  // DIR and MENU share UL's code

// The attribute's value as a number when it begins with a digit. Values are
// kept far from the limits of a long so that counting on cannot overflow.
bool NumberAttr(const Para* p, const char* name, long* out) {
  char buf[40];
  // On failure *out stays untouched, so callers can preset a default. A leading sign or space also
  // fails.
  if (!html_attr(p->Attrs(), p->code, buf, sizeof buf, name)) return false;
  if (buf[0] < '0' || buf[0] > '9') return false;
  long v = 0;
  for (const char* q = buf; *q >= '0' && *q <= '9'; ++q)
    if (v < 1000000000L) v = v * 10 + (*q - '0');
  *out = v > 1000000000L ? 1000000000L : v;
  return true;
}

}  // namespace

Para* ListFindItem(Para* para) {
  // The search starts above para, so an item passed in yields its enclosing item, not itself.
  for (Para* p = para ? para->parent : nullptr; p; p = p->parent)
    if (IsItem(p->code)) return p;
  return nullptr;
}

bool ListIsFirstDescendant(const Para* item, const Para* para) {
  // Only first children are followed; item itself also counts.
  for (const Para* p = item; p; p = p->child)
    if (p == para) return true;
  return false;
}

// Recounts from the start of the list on each call. With START 3, an item, a nested list, an item
// and an item with SKIP 2 give 3, 4 and 7.
long ListItemNumber(Para* para) {
  Para* item = ListFindItem(para);
  if (!item || !item->parent) return 1;
  Para* list = item->parent;
  long n = 1;
  if (!NumberAttr(list, "START", &n) && !NumberAttr(list, "SEQNUM", &n)) n = 1;
  for (Para* c = list->child; c; c = c->next) {
    if (IsList(c->code)) {
      // Cancels the increment at the loop's end, so a list nested directly among the items uses up
      // no number.
      --n;
    } else {
      long v;
      if (NumberAttr(c, "VALUE", &v)) {
        n = v;
        if (c == item) return n;
      }
      char buf[40];
      if (html_attr(c->Attrs(), c->code, buf, sizeof buf, "SKIP")) {
        // A SKIP without a usable number still skips one.
        long skip = 1;
        NumberAttr(c, "SKIP", &skip);
        n += skip;
      }
    }
    if (c == item) return n;
    if (n < 2000000000L) ++n;
  }
  return n;
}
