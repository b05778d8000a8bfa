// The page's head lists changed through copies: the new list is built from
// the old one and handed over as one undoable step.
#include "edit/page_head.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "base/mem.h"
#include "base/namevalue.h"
#include "document/page.h"
#include "edit/attr_list.h"
#include "html/lhtml.h"
#include "platform/sys/xvt_clock.h"
#include "view/para_attrs.h"

namespace {

// A list's entries as texts (tagged items keep their bytes).
std::vector<std::string> Entries(char* const* list, bool tagged) {
  // A null list gives no entries. Tagged items are measured by html_text_len, plain texts by their
  // closing zero.
  std::vector<std::string> out;
  for (char* const* e = list; e && *e; ++e)
    out.emplace_back(*e, tagged ? static_cast<size_t>(html_text_len(*e)) : std::strlen(*e));
  return out;
}

// Builds a null-terminated list in fresh memory: two entries take three pointers. No entries give
// a null list. Callers pass the result straight to DocSetHeadLists and do not free it.
char** ListOf(const std::vector<std::string>& entries) {
  if (entries.empty()) return nullptr;
  char** list = static_cast<char**>(myalloc((entries.size() + 1) * sizeof(char*)));
  for (size_t i = 0; i < entries.size(); ++i) {
    list[i] = static_cast<char*>(myalloc(entries[i].size() + 1));
    std::memcpy(list[i], entries[i].data(), entries[i].size());
    list[i][entries[i].size()] = 0;
  }
  list[entries.size()] = nullptr;
  return list;
}

void SetHead(DocInfo* doc, const std::vector<std::string>& head) {
  // DocSetHeadLists takes both lists at once, so the unchanged links go along as a copy.
  DocSetHeadLists(doc, ListOf(head), ListOf(Entries(doc->links, false)), false);
}

bool ContainsNoCase(const std::string& hay, const char* needle) {
  const size_t n = std::strlen(needle);
  // Adding n on the left avoids a negative difference when the needle is longer than the text. An
  // empty needle is found in any text.
  for (size_t i = 0; i + n <= hay.size(); ++i)
    if (strncasecmp(hay.c_str() + i, needle, n) == 0) return true;
  return false;
}

std::string MetaItem(const char* attrs) {
  // The 16 extra bytes leave room for what the item holds besides its attributes; the buffer is
  // then cut to the length html_put_tag returns.
  std::string buf(std::strlen(attrs) + 16, '\0');
  const int n = html_put_tag(buf.data(), 0, TAG_META, attrs);
  buf.resize(static_cast<size_t>(n));
  return buf;
}

std::string LinkRel(const char* text) {
  // Zeroed first, so a LINK without REL gives "". Room for 100 characters and the closing zero.
  char rel[101] = {};
  html_attr(text, TAG_LINK, rel, sizeof rel, "REL");
  return rel;
}

}  // namespace

int HeadMetaFind(const DocInfo* doc, const char* name) {
  for (int i = 0; doc && doc->headItems && doc->headItems[i]; ++i) {
    const char* item = doc->headItems[i];
    // The tag byte is tested first, as only a tagged item has a code to read.
    if (static_cast<unsigned char>(item[0]) != kTagByte || html_item_code(item) != TAG_META) continue;
    const std::string attrs(item + 4, static_cast<size_t>(html_item_attr_len(item)));
    // All three texts must occur somewhere in the attributes, in no set order; the first such item
    // wins.
    if (ContainsNoCase(attrs, "http-equiv") && ContainsNoCase(attrs, "content=") && ContainsNoCase(attrs, name))
      return i;
  }
  return -1;
}

std::string PagePicsLabel(const DocInfo* doc) {
  const int i = HeadMetaFind(doc, "PICS-Label");
  if (i < 0) return {};
  const char* item = doc->headItems[i];
  const std::string attrs(item + 4, static_cast<size_t>(html_item_attr_len(item)));
  size_t at = 0;
  // HeadMetaFind has already found "content=", so this loop always ends at a match.
  for (; at + 8 <= attrs.size(); ++at)
    if (strncasecmp(attrs.c_str() + at, "content=", 8) == 0) break;
  at += 8;
  if (at < attrs.size() && attrs[at] == '\'') ++at;
  // For content='abc' the value starts at 9 and the closing quote is at 12, giving "abc". Without
  // a closing quote the rest is taken.
  const size_t end = attrs.find('\'', at);
  return attrs.substr(at, end == std::string::npos ? std::string::npos : end - at).substr(0, 1000);
}

