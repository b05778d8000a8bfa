// The constant tables of the library and the TaggedText item routines.
#include <cctype>
#include <cstring>

#include "base/mem.h"
#include "html/lhtml.h"

// Holds the entity and element tables, finds their entries by name or code, and builds, measures
// and compares the items of tagged text. The searches use indexes that are derived from the tables
// at first use and kept for the life of the program. An item is a tag byte, two length bytes, a
// code and the attributes; since a length byte may be zero, the routines step through text item by
// item instead of looking for the first zero. Code that reads an index calls its builder first.
const HtmlEntity HtmlEntityTable[kHtmlEntityCount] = {
    {"&AElig", 198}, {"&Aacute", 193}, {"&Acirc", 194}, {"&Agrave", 192}, {"&Aring", 197},
    {"&Atilde", 195}, {"&Auml", 196}, {"&Ccedil", 199}, {"&ETH", 208}, {"&Eacute", 201},
    {"&Ecirc", 202}, {"&Egrave", 200}, {"&Euml", 203}, {"&Iacute", 205}, {"&Icirc", 206},
    {"&Igrave", 204}, {"&Iuml", 207}, {"&Ntilde", 209}, {"&Oacute", 211}, {"&Ocirc", 212},
    {"&Ograve", 210}, {"&Oslash", 216}, {"&Otilde", 213}, {"&Ouml", 214}, {"&THORN", 222},
    {"&Uacute", 218}, {"&Ucirc", 219}, {"&Ugrave", 217}, {"&Uuml", 220}, {"&Yacute", 221},
    {"&aacute", 225}, {"&acirc", 226}, {"&aelig", 230}, {"&agrave", 224}, {"&amp", 38},
    {"&aring", 229}, {"&atilde", 227}, {"&auml", 228}, {"&ccedil", 231}, {"&eacute", 233},
    {"&ecirc", 234}, {"&egrave", 232}, {"&eth", 240}, {"&euml", 235}, {"&gt", 62},
    {"&iacute", 237}, {"&icirc", 238}, {"&igrave", 236}, {"&iuml", 239}, {"&lt", 60},
    {"&ntilde", 241}, {"&oacute", 243}, {"&ocirc", 244}, {"&ograve", 242}, {"&oslash", 248},
    {"&otilde", 245}, {"&ouml", 246}, {"&quot", 34}, {"&szlig", 223}, {"&thorn", 254},
    {"&uacute", 250}, {"&ucirc", 251}, {"&ugrave", 249}, {"&uuml", 252}, {"&yacute", 253},
    {"&yuml", 255}, {"&copy", 169}, {"&reg", 174}, {"&nbsp", 160},
    {"@endash", 150}, {"@emdash", 151}, {"@ensp", 32}, {"@emsp", 32}, {"@iexcl", 161},
    {"@cent", 162}, {"@pound", 163}, {"@curren", 164}, {"@yen", 165}, {"@brkbar", 166},
    {"@sect", 167}, {"@uml", 168}, {"@die", 168}, {"@ordf", 170}, {"@laquo", 171},
    {"@not", 172}, {"@shy", 173}, {"@macr", 175}, {"@deg", 176}, {"@plusmn", 177},
    {"@sup2", 178}, {"@sup3", 179}, {"@acute", 180}, {"@micro", 181}, {"@para", 182},
    {"@middot", 183}, {"@cedil", 184}, {"@sup1", 185}, {"@ordm", 186}, {"@masculine", 186},
    {"@raquo", 187}, {"@frac14", 188}, {"@frac12", 189}, {"@frac34", 190}, {"@iquest", 191},
    {"@times", 215}, {"@divide", 247}, {"@hyphen", 173},
};

