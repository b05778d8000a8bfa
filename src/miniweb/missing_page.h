// A page answered 400 or 404 that the user chose to create: a new, blank,
// modified page under that URL, bound to the MiniWeb that holds it and
// filled from the MiniWeb's stationery page when it has one.
#pragma once

struct DocInfo;
struct View;

// Makes and shows the page (in view's window, a new one without); the page.
DocInfo* PageCreateMissing(const char* url, View* view);
