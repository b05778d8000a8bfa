// Fetching a page's pictures again: Reload's refetch of the pictures shown,
// and the "Load Images" command, which loads every picture of the page
// (also where automatic image loading is off) and leaves the page itself,
// with its edits, as it is.
#pragma once

struct View;

// With automatic loading on, the page's background and every picture and
// image button of the page; otherwise those already loaded. Each picture
// once, flushed from the cache and asked for again (a local file is read
// again).
void ViewRefetchImages(View* view);
// ViewRefetchImages with automatic loading on for its duration.
void ViewLoadImages(View* view);
