// The fixture of the editing command tests: a laid-out page with the undo
// services installed, and the body as the page writes it, on one line.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "../view/edit_test_util.h"
#include "../view/layout_test_util.h"
#include "view/caret.h"

class EditPageTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    edit_check::InstallUndoServices();
    ChunkyIdleReset();
  }
  View* Page(const std::string& html) {
    View* v = Layout(html, 400, 400);
    ViewSetFocus(v);
    return v;
  }
  static std::string Body(View* v) {
    std::string w = edit_check::Written(v->doc);
    size_t a = w.find("<BODY");
    a = w.find('>', a) + 1;
    const size_t b = w.find("</BODY>");
    // Line ends the writer puts between words go; one between a tag's
    // attributes reads as the blank it stands for.
    std::string out;
    bool inTag = false;
    for (char c : w.substr(a, b - a)) {
      if (c == '<') inTag = true;
      if (c == '>') inTag = false;
      if (c == '\r') continue;
      if (c == '\n') {
        if (inTag && !out.empty() && out.back() != ' ') out += ' ';
        continue;
      }
      out += c;
    }
    return out;
  }
};
