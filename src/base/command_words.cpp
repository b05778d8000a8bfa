/*
 * Scans the line once, with quotes only toggling whether blanks split; inWord is kept apart from
 * the text so that "" still yields an empty word.
 */
#include "base/command_words.h"

std::vector<std::string> SplitCommandWords(const char* line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (const char* p = line ? line : ""; *p; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (*p == ' ' || *p == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word.push_back(*p);
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}
