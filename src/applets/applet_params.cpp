// Applet parameter descriptions (".param" files and the getParameter names
// of Java sources), their dialog pages, the merge with the Applet dialog's
// list, and the insertion of APPLET with its PARAM items.
#include "applets/applet_params.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/mem.h"
#include "base/url.h"
#include "document/filenames.h"
#include "document/page.h"
#include "document/undo.h"
#include "document/urls.h"
#include "edit/text_edit.h"
#include "html/lhtml.h"
#include "html/para.h"
#include "platform/sys/xvt_fsys.h"
#include "transfer/copy_jobs.h"
#include "view/edit.h"
#include "view/position.h"
#include "view/selection_view.h"
#include "view/view.h"
#include "view/vpara.h"

using namespace edit_text;

namespace {

// Just these four characters count as white space, whatever the locale. Carriage return is among
// them, which lets text with CR LF line ends be read like text with LF alone.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && Blank(s[a])) ++a;
  while (b > a && Blank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

bool SameNoCase(const std::string& a, const std::string& b) { return mystricmp(a.c_str(), b.c_str()) == 0; }

bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// Lets a kind word be shortened: "im" matches "imageurl", while "imageurls" does not because it is
// longer than the full word. Case counts.
bool IsPrefixOf(const std::string& word, const char* full) {
  return word.size() <= std::strlen(full) && std::strncmp(full, word.c_str(), word.size()) == 0;
}

ParamEntry Record(ParamKind kind, const std::string& name) {
  ParamEntry e;
  e.kind = kind;
  e.name = name;
  return e;
}

// Keeps hasValue and value in step: an empty string means no value. "Speed=" in a description
// therefore gives the same entry as "Speed" alone.
void SetValue(ParamEntry* e, const std::string& v) {
  e->hasValue = !v.empty();
  e->value = v;
}

// One parameter line: name, and after "=" a choice list, a kind word in
// braces, or a default value.
ParamEntry ParameterLine(const std::string& line) {
  // Starts as a plain text entry without a value. Whatever the branches below do not recognise
  // keeps that kind.
  ParamEntry e;
  const size_t eq = line.find('=');
  if (eq == std::string::npos) {
    e.name = line;
    return e;
  }
  // The first "=" ends the name, so a default value may hold further ones. Blanks are skipped
  // after the "=" but stay part of the name before it.
  e.name = line.substr(0, eq);
  size_t p = eq + 1;
  while (p < line.size() && Blank(line[p])) ++p;
  const std::string rest = line.substr(p);
  if (!rest.empty() && rest[0] == '{') {
    const size_t close = rest.find('}');
    // Without a closing brace the text is not a choice list or kind word, and the whole rest,
    // brace included, becomes the default value at the end.
    if (close != std::string::npos) {
      const std::string inside = rest.substr(1, close - 1);
      std::string after = rest.substr(close + 1);
      size_t q = 0;
      while (q < after.size() && Blank(after[q])) ++q;
      after = after.substr(q);
      // A comma decides between a choice list and a kind word. "Speed={slow, fast} fast" gives the
      // choices "slow" and "fast" and the default "fast".
      if (inside.find(',') != std::string::npos) {
        e.kind = kParamChoice;
        size_t start = 0;
        for (;;) {
          const size_t comma = inside.find(',', start);
          // Two commas in a row, or one just before the brace, give an empty choice. The last
          // piece has no comma after it and runs to the end of the braces.
          e.choices.push_back(Trim(inside.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
          if (comma == std::string::npos) break;
          start = comma + 1;
        }
        SetValue(&e, after);
        return e;
      }
      size_t w = 0;
      while (w < inside.size() && Blank(inside[w])) ++w;
      size_t wend = w;
      while (wend < inside.size() && !Blank(inside[wend])) ++wend;
      // The first word in the braces alone names the kind; text after it up to the brace is
      // ignored.
      const std::string word = inside.substr(w, wend - w);
      // The order of these tests settles short forms: "t" fits both "title" and "text" and becomes
      // a title, while "te" can be text only. A word that fits none leaves kParamText, and the
      // text after the brace is still taken as the value.
      if (IsPrefixOf(word, "imageurl")) {
        e.kind = kParamImageUrl;
        e.flags |= kParamCopy;
        e.hasType = true;
        e.type = "image";
      } else if (IsPrefixOf(word, "url")) {
        e.kind = kParamUrl;
        e.hasType = true;
        // hasType with an empty type marks a reference without a TYPE, which is different from
        // hasType being false, a plain value.
        e.type = "";
      } else if (IsPrefixOf(word, "title")) {
        e.kind = kParamTitle;
      } else if (IsPrefixOf(word, "text")) {
        e.kind = kParamTextLine;
      }
      SetValue(&e, after);
      return e;
    }
  }
  SetValue(&e, rest);
  return e;
}

}  // namespace

std::vector<ParamEntry> AppletParamFileRead(const std::string& text) {
  std::vector<ParamEntry> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    // The cut at 699 characters comes before the trailing blanks are removed. pos still moves past
    // the line feed, so the tail of a longer line is dropped and not read as another parameter.
    std::string line = text.substr(pos, std::min<size_t>(end - pos, 699));
    pos = end + 1;
    while (!line.empty() && Blank(line.back())) line.pop_back();
    if (line.empty()) continue;
    // Gives the text after a record's tag with leading blanks skipped. The argument is the tag's
    // length, 7 for "{title}" and 6 for "{text}".
    auto recordText = [&](size_t n) {
      size_t p = n;
      while (p < line.size() && Blank(line[p])) ++p;
      return line.substr(p);
    };
    if (StartsWith(line, "{next}")) out.push_back(Record(kParamPageBreak, ""));
    else if (StartsWith(line, "{title}")) out.push_back(Record(kParamTitle, recordText(7)));
    else if (StartsWith(line, "{text}")) out.push_back(Record(kParamTextLine, recordText(6)));
    else out.push_back(ParameterLine(line));
  }
  return out;
}

// Looks for getParameter, an opening parenthesis and a string literal, with blanks allowed between
// them. It works on runs of letters and does not parse Java, so a call inside a comment is found
// too.
std::vector<ParamEntry> AppletJavaScan(const std::string& src) {
  // Page breaks are counted in the list's size, so a full page and its break make nine entries.
  // The break is due at sizes 8, 17, 26 and so on, just before the ninth, seventeenth and
  // twenty-fifth parameter.
  std::vector<ParamEntry> out;
  std::vector<std::string> names;
  size_t i = 0;
  const size_t n = src.size();
  while (i < n) {
    if (!std::isalpha(static_cast<unsigned char>(src[i]))) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < n && std::isalpha(static_cast<unsigned char>(src[i]))) ++i;
    const std::string word = src.substr(start, std::min<size_t>(i - start, 799));
    // i already stands after the word, so giving up here or at the tests below resumes the scan
    // there. A longer word such as getParameterInfo is read whole and does not match.
    if (word != "getParameter") continue;
    size_t p = i;
    while (p < n && Blank(src[p])) ++p;
    if (p >= n || src[p] != '(') continue;
    ++p;
    while (p < n && Blank(src[p])) ++p;
    if (p >= n || src[p] != '"') continue;
    const size_t close = src.find('"', p + 1);
    // With no closing quote left in the source, no later call could be complete either, so the
    // scan ends with what it has.
    if (close == std::string::npos) break;
    const std::string name = src.substr(p + 1, std::min<size_t>(close - p - 1, 799));
    // Moves past the literal before the test for duplicates, so that a repeated name still
    // advances the scan and words inside the literal are not scanned.
    i = close + 1;
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    names.push_back(name);
    // A page shows at most eight parameters.
    if (out.size() % 9 == 8) out.push_back(Record(kParamPageBreak, ""));
    out.push_back(Record(kParamText, name));
  }
  return out;
}

// Counts breaks until it reaches the wanted page. For the entries A, break, B, page 0 gives index
// 0 and page 1 gives index 2. Titles and text lines are included; a page beyond the last gives an
// empty list.
std::vector<int> AppletParamPage(const std::vector<ParamEntry>& entries, int page) {
  std::vector<int> shown;
  int breaks = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const ParamEntry& e = entries[i];
    // AppletParamMerge appends marked entries after the described ones, so the first marked entry
    // ends the part that has pages. AppletParamPageCount stops at the same place and must stay in
    // agreement.
    if (e.flags & kParamMarked) break;
    if (e.kind == kParamPageBreak) {
      if (++breaks > page) break;
      continue;
    }
    if (breaks == page) shown.push_back(static_cast<int>(i));
  }
  return shown;
}

