// The Import and Image commands of the page window: a file put into the
// page (an image as an IMG with its size, a page's body as its paragraphs,
// any other file as text, a paragraph per line) and an image by name.
#pragma once
#include <string>

struct PageWindow;
struct View;

void CmdImport(PageWindow* pw);
// Asks for the image's file or URL; stands in for the image dialog.
// The Import chooser's options for a page imported into a page: which of
// the pictures it names are copied beside the page (0 none, 1 those named
// relatively from another folder, 2 all), and whether its relative links
// and applet code bases become full URLs (only from a page on a server).
struct ImportOptions {
  int imageMode = 0;
  bool linksFull = false;
  bool appletsFull = false;
};
// The file at path into the view after the caret's paragraph (an image at
// the caret); false, after a message, when it cannot be read. Without
// options an imported page's links are made to reach from the view's page.
bool ViewImportPath(View* view, const char* path, const ImportOptions* options = nullptr);
// Whether the name is an image file's (by its extension).
bool ImportIsImageName(const char* path);
