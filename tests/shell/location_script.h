// Answers for the location chooser in tests that save, import or choose
// through it, in the form the desktop chooser's script takes: the path;
// or "ROW\tPATH" (the row chosen in the chooser's options dialog); or
// "ROW\tPATH\tWORDS" with the options words "images=N", "full", "applets"
// and "base" (those not named are cleared); null for Cancel. A chooser the
// callback keeps open takes the next answer. A row past the options
// dialog's list cancels that dialog and then the chooser.
#pragma once
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "shell/location_chooser.h"

namespace location_script {

struct Answer {
  bool cancel = false;
  int row = -1;
  std::string path;
  std::optional<std::string> words;
};

inline std::deque<Answer>& Queue() {
  static std::deque<Answer> q;
  return q;
}
inline Answer*& Current() {
  static Answer* a = nullptr;
  return a;
}
inline bool& RowRefused() {
  static bool refused = false;
  return refused;
}

// The labels of the chooser's accept and cancel buttons (3 and 4) as each
// answer was given, "ACCEPT/CANCEL".
inline std::vector<std::string>& ButtonsSeen() {
  static std::vector<std::string> seen;
  return seen;
}

inline bool HasWord(const std::string& words, const std::string& w) {
  return (" " + words + " ").find(" " + w + " ") != std::string::npos;
}

// The options dialog (110, 116, 151, ...) of the answer being given.
inline void AnswerOptions(XvtWindow d, const Answer& a) {
  XvtWindow list = xvt_win_get_ctl(d, 4);
  if (list && a.row >= xvt_list_count_all(list)) {
    RowRefused() = true;
    xvt_test_ctl_click(xvt_win_get_ctl(d, 2));
    return;
  }
  if (list) xvt_test_ctl_click_row(list, a.row);
  if (a.words) {
    int images = 0;
    for (int n = 0; n <= 2; ++n)
      if (HasWord(*a.words, "images=" + std::to_string(n))) images = n;
    if (XvtWindow radio = xvt_win_get_ctl(d, static_cast<short>(5 + images))) xvt_test_ctl_click(radio);
    const std::pair<short, const char*> checks[] = {{8, "full"}, {11, "applets"}, {12, "base"}};
    for (const auto& [id, word] : checks) {
      XvtWindow c = xvt_win_get_ctl(d, id);
      if (c && xvt_ctl_is_checked(c) != HasWord(*a.words, word)) xvt_test_ctl_click(c);
    }
  }
  xvt_test_ctl_click(xvt_win_get_ctl(d, 1));
}

inline void Script(XvtWindow d) {
  if (!LocationDlgRequest(d)) {
    if (Current()) AnswerOptions(d, *Current());
    else ADD_FAILURE() << "an options dialog opened without a chooser answer";
    return;
  }
  while (xvt_vobj_is_valid(d)) {
    if (Queue().empty()) {
      ADD_FAILURE() << "a location chooser found no answer";
      xvt_test_ctl_click(xvt_win_get_ctl(d, 4));
      return;
    }
    char accept[64] = {}, cancel[64] = {};
    xvt_vobj_get_title(xvt_win_get_ctl(d, 3), accept, sizeof accept);
    xvt_vobj_get_title(xvt_win_get_ctl(d, 4), cancel, sizeof cancel);
    ButtonsSeen().push_back(std::string(accept) + "/" + cancel);
    Answer a = Queue().front();
    Queue().pop_front();
    if (a.cancel) {
      xvt_test_ctl_click(xvt_win_get_ctl(d, 4));
      return;
    }
    if (a.row >= 0) {
      Current() = &a;
      RowRefused() = false;
      xvt_test_ctl_click(xvt_win_get_ctl(d, 6));
      Current() = nullptr;
      if (RowRefused()) {
        xvt_test_ctl_click(xvt_win_get_ctl(d, 4));
        return;
      }
    }
    xvt_vobj_set_title(xvt_win_get_ctl(d, 9), a.path.c_str());
    xvt_test_ctl_click(xvt_win_get_ctl(d, 3));
  }
}

}  // namespace location_script

// Queues an answer (null: Cancel) and puts the script in place.
inline void PushLocationAnswer(const char* answer) {
  using namespace location_script;
  Answer a;
  if (!answer) {
    a.cancel = true;
  } else {
    std::string s = answer;
    const size_t tab = s.find('\t');
    if (tab != std::string::npos && tab > 0 && s.find_first_not_of("0123456789") == tab) {
      a.row = std::stoi(s.substr(0, tab));
      s = s.substr(tab + 1);
      const size_t opts = s.find('\t');
      if (opts != std::string::npos) {
        a.words = s.substr(opts + 1);
        s.resize(opts);
      }
    }
    a.path = s;
  }
  Queue().push_back(a);
  xvt_dlg_set_modal_script(Script);
}

// Takes the script away again and checks that every answer was used.
inline void LocationAnswersDone() {
  EXPECT_TRUE(location_script::Queue().empty()) << location_script::Queue().size() << " chooser answer(s) unused";
  location_script::Queue().clear();
  xvt_dlg_set_modal_script(nullptr);
}
