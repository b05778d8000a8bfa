/*
 * Keeps the program's one settings record, turns it from file text and back, and hands it to the
 * layers that use it. PrefsLoad opens the file and PrefsReadFile parses it into a fresh record,
 * which replaces the shared one before PrefsApply passes the values on. PrefsParse and PrefsFormat
 * walk the same key table, so a setting is added in one place for both directions. Whether
 * PrefsWriteFile writes depends on a shared changed flag and on the placement remembered at the
 * last read or write. PrefsTakePlacement therefore has to run before PrefsWriteFile for a moved
 * main window to be noticed.
 */
#include "shell/prefs.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <limits>

#include "base/path.h"
#include "crud/net_settings.h"
#include "platform/net/sock.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_menu.h"
#include "platform/toolkit/xvt_place.h"
#include "platform/toolkit/xvt_win.h"
#include "html/lhtml.h"
#include "shell/cmdline.h"
#include "images/view_hooks.h"
#include "shell/general_prefs.h"
#include "shell/pagewin.h"
#include "shell/pair_prefs.h"
#include "resources/res.h"
#include "shell/messages.h"
#include "shell/save_cmds.h"
#include "shell/toolbar.h"
#include "view/style.h"
#include "transfer/input_filter.h"
#include "view/view.h"

namespace {

// PrefsGet hands this out by reference, so an edit made through it takes effect here at once but
// does not set the flag below; the caller does that with PrefsChanged or PrefsSave.
Prefs prefs;
bool changed = false;
// The placement as read, to notice a moved main window at write time.
int readLeft = 0, readTop = 0, readRight = 0, readBottom = 0, readShow = 0;

// Lines are taken at most this long; the rest of a longer line is skipped.
constexpr size_t kLineMax = 399;

// Decides both how a line's value is read and how it is written. An Ignored key is recognised and
// dropped, and as PrefsFormat writes nothing for it, the line is gone after the next write.
enum class Kind { TextWhenSet, Text, Int, Long, Font, Hex, Ignored, Source, Location };

// A row sets the one member pointer that its kind uses: text, number or lnumber. The others stay
// null, and ReadSetting and PrefsFormat use the pointer unchecked, so kind and pointer must agree.
// Font, Hex, Source and Location rows need none, as their code names the fields itself.
struct Key {
  const char* key;
  Kind kind;
  std::string Prefs::*text = nullptr;
  int Prefs::*number = nullptr;
  long Prefs::*lnumber = nullptr;
};

// Every setting line in file order. "Location" is written last.
const Key kKeys[] = {
    {"MailHost: ", Kind::TextWhenSet, &Prefs::mailHost},
    {"SockTimeout: ", Kind::Long, nullptr, nullptr, &Prefs::sockTimeout},
    {"Proxy: ", Kind::TextWhenSet, &Prefs::proxy},
    {"AlwaysProxy: ", Kind::Int, nullptr, &Prefs::alwaysProxy},
    {"NeverProxy: ", Kind::TextWhenSet, &Prefs::neverProxy},
    {"SocksHost: ", Kind::TextWhenSet, &Prefs::socksHost},
    {"DontSocks: ", Kind::TextWhenSet, &Prefs::dontSocks},
    {"NameServer: ", Kind::TextWhenSet, &Prefs::nameServer},
    {"MailAddress: ", Kind::TextWhenSet, &Prefs::mailAddress},
    {"LocalServer: ", Kind::TextWhenSet, &Prefs::localServer},
    {"LocalBase: ", Kind::TextWhenSet, &Prefs::localBase},
    {"HelpURL: ", Kind::Ignored},
    {"Style: ", Kind::TextWhenSet, &Prefs::style},
    {"LearnedDict: ", Kind::TextWhenSet, &Prefs::learnedDict},
    {"ReplaceDict: ", Kind::TextWhenSet, &Prefs::replaceDict},
    {"ExtraLetters: ", Kind::TextWhenSet, &Prefs::extraLetters},
    {"Normal Font: ", Kind::Font},
    {"Mono Font: ", Kind::Font},
    {"Nametype: ", Kind::Int, nullptr, &Prefs::nameType},
    {"SaveImages: ", Kind::Int, nullptr, &Prefs::saveImages},
    {"PagePopups: ", Kind::Int, nullptr, &Prefs::pagePopups},
    {"ToglPopups: ", Kind::Int, nullptr, &Prefs::toolTips},
    {"AutoSaveFrequency: ", Kind::Long, nullptr, nullptr, &Prefs::autoSaveFrequency},
    {"Animation: ", Kind::Int, nullptr, &Prefs::animation},
    {"Complex Lists: ", Kind::Int, nullptr, &Prefs::complexLists},
    {"Show Frames: ", Kind::Int, nullptr, &Prefs::showFrames},
    {"Show Java Windows: ", Kind::Int, nullptr, &Prefs::showJava},
    {"Conform: ", Kind::Int, nullptr, &Prefs::conform},
    {"SSI: ", Kind::Int, nullptr, &Prefs::ssi},
    {"ORX: ", Kind::Int, nullptr, &Prefs::orx},
    {"MiniWebOpen: ", Kind::Int, nullptr, &Prefs::miniWebOpen},
    {"NoTrans: ", Kind::Int, nullptr, &Prefs::noTrans},
    {"SpellReplaces: ", Kind::Long, nullptr, nullptr, &Prefs::spellReplaces},
    {"Animation File: ", Kind::TextWhenSet, &Prefs::animationFile},
    {"Home Page: ", Kind::TextWhenSet, &Prefs::homePage},
    {"Java: ", Kind::TextWhenSet, &Prefs::java},
    {"Menutype: ", Kind::Ignored},
    {"Startup type: ", Kind::Int, nullptr, &Prefs::startupType},
    {"Multiple spaces: ", Kind::Int, nullptr, &Prefs::multipleSpaces},
    {"MWebBack0: ", Kind::Hex},
    {"MWebBack1: ", Kind::Hex},
    {"MWebBack2: ", Kind::Hex},
    {"Docked Toolbar: ", Kind::Int, nullptr, &Prefs::toolbarDocked},
    {"ImageMemoryLimit: ", Kind::Long, nullptr, nullptr, &Prefs::imageMemoryLimit},
    {"Source: ", Kind::Source},
    {"Location: ", Kind::Location},
};

const char* const kSourceClasses[] = {
    "Normal", "Broket", "EndBroket", "Tag", "EndTag", "Attribute", "Equal", "Value", "ValueDbl", "ValueSngl",
    "Comment", "FakeComment", "Entity", "EntityInValue", "EntityInValueDbl", "EntityInValueSngl", "Semicolon",
    "SemiInValue", "SemiInValueDbl", "SemiInValueSngl", "Pre"};

// The bits are those of SourceStyle::style. ReadSource matches the words as prefixes, which works
// because none of them begins another.
const struct {
  const char* word;
  unsigned bit;
} kStyleWords[] = {{"Bold", 1}, {"Italic", 2}, {"Underline", 16}, {"Reverse", 32768}};

// A decimal number filling the text (blanks around allowed); false leaves *out.
template <typename T>
bool ParseNumber(const std::string& text, T* out) {
  const char* s = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s, &end, 10);
  // The first test catches text with no digits, the second a number too big for long long, which
  // strtoll reports through errno; that is why errno is cleared beforehand.
  if (end == s || errno) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return false;
  // Checked before the cast, so "3000000000" read into a 32-bit int is refused and the caller
  // keeps its default, instead of a wrapped number.
  if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
      v > static_cast<long long>(std::numeric_limits<T>::max()))
    return false;
  *out = static_cast<T>(v);
  return true;
}

