// Fuzzes what comes into the applet host from outside: the reply lines of
// the Java process (cut at LF, CR or CR LF, carried across pieces; ids
// that name no view), parameter files and Java sources. The first byte
// chooses the reader; for replies the second cuts the input into two
// pieces. Nothing may crash; a description's pages cover its entries, and
// writing the entries back never yields a page break, title or text line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "applets/applet_params.h"
#include "applets/applets.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckDescription(const std::vector<ParamEntry>& e) {
  const int pages = AppletParamPageCount(e);
  Check(pages >= 1);
  size_t shown = 0;
  for (int p = 0; p < pages; ++p) shown += AppletParamPage(e, p).size();
  size_t breaks = 0;
  for (const ParamEntry& x : e) breaks += x.kind == kParamPageBreak ? 1 : 0;
  Check(shown + breaks == e.size());
  for (bool retain : {false, true})
    for (const AppletListEntry& l : AppletParamWriteBack(e, retain)) Check(!l.text.empty() || retain);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  switch (data[0] % 3) {
    case 0: {
      const size_t cut = text.empty() ? 0 : data[1] % (text.size() + 1);
      AppletHandleReplies(text.data(), cut);
      AppletHandleReplies(text.data() + cut, text.size() - cut);
      AppletHandleReplies("\n", 1);  // what a piece left unfinished
      break;
    }
    case 1:
      CheckDescription(AppletParamFileRead(text));
      break;
    default:
      CheckDescription(AppletJavaScan(text));
      break;
  }
  return 0;
}
