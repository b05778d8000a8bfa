// The clipboard: Windows-1252 text, private formats byte for byte, and
// "HTML" never offered as HTML.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/toolkit/xvt_cb.h"
#include "window_test_log.h"

namespace {

class Clipboard : public wlog::WindowTest {
 protected:
  static void Put(int format, const char* name, const std::string& bytes) {
    ASSERT_TRUE(xvtk_cb_open(true));
    char* block = xvtk_cb_alloc_data(static_cast<long>(bytes.size()));
    ASSERT_NE(block, nullptr);
    std::copy(bytes.begin(), bytes.end(), block);
    EXPECT_TRUE(xvtk_cb_put_data(format, name, static_cast<long>(bytes.size()), block));
    xvtk_cb_close();
  }
  // The bytes of a format, or "<none>".
  static std::string Get(int format, const char* name) {
    EXPECT_TRUE(xvtk_cb_open(false));
    long size = -1;
    const bool has = xvtk_cb_has_format(format, name);
    char* data = xvtk_cb_get_data(format, name, &size);
    std::string out = data ? std::string(data, static_cast<size_t>(size)) : "<none>";
    EXPECT_EQ(has, data != nullptr);
    if (data) {
      EXPECT_EQ(data[size], '\0');
    }
    xvtk_cb_close();
    return out;
  }
  static bool Offers(const char* mime) {
    const auto types = xvt_test_clipboard_types();
    return std::find(types.begin(), types.end(), mime) != types.end();
  }
};

TEST_F(Clipboard, TextRoundTripsInWindows1252WithUnicodeAndLfOutside) {
  const std::string text = "Caf\xE9 \x80 \x93q\x94\r\nline two\r\n";
  Put(CB_TEXT, nullptr, text);
  EXPECT_EQ(xvt_test_clipboard_text_utf8(), "Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D\nline two\n");
  EXPECT_EQ(Get(CB_TEXT, nullptr), text);
  // Text another program put there: LF becomes CR LF, what 1252 lacks "?".
  xvt_test_clipboard_set_system("text/plain", "a\nb \xE2\x98\x83");
  EXPECT_EQ(Get(CB_TEXT, nullptr), "a\r\nb ?");
  // CR LF stays as it is; a character beyond the 16-bit range is one "?".
  xvt_test_clipboard_set_system("text/plain", "x\r\ny\n\nz\xF0\x9F\x98\x80!\n");
  EXPECT_EQ(Get(CB_TEXT, nullptr), "x\r\ny\r\n\r\nz?!\r\n");
  // A trailing NUL given with the text is not part of it.
  Put(CB_TEXT, nullptr, std::string("abc\0", 4));
  EXPECT_EQ(xvt_test_clipboard_text_utf8(), "abc");
}

TEST_F(Clipboard, PrivateFormatsAreByteExact) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  const std::string link = std::string("Title\0http://h/p\0", 17);
  ASSERT_TRUE(xvtk_cb_open(true));
  EXPECT_TRUE(xvtk_cb_put_data(CB_APPL, "HTML", static_cast<long>(all.size()), all.data()));
  EXPECT_TRUE(xvtk_cb_put_data(CB_APPL, "HLNK", static_cast<long>(link.size()), link.data()));
  EXPECT_TRUE(xvtk_cb_put_data(CB_APPL, "_BRL", 5, "http:"));
  EXPECT_TRUE(xvtk_cb_put_data(CB_TEXT, nullptr, 3, "abc"));
  xvtk_cb_close();
  EXPECT_EQ(Get(CB_APPL, "HTML"), all);
  EXPECT_EQ(Get(CB_APPL, "HLNK"), link);
  EXPECT_EQ(Get(CB_APPL, "_BRL"), "http:");
  EXPECT_EQ(Get(CB_APPL, "XLNK"), "<none>");
  EXPECT_EQ(Get(CB_TEXT, nullptr), "abc");
}

