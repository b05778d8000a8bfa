// Fuzzes framesets, which are outside input: a page's FRAMESET (ROWS and
// COLS of any text, nested FRAMESETs, FRAMEs whose pages are framesets
// again, SRCs naming the page itself) through the size parser, the measure
// and layout passes and the rebuilds. A page that starts with '<' is laid
// out in a few fixed sizes; any other input's first nine bytes give the
// width, the height and five edit hints, the rest is the page. Nothing may
// crash; every size is 0 or more, every FRAMESET has 1 to 40 entries each
// way, FRAMESETs and frame pages nest no deeper than the guards allow, a
// rebuild of the same text keeps every frame's view, and the frameset
// view's own builds never report an internal error (only the deliberately
// bad hints may).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "document/page.h"
#include "frames/frames.h"
#include "html/lhtml.h"
#include "platform/toolkit/xvt_dm.h"
#include "view/view.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

int internalErrors = 0;
int AnswerBox(const XvtModalBox& box) {
  if (box.text && std::strncmp(box.text, "Internal Error", 14) == 0) ++internalErrors;
  return 1;
}

std::vector<View*> loads;  // frame views given a page to fetch, in order
View* MakeFrameView(View* parent, DocInfo* page, int, int, int w, int h, bool, bool) {
  View* v = ViewNew(page);
  if (!v) return nullptr;
  v->frameParent = parent;
  v->windowWidth = w;
  v->windowHeight = h;
  return v;
}
void MoveFrameWindows(View* v, int, int, int w, int h) {
  v->windowWidth = w;
  v->windowHeight = h;
}
void DestroyFrameView(View* v, bool) {
  for (View*& l : loads)
    if (l == v) l = nullptr;
  ViewFree(v);
}
void SetDocument(View* v, DocInfo* page) {
  if (v->doc == page) return;
  for (View** p = &v->doc->views; *p; p = &(*p)->nextView)
    if (*p == v) {
      *p = v->nextView;
      break;
    }
  FrameTreeFree(v->frameTree, false);
  v->frameTree = nullptr;
  v->activeFrame = nullptr;
  v->doc = page;
  v->nextView = page->views;
  page->views = v;
}
void LoadFrame(View* v, const char*, const char*) { loads.push_back(v); }
DocInfo* NewFramePage(DocInfo*) {
  DocInfo* d = PageNew("untitled.html", "/f/", nullptr, nullptr);
  if (d) d->flags |= kDocUntitled | kDocNewPage;
  return d;
}
int ScrollBar() { return 16; }

std::string FramesetOf(const std::string& html) {
  HtmlDoc* d = html_parse_bytes(html.data(), html.size(), nullptr, nullptr);
  if (!d) return {};
  std::string text;
  if (d->frameset) text.assign(d->frameset, static_cast<size_t>(html_text_len(d->frameset)));
  html_free_doc(d);
  return text;
}

void SetText(DocInfo* doc, const std::string& text) {
  myfree(doc->framesetText);
  doc->framesetText = mystrndup(text.data(), text.size());
  doc->flags |= kDocHasContent;  // found by its URL, as a loaded page is
}

// Every node of the tree and the trees of its frame views: sizes, entry
// counts and the depth of frame pages inside frame pages.
void Walk(FrameNode* n, int pageDepth, std::vector<View*>* views, int setDepth = 0) {
  Check(pageDepth <= kFrameMaxNesting + 1);
  Check(setDepth <= kFrameMaxSetDepth);
  for (int guard = 0; n; n = n->next, ++guard) {
    Check(guard < 2000);
    Check(n->width >= 0 && n->height >= 0);
    if (n->view) {
      Check(n->rows == 0 && n->cols == 0 && !n->firstChild);
      Check(n->view->windowWidth >= 0 && n->view->windowHeight >= 0);
      views->push_back(n->view);
      Walk(n->view->frameTree, pageDepth + 1, views);
    } else if (!n->firstChild && n->rows == 0 && n->cols == 0) {
      // A cell past the window's cap of frames: empty, never fetched.
    } else {
      Check(n->rows >= 1 && n->rows <= kFrameMaxEntries && n->cols >= 1 && n->cols <= kFrameMaxEntries);
      Walk(n->firstChild, pageDepth, views, setDepth + 1);
    }
  }
}

void Build(View* v, int w, int h) {
  v->windowWidth = w;
  v->windowHeight = h;
  FrameTreeBuild(v);
}

void Run(const std::string& frameset, int w, int h, const uint8_t* hints) {
  DocInfo* page = PageNew("/f/top.html", "", nullptr, nullptr);
  if (!page) return;
  SetText(page, frameset);
  View* view = ViewNew(page);
  view->frameFlags |= kViewShowFrames;
  loads.clear();
  internalErrors = 0;
  Build(view, w, h);
  // The pages the frames asked for arrive as the same frameset again (a
  // page that includes itself through other pages), a few of them.
  for (size_t i = 0; i < loads.size() && i < 24; ++i) {
    View* f = loads[i];
    if (!f || !f->doc) continue;
    SetText(f->doc, frameset);
    f->frameFlags |= kViewShowFrames;
    Build(f, f->windowWidth, f->windowHeight);
  }
  Check(internalErrors == 0);
  std::vector<View*> before;
  Walk(view->frameTree, 0, &before);
  // The same text in another size: the same frames, in the same order.
  Build(view, h, w);
  std::vector<View*> after;
  Walk(view->frameTree, 0, &after);
  Check(internalErrors == 0);
  Check(after == before);
  // Edit hints that need not match the text: internal errors may be
  // reported, nothing else may go wrong.
  if (hints) {
    auto hint = [](uint8_t b) { return b == 0xFF ? -1 : static_cast<int32_t>(b & 0x3F); };
    FrameTreeReparse(view, hint(hints[0]), hint(hints[1]), hint(hints[2]), hint(hints[3]), hints[4] & 7);
    std::vector<View*> edited;
    Walk(view->frameTree, 0, &edited);
    Build(view, w, h);
    edited.clear();
    Walk(view->frameTree, 0, &edited);
  }
  FrameTreeFree(view->frameTree, false);
  view->frameTree = nullptr;
  ViewFree(view);
  while (PageListHead()) PageClose(PageListHead());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 20000) return 0;
  static bool ready = false;
  if (!ready) {
    ready = true;
    xvt_dm_set_script(AnswerBox);
    FrameHooks h;
    h.scrollBarWidth = ScrollBar;
    h.makeFrameView = MakeFrameView;
    h.moveFrameWindows = MoveFrameWindows;
    h.destroyFrameView = DestroyFrameView;
    h.setDocument = SetDocument;
    h.loadFrame = LoadFrame;
    h.newFramePage = NewFramePage;
    FrameHooksInstall(h);
  }
  if (size > 0 && data[0] == '<') {
    const std::string frameset = FramesetOf(std::string(reinterpret_cast<const char*>(data), size));
    if (frameset.empty()) return 0;
    for (const auto& [w, h] : {std::pair{406, 306}, std::pair{0, 0}, std::pair{1, 5000}, std::pair{12, 12}})
      Run(frameset, w, h, nullptr);
    return 0;
  }
  if (size < 10) return 0;
  const int w = data[0] | ((data[1] & 0x1F) << 8);
  const int h = data[2] | ((data[3] & 0x1F) << 8);
  const uint8_t* hints = data + 4;
  const std::string frameset =
      FramesetOf(std::string(reinterpret_cast<const char*>(data) + 9, size - 9));
  if (frameset.empty()) return 0;
  Run(frameset, w, h, hints);
  return 0;
}
