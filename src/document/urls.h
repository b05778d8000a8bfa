// Turning links, image sources and typed addresses into full addresses
// against a page's address and BASE, and back into relative ones.
//
// Web addresses and local paths go through the same routines. A path that
// begins with "/" is a local path against a local base or none, and a
// server-root path against a web base. A page from the web never resolves to
// local files: a local BASE is ignored for it and a "file:" link in it stays
// a "file:" URL instead of becoming a path.
#pragma once
#include <cstddef>
#include <string>

// Writes the full address into result (cut to rsize - 1) and the fragment
// (the text after "#", cut to fsize - 1) into frag; the fragment is always
// written, empty when there is none. Returns result.
char* UrlResolve(const char* address, const char* base, const char* preferred, char* result,
                 char* frag, size_t rsize, size_t fsize);
// The same without size limits: returns the address, fragment into *frag.
std::string UrlResolveString(const char* address, const char* base, const char* preferred,
                             std::string* frag);
// A new string (myalloc): the full address, with "#" and the whole fragment
// when there is one.
char* UrlResolveDup(const char* address, const char* base, const char* preferred);
// A new string: the target relative to the base (the preferred base when
// given), or a copy of the target when they share no root. Resolving the
// result against the same base gives the target back.
char* UrlMakeRelative(const char* target, const char* base, const char* preferred);
// As UrlMakeRelative, with a base that does not end in a separator taken as
// a folder.
char* UrlMakeRelativeToDir(const char* target, const char* base);
// Whether the two share at least one leading component (scheme and host for
// web addresses); a lone "/" root does not count.
bool UrlSameRoot(const char* address, const char* base, const char* preferred);
// "file:" address to local path: file:///abs/path gives /abs/path.
char* FileUrlToPath(char* result, const char* address, size_t size);