int AppletParamPageCount(const std::vector<ParamEntry>& entries) {
  // A list without breaks, even an empty one, has one page.
  int pages = 1;
  for (const ParamEntry& e : entries) {
    if (e.flags & kParamMarked) break;
    if (e.kind == kParamPageBreak) ++pages;
  }
  return pages;
}

std::string AppletParamPageTitle(const std::vector<ParamEntry>& entries, int page, const std::string& classBase) {
  std::string title = "Parameters for " + classBase.substr(0, 255);
  for (int i : AppletParamPage(entries, page))
    if (entries[static_cast<size_t>(i)].kind == kParamTitle) title = entries[static_cast<size_t>(i)].name;
  return title;
}

bool AppletParamHasMarked(const std::vector<ParamEntry>& entries) {
  return std::any_of(entries.begin(), entries.end(), [](const ParamEntry& e) { return e.flags & kParamMarked; });
}

// Works in two passes: the first gives list values to the described entries, the second appends
// what found no match. Because appending waits, a list entry is compared with described entries
// only, and two unknown entries of the same name are both kept.
void AppletParamMerge(std::vector<ParamEntry>* entries, const std::vector<AppletListEntry>& list,
                      const std::string& name, const std::string& width, const std::string& height) {
  // The dialog's fields go in first, so a list entry with the same name overrides them below. An
  // empty field leaves the described default alone.
  for (ParamEntry& e : *entries) {
    if (SameNoCase(e.name, "Name") && !name.empty()) SetValue(&e, name);
    if (SameNoCase(e.name, "Width") && !width.empty()) SetValue(&e, width);
    if (SameNoCase(e.name, "Height") && !height.empty()) SetValue(&e, height);
  }
  std::vector<bool> seen(list.size(), false);
  for (size_t k = 0; k < list.size(); ++k) {
    const size_t eq = list[k].text.find('=');
    const std::string lname = list[k].text.substr(0, eq);
    for (ParamEntry& e : *entries) {
      if (e.kind == kParamPageBreak || e.kind == kParamTitle || e.kind == kParamTextLine) continue;
      if (!SameNoCase(e.name, lname)) continue;
      // A name without "=" leaves the described default in place but still counts as seen. Names
      // match without regard to case and the description's spelling stays: "speed=5" sets the
      // entry "Speed" to 5.
      if (eq != std::string::npos) SetValue(&e, list[k].text.substr(eq + 1));
      // The list can take a type away but does not set one here: a plain value in the page wins
      // over a described reference, while a described "image" type otherwise stays.
      if (!list[k].hasType) e.hasType = false;
      seen[k] = true;
    }
  }
  for (size_t k = 0; k < list.size(); ++k) {
    if (seen[k]) continue;
    const size_t eq = list[k].text.find('=');
    ParamEntry e;
    e.name = list[k].text.substr(0, eq);
    if (eq != std::string::npos) SetValue(&e, list[k].text.substr(eq + 1));
    e.hasType = list[k].hasType;
    e.type = list[k].type;
    e.flags = kParamMarked;
    entries->push_back(e);
  }
}

