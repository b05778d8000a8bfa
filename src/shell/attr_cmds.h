// Get Attribute: the question that fits what is selected (a link's URL, an
// image's file, an anchor's name), standing in for the element dialogs.
#pragma once

struct PageWindow;

void CmdGetAttribute(PageWindow* pw);
