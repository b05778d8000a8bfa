// Shared set-up of the MiniWeb tests: the HTML tables, the document core's
// MiniWeb services, and every MiniWeb, page and registry entry gone after
// each test.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/mem.h"
#include "document/page.h"
#include "document/services.h"
#include "html/lhtml.h"
#include "miniweb/graph.h"
#include "miniweb/miniweb.h"

namespace mwtest {

inline std::string& Notes() {
  static std::string notes;
  return notes;
}

class MiniWebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool tables = false;
    if (!tables) {
      html_init_tables();
      tables = true;
    }
    DocServices s{};
    MiniWebFillDocServices(&s);
    DocServicesInstall(s);
    MiniWebHooks h{};
    h.note = [](const char* text) { Notes() += std::string(text) + "\n"; };
    MiniWebHooksInstall(h);
    Notes().clear();
  }
  void TearDown() override {
    while (DocInfo* d = PageListHead()) PageCloseNoAsk(d);
    for (DocInfo* d : pages_) PageFree(d);
    pages_.clear();
    DocDestroyAll();
    DocRegistriesClear();
    DocServicesInstall(DocServices{});
    MiniWebHooksInstall(MiniWebHooks{});
  }
  // A page record parsed from bytes, named url (not in the page list).
  DocInfo* Page(const std::string& url, const std::string& html) {
    HtmlDoc* h = html_parse_bytes(html.data(), html.size(), nullptr, nullptr);
    DocInfo* d = PageFromHtmlDoc(nullptr, h, false);
    html_free_doc(h);
    myfree(d->url);
    d->url = mystrdup(url.c_str());
    pages_.push_back(d);
    return d;
  }
  std::vector<DocInfo*> pages_;
};

// The names of a link list, in order, as "name/flags".
inline std::string Links(const PartLink* l, bool flags = true) {
  std::string s;
  for (; l; l = l->next) {
    if (!s.empty()) s += " ";
    s += l->part->name;
    if (flags) s += "/" + std::to_string(l->flags & 0x28f);
  }
  return s;
}

// The independent extractor's links of each file: page name -> target -> flags.
using LinkSets = std::map<std::string, std::map<std::string, int>>;

inline LinkSets Oracle(const std::vector<std::string>& files) {
  std::string cmd = "python3 " BRELVO_MINIWEB_TESTS "/link_oracle.py";
  for (const std::string& f : files) cmd += " '" + f + "'";
  LinkSets sets;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return sets;
  char line[4096];
  while (std::fgets(line, sizeof line, p)) {
    std::string s(line);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    size_t a = s.find('\t'), b = s.rfind('\t');
    if (a == std::string::npos || a == b) continue;
    sets[s.substr(0, a)][s.substr(a + 1, b - a - 1)] = std::stoi(s.substr(b + 1));
  }
  EXPECT_EQ(pclose(p), 0) << cmd;
  return sets;
}

}  // namespace mwtest
