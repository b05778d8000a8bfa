#include "crud/mime.h"

#include <cstdio>
#include <cstring>

#include "base/mem.h"
#include "base/url.h"
#include "crud/crud_util.h"
#include "platform/sys/xvt_fsys.h"

namespace {

const MimeExt kBuiltin[] = {
    {".ai", "application/postscript"}, {".aif", "audio/aiff"}, {".aiff", "audio/aiff"},
    {".ani", "application/x-wend-animation"}, {".orx", "image/orx"}, {".au", "audio/basic"},
    {".avi", "video/x-msvideo"}, {".bin", "application/x-macbinary"}, {".bmp", "image/bmp"},
    {".bw", "image/x-rgb"}, {".class", "application/java"}, {".css", "text/css"},
    {".dcr", "application/x-director"}, {".dir", "application/x-director"}, {".dxr", "application/x-director"},
    {".elm", "text/plain"}, {".exe", "application/octet-stream"}, {".gbt", "text/plain"},
    {".gif", "image/gif"}, {".gz", "application/x-compressed"}, {".hqx", "application/mac-binhex40"},
    {".htm", "text/html"}, {".html", "text/html"}, {".java", "text/java"},
    {".jav", "text/java"}, {".ht3", "text/html; version=3.0"}, {".html3", "text/html; version=3.0"},
    {".jfif", "image/jpeg"}, {".jpe", "image/jpeg"}, {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"}, {".mov", "video/quicktime"}, {".mpe", "video/mpeg"},
    {".mpeg", "video/mpeg"}, {".mpg", "video/mpeg"}, {".wdd", "application/x-wenddoc"},
    {".wdm", "application/x-wendmap"}, {".param", "application/x-wendparam"}, {".pbm", "image/x-portable-bitmap"},
    {".pdf", "application/pdf"}, {".pgm", "image/x-portable-graymap"}, {".png", "image/png"},
    {".pic", "image/pict"}, {".pict", "image/pict"}, {".pnm", "image/x-portable-anymap"},
    {".ppm", "image/x-portable-pixmap"}, {".ps", "application/postscript"}, {".qt", "video/quicktime"},
    {".rs", "image/x-cmu-raster"}, {".ras", "image/x-cmu-raster"}, {".rgb", "image/x-rgb"},
    {".rgba", "image/x-rgb"}, {".rtf", "application/rtf"}, {".sgi", "image/x-rgb"},
    {".shtml", "text/html"}, {".sit", "application/x-stuffit"}, {".snd", "audio/basic"},
    {".stl", "application/x-wendstyle"}, {".tar", "application/x-tar"}, {".text", "text/plain"},
    {".tgz", "application/x-compressed"}, {".tif", "image/tiff"}, {".tiff", "image/tiff"},
    {".txt", "text/plain"}, {".xbm", "image/x-xbitmap"}, {".xpm", "image/x-xpixmap"},
    {".wav", "audio/x-wav"}, {".z", "application/x-compressed"}, {".zip", "application/x-compressed"},
    {nullptr, nullptr}};

const MimeExt* g_ext = kBuiltin;
const MimeFileType kNoFileTypes[] = {{nullptr, nullptr}};
const MimeFileType* g_file_types = kNoFileTypes;

// The length is passed in because a signature may hold a zero byte: strlen would cut "MM\0" to two
// bytes.
bool StartsWith(const unsigned char* b, size_t n, const char* sig, size_t len) {
  return n >= len && memcmp(b, sig, len) == 0;
}

// Whether `word` occurs in the first n bytes at or after `from`; where it ends.
const unsigned char* Find(const unsigned char* from, const unsigned char* end, const char* word) {
  size_t len = strlen(word);
  // The data has no terminating zero, so this bound keeps memcmp inside it. Returning the end of
  // the match lets a caller search on for a word that must come later.
  for (const unsigned char* p = from; p + len <= end; ++p)
    if (memcmp(p, word, len) == 0) return p + len;
  return nullptr;
}

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

int mime_builtin_rows() { return static_cast<int>(sizeof kBuiltin / sizeof kBuiltin[0]) - 1; }

const char* mime_type_of(const char* path) {
  if (!path) return "*/*";
  const char* dot = strrchr(path, '.');
  const char* slash = strrchr(path, '/');
  if (!dot || (slash && dot < slash)) return "*/*";
  // A row naming the extension exactly wins; otherwise the first row whose
  // extension begins the name's, so ".htm" still covers ".htmls".
  for (const MimeExt* r = g_ext; r->ext; ++r)
    if (mystricmp(dot, r->ext) == 0) return r->type;
  // Must stay behind the exact pass: in one joint pass ".aiff" would stop at the earlier row ".ai"
  // and come out as PostScript.
  for (const MimeExt* r = g_ext; r->ext; ++r)
    if (skip_prefix(r->ext, dot)) return r->type;
  return "*/*";
}

int mime_is_html(const char* text, size_t count) {
  if (!text || count == 0) return 0;
  const char* end = text + count;
  // Only the first "<" is tried, so plain text may stand before the tag, but "a < b <HTML>" is not
  // taken as HTML.
  const char* lt = static_cast<const char*>(memchr(text, '<', count));
  if (!lt) return 0;
  static const char* const kStarts[] = {"<HTML>", "<HEAD", "<TITLE>", "<BODY>", "<PRE>", "<PLAINTEXT>", "<!DOCTYPE>"};
  size_t left = static_cast<size_t>(end - lt);
  for (const char* s : kStarts) {
    size_t n = strlen(s);
    if (left >= n && mystrnicmp(lt, s, n) == 0) return 1;
  }
  // Accepts short H tags such as "<h1>"; the third character is not checked, so "<hr>" passes too.
  // left is tested first because lt[3] must lie inside the data.
  return left >= 4 && (lt[1] == 'H' || lt[1] == 'h') && lt[3] == '>' ? 1 : 0;
}

const char* mime_sniff(const void* bytes, size_t count) {
  const auto* b = static_cast<const unsigned char*>(bytes);
  // Looks at 512 bytes at most, so a caller may pass a whole document. Null or empty data leaves
  // all counts zero and ends as "text/plain".
  size_t n = count < 512 ? count : 512;
  if (!b) n = 0;
  long newlines = 0, text = 0, high = 0, control = 0;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = b[i];
    if (c == '\n') ++newlines;
    else if (c == '\t' || c == '\r' || (c >= 32 && c <= 127)) ++text;  // CR of CR LF lines is text
    else if (c >= 128) ++high;
    else ++control;
  }
  // One control byte weighs as much as 16 text bytes, and without any the data is text however
  // many high bytes it has. With one control byte and no high ones, 16 text bytes give 16 > 16,
  // still text; 15 make it binary. The signatures below are tried only for binary data.
  bool binary = control > 0 && 16 * control + high > text + newlines;
  if (binary) {
    if (StartsWith(b, n, "GIF", 3)) return "image/gif";
    if (StartsWith(b, n, "\xFF\xD8\xFF", 3)) return "image/jpeg";
    if (StartsWith(b, n, "MM\0", 3)) return "image/tiff";
    if (StartsWith(b, n, "\x89PNG\r\n\x1A\n", 8)) return "image/png";
    if (StartsWith(b, n, "\x59\xA6\x6A\x95", 4)) return "image/x-cmu-raster";
    if (StartsWith(b, n, "\x01\xDA", 2)) return "image/x-rgb";
    if (n >= 3 && b[0] == 'P' && IsBlank(b[2])) {
      if (b[1] == '4') return "image/x-portable-bitmap";
      if (b[1] == '5') return "image/x-portable-graymap";
      if (b[1] == '6') return "image/x-portable-pixmap";
      return "*/*";
    }
    if (StartsWith(b, n, "BM", 2)) return "image/bmp";
    if (StartsWith(b, n, ".snd", 4)) return "audio/basic";
    if (StartsWith(b, n, "\x1F\x9D", 2)) return "application/x-compress";
    if (StartsWith(b, n, "\x1F\x8B", 2)) return "application/x-gzip";
    return "*/*";
  }
  const unsigned char* end = b + n;
  if (mime_is_html(reinterpret_cast<const char*>(b), n)) return "text/html";
  if (StartsWith(b, n, "%!", 2)) return "application/postscript";
  // Each search starts from the beginning, so the three words may come in any order; the XPM tests
  // below start where the last match ended and so demand an order.
  if (Find(b, end, "#define") && Find(b, end, "_width") && Find(b, end, "_bits")) return "image/x-xbitmap";
  if (n >= 3 && b[0] == 'P' && IsBlank(b[2])) {
    if (b[1] == '1') return "image/x-portable-bitmap";
    if (b[1] == '2') return "image/x-portable-graymap";
    if (b[1] == '3') return "image/x-portable-pixmap";
    return "text/plain";
  }
  if (const unsigned char* p = Find(b, end, "!")) {
    if (Find(p, end, "XPM2")) return "image/x-xpixmap";
  }
  if (const unsigned char* p = Find(b, end, "/*")) {
    if (const unsigned char* q = Find(p, end, "XPM")) {
      if (Find(q, end, "*/")) return "image/x-xpixmap";
    }
  }
  return "text/plain";
}

const char* mime_sniff_file_bytes(const char* path, size_t count) {
  FILE* f = xvt_fsys_open_regular(path);
  if (!f) return "*/*";
  unsigned char buf[512];
  if (count > sizeof buf) count = sizeof buf;
  size_t n = fread(buf, 1, count, f);
  fclose(f);
  return mime_sniff(buf, n);
}

const char* mime_sniff_file(const char* path) {
  const char* t = mime_type_of(path);
  // A known extension decides without opening the file, so with the built-in table even a missing
  // "x.gif" is "image/gif".
  if (strcmp(t, "*/*") != 0) return t;
  return mime_sniff_file_bytes(path, 512);
}

const MimeExt* mime_ext_table_get() { return g_ext; }
// Stores the pointer, not a copy: the table must stay alive while installed and end with a null
// ext, or the loops run past it.
void mime_ext_table_set(const MimeExt* table) { g_ext = table ? table : kBuiltin; }
const MimeFileType* mime_file_type_table_get() { return g_file_types; }
void mime_file_type_table_set(const MimeFileType* table) { g_file_types = table ? table : kNoFileTypes; }

// Tries the installed rows first, so they override the built-in map, then the map by prefix:
// "image/x-portable-graymap" meets "image/x-portable-" and gives "TEXT". The path is used only
// when the type is null or unmatched, and only for ".sit".
const char* mime_to_file_type(const char* path, const char* type) {
  if (type) {
    for (const MimeFileType* r = g_file_types; r->prefix; ++r)
      if (skip_prefix(r->prefix, type)) return r->code;
    static const MimeFileType kMap[] = {
        {"text", "TEXT"}, {"application/postscript", "TEXT"}, {"application/rtf", "TEXT"},
        {"image/x-bitmap", "TEXT"}, {"image/x-portable-", "TEXT"}, {"image/x-pixmap", "TEXT"},
        {"application/x-wenddoc", "TEXT"}, {"application/x-wendstyle", "TEXT"}, {"application/x-wendmap", "TEXT"},
        {"image/gif", "GIFf"}, {"image/png", "PNG "}, {"image/x-png", "PNG "}, {"image/bmp", "BMP "},
        {"image/x-bmp", "BMP "}, {"image/pict", "PICT"}, {"image/x-macpict", "PICT"}, {"image/macpict", "PICT"},
        {"image/x-pict", "PICT"}, {"image/jpeg", "JPEG"}, {"image/tiff", "TIFF"}, {"image/x-tiff", "TIFF"},
        {"video/mpeg", "MPEG"}, {"audio/aiff", "AIFF"}, {"application/x-wend-animation", "Wani"},
        {"audio/basic", "ULAW"}, {"audio/au", "ULAW"}, {"application/x-stuffit", "SIT!"},
        {"application/mac-binhex40", "disk"}, {nullptr, nullptr}};
    for (const MimeFileType* r = kMap; r->prefix; ++r)
      if (skip_prefix(r->prefix, type)) return r->code;
  }
  const char* dot = path ? strrchr(path, '.') : nullptr;
  if (dot && skip_prefix(".sit", dot)) return "SIT!";
  return "????";
}

