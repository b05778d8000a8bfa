// Fuzz target: any bytes as a fetched document, loaded into a page record as
// HTML or as plain text (the first byte chooses), then the page freed.
#include <cstddef>
#include <cstdint>

#include "crud/store.h"
#include "document/page.h"
#include "document/paras.h"
#include "html/lhtml.h"
#include "transfer/fetch.h"
#include "transfer/page_load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (html_init_tables(), true);
  (void)ready;
  if (size < 1) return 0;
  const bool html = data[0] & 1;
  DocWriter* w = crud_new_doc((data[0] & 2) ? 404 : 200, html ? "text/html" : "text/plain");
  crud_write(w, data + 1, static_cast<int32_t>(size - 1));
  CrudDocInfo info{};
  DocStream* s = crud_open(crud_finish(w), &info);
  if (!s) return 0;
  PageLoadFromStream(s, &info, "http://fuzz/page", nullptr, kFetchBrowse, nullptr, (data[0] & 4) != 0, nullptr, false);
  crud_close(s);
  while (DocInfo* d = PageListHead()) PageCloseNoAsk(d);
  ParaFreePending();
  return 0;
}
