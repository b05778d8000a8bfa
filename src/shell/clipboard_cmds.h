// Clipboard commands of the page window: Copy puts the selection in two
// forms at once (plain text, and the program's tagged form that keeps the
// formatting); Cut copies and, when that succeeded, clears; Paste takes the
// tagged form when there is one, else plain text, each line a paragraph,
// all in one undo step. Copy URL puts the page's URL as text.
#pragma once
#include <string>

struct PageWindow;
struct View;

void CmdCut(PageWindow* pw);
void CmdCopy(PageWindow* pw);
void CmdPaste(PageWindow* pw);
void CmdCopyUrl(PageWindow* pw);
// The view-level operations (tests).
bool ViewCopySelection(View* view);
void ViewPasteClipboard(View* view);
// Plain text of tagged text: items dropped, a line end between paragraphs.
std::string TaggedToPlain(const char* tagged, size_t len);
// Links (A HREF, IMG SRC) of tagged text from the page at fromUrl made
// relative to the page at toUrl, so that they still reach their targets.
std::string RewriteLinks(const std::string& tagged, const char* fromUrl, const char* fromBase, const char* toUrl,
                         const char* toBase);
// Plain text as tagged text: each line a paragraph; bytes that would read
// as markup are dropped.
std::string PlainToTagged(const std::string& text);
