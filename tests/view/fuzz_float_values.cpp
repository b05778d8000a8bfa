// Fuzzes the page attribute values the float code reads: a CLEAR value
// (the bytes before the first NUL) against a page and a cell with floats,
// and a cell's attribute text (the bytes after it) read for COLSPAN.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "html/lhtml.h"
#include "html/para.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_draw.h"
#include "view/floats.h"
#include "view/inline_object.h"
#include "view/view.h"
#include "view/vpara.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Fonts need the toolkit; every box is answered at once.
  static XvtWindow win = (xvtk_app_open([](XvtWindow, XvtEvent*) -> long { return 0; }, "fuzz"),
                          xvt_dm_set_script([](const XvtModalBox&) { return 1; }),
                          xvtk_pmap_create(NULL_WIN, 1, 100, 100, 0));
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\0');
  const std::string clear = input.substr(0, cut);
  std::string attrs = cut == std::string::npos ? std::string() : input.substr(cut + 1);
  attrs = attrs.substr(0, std::strlen(attrs.c_str()));

  View view;
  view.windowWidth = 600;
  view.drawWindow = win;
  Para paras[5] = {};
  const uint8_t codes[5] = {TAG_P, TAG_TABLE, TAG_TBODY, TAG_TR, TAG_TD};
  for (int i = 0; i < 5; ++i) {
    paras[i].id = i;
    paras[i].code = codes[i];
  }
  ParaExtra cellAttrs = {attrs.data(), nullptr, nullptr};
  paras[4].extra = &cellAttrs;
  vpara vps[5];
  for (int i = 0; i < 5; ++i) {
    vps[i].para = &paras[i];
    if (i > 1) vps[i].parent = &vps[i - 1];
  }
  TableMetrics metrics;
  metrics.x = 50;
  metrics.width = 300;
  metrics.columns = 3;
  metrics.columnX = {0, 100, 200};
  metrics.columnWidth = {100, 100, 100};
  vps[1].SetTable(&metrics);
  vps[4].column = 1;

  InlineObject floats[4];
  for (int i = 0; i < 4; ++i) {
    floats[i].para = &paras[i < 2 ? 0 : 4];
    floats[i].offset = i;
    floats[i].width = static_cast<int16_t>(40 + 150 * (i % 2));
    floats[i].height = 30;
    floats[i].flags = i % 2 ? kObjRightFloat : kObjLeftFloat;
  }
  ViewPlaceLeftFloat(&view, &vps[0], &floats[0], 10);
  ViewPlaceRightFloat(&view, &vps[0], &floats[1], 20);
  ViewPlaceLeftFloat(&view, &vps[4], &floats[2], 10);
  ViewPlaceRightFloat(&view, &vps[4], &floats[3], 20);

  int right = 0;
  ViewCellMargins(&view, &vps[4], &right);
  ViewClearHeight(&view, &vps[0], 9, 0, clear.c_str());
  ViewClearHeight(&view, &vps[4], 9, 15, clear.c_str());
  view.leftFloats = view.rightFloats = nullptr;
  return 0;
}