// The file split into lines ("\n" or "\r\n"), each cut to kLineMax.
std::vector<std::string> SplitLines(const std::string& text) {
  // Empty lines are kept, because PrefsParse finds the end of the settings and of the tables by
  // them.
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    const bool last = end == std::string::npos;
    if (last) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Cutting at a zero byte makes the string's length agree with what the C functions see of it
    // later.
    if (line.find('\0') != std::string::npos) line.resize(line.find('\0'));
    if (line.size() > kLineMax) line.resize(kLineMax);
    lines.push_back(line);
    // A final line break yields no extra empty line: for "a\r\n" the position becomes 3, the
    // text's size, and the loop ends with one line, "a".
    at = last ? text.size() : end + 1;
  }
  return lines;
}

void ReadFont(const std::string& value, std::string* name, long* size) {
  // The last dash is the one that counts, so a name may hold dashes itself: "Foo-Bar-12" gives the
  // name "Foo-Bar" and size 12.
  const size_t dash = value.rfind('-');
  if (dash == std::string::npos) {
    *name = value;
    return;
  }
  *name = value.substr(0, dash);
  long n = 0;
  // A size that is no number or lies outside 1 to 999 leaves the old size, though the name before
  // the dash has been taken by then.
  if (ParseNumber(value.substr(dash + 1), &n) && n > 0 && n < 1000) *size = n;
}

