// The command entries of the page window: each takes the window, fetches
// its view and calls one operation (the menu items and the tool-bar buttons
// share them).
#pragma once

struct PageWindow;

void CmdTypeStyleEntry(PageWindow* pw, int code);
void CmdFontBigger(PageWindow* pw);
void CmdFontSmaller(PageWindow* pw);
void CmdDefaultColor(PageWindow* pw);
void TextColorApply(PageWindow* pw, const char* colour);
void CmdRemoveFormatEntry(PageWindow* pw);
void CmdHeading(PageWindow* pw, int level);
void CmdAlign(PageWindow* pw, int align);
void CmdHorizontalRule(PageWindow* pw);
void CmdLineBreak(PageWindow* pw);
void CmdLineBreakClearAll(PageWindow* pw);
void CmdUndo(PageWindow* pw);
void CmdRedo(PageWindow* pw);
void CmdClear(PageWindow* pw);
void CmdSelectAll(PageWindow* pw);
void CmdNewPage(PageWindow* pw);
// Names of the sixteen colours of the Format menu (1148 to 1163).
extern const char* const kMenuColours[16];
