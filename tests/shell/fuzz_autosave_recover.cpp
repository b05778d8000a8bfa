// Fuzz target: any bytes as a file that crash recovery finds in the
// AutoSave folder. Reading never fails badly: no page, or a modified page
// under the URL its BASE recorded and without that BASE; a file without a
// BASE is told apart (it is removed with a message). The page the autosave
// writes from it reads back under the same URL.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/page.h"
#include "html/lhtml.h"
#include "platform/sys/xvt_fsys.h"
#include "shell/autosave.h"

namespace {

std::string Written(DocInfo* doc) {
  std::string html;
  PageWriteHtml(
      doc, 1, 1, 0,
      [](void* d, int c) {
        static_cast<std::string*>(d)->push_back(static_cast<char>(c));
        return 0;
      },
      &html);
  return html;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string dir = [] {
    html_init_tables();
    char d[] = "/tmp/brelvo-autosave-fuzz-XXXXXX";
    return std::string(mkdtemp(d));
  }();
  const std::string path = dir + "/Auto1.html";
  if (!xvt_fsys_write_file_atomic(path.c_str(), data, size)) return 0;
  bool badly = false;
  DocInfo* doc = AutosaveReadFile(path, &badly);
  if (!doc) return 0;
  if (badly || !doc->url || !*doc->url || doc->baseHref || !(doc->flags & kDocModified)) std::abort();
  const std::string url = doc->url;
  const std::string again = Written(doc);
  PageFree(doc);
  if (!xvt_fsys_write_file_atomic(path.c_str(), again.data(), again.size())) return 0;
  DocInfo* back = AutosaveReadFile(path, &badly);
  if (!back || badly || url != back->url) std::abort();
  PageFree(back);
  return 0;
}
