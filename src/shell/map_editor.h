// The image-map editor's window: the page's picture with the map's shapes
// drawn over it, a tool column, the URL, fragment and target fields of the
// selected shape, and saving the map into the page as a client-side MAP
// (and beside it as a map file).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/toolkit/xvt_win.h"

struct PageWindow;
struct View;
struct MapEditor;

// Element > Image Map: opens the editor on the picture at the selection.
void CmdImageMap(PageWindow* pw);
// A picture asked for as a page: the editor opens on the picture alone, to
// look at it (no page, no map to save). `dialog`: the image dialog asked.
void MapEditorOpenImage(View* view, const char* url, bool dialog);
// A map file (its URL and bytes) opens in the editor with the picture its
// ";Image=" line names; Save Map writes the file back.
void MapEditorOpenMapFile(View* view, const char* url, const char* bytes, size_t size);
// The editor windows open, oldest first.
std::vector<XvtWindow> MapEditorWindows();
// The editor window open on the page window, or NULL_WIN.
XvtWindow MapEditorWindowOf(const PageWindow* pw);
// The model of an editor window and its drawing pane.
MapEditor* MapEditorOf(XvtWindow win);
XvtWindow MapEditorPaneOf(XvtWindow win);
// The Ordering button's popup while it is open, or NULL_WIN.
XvtWindow MapEditorOrderPopupOf(XvtWindow win);
// The text of the shape tip shown over the pane ("" without one).
std::string MapEditorTipText(XvtWindow win);
// The frame shown (from 0) and the number of frames of the edited picture.
int MapEditorFrameShown(XvtWindow win);
int MapEditorFrameCount(XvtWindow win);
// Save Map: the save-options dialog, then the page and the file.
void MapEditorCmdSaveMap(XvtWindow win);
// Closes the editor, asking to save a changed map; false when it stays.
bool MapEditorClose(XvtWindow win);

long MapEditorWinEvent(XvtWindow win, XvtEvent* ev);
long MapPaneEvent(XvtWindow pane, XvtEvent* ev);
// Dialog 136 "Image Map Save".
long MapSaveDlgEvent(XvtWindow dlg, XvtEvent* ev);
