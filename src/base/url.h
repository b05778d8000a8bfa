// URL and local path utilities: tell URLs from local paths, and join, split,
// compare and step up through either kind with the same operations.
//
// Local paths are POSIX: the local separator is "/", and an absolute local
// path (what the Windows program knew by its drive letter) begins with "/".
// Results written into caller buffers are cut to the buffer size and always
// terminated; a size of 0 writes nothing.
#pragma once
#include <cstddef>
#include <string>

// The separator of local paths.
constexpr char kLocalSep = '/';

// The text after the prefix when the text begins with it (ASCII case folded);
// null when it does not; the text itself when either argument is null.
const char* skip_prefix(const char* prefix, const char* text);
inline char* skip_prefix(const char* prefix, char* text) {
  return const_cast<char*>(skip_prefix(prefix, static_cast<const char*>(text)));
}

// 1 when the text begins with "mailto:", "pop:", "news:", "http:" or "ftp:"
// (any case), or its first "/" follows a ":"; else 0 (a local path).
int is_url(const char* text);
// 1 for "mailto:", "pop:", "news:", or "://" at the first "/".
int url_has_scheme(const char* text);
// 2 for "mailto:", "pop:", "news:" or a scheme followed by "://"; 1 for a
// scheme followed by ":/" without a second "/", or "http:" / "ftp:" without
// slashes; 0 for a local path.
int url_kind(const char* text);
// 1 for an absolute local path (it begins with "/").
int path_has_drive(const char* path);

// 1 when the last component is empty, or for an "http://" or "ftp://" URL
// with no "/" after its host.
int url_is_folder(const char* s);
// 1 when the text ends with its separator.
int path_is_folder(const char* s);
// 0 when equal; two URLs that differ only by one trailing "/" are equal;
// local paths compare exactly; otherwise the strcmp difference.
int url_compare(const char* a, const char* b);
// 1 when equal after dropping one trailing separator from each (case kept).
int path_equal(const char* a, const char* b);

// The last component: after the last "/"; when a URL holds a "?", the
// component holding its query (from the first "?" on); the whole text when it
// has no separator. In a local path "?" is an ordinary character.
const char* path_basename(const char* s);
inline char* path_basename(char* s) {
  return const_cast<char*>(path_basename(static_cast<const char*>(s)));
}
// Like path_basename, but for a trailing separator the component before it,
// its trailing separator included.
const char* path_lastname(const char* s);
inline char* path_lastname(char* s) {
  return const_cast<char*>(path_lastname(static_cast<const char*>(s)));
}

// folder + separator (unless it already ends with one) + name; just the name
// for a null or empty folder. The folder keeps at most size - 3 characters.
char* path_join(const char* folder, const char* name, char* buf, size_t size);
// The same, of any length.
std::string path_join(const char* folder, const char* name);
// The same, always with "/".
char* url_join(const char* base, const char* name, char* buf, size_t size);
// The path up to and including its last separator, then the name.
char* path_sibling(const char* path, const char* name, char* buf, size_t size);
// Appends one component ("..": removes the last one, never above a URL's
// host or a leading "/"). Nonzero when the result had to be cut.
int path_append(const char* base, const char* component, char* buf, size_t size);
// The path up to the end of its component n (component 0 of a URL is its
// scheme and host; of a local path the text before the first "/").
// 1 on success, 0 when there are not that many components.
int path_prefix(const char* path, int n, char* buf, size_t size);

// 1 when both lie in one folder (also when either has no folder part); 0
// when a is a URL of scheme and host only.
int path_same_dir(const char* a, const char* b);
// 1 when their folder parts are identical.
int path_same_dir_strict(const char* a, const char* b);
// 1 when the path lies directly in the folder ("." holds names without a
// folder part); both must be URLs or both local paths.
int path_is_child(const char* path, const char* folder);
// 1 when the path is the folder or lies below it at any depth (compared
// whole component by component); "." holds names without a folder part.
int path_is_under(const char* path, const char* folder);

// A local path made absolute against the current folder, with "." and ".."
// steps and doubled separators taken out; URLs and empty texts are copied.
char* path_full(const char* path, char* buf, size_t size);
// 1 when the path names the current folder (trailing separators ignored).
int path_is_current_dir(const char* path);
// Lowers the ASCII letters of the text in place; returns it.
char* str_lower(char* text);
