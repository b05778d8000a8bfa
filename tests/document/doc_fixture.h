// Shared set-up of the document tests: the HTML tables, a fixed clock, no
// upper-layer services, and a page list emptied (and freed) after each test.
#pragma once
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "document/page.h"
#include "document/paras.h"
#include "document/services.h"
#include "html/lhtml.h"

namespace doctest {

// 5 March 1997, noon local time; 6 March with the second clock.
inline time_t Day(int mday) {
  struct tm t {};
  t.tm_year = 97;
  t.tm_mon = 2;
  t.tm_mday = mday;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return mktime(&t);
}
inline time_t March5() { return Day(5); }
inline time_t March6() { return Day(6); }

inline void FreeEverything() {
  while (DocInfo* d = PageListHead()) PageClose(d);
  while (ParaPendingCount()) ParaFreePending();
  ParaBufFree();
}

class DocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool tables = false;
    if (!tables) {
      html_init_tables();
      tables = true;
    }
    DocServicesInstall(DocServices{});
    DocClockSet(March5);
    PageNamesReset();
  }
  void TearDown() override {
    FreeEverything();
    DocServicesInstall(DocServices{});
    DocClockSet(nullptr);
  }
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline int AppendSink(void* data, int c) {
  static_cast<std::string*>(data)->push_back(static_cast<char>(c));
  return 1;
}

inline std::string WriteHtmlDoc(HtmlDoc* h) {
  std::string out;
  html_write_doc(h, 1, 0, 0, AppendSink, &out);
  return out;
}

inline std::string WritePage(DocInfo* doc) {
  std::string out;
  PageWriteHtml(doc, 1, 0, 0, AppendSink, &out);
  return out;
}

inline HtmlDoc* Parse(const std::string& bytes) { return html_parse_bytes(bytes.data(), bytes.size(), nullptr, nullptr); }

}  // namespace doctest
