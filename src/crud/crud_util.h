// Small text and path helpers private to the resource-access layer: the
// safe path forms (decoding that refuses encoded NUL and separators,
// containment by components) and the page texts the handlers generate.
#pragma once
#include <cstdint>
#include <string>

// The last n characters of the text (the whole text when shorter).
const char* str_tail(const char* text, size_t n);

// Decodes %XX into `out`. Refuses (returns false) %00, and also encoded "/"
// and "\" when `refuse_separators` is set, so a decoded name can never
// gain a separator or be cut short (url_unescape decodes both).
bool crud_unescape_path(const char* text, std::string* out, bool refuse_separators);

// Resolves `rel` against `base` (URL or POSIX path) and removes "." and ".."
// segments; never climbs above a URL's host or a path's root. The fragment
// of `rel` is kept. Not the page's link resolution: here a query-only
// reference keeps the base's file, a "file:" target is left as it is (so a
// redirect to it is refused rather than turned into another scheme), and a
// relative base is never made absolute against the current folder.
std::string crud_url_resolve(const char* base, const char* rel);

// "scheme://host[:port]" of a URL, or "" when it has no "://".
std::string crud_url_host_part(const char* url);

// Whether the text begins with "http://" or "ftp://" (any case).
bool crud_is_web_url(const char* url);

// Entity escape for text and attribute values in generated pages.
std::string crud_html_escape(const char* text);
// Percent escape for a file name put into an HREF (then entity-escaped).
std::string crud_href_escape(const char* name);

// Lexical normalisation of a POSIX path: "." and empty segments dropped,
// ".." removes the previous segment (never above "/"). Returns false when
// a relative path would climb above its start.
bool crud_normalize_path(const std::string& path, std::string* out);

// Whether `path` lies at or below `base`, compared by whole components
// after lexical normalisation (so "/srv/base2" is not inside "/srv/base").
bool crud_path_within(const std::string& base, const std::string& path);

// Whether a name that came from outside (a bundle entry, a manifest part)
// may be used below a target folder: relative, no "..", "." or empty
// components, no backslash, no control bytes, no drive-like prefix.
bool crud_safe_relative_name(const char* name);

// The clock of the layer: seconds since 1970. Tests install their own.
using CrudClockHook = int64_t (*)();
int64_t crud_now();
CrudClockHook crud_set_clock(CrudClockHook hook);

// Bounded formatting into a std::string.
std::string crud_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
