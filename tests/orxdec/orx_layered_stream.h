// Whole Orx pictures in the layered lossless codec, made by the test
// encoder: for the decoder's tests and for pictures that other modules show.
#pragma once

#include <algorithm>
#include <vector>

#include "orx_encoder.h"
#include "orx_layered_encoder.h"

namespace orxtest {

// An image of one to three planes: headers, the colour table, code tables
// in plane order, then data records taking turns plane by plane.
inline Bytes LayeredImageStream(const std::vector<LayerShape> &shapes, const std::vector<std::vector<Bytes>> &planes,
                                const Bytes &colour_table = {}, uint32_t header_type = 22) {
  Bytes s = OrxHeader();
  std::vector<LayerStream> enc;
  for (size_t k = 0; k < shapes.size(); ++k) enc.push_back(EncodePlane(shapes[k], planes[k]));
  if (!colour_table.empty()) OrxRecord(s, header_type == 33 ? 34 : 23, colour_table);
  for (auto &e : enc) OrxRecord(s, header_type, e.header);
  for (auto &e : enc) OrxRecord(s, header_type == 33 ? 35 : 24, e.tables);
  for (size_t r = 0; r < enc[0].data.size(); ++r)
    for (auto &e : enc) OrxRecord(s, header_type == 33 ? 36 : 25, e.data[r]);
  return s;
}

// Appends a refinement layer of the same model: headers, code tables and
// data records, either as types 29, 30, 31 or as 33 (flag bit 14), 35, 36.
// A refinement layer's planes may be of another size than the image.
inline void AppendRefinementLayer(Bytes &s, std::vector<LayerShape> shapes, const std::vector<std::vector<Bytes>> &planes,
                                  bool as_29_to_31) {
  std::vector<LayerStream> enc;
  for (size_t k = 0; k < shapes.size(); ++k) {
    if (!as_29_to_31) shapes[k].flags |= 0x4000;
    enc.push_back(EncodePlane(shapes[k], planes[k]));
  }
  for (auto &e : enc) OrxRecord(s, as_29_to_31 ? 29 : 33, e.header);
  for (auto &e : enc) OrxRecord(s, as_29_to_31 ? 30 : 35, e.tables);
  size_t records = 0;
  for (auto &e : enc) records = std::max(records, e.data.size());
  for (size_t r = 0; r < records; ++r)
    for (auto &e : enc)
      if (r < e.data.size()) OrxRecord(s, as_29_to_31 ? 31 : 36, e.data[r]);
}

}  // namespace orxtest
