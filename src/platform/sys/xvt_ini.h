// Ini files of sections, keys and values ("[section]" lines, then "key=value"
// lines), in the manner of the platform's private profile files: sections and
// keys compare case-insensitively, a missing file or key gives the default.
#pragma once
#include <string>

// Copies the value into buf (at most size-1 bytes, NUL-terminated) and returns
// its length; the default when the file, section or key is missing.
int xvt_ini_get_string(const char* file, const char* section, const char* key,
                       const char* dflt, char* buf, int size);
std::string xvt_ini_get(const char* file, const char* section, const char* key, const char* dflt = "");
// The value read as a decimal integer (leading digits), else the default.
long xvt_ini_get_int(const char* file, const char* section, const char* key, long dflt);

// Sets a key (a null value removes the key; a null key removes the section).
// The file is rewritten beside and renamed over the old one, so a failed
// write never leaves a truncated file. Returns false on failure.
bool xvt_ini_put_string(const char* file, const char* section, const char* key, const char* value);
