// Links on the clipboard: Copy URL puts the link (or anchor, image, page)
// at the selection there as text and as the private link form "HLNK"
// (title, NUL, URL, NUL); Paste makes such a link a link (or an image)
// in the page it lands in.
#pragma once

struct View;

// The URL as text and the link form, the title defaulting to the URL.
bool ClipboardCopyLink(const char* url, const char* title);
// Copy URL: a link at the selection (its HREF made absolute, fragment
// kept, its TITLE), a named anchor (the page's URL and "#name"), an image
// (its SRC made absolute), else the page's URL with its title.
void ViewCopyUrl(View* view);
// With the clipboard open for reading: when it holds a copied link, closes
// it and inserts the link around the selection (an image as an IMG), with
// its URL made relative to the page; true then.
bool ClipboardPasteLink(View* view);