// The reverse of AppletParamMerge. A described entry without a value is left out, whereas a
// retained marked one is written as its bare name, since it stood in the page's list. Breaks,
// titles and text lines belong to the dialog alone.
std::vector<AppletListEntry> AppletParamWriteBack(const std::vector<ParamEntry>& entries, bool retain) {
  std::vector<AppletListEntry> out;
  for (const ParamEntry& e : entries) {
    const bool marked = e.flags & kParamMarked;
    if (marked && !retain) continue;
    if (e.kind == kParamPageBreak || e.kind == kParamTitle || e.kind == kParamTextLine) continue;
    AppletListEntry l;
    if (e.hasValue) l.text = e.name + "=" + e.value;
    else if (marked) l.text = e.name;
    else continue;
    l.hasType = e.hasType;
    l.type = e.type;
    out.push_back(l);
  }
  return out;
}

// ---- Image parameters ---------------------------------------------------------------

namespace {

// The folder keeps its final slash, so a file name can be appended directly. Without a slash the
// result is empty.
std::string FolderOf(const std::string& s) {
  const size_t slash = s.find_last_of('/');
  return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

bool IsLocal(const std::string& s) { return !is_url(s.c_str()) || s.compare(0, 5, "file:") == 0; }

bool LocalFile(const std::string& path, XvtFileAttr* attr) {
  return xvt_fsys_get_file_attr(path.c_str(), attr) && attr->exists && !attr->isDir;
}

}  // namespace

// Decides without copying; AppletParamCopyImages acts on the result. Each early return hands back
// the value unchanged with copy false, unless a picture with the same bytes is reused.
AppletImageCopy AppletParamImageCopyPlan(const char* pageUrl, const char* pageBase, const std::string& value,
                                         bool copyFlag, MiniWebDoc* miniWeb) {
  AppletImageCopy plan;
  plan.value = value;
  if (value.empty() || !pageUrl || !*pageUrl) return plan;
  // A local absolute path (what the image chooser gives for a page on a
  // server) is taken as it stands; anything else is read from the page.
  XvtFileAttr attr;
  std::string source;
  // On a server page "/pics/a.gif" could also mean the server's root, so the path is taken as
  // local only when such a file exists here.
  if (value[0] == '/' && LocalFile(value, &attr)) {
    source = value;
  } else {
    char* full = UrlResolveDup(value.c_str(), pageUrl, pageBase);
    source = full ? full : value;
    myfree(full);
  }
  const std::string page = pageUrl;
  const std::string folder = FolderOf(page);
  // A picture already in the page's folder needs no copy, and its parameter keeps its wording.
  // Both folders are compared as text.
  if (folder.empty() || FolderOf(source) == folder) return plan;
  // Without the copy flag a single case still copies: a local picture for a page that is not
  // local, which readers of that page could not reach.
  if (!copyFlag && !(IsLocal(source) && !IsLocal(page))) return plan;
  std::string name = source.substr(FolderOf(source).size());
  // A query or fragment is not part of the file name: "a.gif?x=1" becomes "a.gif". An address that
  // ends in a slash leaves no name, and nothing is planned.
  name = name.substr(0, name.find_first_of("?#"));
  if (name.empty()) return plan;
  // The name is corrected in place in this buffer, which cuts it at 255 characters, and then read
  // back.
  char fixed[256];
  std::snprintf(fixed, sizeof fixed, "%s", name.c_str());
  if (FileNameInvalid(fixed, miniWeb, nullptr, 0)) FileNameFix(fixed, sizeof fixed, miniWeb, nullptr, 0);
  name = fixed;
  // Next to a local page another picture of that name is kept: the copy
  // takes the first free name after it (the same bytes are taken as they are).
  if (IsLocal(page) && !is_url(page.c_str())) {
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    std::string there, mine;
    // Each try is built from the first stem, so a taken "a.gif" leads to "a2.gif" and then
    // "a3.gif". The number goes before the extension to keep the file's type.
    for (int n = 2; LocalFile(folder + name, &attr) && n < 1000; ++n) {
      // Bytes are compared only when the source is a plain path, since both files are read through
      // the file system. On a match the parameter names the existing file and no copy is made.
      if (IsLocal(source) && !is_url(source.c_str()) && xvt_fsys_read_file((folder + name).c_str(), &there) &&
          xvt_fsys_read_file(source.c_str(), &mine) && there == mine) {
        plan.value = name;
        return plan;
      }
      name = stem + std::to_string(n) + ext;
    }
  }
  plan.copy = true;
  plan.source = source;
  plan.dest = folder + name;
  plan.value = name;
  return plan;
}

// Must run before AppletParamWriteBack, which writes the values changed here into the list. Marked
// entries that will not be retained are skipped, so no picture is copied for them.
void AppletParamCopyImages(View* view, std::vector<ParamEntry>* entries, bool retain) {
  if (!view || !view->doc || !entries) return;
  DocInfo* doc = view->doc;
  for (ParamEntry& e : *entries) {
    if (e.kind != kParamImageUrl || !e.hasValue || ((e.flags & kParamMarked) && !retain)) continue;
    const AppletImageCopy plan =
        AppletParamImageCopyPlan(doc->url, doc->baseHref, e.value, (e.flags & kParamCopy) != 0, doc->miniWeb);
    if (plan.copy) CopyURL(plan.source.c_str(), plan.dest.c_str(), doc->miniWeb, view);
    // Set even when nothing was copied, because the plan may have chosen an existing file with the
    // same bytes.
    e.value = plan.value;
  }
}

// ---- Insertion ----------------------------------------------------------------------

bool AppletSizeFieldOk(const std::string& text) {
  // An empty field is allowed because AppletStartItems then leaves the attribute out.
  if (text.empty()) return true;
  size_t p = 0;
  while (p < text.size() && Blank(text[p])) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  long v = 0;
  bool digits = false;
  for (; p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])); ++p) {
    digits = true;
    // Stops adding digits once the number reaches a million, so a long row of digits cannot
    // overflow; the test below needs no more than v >= 1.
    if (v < 1000000) v = v * 10 + (text[p] - '0');
  }
  // Text after the digits is not examined, so "50%" passes, while "0", "-5" and "%" do not.
  return digits && !negative && v >= 1;
}

