// The fixture of the editing tests: laid-out pages with the undo services
// installed, and the idle pass the page window runs between user actions.
#pragma once
#include "edit_test_util.h"
#include "layout_test_util.h"

class EditFixture : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    edit_check::InstallUndoServices();
    ChunkyIdleReset();
  }
  static void Idle(View* v) {
    ChunkyIdleReset();
    DocFormatPendingViews(v->doc);
  }
};