bool PageSetPicsLabel(DocInfo* doc, const char* label) {
  if (!doc) return false;
  std::vector<std::string> head = Entries(doc->headItems, true);
  const int old = HeadMetaFind(doc, "PICS-Label");
  // Cut to the same 1000 characters PagePicsLabel returns, so that a longer label still compares
  // equal once stored.
  const std::string want = label ? std::string(label).substr(0, 1000) : "";
  // Nothing to remove, or the same label again: returning here keeps an empty step out of the undo
  // list.
  if ((old < 0 && want.empty()) || (old >= 0 && !want.empty() && PagePicsLabel(doc) == want)) return false;
  // The index found in the page's list fits the copy, since Entries keeps the order.
  if (old >= 0) head.erase(head.begin() + old);
  if (!want.empty()) {
    // Single quotes: labels hold double quotes.
    const std::string attrs = " http-equiv=\"PICS-Label\" content='" + want + "'";
    head.insert(head.begin(), MetaItem(attrs.c_str()));
  }
  SetHead(doc, head);
  return true;
}

std::string PageHttpEquiv(const DocInfo* doc, const char* name, int max) {
  const int i = HeadMetaFind(doc, name);
  if (i < 0) return {};
  // One byte more than `max` for the closing zero; the string is then cut to the text's real
  // length.
  std::string buf(static_cast<size_t>(max) + 1, '\0');
  if (!html_item_attr(doc->headItems[i], buf.data(), max + 1, "content")) return {};
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

bool PageSetHttpEquiv(DocInfo* doc, const char* name, const char* value) {
  if (!doc || !name) return false;
  // The attribute list and the text made from it are both owned here; the text must live until
  // MetaItem has copied it.
  NameValueList* list = html_attr_list_new(TAG_META);
  AttrListSet(list, "http-equiv", name, true);
  AttrListSet(list, "content", value ? value : "", true);
  char* attrs = html_attr_list_text(list);
  nvlist_free(list);
  const std::string item = MetaItem(attrs);
  myfree(attrs);
  std::vector<std::string> head = Entries(doc->headItems, true);
  const int old = HeadMetaFind(doc, name);
  // The whole item is compared, so an existing one with the same value but other attributes is
  // still rewritten.
  if (old >= 0 && head[static_cast<size_t>(old)] == item) return false;
  // Replacing in place keeps the order of the head items.
  if (old >= 0) head[static_cast<size_t>(old)] = item;
  else head.push_back(item);
  SetHead(doc, head);
  return true;
}

std::string DateNowGmt() {
  const time_t now = xvt_time_now();
  struct tm t{};
  gmtime_r(&now, &t);
  char buf[64];
  // The year has two digits and no zone is written; day and month names follow the program's
  // locale.
  std::strftime(buf, sizeof buf, "%a, %d-%b-%y %H:%M:%S", &t);
  return buf;
}

bool PageSetBulletin(DocInfo* doc, const char* text) {
  if (!doc || !text) return false;
  const bool a = PageSetHttpEquiv(doc, "Bulletin-Text", text);
  // Both results are stored before being combined. Joined directly with ||, a changed text would
  // skip the date.
  const bool b = PageSetHttpEquiv(doc, "Bulletin-Date", DateNowGmt().c_str());
  return a || b;
}

int HeadLinkIndexByRel(const DocInfo* doc, const char* rel) {
  for (int i = 0; doc && doc->links && doc->links[i]; ++i)
    if (mystricmp(LinkRel(doc->links[i]).c_str(), rel) == 0) return i;
  return -1;
}

const char* HeadLinkByRel(const DocInfo* doc, const char* rel) {
  const int i = HeadLinkIndexByRel(doc, rel);
  // Points into the page's own list, so the caller must not free it.
  return i < 0 ? nullptr : doc->links[i];
}

bool PageSetLink(DocInfo* doc, int index, const char* text) {
  if (!doc) return false;
  std::vector<std::string> links = Entries(doc->links, false);
  // An index equal to the count is refused too; only a negative one appends.
  if (index >= static_cast<int>(links.size())) return false;
  if (index < 0) {
    if (!text) return false;
    links.emplace_back(text);
  } else if (!text) {
    links.erase(links.begin() + index);
  } else {
    if (links[static_cast<size_t>(index)] == text) return false;
    links[static_cast<size_t>(index)] = text;
  }
  // The head items are unchanged but must be passed along, again as a copy.
  DocSetHeadLists(doc, ListOf(Entries(doc->headItems, true)), ListOf(links), false);
  return true;
}