// Reads "<class>: <colour> <style words>", the colour being "#rrggbb" or three decimal numbers.
// The result is built in a local SourceStyle and stored at the end, so a line with a bad colour or
// an unknown class changes nothing.
void ReadSource(const std::string& value, Prefs* p) {
  size_t at = value.find_first_not_of(' ');
  if (at == std::string::npos) return;
  for (const char* cls : kSourceClasses) {
    const size_t n = std::strlen(cls);
    // The colon must follow directly, which keeps "Value" from matching a line for "ValueDbl"; the
    // order of the class names therefore does not matter.
    if (value.compare(at, n, cls) != 0 || value.size() <= at + n || value[at + n] != ':') continue;
    SourceStyle st;
    st.name = cls;
    const char* s = value.c_str() + at + n + 1;
    while (*s == ' ') ++s;
    if (*s == '#') {
      char hex[7] = {};
      int i = 0;
      for (; i < 6 && std::isxdigit(static_cast<unsigned char>(s[1 + i])); ++i) hex[i] = s[1 + i];
      // The digit loop stops at the string's closing zero too, so a short colour such as "#fff"
      // ends here and the line is dropped.
      if (i < 6) return;
      const long rgb = std::strtol(hex, nullptr, 16);
      // For "#ff8000" the shifts and masks give red 255, green 128 and blue 0.
      st.red = static_cast<int>((rgb >> 16) & 255);
      st.green = static_cast<int>((rgb >> 8) & 255);
      st.blue = static_cast<int>(rgb & 255);
      s += 7;
    } else {
      int* parts[3] = {&st.red, &st.green, &st.blue};
      for (int* part : parts) {
        while (*s == ' ') ++s;
        char* end = nullptr;
        // Numbers outside the range are clamped, not refused: "300 -5 10" becomes 255, 0, 10.
        // Fewer than three numbers drop the line.
        const long v = std::strtol(s, &end, 10);
        if (end == s) return;
        *part = static_cast<int>(std::clamp(v, 0L, 255L));
        s = end;
      }
    }
    // Words may come in any order and add up: "Bold Underline" gives 1 | 16 = 17. The first
    // unknown word ends the list, and what was gathered up to there is kept.
    for (;;) {
      while (*s == ' ') ++s;
      bool matched = false;
      for (const auto& w : kStyleWords) {
        const size_t wn = std::strlen(w.word);
        if (std::strncmp(s, w.word, wn) == 0) {
          st.style |= w.bit;
          s += wn;
          matched = true;
          break;
        }
      }
      if (!matched) break;
    }
    // A later line for the same class replaces the earlier entry in its place, so the list holds
    // one entry a class.
    auto same = std::find_if(p->source.begin(), p->source.end(), [&](const SourceStyle& x) { return x.name == cls; });
    if (same != p->source.end()) *same = st;
    else p->source.push_back(st);
    return;
  }
}

