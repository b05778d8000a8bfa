// What belongs to a page as a whole beyond its BODY: the META items of its
// head (the PICS content-rating label, the page bulletin, any http-equiv
// item) and its LINK items (the toolbar links). Each change is one undo
// record that gives the old items back.
#pragma once
#include <string>

struct DocInfo;

// Index of the META item whose attribute text holds "http-equiv",
// "content=" and `name` (case ignored), or -1.
int HeadMetaFind(const DocInfo* doc, const char* name);
// The PICS label the page carries: the text after "content=" (and a single
// quote directly behind it) up to the next single quote; "" when none.
std::string PagePicsLabel(const DocInfo* doc);
// The label as the first head item (" http-equiv=\"PICS-Label\"
// content='...'"), in place of the old one; an empty label removes it.
// False when nothing changed.
bool PageSetPicsLabel(DocInfo* doc, const char* label);
// The http-equiv META item `name` with `value`: the existing one replaced,
// else appended. False when nothing changed.
bool PageSetHttpEquiv(DocInfo* doc, const char* name, const char* value);
// The "content" of the META item `name` ("" when none; at most max bytes).
std::string PageHttpEquiv(const DocInfo* doc, const char* name, int max);
// The page bulletin: "Bulletin-Text" the text, "Bulletin-Date" now.
bool PageSetBulletin(DocInfo* doc, const char* text);
// Now in UTC as "%a, %d-%b-%y %H:%M:%S".
std::string DateNowGmt();

// Index of the page's LINK whose REL is `rel` (case ignored), or -1.
int HeadLinkIndexByRel(const DocInfo* doc, const char* rel);
const char* HeadLinkByRel(const DocInfo* doc, const char* rel);
// The LINK at `index` replaced by `text`, or removed (null text), or with
// index -1 a new one appended. False when nothing changed.
bool PageSetLink(DocInfo* doc, int index, const char* text);
