// The spelling dictionary filter, the word lists and their files.
#include "tools/spell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/path.h"
#include "html/lhtml.h"
#include "platform/sys/xvt_fsys.h"

namespace {

// Tells known words from misspelled ones and finds replacements and suggestions for the latter. A
// bit filter read from the dictionary file is asked first, then bucketed word lists for learned
// and skipped words; a third list pairs words with replacements. The functions for the program's
// own lists share gState, and SpellListsLoad has to run before them because it fills the filter
// and empties the two saved lists. Additions set a list's changed mark, which SpellListsSave uses
// to pick what to write. Both the plain list text and the HTML edit page can be read back by
// SpellListRead.
SpellMessageHook gMessage = nullptr;
SpellState gState;

void message(const char* text) {
  if (gMessage)
    gMessage(text);
  else
    std::fprintf(stderr, "%s\n", text);
}

// Lower-cases byte by byte with SpellLower, so the result does not depend on the C locale. A null
// word becomes an empty string.
std::string lower(const char* word) {
  std::string s = word ? word : "";
  for (char& c : s) c = static_cast<char>(SpellLower(static_cast<unsigned char>(c)));
  return s;
}

bool in_list(const SpellWordList& l, const std::string& w) { return SpellListFind(l, w) != nullptr; }

// Decodes "&#digits;" and "&name;" references in place (the ";" is optional).
std::string decode_refs(const std::string& line) {
  // Output is not scanned again: once a reference is decoded, i jumps past it, so "&amp;lt;"
  // yields the text "&lt;" and stops there.
  std::string out;
  for (size_t i = 0; i < line.size();) {
    if (line[i] != '&') {
      out += line[i++];
      continue;
    }
    // j marks the end of the reference and moves forward only when something was recognised. An
    // unknown name leaves code at -1, and then the "&" alone is copied and the following letters
    // are read as plain text.
    size_t j = i + 1;
    int code = -1;
    if (j < line.size() && line[j] == '#') {
      size_t k = j + 1;
      while (k < line.size() && k - j - 1 < 19 && line[k] >= '0' && line[k] <= '9') ++k;
      if (k > j + 1) {
        code = html_numeric_char(line.substr(j + 1, k - j - 1).c_str());
        j = k;
      }
    } else {
      size_t k = j;
      while (k < line.size() && k - j < 19 && std::isalpha(static_cast<unsigned char>(line[k]))) ++k;
      if (k > j) {
        code = html_entity_code(line.substr(j, k - j).c_str());
        if (code >= 0) j = k;
      }
    }
    // No byte for it (or a NUL): the reference stays as written.
    if (code <= 0 || code > 255) {
      out += line[i++];
      continue;
    }
    out += static_cast<char>(code);
    if (j < line.size() && line[j] == ';') ++j;
    i = j;
  }
  return out;
}

// A list text as the reader decodes it back: "&" and control bytes as
// references, and a word's first byte when it is no letter (the reader
// takes only lines that begin with a letter or "&").
std::string escaped(const std::string& s, bool word) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '&') {
      out += "&amp;";
    } else if (c < 32 || (word && i == 0 && !SpellIsLetter(c))) {
      // The reader drops lines holding raw control bytes before it decodes references, so such
      // bytes have to be written as numbers. A word such as "3rd" becomes "&#51;rd", which begins
      // with "&" and is therefore accepted.
      out += "&#" + std::to_string(c) + ";";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// One entry as a line without its line end: the pair "teh" and "the" gives "teh the", a learned
// word just itself. The blank is what separates word and replacement on reading.
std::string entry_line(const SpellWordEntry& e) {
  std::string w = escaped(e.word, true);
  if (!e.hasReplacement) return w;
  // An empty replacement as a blank reference: a trailing blank is taken
  // for white space by the reader and would lose the replacement.
  if (e.replacement.empty()) return w + "&#32;";
  return w + " " + escaped(e.replacement, false);
}

}  // namespace

void SpellSetMessageHook(SpellMessageHook hook) { gMessage = hook; }
SpellState& SpellStateGet() { return gState; }

// ---- The filter ----

