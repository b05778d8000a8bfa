// The invariant checker of the paragraph tree, shared by every test that
// builds or edits a page: parents and siblings linked both ways, ids dense in
// pre-order, texts within the 65503-byte limit and terminated at their
// length, text nodes holding text, tag items whole and inline only, and end
// items never closing more than was opened.
#pragma once
#include <string>

#include "html/para.h"

// "" when the chain starting at root keeps every invariant, else a text
// naming the first node that breaks one and how.
std::string ParaTreeCheck(const Para* root);