void ReadLocation(const std::string& value, Prefs* p) {
  p->showState = 1;
  p->startMaximised = 0;
  // Stands in for numbers that the line lacks; the seventh, the show state, starts as 1.
  int v[8] = {0, 0, 0, 0, 0, 0, 1, 0};
  const int n = std::sscanf(value.c_str(), "%d,%d,%d,%d, %d,%d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                            &v[6], &v[7]);
  // The four edges are the least that makes a placement. With fewer, locationRead is not set here,
  // and PlacementDefault fills in the placement if no other line gave one.
  if (n < 4) return;
  p->left = v[0];
  p->top = v[1];
  p->right = v[2];
  p->bottom = v[3];
  if (n >= 6) {
    p->screenWidth = v[4];
    p->screenHeight = v[5];
  }
  if (n >= 7) p->showState = v[6];
  if (n >= 8) p->startMaximised = v[7];
  // The near edge is corrected before the far one is compared with it. With left -30 and right
  // -10, left becomes 0, then right is below it and becomes 50; in the other order right would
  // pass and end up left of the window's left edge.
  if (p->top < 0) p->top = 0;
  if (p->bottom < p->top) p->bottom = p->top + 50;
  if (p->left < 0) p->left = 0;
  if (p->right < p->left) p->right = p->left + 50;
  p->locationRead = true;
}

// Takes one line, true when its key is known. A known key with a value that cannot be read also
// returns true and leaves the field as it was.
bool ReadSetting(const std::string& line, Prefs* p) {
  for (const Key& k : kKeys) {
    const size_t n = std::strlen(k.key);
    // The keys include the colon and the blank after it, so "Animation: " does not match an
    // "Animation File: " line, and "Proxy:" without the blank matches nothing.
    if (line.compare(0, n, k.key) != 0) continue;
    const std::string value = line.substr(n);
    switch (k.kind) {
      // Written only when set: an empty value reads as the line's absence,
      // the default, so what is written reads back the same.
      case Kind::TextWhenSet:
        if (!value.empty()) p->*k.text = value;
        break;
      case Kind::Text: p->*k.text = value; break;
      case Kind::Int: ParseNumber(value, &(p->*k.number)); break;
      case Kind::Long: ParseNumber(value, &(p->*k.lnumber)); break;
      case Kind::Font:
        // The first letter tells "Normal Font: " from "Mono Font: "; a new Font key would need
        // another test here and in PrefsFormat.
        if (k.key[0] == 'N') ReadFont(value, &p->normalFont, &p->normalSize);
        else ReadFont(value, &p->monoFont, &p->monoSize);
        // Either font line sets this, and PrefsApply then hands over both fonts, the missing one
        // with its default.
        p->fontsRead = true;
        break;
      case Kind::Hex: {
        // A colour word: an unsigned 32-bit number. A sign or a value
        // beyond 32 bits keeps the default, so what is written reads back.
        const char* s = value.c_str();
        while (*s == ' ' || *s == '\t') ++s;
        char* end = nullptr;
        errno = 0;
        const unsigned long long v = *s == '-' || *s == '+' ? 0 : std::strtoull(s, &end, 16);
        // A signed value leaves end null and so fails the first test. Character 8 of "MWebBack0: "
        // is the digit, which picks the array element.
        if (end && end != s && errno == 0 && v <= 0xFFFFFFFFull) p->mwebBack[k.key[8] - '0'] = static_cast<long>(v);
        break;
      }
      case Kind::Ignored: break;
      case Kind::Source: ReadSource(value, p); break;
      case Kind::Location: ReadLocation(value, p); break;
    }
    return true;
  }
  return false;
}

// "Name count" at lines[*at] (leading blanks allowed): the count, or -1.
long SectionCount(const std::vector<std::string>& lines, size_t at, const char* name) {
  // The -1 means that no such section starts here. The caller then leaves its position alone, so
  // an absent optional section costs no line.
  if (at >= lines.size()) return -1;
  const std::string& l = lines[at];
  size_t i = l.find_first_not_of(" \t");
  if (i == std::string::npos) return -1;
  if (name) {
    const size_t n = std::strlen(name);
    if (l.compare(i, n, name) != 0) return -1;
    i += n;
  }
  long count = -1;
  // After the name there may be nothing but the number: "Toolbar 12" gives 12, while "Toolbar"
  // alone or "Toolbars 3" gives -1.
  if (!ParseNumber(l.substr(i), &count) || count < 0) return -1;
  return count;
}

// Keeps a placement that was read and has some height. ReadLocation lets top equal bottom through,
// and that case is replaced here.
void PlacementDefault(Prefs* p, int screenHeight) {
  if (p->locationRead && p->top < p->bottom) return;
  p->showState = 1;
  p->startMaximised = 1;
  p->left = 0;
  p->top = 0;
  p->right = 640;
  // A screen 768 high gives 718; the lower bound of 100 keeps the window usable when the reported
  // height is tiny.
  p->bottom = std::max(screenHeight - 50, 100);
}

// A written line is never longer than the reader takes, so what is written
// reads back the same.
std::string Line(const std::string& s) { return s.substr(0, kLineMax) + "\r\n"; }

// A font line: the name gives way to the size, which ends the line.
std::string FontLine(const char* key, const std::string& name, long size) {
  const std::string tail = "-" + std::to_string(size);
  // For "Normal Font: " (13 characters) and "-12" (3) the name may take 399 - 13 - 3 = 383
  // characters. Without this, Line would cut off the size at the end.
  const size_t room = kLineMax - std::strlen(key) - tail.size();
  return Line(key + name.substr(0, room) + tail);
}

// The placement as it is in the file now.
void RememberPlacement() {
  // Runs after a load and after a successful write. As a load has applied PlacementDefault by
  // then, a default placement does not count as a moved window.
  readLeft = prefs.left;
  readTop = prefs.top;
  readRight = prefs.right;
  readBottom = prefs.bottom;
  readShow = prefs.showState;
}

}  // namespace

