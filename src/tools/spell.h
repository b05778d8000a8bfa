// The spelling dictionary and word lists: the read-only bit filter in
// "diction.spl" with its eight hash functions, the learned list, the skip
// list and the replacement pairs, their list files and edit pages, and the
// suggestions behind the Guess button.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr const char kDictionaryFileName[] = "diction.spl";
constexpr const char kDictionaryMagic[] = "\x81\x01Tessmor 1.2-";
constexpr int kSpellBuckets = 26;
constexpr int kMaxSuggestions = 40;

// The eight byte indexes of a word in a filter of n bytes (n > 0).
void SpellHash(const char* word, size_t length, uint32_t n, uint32_t out[8]);

// The bit filter, held in chunks of 32768 bytes.
struct SpellDictionary {
  uint32_t size = 0;  // N; 0 when none is loaded
  std::vector<std::vector<uint8_t>> chunks;
};
constexpr uint32_t kSpellChunk = 32768;
// Largest filter accepted (a header asking for more is refused).
constexpr uint32_t kSpellMaxFilter = 64u << 20;

// Loads a dictionary file; false (and one message) when it cannot be used.
bool SpellDictLoad(SpellDictionary* dict, const char* path);
bool SpellDictHas(const SpellDictionary& dict, const char* word, size_t length);
// Sets the filter bits of a word (the dictionary builder's step).
void SpellDictAdd(std::vector<uint8_t>* filter, const char* word, size_t length);
// The file bytes of a filter: the first line and the filter.
std::string SpellDictFileBytes(const std::vector<uint8_t>& filter);
// The filter size for n words and a wanted false-accept rate, and the rate
// a filter of that size gives for n words: (1 - e^(-n/N))^8.
uint32_t SpellFilterSizeFor(size_t words, double rate);
double SpellFilterRate(size_t words, uint32_t size);

// Letters and lower-casing of the lists (ASCII and Latin-1).
bool SpellIsLetter(unsigned char c);
unsigned char SpellLower(unsigned char c);
int SpellBucket(unsigned char first);

struct SpellWordEntry {
  std::string word;
  std::string replacement;
  bool hasReplacement = false;
};
struct SpellWordList {
  // Each bucket newest first.
  std::vector<SpellWordEntry> buckets[kSpellBuckets];
  bool changed = false;
  std::string path;
};

void SpellListAdd(SpellWordList* list, const std::string& word, const std::string* replacement);
const SpellWordEntry* SpellListFind(const SpellWordList& list, const std::string& word);
void SpellListClear(SpellWordList* list);
// Reads a list file (a missing file gives an empty list); entries are added
// to what the list holds.
void SpellListRead(SpellWordList* list, const char* path);
// The list file's text, and writing it beside and renamed over the file;
// false (and "Cannot output spelling hash table") when it cannot be written.
std::string SpellListText(const SpellWordList& list);
bool SpellListWrite(const SpellWordList& list, const char* path);
// The edit page of a list (the list's own file, read back by SpellListRead).
std::string SpellListPageText(const SpellWordList& list, bool replacements, const char* appName);
bool SpellListWritePage(SpellWordList* list, bool replacements, const char* appName);

// ---- The program's lists ----

struct SpellState {
  SpellDictionary dict;
  SpellWordList learned;
  SpellWordList replaces;
  SpellWordList skip;
  std::string extraLetters;
  bool loaded = false;
};
SpellState& SpellStateGet();
// Default list paths: the user folder's "Learned.hsh" and "Replaces.rpl".
std::string SpellLearnedDefaultPath();
std::string SpellReplacesDefaultPath();

void SpellListsLoad();
bool SpellWordKnown(const char* word);
const char* SpellReplacementFor(const char* word);
// Suggestions for the word, those beginning like `current` first.
std::vector<std::string> SpellGuess(const char* word, const char* current);
void SpellLearn(const char* word);
void SpellSkipWord(const char* word);
void SpellAddReplacement(const char* word, const char* replacement);
void SpellSkipListClear();
void SpellListsSave();
void SpellListReloadIfList(const char* path);

// Where the dictionary's and lists' error messages go (the shell installs
// the error box); without one they go to the standard error.
using SpellMessageHook = void (*)(const char* text);
void SpellSetMessageHook(SpellMessageHook hook);