// Builds the start item and PARAMs without the end item, which AppletInsert adds after the
// content. "java/Clock.class" gives CODE "Clock.class" and CODEBASE "java/"; without a slash there
// is no CODEBASE.
std::string AppletStartItems(const AppletFields& f) {
  // CODE is the class's base name; the folder before it is the code base.
  const size_t slash = f.classUrl.find_last_of('/');
  const std::string code = slash == std::string::npos ? f.classUrl : f.classUrl.substr(slash + 1);
  const std::string base = slash == std::string::npos ? std::string() : f.classUrl.substr(0, slash + 1);
  std::string attrs = AttrsWith(TAG_APPLET, nullptr, "CODE", code.c_str());
  if (!base.empty()) attrs = AttrsWith(TAG_APPLET, attrs.c_str(), "CODEBASE", base.c_str());
  if (!f.name.empty()) attrs = AttrsWith(TAG_APPLET, attrs.c_str(), "NAME", f.name.c_str());
  if (!f.width.empty()) attrs = AttrsWith(TAG_APPLET, attrs.c_str(), "WIDTH", f.width.c_str());
  if (!f.height.empty()) attrs = AttrsWith(TAG_APPLET, attrs.c_str(), "HEIGHT", f.height.c_str());
  // Indexed by the align field. Bottom, 2, has no entry and writes no ALIGN, as does a number
  // outside 0 to 4.
  static const char* const kAlign[] = {"Top", "Middle", nullptr, "Left", "Right"};
  if (f.align >= 0 && f.align <= 4 && kAlign[f.align]) attrs = AttrsWith(TAG_APPLET, attrs.c_str(), "ALIGN", kAlign[f.align]);
  std::string out = StartItem(TAG_APPLET, attrs.c_str());
  for (const AppletListEntry& p : f.params) {
    // The first "=" splits the entry, so "expr=a=b" gives NAME "expr" and VALUE "a=b". A bare name
    // gets neither VALUE nor TYPE.
    const size_t eq = p.text.find('=');
    std::string pa = AttrsWith(TAG_PARAM, nullptr, "NAME", p.text.substr(0, eq).c_str());
    if (eq != std::string::npos) {
      pa = AttrsWith(TAG_PARAM, pa.c_str(), "VALUE", p.text.substr(eq + 1).c_str());
      if (p.hasType && !p.type.empty()) pa = AttrsWith(TAG_PARAM, pa.c_str(), "TYPE", p.type.c_str());
    }
    out += "\n" + StartItem(TAG_PARAM, pa.c_str());
  }
  return out;
}

