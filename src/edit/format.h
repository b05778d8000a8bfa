// The format and structure commands of the page editor: type styles over
// the selection or at the caret, Plain, Bigger and Smaller, and the
// paragraph formats (headings, alignment, Remove Format). Each command is
// one undo step and refreshes every view of the page.
#pragma once
#include <cstdint>
#include <string>

struct View;
struct DocInfo;
struct Para;

// Codes of the inline elements the Type Style menu applies (B 0x70 to SPAN 0x87).
inline bool IsTypeStyleCode(int code) { return code >= 0x70 && code <= 0x87; }

// Visible units (plain characters and visible items) before `offset`, and
// the offset of the count-th unit; both 0 for a null paragraph.
int32_t ParaVisibleCount(const Para* para, int32_t offset);
int32_t ParaVisibleOffset(const Para* para, int32_t count);
// The offset just after the count-th visible unit (before invisible items).
int32_t ParaVisibleEnd(const Para* para, int32_t count);

// Replaces a paragraph's whole text, recording the old text as one tag
// edit on the undo list (the redo list with `redo`).
void ParaSetTextRecorded(DocInfo* doc, Para* para, const std::string& text, bool redo);

// Type styles: code 0 removes every type style (Plain); any other code
// toggles that element over the selection, or at a caret opens an empty
// element for typing into (or leaves the one the caret is in).
void CmdTypeStyle(View* view, int code);
// The same with a whole start item (A with HREF, FONT with SIZE or COLOR).
void ViewApplyTypeStyle(View* view, const std::string& startItem, bool redo);
void ViewRemoveAllTypeStyles(View* view);
// Takes the element of `code` away from the selection (or, at a caret,
// ends it there); nothing when it is not there.
void ViewRemoveTypeStyle(View* view, int code);

// Links and named anchors. The HREF (bytes of 127 and up escaped), NAME,
// TITLE and TARGET values are written with the writer's quoting rule. At
// a caret the link is inserted with `text` (else its title, else its URL
// without "mailto:") as its content; over a range the range is wrapped.
bool ViewMakeLink(View* view, const char* url, const char* text, const char* title, const char* target);
void ViewUnlink(View* view);
// A drop on the page at document point (x, y): the caret goes there unless
// the point lies inside the selected range (false when the page may not be
// edited). A link dropped there reads `title`, else the title of its page
// when loaded, else its URL, and points at the URL relative to this page.
bool ViewCaretAtPoint(View* view, int32_t x, int32_t y);
bool ViewDropLink(View* view, int32_t x, int32_t y, const char* url, const char* title);
// A named anchor at the selection (at a caret with an empty comment as its
// body); an empty name only takes the anchor away.
void ViewInsertAnchorNamed(View* view, const char* name);
// The name proposed for an anchor from the selected text ("" when none).
std::string AnchorNameFromSelection(View* view);
// Bigger (1) or Smaller (0): one size step over the selection. Text inside
// an element of the other step (SMALL, BIG, FONT SIZE=-1 or +1) leaves it,
// other text goes into BIG or SMALL; at a caret an empty pair takes the
// typing.
void ViewChangeFontSize(View* view, int bigger);
// FONT COLOR=value over the selection, in place of any colour there (a
// FONT already around the text takes it); Default Colour takes every FONT
// COLOR off the selected text (a FONT keeps its other attributes), the
// text around keeping its colour.
void ViewApplyFontColor(View* view, const char* value);
void ViewDefaultFontColor(View* view);

// Paragraph formats over the paragraphs the selection touches.
void ViewSetHeading(View* view, int level);   // 1-6; the same level again makes P
void ViewSetAlign(View* view, int align);     // 0 left, 1 center, 2 right, 3 justify, -1 none
void CmdRemoveFormat(View* view);             // P without attributes, no type styles

// Paragraph kinds: BLOCKQUOTE, PRE or ADDRESS around the selected
// paragraphs (a block quote may nest, the others may not).
void ViewSetParaKind(View* view, int code);
// UL, OL or DL around the selected paragraphs, each an item; over the whole
// of one list, that list changes its kind (a DL's items alternate DT, DD).
void ViewSetList(View* view, int code);
// Term (DT), Definition (DD, or LI outside a definition list): the item
// around the caret's paragraph takes that code, or a paragraph lying
// directly in a list becomes such an item.
void ViewMakeDefinitionItem(View* view, int item);
// Enter: the paragraph breaks at the caret; in an item's last paragraph
// the rest goes to a new item (DD after DT, DT after DD), in a heading
// into a plain paragraph after it; a P's NOWRAP, ALIGN and CLASS carry
// over. One undo step.
void ViewInsertParagraphBreak(View* view);
// An empty paragraph at the selection, carrying a P's NOWRAP, ALIGN, CLASS.
void ViewNewParagraph(View* view);

// Tab: a tab character in preformatted text, else a typed space.
void ViewInsertTab(View* view);
// The size of the image at src (resolved against the page), read at once
// by the image layer; false when it cannot be read.
bool ImageMeasure(View* view, const char* src, int* width, int* height);
// An IMG at the selection with SRC (bytes of 127 and up escaped), its
// measured WIDTH and HEIGHT when the image can be read, and ALT when given.
bool ViewInsertImage(View* view, const char* src, const char* alt);
// The same with a size already known (0: no WIDTH and HEIGHT written).
bool ViewInsertImageSized(View* view, const char* src, const char* alt, int width, int height,
                          const char* align = nullptr);
// Whole blocks of tagged text (an imported file) after the paragraph of
// the caret or the selection end, as one undo step.
void ViewInsertBlocksAfter(View* view, const std::string& blocks);
// The body of an HTML page as blocks of tagged text ("" when it has none).
std::string HtmlBodyTagged(const std::string& bytes);
// Exit Format: a new paragraph after the block around the selection start
// (the whole list of an item, the table of a cell); at the top level, a
// new paragraph at the caret.
void ViewExitFormat(View* view);
// Show Border: structure bars and every table's borders on or off.
void ViewToggleBorders(View* view);