void SpellHash(const char* word, size_t length, uint32_t n, uint32_t out[8]) {
  // Eight independent running hashes over the same bytes. For "ab" the first is 97 * 17 + 98 =
  // 1747 and the second 97 ^ 776 ^ 98 = 779; in a filter of 1000 bytes they become indexes 747 and
  // 779.
  uint32_t h[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < length; ++i) {
    // Bytes are sign-extended, so 0xE9 enters as 0xFFFFFFE9 on every platform, whether plain char
    // is signed or not. Changing this would move the bits of accented words and no longer match
    // existing dictionary files.
    uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(word[i])));
    h[0] = h[0] * 17 + (h[0] >> 28) + c;
    h[1] = h[1] ^ (h[1] << 3) ^ (h[1] >> 29) ^ c;
    h[2] = h[2] * 33 + (h[2] >> 27) + c;
    h[3] = h[3] ^ (h[3] << 5) ^ (h[3] >> 27) ^ c;
    h[4] = ((h[4] << 4) | (h[4] >> 28)) + c;
    h[5] = (h[5] << 4) ^ (h[5] >> 28) ^ c;
    h[6] = ((h[6] << 5) | (h[6] >> 27)) + c;
    h[7] = (h[7] << 5) ^ (h[7] >> 27) ^ c;
  }
  for (int i = 0; i < 8; ++i) {
    int32_t v = static_cast<int32_t>(h[i]);
    // The most negative value counts as 2^31.
    uint32_t m = v < 0 ? static_cast<uint32_t>(0) - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    // With n of 0 the indexes are all 0, which avoids a division by zero but gives no usable
    // position.
    out[i] = n ? m % n : 0;
  }
}

bool SpellDictLoad(SpellDictionary* dict, const char* path) {
  // The size stays 0 until the whole filter has been read, so after any failure SpellDictHas
  // answers false instead of indexing missing chunks.
  dict->size = 0;
  dict->chunks.clear();
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) {
    message("Can't open spelling dictionary");
    return false;
  }
  char line[80];
  size_t len = 0;
  int c = 0;
  while (len < 79 && (c = std::fgetc(f)) != EOF && c != '\n') line[len++] = static_cast<char>(c);
  line[len] = 0;
  size_t magic = std::strlen(kDictionaryMagic);
  unsigned long n = 0;
  bool digits = len > magic;
  // Digits run to the end of the line or to a carriage return, so both line endings are accepted.
  for (size_t i = magic; i < len && line[i] != '\r'; ++i) {
    if (line[i] < '0' || line[i] > '9') {
      digits = false;
      break;
    }
    n = n * 10 + static_cast<unsigned long>(line[i] - '0');
    // Stopping as soon as the limit is passed keeps n from overflowing on a long row of digits,
    // even where unsigned long has 32 bits.
    if (n > kSpellMaxFilter) break;
  }
  // A filter of no bytes or of an unbelievable size is no filter.
  if (c != '\n' || len < magic || std::memcmp(line, kDictionaryMagic, magic) != 0 || !digits || n == 0 ||
      n > kSpellMaxFilter) {
    std::fclose(f);
    message("Dictionary file in wrong format");
    return false;
  }
  uint32_t N = static_cast<uint32_t>(n);
  for (uint32_t left = N; left > 0;) {
    // All chunks are full except perhaps the last: 70000 bytes give 32768, 32768 and 4464.
    uint32_t take = std::min(left, kSpellChunk);
    std::vector<uint8_t> chunk(take);
    if (std::fread(chunk.data(), 1, take, f) != take) {
      std::fclose(f);
      dict->chunks.clear();
      message("Dictionary file not read");
      return false;
    }
    dict->chunks.push_back(std::move(chunk));
    left -= take;
  }
  std::fclose(f);
  dict->size = N;
  return true;
}

// Hash i looks only at bit i of its byte, so the eight hashes do not share bits. One clear bit
// proves that the word was not added; eight set bits may also come from other words, so an unknown
// word is occasionally accepted.
bool SpellDictHas(const SpellDictionary& dict, const char* word, size_t length) {
  if (!dict.size) return false;
  uint32_t idx[8];
  SpellHash(word, length, dict.size, idx);
  // Index 40000, for example, lies in chunk 1 at offset 7232. Indexes are below dict.size, so a
  // shorter last chunk is not overrun.
  for (int i = 0; i < 8; ++i)
    if (!(dict.chunks[idx[i] / kSpellChunk][idx[i] % kSpellChunk] & (1u << i))) return false;
  return true;
}

// The filter must already have its final, non-zero size, because the indexes are taken modulo that
// size. Resizing it later would make the bits already set meaningless.
void SpellDictAdd(std::vector<uint8_t>* filter, const char* word, size_t length) {
  uint32_t idx[8];
  SpellHash(word, length, static_cast<uint32_t>(filter->size()), idx);
  for (int i = 0; i < 8; ++i) (*filter)[idx[i]] = static_cast<uint8_t>((*filter)[idx[i]] | (1u << i));
}