Prefs& PrefsGet() { return prefs; }

void PrefsReset() {
  prefs = Prefs{};
  // The Save As filters in use are held outside the record, and PrefsWriteFile copies them back
  // into it, so resetting the record alone would let the old ones return.
  SaveAsFiltersSet({});
  changed = false;
}

void PrefsParse(const std::string& text, Prefs* p, int screenHeight) {
  const std::vector<std::string> lines = SplitLines(text);
  size_t at = 0;
  if (at < lines.size()) {
    // Starts from the present values, and just the numbers that were converted are copied back, so
    // "2" alone changes deleteMode and leaves the other two. The line is used up even when nothing
    // on it can be read.
    int h[3] = {p->deleteMode, p->loadImages, p->prefetch};
    const int n = std::sscanf(lines[at].c_str(), "%d %d %d", &h[0], &h[1], &h[2]);
    if (n >= 1) p->deleteMode = h[0];
    if (n >= 2) p->loadImages = h[1];
    if (n >= 3) p->prefetch = h[2];
    ++at;
  }
  // Settings run to the first empty line. Lines with an unknown key are passed over, as the result
  // of ReadSetting is not used.
  for (; at < lines.size() && !lines[at].empty(); ++at) ReadSetting(lines[at], p);
  if (at < lines.size()) ++at;  // the empty line
  // This section is stepped over, not kept: its heading and two lines an entry. With the heading
  // at 10 and a count of 3 reading goes on at 17, and PrefsFormat writes no such section.
  if (long n = SectionCount(lines, at, "CopyURLs"); n >= 0) at = std::min(lines.size(), at + 1 + 2 * static_cast<size_t>(n));
  if (long n = SectionCount(lines, at, "Toolbar"); n >= 0) {
    ++at;
    p->toolbar.clear();
    // Tells a tool bar section with no entries from a file that has none, which would both leave
    // the list empty.
    p->toolbarRead = true;
    for (long i = 0; i < n && at < lines.size(); ++i, ++at)
      if (!lines[at].empty()) p->toolbar.push_back(lines[at]);
  }
  for (int t = 0; t < kPrefsTableCount; ++t) {
    const long n = SectionCount(lines, at, nullptr);
    // The tables have no names, just their order, so a bad count makes the rest unreadable. They
    // keep their defaults, and so does the recent list, since the same line is tried as its count
    // below and fails again.
    if (n < 0) break;
    ++at;
    std::vector<std::pair<std::string, std::string>> table;
    for (long i = 0; i < n && at < lines.size(); ++i, ++at) {
      const std::string& l = lines[at];
      const size_t tab = l.find('\t');
      // A site has no first field: text before a tab is dropped, and a line without a tab is taken
      // whole as the second.
      if (t == kTableSites) table.emplace_back("", tab == std::string::npos ? l : l.substr(tab + 1));
      else if (tab == std::string::npos) table.emplace_back(l, "");
      else table.emplace_back(l.substr(0, tab), l.substr(tab + 1));
    }
    if (at < lines.size() && lines[at].empty()) ++at;
    // An empty extension list keeps the built-in table.
    if (t != kTableExtMime || !table.empty()) {
      p->tables[t] = table;
      p->tableRead[t] = true;
    }
  }
  if (long n = SectionCount(lines, at, nullptr); n >= 0) {
    ++at;
    p->recent.clear();
    for (long i = 0; i < n && at < lines.size(); ++i, ++at) {
      const std::string& l = lines[at];
      // Entries past the limit are still stepped over, so the position ends up behind the whole
      // list.
      if (static_cast<int>(p->recent.size()) >= kRecentMax) continue;
      const size_t tab = l.find('\t');
      RecentEntry e;
      e.url = l.substr(0, tab);
      if (tab != std::string::npos) e.title = l.substr(tab + 1);
      if (!e.url.empty()) p->recent.push_back(e);
    }
  }
  PlacementDefault(p, screenHeight);
  // Value 2 is kept only with an animation file named. The test waits until here because the two
  // settings come on separate lines.
  if (p->animationFile.empty() && p->animation == 2) p->animation = 1;
}

