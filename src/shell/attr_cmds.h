// Get Attribute: the question that fits what is selected (a link's URL, an
// image's file, an anchor's name), standing in for the element dialogs.
#pragma once

struct PageWindow;
struct SelElements;
struct View;

void CmdGetAttribute(PageWindow* pw);
// The elements the selection stands for: those in a range (not the ones
// around it that end before it), or the link or anchor around a caret.
void SelectedElements(View* view, SelElements* out);
