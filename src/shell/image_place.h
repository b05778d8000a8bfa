// Placing a picture in a page: the image cache consulted (a cached copy no
// page shows is checked with its server again, a local file read again when
// asked), the picture optionally copied beside the page first, and the IMG
// written with the picture's size when it is known.
#pragma once
#include <string>

struct View;
struct NameValueList;

// Whether copying the picture beside the page is offered for `src`, and
// whether it is on: not offered (and off) for a picture already in the
// page's folder or named without a folder; for a local picture in a page
// on a server, on without a choice; otherwise offered, on for a local
// picture unless the last choice said otherwise.
struct ImageCopyChoice {
  bool offered = false;
  bool on = false;
};
ImageCopyChoice ImageImportDefault(View* view, const char* src);
// The user's last choice, the default of later ones.
void ImageImportRemember(bool on);

// An IMG of `src` (and ALT when given) at the selection, one undo step.
// `reload`: a local picture is read from its file again. `copy`: the
// picture is copied into the page's folder first and SRC names the copy
// (a failed copy is said and SRC still names it). A remote picture not in
// the cache yet gets its WIDTH and HEIGHT written when it arrives (a step
// of its own). `align`, when given, is written as ALIGN. False when
// nothing was inserted.
bool ViewPlaceImage(View* view, const char* src, const char* alt, bool reload, bool copy,
                    const char* align = nullptr);
// The same with the element's whole attribute list (an IMG or an image
// field INPUT), written in place of the selection: SRC from the list (the
// copy's name when copied), WIDTH and HEIGHT measured when the list has
// neither. The list keeps what was written.
bool ViewPlaceImageTag(View* view, NameValueList* list, bool reload, bool copy);
// The picture copied into the page's folder under its own file name; the
// name that refers to the copy (a failed copy is said and the name still
// given), or `src` when nothing was to be copied.
std::string ImageCopyToPage(View* view, const char* src);