// The order of the parts is the contract with PrefsParse: header, settings, empty line, tool bar,
// tables, recent list. The counts must equal the number of lines that follow them.
std::string PrefsFormat(const Prefs& p) {
  std::string out = Line(std::to_string(p.deleteMode) + " " + std::to_string(p.loadImages) + " " +
                         std::to_string(p.prefetch));
  for (const Key& k : kKeys) {
    switch (k.kind) {
      case Kind::TextWhenSet:
        // The word lists' lines are written only for a place of the
        // user's choosing, not for the default in the user folder.
        if (k.text == &Prefs::learnedDict && p.learnedDict == UserDirFolder() + "/Learned.hsh") break;
        if (k.text == &Prefs::replaceDict && p.replaceDict == UserDirFolder() + "/Replaces.rpl") break;
        if (!(p.*k.text).empty()) out += Line(k.key + p.*k.text);
        break;
      case Kind::Text: out += Line(k.key + p.*k.text); break;
      case Kind::Int: out += Line(k.key + std::to_string(p.*k.number)); break;
      case Kind::Long: out += Line(k.key + std::to_string(p.*k.lnumber)); break;
      case Kind::Font:
        if (k.key[0] == 'N') out += FontLine(k.key, p.normalFont, p.normalSize);
        else out += FontLine(k.key, p.monoFont, p.monoSize);
        break;
      case Kind::Hex: {
        char hex[32];
        std::snprintf(hex, sizeof hex, "%lx", p.mwebBack[k.key[8] - '0']);
        out += Line(k.key + std::string(hex));
        break;
      }
      case Kind::Ignored: break;
      case Kind::Source:
        // One key stands for many lines here: each class gets a line of its own, and an empty list
        // writes none.
        for (const SourceStyle& s : p.source) {
          char buf[160];
          std::snprintf(buf, sizeof buf, "Source: %s: %d %d %d", s.name.c_str(), s.red, s.green, s.blue);
          std::string l = buf;
          for (const auto& w : kStyleWords)
            if (s.style & w.bit) l += std::string(" ") + w.word;
          out += Line(l);
        }
        break;
      case Kind::Location: {
        char buf[160];
        std::snprintf(buf, sizeof buf, "Location: %d,%d,%d,%d, %d,%d %d %d", p.left, p.top, p.right, p.bottom,
                      p.screenWidth, p.screenHeight, p.showState, p.startMaximised);
        out += Line(buf);
        break;
      }
    }
  }
  out += Line("");
  out += Line("Toolbar " + std::to_string(p.toolbar.size()));
  for (const std::string& b : p.toolbar) out += Line(b);
  for (int t = 0; t < kPrefsTableCount; ++t) {
    // The closing empty line is not part of the count, and an empty table is written as "0" and an
    // empty line, which keeps the tables after it in their places.
    out += Line(std::to_string(p.tables[t].size()));
    for (const auto& e : p.tables[t]) out += Line(e.first + "\t" + e.second);
    out += Line("");
  }
  const size_t n = std::min<size_t>(p.recent.size(), kRecentMax);
  out += Line(std::to_string(n));
  for (size_t i = 0; i < n; ++i) out += Line(p.recent[i].url + "\t" + p.recent[i].title);
  out += Line("");
  out += Line("");
  return out;
}

