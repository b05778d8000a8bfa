// Test harness of the platform layer: offscreen toolkit, scripted answers to
// modal boxes, and (as the toolkit grows) event injection and clocks.
#pragma once
#include <string>
#include <vector>

#include "platform/toolkit/xvt_dm.h"

// Queue the answer (1-based button number) for the next modal box. A box
// that arrives with the queue empty fails the running test and names the box.
void xvt_test_push_answer(int button);
// The boxes answered so far in this test, as "title: text".
const std::vector<std::string>& xvt_test_boxes_seen();
// Forgets queued answers and seen boxes (done before every test).
void xvt_test_reset_boxes();
// Number of answers still queued.
size_t xvt_test_pending_answers();
