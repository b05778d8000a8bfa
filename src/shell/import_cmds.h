// The Import and Image commands of the page window: a file put into the
// page (an image as an IMG with its size, a page's body as its paragraphs,
// any other file as text, a paragraph per line) and an image by name.
#pragma once
#include <string>

struct PageWindow;
struct View;

void CmdImport(PageWindow* pw);
// Asks for the image's file or URL; stands in for the image dialog.
// The file at path into the view after the caret's paragraph (an image at
// the caret); false, after a message, when it cannot be read.
bool ViewImportPath(View* view, const char* path);
// Whether the name is an image file's (by its extension).
bool ImportIsImageName(const char* path);