std::string PrefsPath() { return UserDirFolder() + "/" + kPrefsFileName; }

FILE* PrefsOpenFile(const char* mode) {
  FILE* f = std::fopen(PrefsPath().c_str(), mode);
  // Reading falls back to a copy in the program folder, for a user who has no file yet; a mode
  // that starts otherwise stays with the user folder. The result may be null, and the caller
  // closes it.
  if (!f && mode && mode[0] == 'r') f = std::fopen((ProgramDirFolder() + "/" + kPrefsFileName).c_str(), mode);
  return f;
}

void PrefsLoad() { PrefsReadFile(PrefsOpenFile("rb")); }

void PrefsReadFile(FILE* file) {
  std::string text;
  if (file) {
    char buf[65536];
    size_t n;
    // A preference file is small; anything past 4 MB is not one.
    while ((n = std::fread(buf, 1, sizeof buf, file)) > 0 && text.size() < (4u << 20)) text.append(buf, n);
    std::fclose(file);
  }
  const int screenHeight = static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT));
  // Parsing into a new record means that a setting missing from the file returns to its default
  // and does not keep the value from before.
  Prefs fresh;
  PrefsParse(text, &fresh, screenHeight > 0 ? screenHeight : 768);
  // The default paths are filled in after parsing, and PrefsFormat compares against the same two
  // strings to leave them out of the file.
  if (fresh.learnedDict.empty()) fresh.learnedDict = UserDirFolder() + "/Learned.hsh";
  if (fresh.replaceDict.empty()) fresh.replaceDict = UserDirFolder() + "/Replaces.rpl";
  prefs = fresh;
  RememberPlacement();
  PrefsApply();
}

void PrefsApplyNetwork() {
  NetSettings* n = crud_net_settings();
  n->proxy = prefs.proxy;
  n->always_proxy = prefs.alwaysProxy;
  n->never_proxy = prefs.neverProxy;
  n->socks_host = prefs.socksHost;
  n->dont_socks = prefs.dontSocks;
  n->name_server = prefs.nameServer;
  n->mail_host = prefs.mailHost;
  n->local_server = prefs.localServer;
  n->local_base = prefs.localBase;
  // A timeout of zero or less falls back to 60000, the same as the record's default.
  sock_set_timeout(prefs.sockTimeout > 0 ? prefs.sockTimeout : 60000);
  sock_set_mail_address(prefs.mailAddress.empty() ? nullptr : prefs.mailAddress.c_str());
}

// Pushes the whole record outwards, so it can be run again after settings change. Values held by
// other layers do not follow an edit of the record until this has run.
void PrefsApply() {
  PrefsApplyNetwork();
  PairExtMimeToOwner();
  ViewShowFramesPref = prefs.showFrames != 0;
  htmlNoTrans = prefs.noTrans;
  ConformSetInEffect(prefs.conform);
  // What decoded pictures may take together (megabytes; nonsense keeps the
  // default).
  const long limitMb = prefs.imageMemoryLimit;
  // Widened to 64 bits before the shift: 4096 MB is 4294967296 bytes, more than 32 bits hold.
  // Values from 1 to 1048576 are accepted.
  ImagesSetMemoryLimit(limitMb > 0 && limitMb <= (1L << 20) ? int64_t{limitMb} << 20 : int64_t{512} << 20);
  ToolbarApplyPrefs();
  std::vector<SaveAsFilter> filters;
  for (const auto& e : prefs.tables[kTableSaveFilters]) filters.push_back({e.first, e.second});
  SaveAsFiltersSet(std::move(filters));
  InputFilterTableSet({prefs.tables[kTableInputFilters].begin(), prefs.tables[kTableInputFilters].end()});
  // Without a font line in the file the style layer keeps the fonts it has.
  if (prefs.fontsRead) {
    StylePrefs().normalFamily = prefs.normalFont;
    StylePrefs().normalSize = prefs.normalSize;
    StylePrefs().fixedFamily = prefs.monoFont;
    StylePrefs().fixedSize = prefs.monoSize;
  }
}

