// Paragraphs of a long insertion that lie well above the window the caret
// scrolls to are laid out later, by the idle pass in bounded slices: until
// then they stand bare (no lines) with the height of their laid-out
// neighbours. Whatever works from the lines (another edit, a selection by
// id, undo, a key or click, a draw over them) has them laid out first.
#pragma once
#include <cstdint>
#include <vector>

struct DocInfo;
struct View;
struct vpara;

// Paragraphs laid out by one idle slice.
constexpr int kLazyLayoutSlice = 200;

// Links `made` behind vp as VparasLinkAfter does; when they are many plain
// text leaves, only those that may reach the window around the end are
// laid out by `format`, the others are left to the idle pass. The last.
vpara* ViewLinkInsertedLazily(View* view, vpara* vp, const std::vector<vpara*>& made, void (*format)(View*, vpara*));

// Whether the view still has paragraphs to lay out; any view of the page.
bool ViewLazyLayoutPending(const View* view);
bool DocLazyLayoutPending(DocInfo* doc);
// Lays out at most `count` of them, moving what follows and keeping the
// window's content where it is when they lie above it; whether some remain.
bool ViewLazyLayoutSlice(View* view, int count);
// Lays out all that remain, in every view of the page.
void DocLazyLayoutFinish(DocInfo* doc);
// Whether any of them lies between document y `top` and `bottom`.
bool ViewLazyLayoutWithin(const View* view, int32_t top, int32_t bottom);
// The view's layout goes: nothing remains to lay out.
void ViewLazyLayoutForget(View* view);
