// Shared set-up of the view tests: the offscreen app and a fresh built-in sheet.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/xvt_test.h"
#include "platform/toolkit/xvt_font.h"
#include "view/style.h"

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvt_test_app();
    xvt_test_reset_boxes();
    StyleInit(nullptr);
  }
  void TearDown() override {
    while (BuiltinStyleSheet()->next) StyleSheetUnload(BuiltinStyleSheet()->next);
    xvtk_font_set_test_override(false);
  }
};

inline std::string FamilyOf(XvtFont f) {
  char buf[300] = "";
  xvt_font_get_family(f, buf, sizeof buf);
  return buf;
}
