// The element dialogs of a page window: Image and Link (modeless, once per
// window, following the element at the selection whenever the window's
// menus update) and E-mail Link (modal). Each OK is one undo step.
#pragma once
#include <string>

#include "platform/toolkit/xvt_win.h"

struct PageWindow;
struct View;
struct DocInfo;
struct HeldElement;

constexpr long kImageDialog = 113;
constexpr long kLinkDialog = 115;
constexpr long kEmailLinkDialog = 146;

long ImageDlgEvent(XvtWindow dlg, XvtEvent* ev);
long LinkDlgEvent(XvtWindow dlg, XvtEvent* ev);
long MailLinkDlgEvent(XvtWindow dlg, XvtEvent* ev);

// Element > Image..., Link...: open the window's dialog or raise it.
void CmdImage(PageWindow* pw);
void CmdLink(PageWindow* pw);
// Element > E-mail Link...: refused on a page that may not be edited.
void CmdEmailLink(PageWindow* pw);

// The window updated its menus: its open dialogs show the element now at
// the selection.
void ElemDialogsReload(PageWindow* pw);
// The window goes: its dialogs go with it.
void ElemDialogsForget(PageWindow* pw);
// The window's open dialog of that resource, or NULL_WIN (tests).
XvtWindow ElemDialogOf(PageWindow* pw, long resource);
// For the deselect question: false when `dlg` is no Image or Link dialog;
// else true with the element it shows while that is the selection as the
// dialog last saw it (a paragraph id of -1 otherwise).
bool ElemDialogHeld(XvtWindow dlg, HeldElement* held);

// The Abs/Rel button of a URL field: 0 the field holds an absolute URL that
// can be made relative (caption "Rel"), 1 a relative one (caption "Abs"),
// 2 nothing to convert (disabled). With `checkDrive`, a local path in a
// page from a server cannot be converted either.
int UrlFieldAbsRelState(const char* text, const DocInfo* doc, bool checkDrive);
void UrlFieldUpdateAbsRel(const char* text, const DocInfo* doc, XvtWindow button, bool checkDrive, int* state);
// Converts the field between the two forms against the page's address and
// BASE (a fragment is not kept when resolving) and updates the button.
void UrlFieldToggleAbsRel(XvtWindow field, const DocInfo* doc, XvtWindow button, int* state);
// A URL as the page refers to it: relative to its address and BASE where
// they share a root, else unchanged.
std::string UrlRelativeToDoc(const char* url, const DocInfo* doc);
// The folder a chooser for the page starts in: a local page's own, else
// none (the current folder).
std::string ChooserFolderOf(const DocInfo* doc);
// The "File to link to..." chooser of every Browse button beside a link
// field: the chosen file as the page refers to it. False when cancelled or
// when a page from a server would link to a local file (said to the user).
bool BrowseLinkTarget(const DocInfo* doc, std::string* out);