// Each row gives name, code and flags, where bit 0 means the element has an end tag. Names must be
// in upper case, and those with the same first letter must stay together, because html_tag_index
// stops at the first other letter. Within a letter the order is free, save that of several names
// for one code the last is the one html_tag_name returns.
const HtmlElement HtmlElementTable[kHtmlElementCount] = {
  {"A", 88, 1},
  {"ABBREV", 133, 1},
  {"APPLET", 91, 1},
  {"ACRONYM", 132, 1},
  {"ADDRESS", 58, 1},
  {"AREA", 95, 0},
  {"AU", 129, 1},
  {"B", 112, 1},
  {"BASEFONT", 105, 1},
  {"BASE", 18, 0},
  {"BIG", 106, 1},
  {"BODY", 1, 1},
  {"BQ", 54, 1},
  {"BLOCKQUOTE", 54, 1},
  {"BR", 100, 0},
  {"CAPTION", 82, 1},
  {"CENTER", 60, 1},
  {"CITE", 113, 1},
  {"COL", 71, 0},
  {"COLGROUP", 70, 1},
  {"CODE", 114, 1},
  {"!", 32, 0},
  {"DD", 61, 0},
  {"DEL", 131, 1},
  {"DIR", 51, 1},
  {"DIV", 59, 1},
  {"DFN", 115, 1},
  {"DIR", 51, 1},
  {"DL", 49, 1},
  {"DT", 62, 0},
  {"EM", 116, 1},
  {"EMBED", 90, 0},
  {"FONT", 104, 1},
  {"FORM", 72, 1},
  {"FRAME", 4, 0},
  {"FRAMESET", 3, 1},
  {"HEAD", 2, 1},
  {"H1", 73, 1},
  {"H2", 74, 1},
  {"H3", 75, 1},
  {"H4", 76, 1},
  {"H5", 77, 1},
  {"H6", 78, 1},
  {"H7", 79, 1},
  {"HR", 108, 0},
  {"HTML", 0, 1},
  {"I", 117, 1},
  {"INS", 130, 1},
  {"IMG", 89, 0},
  {"INPUT", 160, 0},
  {"ISINDEX", 16, 0},
  {"KBD", 118, 1},
  {"LI", 63, 0},
  {"LINK", 17, 0},
  {"LISTING", 55, 1},
  {"MAP", 94, 1},
  {"MARQUEE", 96, 1},
  {"MENU", 51, 1},
  {"META", 19, 0},
  {"NOBR", 101, 1},
  {"NOFRAMES", 5, 1},
  {"OBJECT", 93, 1},
  {"OL", 50, 1},
  {"OPTION", 163, 0},
  {"P", 80, 1},
  {"PARAM", 92, 0},
  {"PERSON", 134, 1},
  {"PLAINTEXT", 57, 1},
  {"PRE", 56, 1},
  {"Q", 136, 1},
  {"S", 119, 1},
  {"SAMP", 120, 1},
  {"SCRIPT", 22, 1},
  {"SELECT", 162, 1},
  {"SMALL", 107, 1},
  {"SPACER", 97, 0},
  {"SPAN", 135, 1},
  {"STRIKE", 119, 1},
  {"STYLE", 23, 1},
  {"STRONG", 121, 1},
  {"SUB", 122, 1},
  {"SUP", 123, 1},
  {"TAB", 109, 0},
  {"TABLE", 53, 1},
  {"TBODY", 68, 0},
  {"TFOOT", 69, 0},
  {"THEAD", 67, 0},
  {"TR", 66, 0},
  {"TH", 64, 0},
  {"TD", 65, 0},
  {"TEXTAREA", 161, 1},
  {"TITLE", 20, 1},
  {"TT", 124, 1},
  {"U", 125, 1},
  {"UL", 51, 1},
  {"VAR", 126, 1},
  {"WBR", 102, 0},
  {"XMP", 127, 1},
};

// Class 1 is white space, 2 is a character that ends a word for another reason (zero, the tag
// byte, the soft hyphen), and 0 is the rest. It is all 0 until html_init_tables has run.
unsigned char HtmlCharClass[256];