std::string SpellDictFileBytes(const std::vector<uint8_t>& filter) {
  std::string s = kDictionaryMagic + std::to_string(filter.size()) + "\n";
  s.append(reinterpret_cast<const char*>(filter.data()), filter.size());
  return s;
}

uint32_t SpellFilterSizeFor(size_t words, double rate) {
  // Solves the rate formula for the size. A rate of 1/256 has the eighth root 0.5, so per is ln 2,
  // about 0.693, and 1000 words need 1443 bytes. The rate must lie strictly between 0 and 1; no
  // words still give a size of 1.
  double per = -std::log(1.0 - std::pow(rate, 1.0 / 8));
  double n = std::ceil(static_cast<double>(words) / per);
  return static_cast<uint32_t>(std::max(1.0, n));
}

double SpellFilterRate(size_t words, uint32_t size) {
  return std::pow(1.0 - std::exp(-static_cast<double>(words) / size), 8);
}

// ---- Lists ----

bool SpellIsLetter(unsigned char c) {
  // 0xD7 and 0xF7 are the multiplication and division signs, which sit among the Latin-1 letters.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

unsigned char SpellLower(unsigned char c) {
  // Upper and lower case lie 0x20 apart in both ranges. 0xDF has no capital in Latin-1 and stays
  // unchanged.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<unsigned char>(c + 0x20);
  return c;
}

// The result lies between 0 and 25. "q" gives 16, an accented letter 25, and anything below "a"
// gives 1, including capitals, digits and the 0 used for an empty word. Adding and finding must
// therefore use the same lower-cased form.
int SpellBucket(unsigned char first) {
  if (first >= 'a' && first <= 'z') return first - 'a';
  return first > 'z' ? 25 : 1;
}

void SpellListAdd(SpellWordList* list, const std::string& word, const std::string* replacement) {
  SpellWordEntry e;
  e.word = word;
  if (replacement) {
    e.replacement = *replacement;
    e.hasReplacement = true;
  }
  auto& b = list->buckets[SpellBucket(word.empty() ? 0 : static_cast<unsigned char>(word[0]))];
  // Inserting at the front lets a newer entry hide an older one for the same word, as
  // SpellListFind stops at the first match. Duplicates are not removed.
  b.insert(b.begin(), std::move(e));
}

// The returned pointer refers into the bucket's vector, so it is valid only until that list is
// next added to or cleared.
const SpellWordEntry* SpellListFind(const SpellWordList& list, const std::string& word) {
  for (const SpellWordEntry& e : list.buckets[SpellBucket(word.empty() ? 0 : static_cast<unsigned char>(word[0]))])
    if (e.word == word) return &e;
  return nullptr;
}

void SpellListClear(SpellWordList* list) {
  for (auto& b : list->buckets) b.clear();
}

void SpellListRead(SpellWordList* list, const char* path) {
  std::string bytes;
  if (!path || !xvt_fsys_read_file(path, &bytes)) return;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    // A line is read whole (a cut line would give a second, made-up entry).
    std::string line = bytes.substr(at, end - at);
    // The bytes are already in memory, so a last line without a newline is read too; at then goes
    // past the end and the loop stops.
    at = end + 1;
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    if (line.empty()) continue;
    // Control bytes (a NUL among them) are no part of a word entry.
    bool control = false;
    for (char c : line)
      if (static_cast<unsigned char>(c) < 32) control = true;
    if (control) continue;
    unsigned char first = static_cast<unsigned char>(line[0]);
    // On an edit page this passes over the lines that begin with "<", while the tab-indented
    // explanations have already fallen to the control byte test.
    if (!SpellIsLetter(first) && first != '&') continue;
    // References are decoded before the line is split, so "teh&#32;" turns into a word, a blank
    // and an empty replacement.
    line = lower(decode_refs(line).c_str());
    size_t sp = line.find(' ');
    if (sp == 0) continue;  // no word before the replacement
    if (sp == std::string::npos) {
      SpellListAdd(list, line, nullptr);
      continue;
    }
    // An entry has one blank at most; a line with more is ignored as a whole instead of guessing
    // where the word ends.
    if (line.find(' ', sp + 1) != std::string::npos) continue;
    std::string rep = line.substr(sp + 1);
    SpellListAdd(list, line.substr(0, sp), &rep);
  }
}

