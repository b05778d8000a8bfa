// MIME types by extension, by content, and file-type codes.
#include <string>

#include "crud/mime.h"
#include "crud_test_util.h"

namespace {

// Feeds tables of inputs and expected answers to the MIME lookups: by a path's extension, by the
// leading bytes, by name and type together for four-character file-type codes, and for a file on
// disk. The lookups are called directly, with no fixture between them. The one piece of state they
// share is the file-type table, which a test installs and clears again before it ends.
TEST(MimeTest, BuiltinTableHasItsSixtyNineRows) { EXPECT_EQ(mime_builtin_rows(), 69); }

// Extensions match without regard to case. An unknown extension, a missing one and a null path
// each give the wildcard type rather than null.
TEST(MimeTest, TypeByExtension) {
  struct Case {
    const char* path;
    const char* type;
  } cases[] = {
      {"http://h/a.b/page", "*/*"},  // the last "." lies before the last "/"
      {"/x/PAGE.HTML", "text/html"},
      {"/x/page.ht3", "text/html; version=3.0"},
      {"/x/page.html3", "text/html; version=3.0"},  // its own row, not ".htm"'s
      {"/x/page.htmls", "text/html"},               // prefix of ".htm"
      {"/x/a.psd", "application/postscript"},
      {"/x/a.zip", "application/x-compressed"},
      {"/x/a.aif", "audio/aiff"},  // not shadowed by ".ai"
      {"/x/a.aiff", "audio/aiff"},
      {"/x/a.ai", "application/postscript"},
      {"/x/a.wdd", "application/x-wenddoc"},
      {"/x/a.wdm", "application/x-wendmap"},
      {"/x/noext", "*/*"},
      {"/x/a.unknownext", "*/*"},
      {nullptr, "*/*"},
  };
  // One side becomes a std::string so that text is compared; two char pointers would be compared
  // by address.
  for (const Case& c : cases) EXPECT_EQ(std::string(mime_type_of(c.path)), c.type) << (c.path ? c.path : "null");
}

TEST(MimeTest, SniffByContent) {
  struct Case {
    // Samples that hold NUL bytes are built with an explicit length. As a plain literal the first
    // GIF sample would stop at its first NUL and shrink from 16 bytes to 7.
    std::string bytes;
    const char* type;
  } cases[] = {
      {std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00", 16), "image/gif"},
      {"GIF89a is just some printable text here", "text/plain"},
      {std::string("\xFF\xD8\xFF\xE0\x00\x10" "JFIF\x00\x01\x01\x00\x00\x01", 16), "image/jpeg"},
      {std::string("\xFF\xD8\xFF\xE1\x00\x10" "Exif\x00\x00\x01\x00\x00\x01", 16), "image/jpeg"},
      {std::string("\x89PNG\r\n\x1A\n\x00\x00\x00\rIHDR", 16), "image/png"},
      {std::string("MM\x00\x2A\x00\x00\x00\x08\x00\x01\x00\x00", 12), "image/tiff"},
      {std::string("II\x2A\x00\x08\x00\x00\x00\x01\x00\x00\x00", 12), "*/*"},  // little-endian TIFF
      {std::string("BM\x36\x00\x00\x00\x00\x00\x00\x00\x36\x00", 12), "image/bmp"},
      {std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10), "application/x-gzip"},
      {std::string("P6\n\x01\x02\x03\x04\x05\x06\x07\x00\x00", 12), "image/x-portable-pixmap"},
      {"P3\n2 2\n255\n0 0 0\n", "image/x-portable-pixmap"},
      {"<h1>Title</h1>", "text/html"},
      {"  <HTML><body>x", "text/html"},
      {"<!DOCTYPE html><p>", "text/plain"},  // only "<!DOCTYPE>" itself counts
      {"%!PS-Adobe-3.0\n", "application/postscript"},
      {"#define x_width 8\n#define x_height 8\nstatic char x_bits[] = {0};\n", "image/x-xbitmap"},
      {"/* XPM */\nstatic char *x[] = {\n", "image/x-xpixmap"},
      {"a\r\nb\r\nc\r\n", "text/plain"},  // CR LF lines are text
      {"caf\xE9 cr\xE8me", "text/plain"},  // high bytes alone are never binary
      {"", "text/plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(mime_sniff(c.bytes.data(), c.bytes.size())), c.type) << c.bytes;
}

// For application/octet-stream the name decides: .sit gives its own code, while .bin falls back to
// question marks. A parameter after the type, as in the text/html row, is ignored.
TEST(MimeTest, FileTypeCodes) {
  EXPECT_STREQ(mime_to_file_type("a.gif", "image/gif"), "GIFf");
  EXPECT_STREQ(mime_to_file_type("a.html", "text/html; charset=x"), "TEXT");
  EXPECT_STREQ(mime_to_file_type("a.sit", "application/octet-stream"), "SIT!");
  EXPECT_STREQ(mime_to_file_type("a.bin", "application/octet-stream"), "????");
  // No count is passed along with the table, so the null pair has to mark its end. Its row wins
  // over the GIFf expected above.
  static const MimeFileType table[] = {{"image/gif", "XGIF"}, {nullptr, nullptr}};
  mime_file_type_table_set(table);
  EXPECT_STREQ(mime_to_file_type("a.gif", "IMAGE/GIF"), "XGIF");
  // The setting outlives the test, so a table left installed would change later image/gif lookups
  // in the same process.
  mime_file_type_table_set(nullptr);
}

// The content of a.txt looks like HTML, yet its extension wins. Content counts for noext, whose
// name says nothing, and a missing file without an extension ends at the wildcard.
TEST(MimeTest, SniffFileUsesExtensionFirst) {
  TempDir dir;
  WriteFile(dir / "a.txt", "<html>");
  WriteFile(dir / "noext", "<HTML><BODY>");
  EXPECT_STREQ(mime_sniff_file((dir / "a.txt").c_str()), "text/plain");
  EXPECT_STREQ(mime_sniff_file((dir / "noext").c_str()), "text/html");
  EXPECT_STREQ(mime_sniff_file((dir / "missing").c_str()), "*/*");
}

}  // namespace
