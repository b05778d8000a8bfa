// A deterministic HTML 3.2 page of a requested size for the benchmarks:
// headings, paragraphs, lists, tables (some nested), links, FONT, B and I,
// PRE and rules. The same bytes come out on every machine and library for
// the same size and seed (own generator, no library distributions).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A page of exactly `bytes` bytes (at least a minimal complete page) that
// ends with the closing BODY and HTML tags.
std::string BenchGeneratePage(size_t bytes, uint64_t seed = 32);
// The page of `megabytes` million bytes with the default seed, made once per
// process and kept (the editing benchmarks show it several times).
const std::string& BenchGeneratedPageMB(int megabytes);