namespace {
bool tablesReady = false;
const char* entityByCode[256];
const HtmlElement* elementByCode[256];
// The index of the first element whose name starts with that character, or -1.
int firstLetter[256];
// The length of each element's name: a name of another length is not it.
size_t nameLength[kHtmlElementCount];
bool letterIndexReady = false;
// Element names by a hash of length, first and last letter, probed
// linearly: the tokenizer looks up every tag it reads. Slots hold the
// table index plus one; 0 is empty.
constexpr size_t kNameSlots = 512;
uint16_t nameSlot[kNameSlots];

// The name must have at least one character, as its last is read at n - 1, and must be in upper
// case to reach the slot of the table's name. "BR" gives 2 * 131 + 66 * 31 + 82 = 2390, which is
// slot 342.
inline size_t NameHash(const char* upper, size_t n) {
  return (n * 131u + static_cast<unsigned char>(upper[0]) * 31u + static_cast<unsigned char>(upper[n - 1])) %
         kNameSlots;
}

// Unicode code points that have a Windows-1252 code of their own.
struct CodePoint {
  int unicode;
  unsigned char code;
};
const CodePoint kWin1252[] = {
    {338, 140},  {339, 156},  {352, 138},  {353, 154},  {376, 159},  {402, 131},
    {710, 136},  {732, 152},  {8211, 150}, {8212, 151}, {8216, 145}, {8217, 146},
    {8218, 130}, {8220, 147}, {8221, 148}, {8222, 132}, {8224, 134}, {8225, 135},
    {8226, 149}, {8230, 133}, {8240, 137}, {8249, 139}, {8250, 155}, {8482, 153},
};

// Makes the index by first letter and the hash of names in one go. It has its own flag because the
// searches by name need nothing else from html_init_tables.
void BuildLetterIndex() {
  if (letterIndexReady) return;
  for (int& v : firstLetter) v = -1;
  int last = -1;
  for (int i = 0; i < kHtmlElementCount; ++i) {
    nameLength[i] = std::strlen(HtmlElementTable[i].name);
    int c = static_cast<unsigned char>(HtmlElementTable[i].name[0]);
    if (c != last) {
      if (firstLetter[c] < 0) firstLetter[c] = i;
      last = c;
    }
  }
  for (int i = 0; i < kHtmlElementCount; ++i) {
    const char* name = HtmlElementTable[i].name;
    const size_t n = nameLength[i];
    // NameHash cannot take an empty name.
    if (!n) continue;
    size_t h = NameHash(name, n);
    bool taken = false;  // a name listed twice answers with its first entry
    // Probing goes on to an empty slot, so the table must have fewer names than kNameSlots or this
    // would not end. DIR is listed twice; its second row finds the first on the way and is not
    // stored.
    for (; nameSlot[h]; h = (h + 1) % kNameSlots) {
      const int j = nameSlot[h] - 1;
      if (nameLength[j] == n && std::memcmp(HtmlElementTable[j].name, name, n) == 0) taken = true;
    }
    if (!taken) nameSlot[h] = static_cast<uint16_t>(i + 1);
  }
  letterIndexReady = true;
}

inline int U(const char* p, int i) { return static_cast<unsigned char>(p[i]); }
}  // namespace

// Fills the indexes by code, the character classes and the letter index on the first call; later
// calls return at once.
void html_init_tables() {
  if (tablesReady) return;
  // Of several names for one code the last listed stays: 186 is written by @ordm and then by
  // @masculine.
  for (int i = 0; i < kHtmlEntityCount; ++i) entityByCode[HtmlEntityTable[i].code] = HtmlEntityTable[i].name;
  // The double quote has no name by code, though &quot is still found by name.
  entityByCode[static_cast<unsigned char>('"')] = nullptr;
  // Here too the last name wins: code 51 belongs to DIR, MENU and UL and answers as UL.
  for (int i = 0; i < kHtmlElementCount; ++i) elementByCode[HtmlElementTable[i].code] = &HtmlElementTable[i];
  for (int i = 0; i < 256; ++i) HtmlCharClass[i] = 0;
  HtmlCharClass[0] = HtmlCharClass[127] = HtmlCharClass[173] = 2;
  HtmlCharClass[9] = HtmlCharClass[10] = HtmlCharClass[13] = HtmlCharClass[32] = 1;
  BuildLetterIndex();
  tablesReady = true;
}

void html_tables_free() {}

const HtmlEntity* html_entity_table() { return HtmlEntityTable; }

// Returns the name with its leading & or @, or null for a character that has none. Only the low 8
// bits of code count.
const char* html_entity_for_code(int code) {
  html_init_tables();
  return entityByCode[code & 0xFF];
}


