// The command entries of the page window: each takes the window, fetches
// its view and calls one operation (the menu items and the tool-bar buttons
// share them).
#pragma once

struct PageWindow;
struct View;

void CmdTypeStyleEntry(PageWindow* pw, int code);
void CmdFontBigger(PageWindow* pw);
void CmdFontSmaller(PageWindow* pw);
void CmdDefaultColor(PageWindow* pw);
void TextColorApply(PageWindow* pw, const char* colour);
// The colour chooser, then its colour as the FONT COLOR of the selection.
void TextColorCommand(PageWindow* pw);
void CmdRemoveFormatEntry(PageWindow* pw);
void CmdHeading(PageWindow* pw, int level);
void CmdAlign(PageWindow* pw, int align);
void CmdParagraphKind(PageWindow* pw, int code);
void CmdNewParagraph(PageWindow* pw);
void CmdList(PageWindow* pw, int code);
void CmdDefinitionTerm(PageWindow* pw);
void CmdDefinitionItem(PageWindow* pw);
void CmdHorizontalRule(PageWindow* pw);
void CmdLineBreak(PageWindow* pw);
void CmdLineBreakClearAll(PageWindow* pw);
// The page Undo (Redo) steps back (forward) in a window: the active
// frame's when it has a step to take, else the first page outwards from
// it (its framesets, the window's page) that has one; a frameset edit
// (Frame Info, a border moved) is undone while the frame stays active.
// Null for no window.
View* UndoViewOf(PageWindow* pw, bool redo);
void CmdUndo(PageWindow* pw);
void CmdRedo(PageWindow* pw);
void CmdClear(PageWindow* pw);
void CmdSelectAll(PageWindow* pw);
// Shift+Tab or Ctrl+Tab in the page: the keys go to the bar's location list.
void ViewFocusLocation(View* view);
void CmdNewPage(PageWindow* pw);
// A new untitled frameset page in a window of its own.
void CmdNewFrameSet(PageWindow* pw);
void CmdUnlink(PageWindow* pw);
// Asks for the anchor's name ("Anchor"), proposing one from the selection.
void CmdAnchor(PageWindow* pw);
// Asks for the link's URL; stands in for the link dialog of a later version.
void CmdExitFormat(PageWindow* pw);
// Shows or hides the structure bars and table borders; the item's text follows.
void CmdShowBorder(PageWindow* pw);
// Names of the sixteen colours of the Format menu (1148 to 1163).
extern const char* const kMenuColours[16];
