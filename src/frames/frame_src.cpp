// FRAME SRC upkeep: a page shown in a frame that gets a new address (Save
// As, an untitled page's first change) has its FRAME pointed at it, and a
// page about to be deleted is first taken out of the frames that show it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "document/page.h"
#include "document/urls.h"
#include "frames/frame_text.h"
#include "frames/frames.h"
#include "frames/frameset_editor.h"
#include "html/lhtml.h"
#include "platform/toolkit/xvt_dm.h"
#include "view/view.h"

using namespace frametext;

namespace {

// Keeps the SRC of FRAME items in step with the pages the frames show. The edits go through the
// frameset page's text, and the trees of its views are rebuilt from that text, so view pointers
// collected earlier may be stale. The two page-wide functions therefore gather the frames first
// and test each again with StillShows just before using it. Questions to the user come before the
// edit they are about.
int Box(const char* title, const char* text, bool ask) {
  XvtModalBox box;
  box.kind = ask ? XvtBoxKind::Ask : XvtBoxKind::Note;
  box.title = title;
  box.text = text;
  box.buttons[0] = ask ? "Yes" : "OK";
  box.buttons[1] = ask ? "No" : nullptr;
  box.nbuttons = ask ? 2 : 1;
  return xvt_dm_run_box(box);
}

// fmt must take exactly two strings, the page's address first and the frameset's second; a missing
// address becomes an empty text, and snprintf cuts the result to 399 characters.
std::string About(const char* fmt, const DocInfo* page, const DocInfo* frameset) {
  char text[400];
  std::snprintf(text, sizeof text, fmt, page->url ? page->url : "", frameset->url ? frameset->url : "");
  return text;
}

// The frame's FRAME gets SRC (a filler cell a FRAME item with it): one
// undo step of the frameset page, whose views are rebuilt.
bool PointNodeAt(DocInfo* frameset, FrameNode* node, const char* src) {
  const char* text = frameset->framesetText;
  // A filler cell has tagOffset -1 and no item of its own. Its editOffset is where its FRAMESET's
  // content ends, and the equal start and end below make the replacement a pure insertion there.
  if (node->tagOffset >= 0) {
    const char* item = text + node->tagOffset;
    const std::string fresh = ItemWithAttr(item, "SRC", src);
    return FramesetReplaceText(frameset, node->tagOffset, node->tagOffset + html_item_len(item), fresh.data(),
                               static_cast<int32_t>(fresh.size()));
  }
  char bare[8];
  html_make_tag(bare, TAG_FRAME);
  const std::string fresh = ItemWithAttr(bare, "SRC", src);
  return FramesetReplaceText(frameset, node->editOffset, node->editOffset, fresh.data(),
                             static_cast<int32_t>(fresh.size()));
}

bool Refused(View* frameset) {
  const FrameEditHooks& h = FrameEditHooksGet();
  return h.editRefused && h.editRefused(frameset->doc, frameset);
}

// The frame views that show the page, each once.
std::vector<View*> FramesShowing(DocInfo* page) {
  std::vector<View*> out;
  for (View* v = page->views; v; v = v->nextView)
    if (v->frameParent && FrameNodeOfView(v)) out.push_back(v);
  return out;
}

// The frame pointer is only compared until it is found in the page's list, so it may belong to a
// view that has since been destroyed.
bool StillShows(DocInfo* page, View* frame) {
  for (View* v = page->views; v; v = v->nextView)
    if (v == frame) return FrameNodeOfView(v) != nullptr;
  return false;
}

// Recurses into nested FRAMESETs and moves untitled pages whose address starts with '/' to dir.
void ReparentUntitled(FrameNode* n, DocInfo* page, const std::string& dir) {
  for (; n; n = n->next) {
    ReparentUntitled(n->firstChild, page, dir);
    DocInfo* d = n->view ? n->view->doc : nullptr;
    if (d && (d->flags & kDocUntitled) && d->url && d->url[0] == '/')
      PageReparentNoName(d, dir.c_str(), page->miniWeb);
  }
}

}  // namespace

bool FrameSetSrc(View* frame, const char* url) {
  View* fs = FramesetViewOf(frame);
  FrameNode* node = FrameNodeOfView(frame);
  if (!fs || !node || !fs->doc || !fs->doc->framesetText || !url || Refused(fs)) return false;
  char* rel = UrlMakeRelative(url, fs->doc->url ? fs->doc->url : "", fs->doc->baseHref);
  const bool done = PointNodeAt(fs->doc, node, rel ? rel : url);
  myfree(rel);
  if (done) FrameActivate(fs);
  return done;
}