void PrefsTakePlacement() {
  XvtPlacement place;
  if (!xvt_win_get_placement(xvt_app_get_task_win(), &place)) return;
  const XvtRect& r = place.normal;
  // An empty rectangle leaves the former placement whole, including the maximised setting further
  // down.
  if (r.right <= r.left || r.bottom <= r.top) return;
  prefs.left = r.left;
  prefs.top = r.top;
  prefs.right = r.right;
  prefs.bottom = r.bottom;
  prefs.showState = static_cast<int>(place.state);
  prefs.screenWidth = static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH));
  prefs.screenHeight = static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT));
  // The first page window opens maximised next time when one is now.
  bool maximised = false;
  // One maximised page window is enough; a window whose placement cannot be had counts as not
  // maximised.
  for (PageWindow* pw : PageWindows()) {
    XvtPlacement p;
    maximised |= xvt_win_get_placement(pw->win, &p) && p.state == XvtShowState::Maximized;
  }
  // Windows the start-up cascaded say nothing of the user's choice: unless
  // one was maximised since, the setting stays as it was.
  if (!PageWindows().empty() && (maximised || !AppStartCascaded())) prefs.startMaximised = maximised ? 1 : 0;
}

void PrefsChanged() { changed = true; }
bool PrefsChangedFlag() { return changed; }

void PrefsWriteFile() {
  // Compares the four edges and the show state with those last read or written, so a moved window
  // gets saved though nobody called PrefsChanged.
  if (prefs.left != readLeft || prefs.top != readTop || prefs.right != readRight || prefs.bottom != readBottom ||
      prefs.showState != readShow)
    changed = true;
  if (!changed) return;
  // The list held by the save commands is the one that counts, so the table is rebuilt from it
  // before formatting; a filter put into the table alone is lost here.
  auto& filters = prefs.tables[kTableSaveFilters];
  filters.clear();
  for (const SaveAsFilter& f : SaveAsFiltersGet()) filters.emplace_back(f.name, f.filter);
  const std::string text = PrefsFormat(prefs);
  // The user folder may not exist before the first save.
  xvt_fsys_mkdir_all(UserDirFolder().c_str());
  if (!xvt_fsys_write_file_atomic(PrefsPath().c_str(), text.data(), text.size())) {
    char text[128];
    MsgError(xvt_res_get_str(195, text, sizeof text));
    // The flag stays set and the remembered placement stays old, so the next call tries again.
    return;
  }
  changed = false;
  RememberPlacement();
}

void PrefsSave() {
  changed = true;
  PrefsWriteFile();
}

void RecentAdd(const char* url, const char* title) {
  if (!url || !*url) return;
  auto& r = prefs.recent;
  // Removing the URL first keeps it unique: with A, B, C in the list, adding B gives B, A, C. The
  // title given now replaces the old one, even when it is null and stored as empty.
  r.erase(std::remove_if(r.begin(), r.end(), [&](const RecentEntry& e) { return e.url == url; }), r.end());
  r.insert(r.begin(), RecentEntry{url, title ? title : ""});
  if (static_cast<int>(r.size()) > kRecentMax) r.resize(kRecentMax);
  changed = true;
}

void PrefsTickToggles(XvtWindow win) {
  // The main window's own menu bar numbers the two items differently.
  const bool task = win == xvt_app_get_task_win();
  xvt_menu_set_item_checked(win, task ? 1050 : 1273, prefs.toolTips != 0);
  xvt_menu_set_item_checked(win, task ? 1487 : 1485, prefs.pagePopups != 0);
}

// Every menu bar shows the new state of both toggles.
void TickTogglesEverywhere() {
  PrefsTickToggles(xvt_app_get_task_win());
  for (PageWindow* pw : PageWindows()) PrefsTickToggles(pw->win);
}

void ToggleToolTips() {
  // Any nonzero value turns to 0 and 0 turns to 1. The file itself is written at the next
  // PrefsWriteFile.
  prefs.toolTips = !prefs.toolTips;
  changed = true;
  TickTogglesEverywhere();
}

void TogglePagePopups() {
  prefs.pagePopups = !prefs.pagePopups;
  changed = true;
  TickTogglesEverywhere();
}