std::string SpellListText(const SpellWordList& list) {
  std::string s;
  for (const auto& b : list.buckets)
    for (const SpellWordEntry& e : b) s += entry_line(e) + "\r\n";
  return s;
}

// The text is built completely before the write. The changed mark is left to the caller, which
// clears it only on success.
bool SpellListWrite(const SpellWordList& list, const char* path) {
  std::string text = SpellListText(list);
  if (!path || !xvt_fsys_write_file_atomic(path, text.data(), text.size())) {
    message("Cannot output spelling hash table");
    return false;
  }
  return true;
}

std::string SpellListPageText(const SpellWordList& list, bool replacements, const char* appName) {
  char buf[400];
  const char* app = appName ? appName : "";
  std::string s = "<HTML><BODY><PRE>";
  const char* const replaceLines[] = {
      "\tThis is a list of all automatic replace combinations in %s",
      "\tThe first word on the following lines will be replaced by the second",
      "\t You may add as many pairs as you wish.  Any line which cannot be",
      "\t parsed will be ignored.  Your additions need not be in alphabetical",
      "\t order, and case is ignored.",
      "\tYou must save the page before your changes take effect.",
  };
  const char* const learnedLines[] = {
      "\tThis is a list of all the words %s has learned (note there are",
      "\t some words which are built in to %s, and you may not modify them)",
      "\t You may add as many words (one per line) as you wish.  Any line which cannot",
      "\t be parsed will be ignored.  Your additions need not be in alphabetical",
      "\t order, and case is ignored.",
      "\tYou must save the page before your changes take effect.",
  };
  for (const char* l : replacements ? replaceLines : learnedLines) {
    // Lines without "%s" ignore the extra argument, and snprintf cuts an overlong application name
    // to fit the buffer.
    std::snprintf(buf, sizeof buf, l, app);
    s += buf;
    s += "\r\n";
  }
  // The index links just those buckets that get a heading below, so each link has its target.
  for (int b = 0; b < kSpellBuckets; ++b)
    if (!list.buckets[b].empty()) {
      std::snprintf(buf, sizeof buf, "<A HREF=#%c>%c</A> ", 'A' + b, 'A' + b);
      s += buf;
    }
  s += "\r\n";
  for (int b = 0; b < kSpellBuckets; ++b) {
    if (list.buckets[b].empty()) continue;
    std::snprintf(buf, sizeof buf, "\t<A NAME=%c>%c</A>\r\n", 'A' + b, 'A' + b);
    s += buf;
    std::vector<std::string> lines;
    for (const SpellWordEntry& e : list.buckets[b]) lines.push_back(entry_line(e));
    // The lines are sorted in a copy, leaving the newest-first order of the list alone. Comparing
    // as unsigned bytes puts accented letters after "z" even where char is signed.
    std::sort(lines.begin(), lines.end(), [](const std::string& x, const std::string& y) {
      return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char a, char c) {
        return static_cast<unsigned char>(a) < static_cast<unsigned char>(c);
      });
    });
    for (const std::string& l : lines) s += l + "\r\n";
  }
  s += "</PRE></BODY></HTML>";
  return s;
}

bool SpellListWritePage(SpellWordList* list, bool replacements, const char* appName) {
  std::string text = SpellListPageText(*list, replacements, appName);
  if (!xvt_fsys_write_file_atomic(list->path.c_str(), text.data(), text.size())) {
    message("Cannot output spelling hash table");
    return false;
  }
  // The page in the list's own file now holds the entries, so SpellListsSave need not write over
  // it until the list changes again.
  list->changed = false;
  return true;
}

// ---- The program's lists ----

std::string SpellLearnedDefaultPath() { return UserDirFolder() + "/Learned.hsh"; }
std::string SpellReplacesDefaultPath() { return UserDirFolder() + "/Replaces.rpl"; }

void SpellListsLoad() {
  SpellState& s = gState;
  if (s.loaded) return;
  // Set before the work starts, so the load is tried once per run; a missing dictionary is not
  // looked for again by later calls.
  s.loaded = true;
  SpellDictLoad(&s.dict, (ProgramDirFolder() + "/" + kDictionaryFileName).c_str());
  // A path set beforehand through SpellStateGet is kept.
  if (s.learned.path.empty()) s.learned.path = SpellLearnedDefaultPath();
  if (s.replaces.path.empty()) s.replaces.path = SpellReplacesDefaultPath();
  SpellListClear(&s.learned);
  SpellListClear(&s.replaces);
  SpellListRead(&s.learned, s.learned.path.c_str());
  SpellListRead(&s.replaces, s.replaces.path.c_str());
  s.learned.changed = s.replaces.changed = false;
}