TEST_F(Clipboard, TaggedTextIsNeverHtml) {
  Put(CB_APPL, "HTML", "\x7F" "B\x7F" "bold");
  EXPECT_FALSE(Offers("text/html"));
  EXPECT_TRUE(Offers("application/x-brelvo-HTML"));
  // Real HTML from another program is not taken for tagged text.
  xvt_test_clipboard_set_system("text/html", "<b>x</b>");
  EXPECT_EQ(Get(CB_APPL, "HTML"), "<none>");
}

// HTML source for other programs: text/html in Unicode with LF, beside the
// plain text and the private tagged form, and read back in Windows-1252.
TEST_F(Clipboard, HtmlSourceIsOfferedAsTextHtml) {
  const std::string html = "<B>Caf\xE9</B>\r\n<P>\x80";
  ASSERT_TRUE(xvtk_cb_open(true));
  EXPECT_TRUE(xvtk_cb_put_data(CB_TEXT, nullptr, 4, "Caf\xE9"));
  EXPECT_TRUE(xvtk_cb_put_data(CB_HTML, nullptr, static_cast<long>(html.size()), html.data()));
  EXPECT_TRUE(xvtk_cb_put_data(CB_APPL, "HTML", 2, "\x7F" "B"));
  xvtk_cb_close();
  EXPECT_TRUE(Offers("text/html"));
  EXPECT_TRUE(Offers("text/plain"));
  EXPECT_TRUE(Offers("application/x-brelvo-HTML"));
  EXPECT_EQ(xvt_test_clipboard_html_utf8(), "<B>Caf\xC3\xA9</B>\n<P>\xE2\x82\xAC");
  EXPECT_EQ(Get(CB_HTML, nullptr), html);
  EXPECT_EQ(Get(CB_TEXT, nullptr), "Caf\xE9");
  // Another program's HTML reads as HTML, never as the tagged form.
  xvt_test_clipboard_set_system("text/html", "<i>x</i>");
  EXPECT_EQ(Get(CB_HTML, nullptr), "<i>x</i>");
  EXPECT_EQ(Get(CB_APPL, "HTML"), "<none>");
}

TEST_F(Clipboard, WritingReplacesEverythingAndMisuseIsRefused) {
  Put(CB_APPL, "HLNK", std::string("t\0u\0", 4));
  Put(CB_TEXT, nullptr, "only text");
  EXPECT_EQ(Get(CB_APPL, "HLNK"), "<none>");
  EXPECT_EQ(Get(CB_TEXT, nullptr), "only text");

  EXPECT_FALSE(xvtk_cb_put_data(CB_TEXT, nullptr, 1, "x"));  // not open
  ASSERT_TRUE(xvtk_cb_open(false));
  EXPECT_FALSE(xvtk_cb_open(true));                           // already open
  EXPECT_FALSE(xvtk_cb_put_data(CB_TEXT, nullptr, 1, "x"));  // open for reading
  EXPECT_EQ(xvtk_cb_alloc_data(4), nullptr);
  xvtk_cb_close();
  ASSERT_TRUE(xvtk_cb_open(true));
  EXPECT_FALSE(xvtk_cb_put_data(CB_APPL, "TOOLONG", 1, "x"));
  EXPECT_FALSE(xvtk_cb_put_data(CB_APPL, "", 1, "x"));
  EXPECT_FALSE(xvtk_cb_put_data(CB_APPL, nullptr, 1, "x"));
  EXPECT_FALSE(xvtk_cb_put_data(CB_PICT, nullptr, 1, "x"));
  EXPECT_FALSE(xvtk_cb_put_data(CB_TEXT, nullptr, -1, "x"));
  EXPECT_EQ(xvtk_cb_get_data(CB_TEXT, nullptr, nullptr), nullptr);  // open for writing
  xvtk_cb_close();
  // Nothing was put, so the clipboard keeps its text.
  EXPECT_EQ(Get(CB_TEXT, nullptr), "only text");
}

}  // namespace