// The checks run before the document is touched, so a result other than kDone means nothing was
// changed. After them the new element is built as one string around the selected text and inserted
// in a single call.
AppletInsertResult AppletInsert(View* view, const AppletFields& f) {
  if (!view || !view->doc || ViewEditRefused(view)) return AppletInsertResult::kRefused;
  if (f.classUrl.empty()) return AppletInsertResult::kNoClass;
  const bool caret = SelectionIsCaret(view->selection);
  ViewPosition a, b;
  if (caret) a = b = view->caretPos;
  else SelectionOrdered(view->selection, &a, &b);
  // The selected text is cut out of one paragraph by two offsets, which have a meaning together
  // only when both ends lie in the same paragraph.
  if (!caret && PositionParaId(a) != PositionParaId(b)) return AppletInsertResult::kSpansParagraphs;
  if (!AppletSizeFieldOk(f.width)) return AppletInsertResult::kBadWidth;
  if (!AppletSizeFieldOk(f.height)) return AppletInsertResult::kBadHeight;
  DocInfo* doc = view->doc;
  std::string selected;
  if (!caret && a.vp && a.vp->para && a.vp->para->text) {
    const std::string t(a.vp->para->text, static_cast<size_t>(a.vp->para->length));
    selected = t.substr(static_cast<size_t>(a.offset), static_cast<size_t>(b.offset - a.offset));
    // An APPLET element the selection covers is replaced: its start, its
    // PARAMs and its end go; what it held stays inside the new one.
    if (IsStartOf(selected, 0, TAG_APPLET)) {
      size_t p = static_cast<size_t>(UnitLen(selected, 0));
      // Moves p past each PARAM and the blanks before it. Blanks that no PARAM follows are not
      // consumed here.
      for (;;) {
        size_t q = p;
        while (q < selected.size() && Blank(selected[q])) ++q;
        if (q < selected.size() && IsStartOf(selected, q, TAG_PARAM)) p = q + static_cast<size_t>(UnitLen(selected, q));
        else break;
      }
      // Steps unit by unit, so an item is tested at its beginning and not in its middle, and keeps
      // the last APPLET end found.
      size_t endAt = std::string::npos;
      for (size_t k = p; k < selected.size(); k += static_cast<size_t>(UnitLen(selected, k)))
        if (IsEndOf(selected, k, TAG_APPLET)) endAt = k;
      // The old element is taken apart only if its end closes the selection. A start, two PARAMs,
      // "Hi" and the end leave "Hi"; with text after the end, the selection is kept whole and
      // wrapped.
      if (endAt != std::string::npos && endAt + static_cast<size_t>(UnitLen(selected, endAt)) == selected.size()) {
        while (p < endAt && Blank(selected[p])) ++p;
        selected = selected.substr(p, endAt - p);
      }
    }
  }
  std::string text = AppletStartItems(f);
  text += caret ? EndItem(TAG_APPLET) : selected + EndItem(TAG_APPLET);
  UndoBreakTyping(doc);
  // Remembers the newest undo record, so that the records added by the insertion can be told from
  // earlier ones.
  UndoRecord* since = doc->undoList;
  ViewInsertText(view, text.data(), static_cast<int>(text.size()), false, false);
  // One new record has the remembered one right behind it and needs no grouping. With several,
  // they are joined so that a single undo takes back the whole insertion.
  if (doc->undoList != since && doc->undoList && doc->undoList->next != since) UndoGroupSince(doc, false, since);
  UndoBreakTyping(doc);
  // The page counts as modified only if the insertion left an undo record.
  if (doc->undoList != since) PageSetModified(doc, true);
  return AppletInsertResult::kDone;
}
