/*
 * Reads and edits ini files as whole lists of lines held in memory. Reading tags each line with
 * the section in force at that point, and one shared lookup takes the first line that matches both
 * section and key; the getters add only the default, the copy or the number conversion. Setting or
 * removing a key rebuilds the list of lines with that one change and passes the joined text to the
 * atomic file writer. Nothing is cached between calls, so a lookup after a successful write reads
 * the new file.
 */
#include "platform/sys/xvt_ini.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/sys/xvt_fsys.h"

namespace {

struct IniLine {
  std::string text;     // the line as read (without its line end)
  std::string section;  // the section it belongs to ("" before the first header)
};

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// Keeps each line in file order, blank lines, comments and headers included, because a rewrite is
// built from this same list.
bool readLines(const char* file, std::vector<IniLine>& out) {
  FILE* f = xvt_fsys_open_regular(file);
  if (!f) return false;
  std::string cur, section;
  int c;
  auto flush = [&] {
    if (!cur.empty() && cur.back() == '\r') cur.pop_back();
    std::string t = trim(cur);
    // The section changes before the line is stored, so a header carries its own name: "[ Fonts ]"
    // is stored with section "Fonts". xvt_ini_put_string relies on this to recognise a header.
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') section = trim(t.substr(1, t.size() - 2));
    out.push_back({cur, section});
    cur.clear();
  };
  while ((c = std::fgetc(f)) != EOF) {
    if (c == '\n')
      flush();
    else
      cur.push_back(static_cast<char>(c));
  }
  // Stores a last line that has no newline; a file that ends in a newline gains no extra blank
  // line.
  if (!cur.empty()) flush();
  std::fclose(f);
  return true;
}

bool isHeader(const std::string& line) {
  std::string t = trim(line);
  return t.size() >= 2 && t.front() == '[' && t.back() == ']';
}

// The key of a "key=value" line, or false for other lines.
bool splitKey(const std::string& line, std::string& key, std::string& value) {
  // A header may hold an equals sign, as in "[a=b]", and must not pass for a key.
  if (isHeader(line)) return false;
  // Only the first equals sign splits, so "path=a=b" gives key "path" and value "a=b".
  size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = trim(line.substr(0, eq));
  value = trim(line.substr(eq + 1));
  return !key.empty() && key[0] != ';';
}

// The first match in file order wins, even when the section or key is repeated. On false, value is
// left as it was, which lets callers tell a missing key from an empty one.
bool lookup(const char* file, const char* section, const char* key, std::string& value) {
  std::vector<IniLine> lines;
  if (!file || !section || !key || !readLines(file, lines)) return false;
  for (const auto& l : lines) {
    std::string k, v;
    if (strcasecmp(l.section.c_str(), section) == 0 && splitKey(l.text, k, v) &&
        strcasecmp(k.c_str(), key) == 0) {
      // Quoted values lose their quotes, as profile readers do.
      if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
        v = v.substr(1, v.size() - 2);
      value = v;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string xvt_ini_get(const char* file, const char* section, const char* key, const char* dflt) {
  std::string v;
  if (lookup(file, section, key, v)) return v;
  return dflt ? dflt : "";
}

int xvt_ini_get_string(const char* file, const char* section, const char* key, const char* dflt, char* buf,
                       int size) {
  if (!buf || size <= 0) return 0;
  std::string v = xvt_ini_get(file, section, key, dflt);
  // One byte is kept for the terminator: with size 4, "hello" is cut to "hel" and 3 is returned.
  size_t n = std::min(v.size(), static_cast<size_t>(size - 1));
  std::memcpy(buf, v.data(), n);
  buf[n] = '\0';
  return static_cast<int>(n);
}

long xvt_ini_get_int(const char* file, const char* section, const char* key, long dflt) {
  std::string v;
  if (!lookup(file, section, key, v)) return dflt;
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 10);
  // When strtol takes no digits, end stays at the start and the default is used: "12px" gives 12,
  // "px" gives dflt.
  return end == v.c_str() ? dflt : n;
}

bool xvt_ini_put_string(const char* file, const char* section, const char* key, const char* value) {
  if (!file || !section) return false;
  std::vector<IniLine> lines;
  readLines(file, lines);  // a missing file is an empty one

  std::vector<std::string> out;
  bool inSection = false, sectionSeen = false, done = false;
  size_t sectionEnd = 0;  // where a new key of the section goes
  for (const auto& l : lines) {
    if (isHeader(l.text)) {
      inSection = strcasecmp(l.section.c_str(), section) == 0;
      if (inSection) {
        sectionSeen = true;
        // Drops the header; the lines below it are dropped by the same test further down, until a
        // header with another name clears inSection.
        if (!key) continue;  // removing the whole section
      }
      out.push_back(l.text);
      if (inSection) sectionEnd = out.size();
      continue;
    }
    if (inSection) {
      if (!key) continue;
      std::string k, v;
      if (!done && splitKey(l.text, k, v) && strcasecmp(k.c_str(), key) == 0) {
        // Writes the key as the file spells it, not as the caller does. With a null value nothing
        // is pushed, which removes the line.
        if (value) out.push_back(std::string(k) + "=" + value);
        done = true;
        sectionEnd = out.size();
        continue;
      }
      out.push_back(l.text);
      // Blank lines do not move the insertion point, so a new key lands before the gap that ends a
      // section: with "[a]", "x=1", "", "[b]" it goes in at index 2, right after "x=1".
      if (!trim(l.text).empty()) sectionEnd = out.size();
      continue;
    }
    out.push_back(l.text);
  }
  if (key && value && !done) {
    std::string entry = std::string(key) + "=" + value;
    if (sectionSeen) {
      out.insert(out.begin() + static_cast<long>(sectionEnd), entry);
    } else {
      // Sets a new section off with one blank line, unless the output is empty or already ends in
      // one.
      if (!out.empty() && !trim(out.back()).empty()) out.push_back("");
      out.push_back(std::string("[") + section + "]");
      out.push_back(entry);
    }
  }

  std::string text;
  for (const auto& l : out) text += l + "\n";
  return xvt_fsys_write_file_atomic(file, text.data(), text.size());
}
