// Build tool: makes the spelling dictionary filter from a word list (one
// word a line, UTF-8 or Latin-1). Words are turned into Latin-1 (words
// with other characters are left out), split at every non-letter as the
// checker splits text, lower-cased, and words of one letter dropped. The
// same list gives the same bytes on every machine: the words are sorted
// and the filter size follows from their count alone.
//
// usage: mkdict WORDLIST OUT [RATE]   (RATE: wanted false-accept rate, 0.001)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/sys/xvt_fsys.h"
#include "tools/spell.h"

namespace {

// UTF-8 to Latin-1; false when a character has no Latin-1 byte. Bytes that
// are not UTF-8 sequences are taken as Latin-1 already.
bool to_latin1(const std::string& in, std::string* out) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < in.size() && (in[i + 1] & 0xC0) == 0x80) {
      out->push_back(static_cast<char>(((c & 0x1F) << 6) | (in[i + 1] & 0x3F)));
      ++i;
    } else if (c >= 0xC4) {
      return false;
    } else {
      out->push_back(static_cast<char>(c));
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mkdict WORDLIST OUT [RATE]\n");
    return 2;
  }
  double rate = argc > 3 ? std::atof(argv[3]) : 0.001;
  if (!(rate > 0 && rate < 1)) {
    std::fprintf(stderr, "mkdict: the rate must lie between 0 and 1\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "mkdict: cannot read %s\n", argv[1]);
    return 1;
  }
  std::set<std::string> words;
  std::string line, latin;
  while (std::getline(in, line)) {
    if (!to_latin1(line, &latin)) continue;
    std::string word;
    for (size_t i = 0; i <= latin.size(); ++i) {
      unsigned char c = i < latin.size() ? static_cast<unsigned char>(latin[i]) : 0;
      if (i < latin.size() && SpellIsLetter(c)) {
        word.push_back(static_cast<char>(SpellLower(c)));
        continue;
      }
      if (word.size() > 1) words.insert(word);
      word.clear();
    }
  }
  if (words.empty()) {
    std::fprintf(stderr, "mkdict: no words in %s\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> filter(SpellFilterSizeFor(words.size(), rate), 0);
  for (const std::string& w : words) SpellDictAdd(&filter, w.data(), w.size());
  std::string bytes = SpellDictFileBytes(filter);
  if (!xvt_fsys_write_file_atomic(argv[2], bytes.data(), bytes.size())) {
    std::fprintf(stderr, "mkdict: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("mkdict: %zu words, %zu filter bytes, predicted false-accept rate %.5f\n", words.size(),
              filter.size(), SpellFilterRate(words.size(), static_cast<uint32_t>(filter.size())));
  return 0;
}