// Returns 0 when the view is no frame of a frameset or the edit is refused, and 1 otherwise, also
// when there was no SRC to take out.
int FrameRemoveSrc(View* frame) {
  View* fs = FramesetViewOf(frame);
  FrameNode* node = FrameNodeOfView(frame);
  if (!fs || !node || !fs->doc || !fs->doc->framesetText || Refused(fs)) return 0;
  if (node->tagOffset >= 0) {
    const char* item = fs->doc->framesetText + node->tagOffset;
    char probe[8];
    if (html_item_attr(item, probe, sizeof probe, "SRC")) {
      // The frame shows what its item names again: a new page, not the old one.
      if (node->view) node->view->frameFlags &= ~kViewFrameNavigated;
      // The navigated flag has to be cleared before this edit: layout lets a navigated frame keep
      // its page whatever its item says.
      const std::string fresh = ItemWithAttr(item, "SRC", nullptr);
      FramesetReplaceText(fs->doc, node->tagOffset, node->tagOffset + html_item_len(item), fresh.data(),
                          static_cast<int32_t>(fresh.size()));
    }
  }
  FrameActivate(fs);
  return 1;
}

// Returns 1 when no frame shows the page, 0 when the delete must not go on, and 2 once the frames
// have been dealt with. A No at a later frame leaves the frames already changed as they are.
int FrameCheckPageDelete(DocInfo* page) {
  if (!page) return 1;
  const std::vector<View*> frames = FramesShowing(page);
  if (frames.empty()) return 1;
  for (View* f : frames) {
    // FrameRemoveSrc for an earlier frame may have rebuilt the tree this one was in.
    if (!StillShows(page, f)) continue;
    DocInfo* fs = FramesetViewOf(f)->doc;
    if (page->flags & (kDocNewPage | kDocUntitled)) {
      Box("Delete of page in frame",
          About("The page %.80s has not been saved yet and is a frame in %.80s.\nYou must save it before you may "
                "delete it.",
                page, fs)
              .c_str(),
          false);
      return 0;
    }
    if (Box("Delete of page in frame",
            About("The page %.80s is a frame in %.80s.\nDid you want to remove the frame from the frameset?", page,
                  fs)
                .c_str(),
            true) != 1)
      return 0;
    if (!FrameRemoveSrc(f)) return 0;
  }
  return 2;
}

int FrameSyncSrcToPage(DocInfo* page, int force) {
  if (!page || !page->url) return 0;
  const bool quiet = (page->flags & (kDocNewPage | kDocUntitled)) != 0;
  // A saved page is handled only with force, and then after a question; a new or untitled one is
  // handled without asking.
  if (!force && !quiet) return 1;
  std::string dir = page->url;
  // Keeps everything up to the last slash: "/a/b.htm" gives "/a/", and an address without a slash
  // gives an empty text.
  dir.resize(dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/') + 1);
  if (!dir.empty() && dir[0] == '/')
    for (View* v = page->views; v; v = v->nextView)
      if (v->frameTree) ReparentUntitled(v->frameTree, page, dir);
  // One Yes covers all the frames that follow.
  bool asked = false;
  for (View* f : FramesShowing(page)) {
    // An earlier change rebuilt the trees: only frames still showing it.
    if (!StillShows(page, f)) continue;
    View* fsView = FramesetViewOf(f);
    DocInfo* fs = fsView ? fsView->doc : nullptr;
    if (!fs || !fs->framesetText || (fs->flags2 & kDoc2SaveWithLinks) || (fs->flags & kDocNotEditable)) continue;
    FrameNode* node = FrameNodeOfView(f);
    std::string src;
    if (node->tagOffset >= 0) src = ItemAttr(fs->framesetText + node->tagOffset, "SRC");
    // A SRC that already resolves to the page's address, its fragment aside, needs no edit and no
    // undo step.
    if (!src.empty()) {
      std::string frag;
      if (UrlResolveString(src.c_str(), fs->url ? fs->url : "", fs->baseHref, &frag) == page->url) continue;
    }
    if (!asked && !quiet &&
        Box("SaveAs of Frame",
            About("The page %.80s is a frame in %.80s.\nDid you want to point the frame to the new page?", page, fs)
                .c_str(),
            true) != 1)
      return 0;
    asked = true;
    char* rel = UrlMakeRelative(page->url, fs->url ? fs->url : "", fs->baseHref);
    PointNodeAt(fs, node, rel ? rel : page->url);
    myfree(rel);
  }
  return 1;
}