const char* html_skip_space(const char* p) {
  while (*p && html_isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// Finds where the word at p ends. Except at the end of the text the result is at least p + 1, so a
// caller's loop moves on even from a space or a tag byte. For "co", a soft hyphen and "op" it is p
// + 2, or p + 3 when the hyphen is to be kept.
const char* html_word_end(const char* p, int keepSoftHyphen) {
  html_init_tables();
  if (!*p) return p;
  const char* q = p;
  for (;;) {
    unsigned char c = static_cast<unsigned char>(*q);
    if (HtmlCharClass[c] == 0) {
      ++q;
      continue;
    }
    if (c == 0xAD && keepSoftHyphen) ++q;
    break;
  }
  return q == p ? p + 1 : q;
}

int html_entity_index(const char* name) {
  if (!name) return -1;
  // Exact spelling is tried first because case tells letters apart: Eacute is 201 and eacute 233.
  // The second pass ignores case and takes the first in table order, so EACUTE gives 201. The
  // names are compared without their leading & or @.
  for (int i = 0; i < kHtmlEntityCount; ++i)
    if (std::strcmp(HtmlEntityTable[i].name + 1, name) == 0) return i;
  for (int i = 0; i < kHtmlEntityCount; ++i)
    if (mystricmp(HtmlEntityTable[i].name + 1, name) == 0) return i;
  return -1;
}

int html_entity_code(const char* name) {
  int i = html_entity_index(name);
  return i < 0 ? -1 : HtmlEntityTable[i].code;
}

// Reads decimal digits up to the first other character. Null or no digits count as 0 and give '?'.
int html_numeric_char(const char* digits) {
  long v = 0;
  for (const char* p = digits; p && *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    if (v > 1000000) v = 1000000;  // saturate: anything this large is no character
  }
  // Must come before the range test, which would turn these large code points into '?': 8211
  // becomes 150, while 300 is not listed and becomes '?'.
  for (const CodePoint& cp : kWin1252)
    if (cp.unicode == v) return cp.code;
  if (v == 0 || v == 127 || v > 255) return '?';
  return static_cast<int>(v);
}

int html_tag_index(const char* name) {
  if (!name || !*name) return -1;
  BuildLetterIndex();
  int c = std::toupper(static_cast<unsigned char>(name[0]));
  int i = firstLetter[c & 0xFF];
  if (i < 0) return -1;
  // Every tag read asks: names of the same letter and length alone are
  // compared, without regard to case as mystricmp compares.
  const size_t n = std::strlen(name);
  // For "br" the walk starts at B, passes the names of other lengths, compares BQ in vain and
  // returns the index of BR.
  for (; i < kHtmlElementCount && static_cast<unsigned char>(HtmlElementTable[i].name[0]) == c; ++i)
    if (nameLength[i] == n && mystrnicmp(HtmlElementTable[i].name, name, n) == 0) return i;
  return -1;
}

// Anything that begins with '!' is taken as a comment, so the table is not asked.
int html_tag_code(const char* name) {
  if (name && name[0] == '!') return TAG_COMMENT;
  int i = html_tag_index(name);
  return i < 0 ? static_cast<int>(TAG_UNKNOWN) : HtmlElementTable[i].code;
}

// Takes n bytes in upper case, which need no terminating zero. An empty slot on the way proves
// that the name is not in the table.
int html_tag_code_upper(const char* upper, size_t n) {
  if (!n) return TAG_UNKNOWN;
  BuildLetterIndex();
  for (size_t h = NameHash(upper, n); nameSlot[h]; h = (h + 1) % kNameSlots) {
    const int i = nameSlot[h] - 1;
    if (nameLength[i] == n && std::memcmp(HtmlElementTable[i].name, upper, n) == 0) return HtmlElementTable[i].code;
  }
  return TAG_UNKNOWN;
}

const char* html_tag_name(int code) {
  html_init_tables();
  const HtmlElement* e = elementByCode[code & 0xFF];
  return e ? e->name : nullptr;
}

// A code without a table entry counts as having no end tag.
int html_tag_has_end(int code) {
  html_init_tables();
  const HtmlElement* e = elementByCode[code & 0xFF];
  return e ? (e->flags & 1) : 0;
}

// The range is 48 to 83 in decimal, which takes in DL (49), TABLE (53), P (80) and CAPTION (82)
// but not BR (100).
int html_is_block(int code) { return code >= 0x30 && code <= 0x53; }

// The step for walking tagged text: 1 for a character, 4 plus the attribute length for an item, so
// 5 for an end item. It is 0 at the end of the text, where a loop has to stop by itself.
int html_item_len(const char* p) {
  if (!*p) return 0;
  if (U(p, 0) != kTagByte) return 1;
  return html_item_attr_len(p) + 4;
}

int html_item_code(const char* p) { return U(p, 3); }

// Returns the place after the end item that matches the element at p, counting nested elements of
// the same code. If p is not at a start item it comes back unchanged, and without a matching end
// the result is the end of the text.
const char* html_skip_element(const char* p) {
  if (U(p, 0) != kTagByte || U(p, 3) == TAG_END) return p;
  int code = U(p, 3);
  int depth = 0;
  const char* q = p;
  while (*q) {
    if (U(q, 0) == kTagByte) {
      if (U(q, 3) == code) {
        ++depth;
      } else if (U(q, 3) == TAG_END && html_item_attr_len(q) == 1 && U(q, 4) == code) {
        if (--depth == 0) return q + html_item_len(q);
      }
    }
    q += html_item_len(q);
  }
  return q;
}

// Treats a TEXTAREA or SELECT with all its content as one unit; other items and characters have
// their plain length.
int html_item_span(const char* p) {
  if (U(p, 0) == kTagByte && (U(p, 3) == TAG_TEXTAREA || U(p, 3) == TAG_SELECT))
    return static_cast<int>(html_skip_element(p) - p);
  return html_item_len(p);
}

// Counts bytes, headers and attributes included. strlen would stop inside the first item with
// fewer than 256 attribute bytes, whose high length byte is 0.
int html_text_len(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p) p += html_item_span(p);
  return static_cast<int>(p - text);
}

const char* html_text_end(const char* text) { return text + html_text_len(text); }

// strchr is enough here: a zero inside an item comes after its tag byte, which is found first.
int html_text_is_plain(const char* s) { return std::strchr(s, kTagByte) == nullptr; }

// buf needs 5 bytes, the last for the terminating zero.
char* html_make_tag(char* buf, int code) {
  buf[0] = static_cast<char>(kTagByte);
  buf[1] = buf[2] = 0;
  buf[3] = static_cast<char>(code);
  buf[4] = 0;
  return buf;
}

// Writes no terminating zero and returns the offset after the item, so that calls can be chained:
// 12 attribute bytes at offset 10 give 26. The length field has 16 bits, so attrs must be shorter
// than 65536 bytes.
int html_put_tag(char* buf, int offset, int code, const char* attrs) {
  size_t n = attrs ? std::strlen(attrs) : 0;
  char* p = buf + offset;
  p[0] = static_cast<char>(kTagByte);
  p[1] = static_cast<char>((n >> 8) & 0xFF);
  p[2] = static_cast<char>(n & 0xFF);
  p[3] = static_cast<char>(code);
  if (n) std::memcpy(p + 4, attrs, n);
  return offset + 4 + static_cast<int>(n);
}

char* html_make_tag_attrs(char* buf, int code, const char* attrs) {
  int end = html_put_tag(buf, 0, code, attrs);
  buf[end] = 0;
  return buf + end;
}

// The ended code is stored as the one attribute byte. buf needs 6 bytes with the terminating zero.
char* html_make_end_tag(char* buf, int code) {
  buf[0] = static_cast<char>(kTagByte);
  buf[1] = 0;
  buf[2] = 1;
  buf[3] = static_cast<char>(TAG_END);
  buf[4] = static_cast<char>(code);
  buf[5] = 0;
  return buf;
}

int html_is_form_field(const char* p) {
  return U(p, 0) == kTagByte && U(p, 3) >= TAG_INPUT && U(p, 3) <= TAG_SELECT;
}

// Tells whether the item at p shows something by itself. An INPUT does unless its TYPE is hidden,
// a TAB if it has TO or INDENT, and the end of a Q because Q shows at both ends.
int html_item_is_visible(const char* p) {
  if (!*p) return 0;
  if (U(p, 0) != kTagByte) return 1;
  char buf[64];
  switch (U(p, 3)) {
    case TAG_IMG: case TAG_EMBED: case TAG_BR: case TAG_HR: case TAG_SPACER:
    case TAG_MARQUEE: case TAG_Q: case TAG_TEXTAREA: case TAG_SELECT:
      return 1;
    case TAG_INPUT:
      return !(html_item_attr(p, buf, sizeof buf, "TYPE") && mystricmp(buf, "hidden") == 0);
    case TAG_TAB:
      return html_item_attr(p, buf, sizeof buf, "TO") || html_item_attr(p, buf, sizeof buf, "INDENT");
    case TAG_END:
      return html_item_attr_len(p) == 1 && U(p, 4) == TAG_Q;
    default:
      return 0;
  }
}

namespace {
// Compares two attribute texts with runs of white space equal and the ends trimmed.
bool SameSpacing(const char* a, size_t na, const char* b, size_t nb) {
  auto trim = [](const char*& s, size_t& n) {
    while (n && html_isspace(static_cast<unsigned char>(*s))) ++s, --n;
    while (n && html_isspace(static_cast<unsigned char>(s[n - 1]))) --n;
  };
  trim(a, na);
  trim(b, nb);
  size_t i = 0, j = 0;
  while (i < na && j < nb) {
    bool sa = html_isspace(static_cast<unsigned char>(a[i]));
    bool sb = html_isspace(static_cast<unsigned char>(b[j]));
    // White space on one side alone is a difference: "A=1  B=2" equals "A=1 B=2" but not "A=1B=2".
    if (sa != sb) return false;
    if (sa) {
      while (i < na && html_isspace(static_cast<unsigned char>(a[i]))) ++i;
      while (j < nb && html_isspace(static_cast<unsigned char>(b[j]))) ++j;
      continue;
    }
    if (a[i] != b[j]) return false;
    ++i, ++j;
  }
  // Trailing space is trimmed already, so anything left on either side is a real difference.
  return i == na && j == nb;
}
}  // namespace

int html_item_matches(const char* p, const Para* para) {
  if (U(p, 0) != kTagByte || !para || U(p, 3) != para->code) return 0;
  size_t n = static_cast<size_t>(html_item_attr_len(p));
  const char* a = p + 4;
  bool blank = true;
  for (size_t i = 0; i < n; ++i)
    if (!html_isspace(static_cast<unsigned char>(a[i]))) blank = false;
  // A paragraph without attributes matches an item with none or with white space alone.
  if (!para->Attrs()) return blank;
  if (blank) return 0;
  return SameSpacing(a, n, para->Attrs(), std::strlen(para->Attrs()));
}

int html_items_balanced(const char* text, int count) {
  int open = 0;
  const char* p = text;
  const char* end = text + count;
  while (p < end && *p) {
    if (U(p, 0) == kTagByte) {
      if (U(p, 3) == TAG_END) {
        if (--open < 0) return 0;
      } else if (html_tag_has_end(U(p, 3))) {
        ++open;
      }
    }
    p += html_item_len(p);
  }
  return open == 0;
}

// The search starts with p itself, so a node counts as within its own code.
int html_para_within(const Para* p, int code) {
  for (; p; p = p->parent)
    if (p->code == code) return 1;
  return 0;
}

int html_in_pre(const Para* p) {
  for (; p; p = p->parent)
    if (p->code == TAG_PRE || p->code == TAG_LISTING || p->code == TAG_PLAINTEXT) return 1;
  return 0;
}

// Checks that the text can be walked item by item without leaving its len bytes. It relies on len
// and needs no terminating zero.
int html_tagged_valid(const char* text, size_t len) {
  if (!text) return 0;
  size_t i = 0;
  while (i < len) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0) return 0;
    if (c != kTagByte) {
      ++i;
      continue;
    }
    // The header must be complete before its length bytes are read; this also keeps the
    // subtraction below from wrapping.
    if (len - i < 4) return 0;
    size_t n = static_cast<size_t>(html_item_attr_len(text + i));
    // An item that claims 5 attribute bytes with 7 bytes left has just 3 after its header and is
    // refused.
    if (len - i - 4 < n) return 0;
    if (U(text + i, 3) == TAG_END && n != 1) return 0;
    if (std::memchr(text + i + 4, 0, n)) return 0;
    i += 4 + n;
  }
  return 1;
}