// The replacement list is not asked here. A caller that tests this first will not replace a word
// the dictionary knows.
bool SpellWordKnown(const char* word) {
  std::string w = lower(word);
  return SpellDictHas(gState.dict, w.data(), w.size()) || in_list(gState.learned, w) || in_list(gState.skip, w);
}

// The text belongs to the list entry and goes stale once the replacement list changes; copy it to
// keep it longer.
const char* SpellReplacementFor(const char* word) {
  const SpellWordEntry* e = SpellListFind(gState.replaces, lower(word));
  return e && e->hasReplacement ? e->replacement.c_str() : nullptr;
}

// Tries single edits in a fixed order: swapped neighbours, a changed letter, a dropped letter, an
// added letter. For "teh" the swaps are "eth" and "the". The word is used as given, so it should
// already be lower-cased.
std::vector<std::string> SpellGuess(const char* word, const char* current) {
  std::vector<std::string> out;
  std::string w = word ? word : "";
  auto tryWord = [&](const std::string& cand) {
    // The limit counts duplicates as well, and later kinds of edit lose out when earlier ones fill
    // the list.
    if (out.size() >= kMaxSuggestions) return;
    if (SpellDictHas(gState.dict, cand.data(), cand.size()) || in_list(gState.learned, cand)) out.push_back(cand);
  };
  std::string letters = "abcdefghijklmnopqrstuvwxyz" + gState.extraLetters;
  size_t n = w.size();
  if (n >= 2 && (w[n - 2] == 'l' || w[n - 1] == 'y')) tryWord(w.substr(0, n - 2) + "ally");
  for (size_t i = 0; i + 1 < n; ++i) {
    std::string c = w;
    std::swap(c[i], c[i + 1]);
    tryWord(c);
  }
  for (size_t i = 0; i < n; ++i)
    for (char l : letters) {
      if (l == w[i]) continue;
      std::string c = w;
      c[i] = l;
      tryWord(c);
    }
  for (size_t i = n; i-- > 0;) tryWord(w.substr(0, i) + w.substr(i + 1));
  for (size_t i = n + 1; i-- > 0;)
    for (char l : letters) tryWord(w.substr(0, i) + l + w.substr(i));
  unsigned char first = current && *current ? static_cast<unsigned char>(*current) : 0;
  auto ucmp = [](const std::string& x, const std::string& y) {
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char a, char b) {
      return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
    });
  };
  // Words starting like `current` are moved to the front, then each part is sorted by itself.
  // Equal words share a first letter and so end up adjacent, as std::unique needs.
  std::stable_partition(out.begin(), out.end(), [first](const std::string& s) {
    return !s.empty() && static_cast<unsigned char>(s[0]) == first;
  });
  auto mid = std::find_if(out.begin(), out.end(), [first](const std::string& s) {
    return s.empty() || static_cast<unsigned char>(s[0]) != first;
  });
  std::sort(out.begin(), mid, ucmp);
  std::sort(mid, out.end(), ucmp);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

void SpellLearn(const char* word) {
  SpellListAdd(&gState.learned, lower(word), nullptr);
  gState.learned.changed = true;
}

// No changed mark is set, and SpellListsSave does not visit this list: skipped words last until
// SpellSkipListClear or the end of the program.
void SpellSkipWord(const char* word) { SpellListAdd(&gState.skip, lower(word), nullptr); }

void SpellAddReplacement(const char* word, const char* replacement) {
  std::string r = replacement ? replacement : "";
  SpellListAdd(&gState.replaces, lower(word), &r);
  gState.replaces.changed = true;
}

void SpellSkipListClear() { SpellListClear(&gState.skip); }

void SpellListsSave() {
  // A list that could not be written keeps its changed mark, so the next
  // save tries again and the words are not lost.
  for (SpellWordList* l : {&gState.learned, &gState.replaces})
    if (l->changed && SpellListWrite(*l, l->path.c_str())) l->changed = false;
}

void SpellListReloadIfList(const char* path) {
  if (!path) return;
  for (SpellWordList* l : {&gState.learned, &gState.replaces}) {
    // The paths are compared as plain text, so another spelling of the same file does not match.
    if (l->path != path) continue;
    // Reading adds to the list, so without the clear each reload would double the entries and keep
    // deleted ones.
    SpellListClear(l);
    SpellListRead(l, path);
  }
}
