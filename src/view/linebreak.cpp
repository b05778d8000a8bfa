// Breaking the text of a paragraph into lines.
#include "view/layout.h"

#include "platform/toolkit/xvt_font.h"
#include "view/view.h"
#include "view/vpara.h"

LineMeasureCache lineMeasureCache;

void LineMeasureCacheReset(View*, const char*) {}
void LineMeasureCacheAddRun(View*, int, int) {}
void LineMeasureCacheAddObject(View*, int) {}
bool LineMeasureCacheValid(const View*, const char*) { return false; }
int ViewTextWidth(XvtWindow win, const char* text, int len) {
  if (len <= 0) return 0;
  if (len > 1024) len = 1024;
  return xvt_dwin_get_text_width(win, text, len);
}
const char* LineBreak(View*, vpara*, int*, const char* text, int, int32_t*, bool*) { return text; }
const char* LineMeasureItem(View*, const char* item, vpara*, int) { return item; }
int HrLayout(View*, vpara*, int lineCount, int32_t*, const char*, int, int, int, const char*, int) { return lineCount; }
bool FloatsNarrowLine(View*, vpara*, int, int) { return false; }
bool PlaceLineFloat(View*, vpara*, int, int) { return false; }
bool OnlyObjectsFollow(const char*) { return false; }
void VparaLineSpan(const vpara*, int, const char** start, const char** end) {
  if (start) *start = nullptr;
  if (end) *end = nullptr;
}
int ViewPreTabStop(View*, vpara*, int x) { return x; }
int LineCharClass(unsigned char c) {
  if (c == 0) return 0;
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return 1;
  if (c == 0x7F) return 2;
  return 3;
}
bool VparaGrowLines(int, vpara*) { return false; }
