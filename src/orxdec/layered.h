// The layered lossless codec's plane machinery: layer headers, colour-table
// records, code tables, the two-dimensional distance table and the row
// decoder with its per-row prediction. Each plane is decoded bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orxdec/entropy.h"
#include "orxdec/pool.h"

namespace orxdec {

// Codes of the layered records; all reach the caller as the bad-data code.
constexpr uint32_t kLayerOutOfData = 10;  // a data record ran out of bytes or has bytes left over
constexpr uint32_t kLayerBadCopy = 11;    // a copy past the row's end or before the plane's start
constexpr uint32_t kLayerOwesRows = 12;   // a data record while rows are still owed
constexpr uint32_t kLayerBadHeader = 29;

constexpr uint32_t kLayerHeaderSize = 12;
constexpr int kDistanceEntries = 65;
constexpr int kLengthClasses = 11;
constexpr uint32_t kLayerAlphabet = 256 + 16 * kLengthClasses + 1;  // 433
constexpr size_t kLayerDecoderLimit = 21844;

struct LayerHeader {
  uint32_t flags;
  uint32_t height, width;  // width: the plane's row length in bytes
  uint32_t model;          // 0 to 5
  uint32_t prediction;     // models 4 and 5: 0 none, 1 coded per row, 2 to 4 fixed
  uint32_t prediction_word;  // models 0 to 3, validated only
  uint32_t min_length, max_length;
  uint32_t limit, limit_short;  // distance limits: general, and for matches of length 2
  uint32_t match_switch;
  uint32_t params[3];  // model 5's channel parameters
  bool matches;        // copies are coded
};

// 0 or kLayerBadHeader.
uint32_t LayerHeaderParse(const uint8_t *p, uint32_t n, LayerHeader *h);

// A colour table: up to 256 entries of (component 0, 1, 2).
struct ColourTable {
  uint32_t count;
  uint8_t entries[256][3];
};
// 0 or kLayerBadHeader for a malformed record.
uint32_t ColourTableRead(const uint8_t *p, uint32_t n, ColourTable *t);

// The distance table for a plane of row length w after `rows` decoded rows
// (at most 5 count), its near entries reordered by `mask` (bit 23 first).
struct DistanceTable {
  uint32_t entry[kDistanceEntries];
  uint32_t far_base;
  int windows;  // row windows beyond the fill, skipped by far distances
  uint32_t lo[5], hi[5];
};
void DistanceTableBuild(uint32_t w, uint32_t rows, uint32_t mask, DistanceTable *t);
// Distance index (0 to 8192) to distance in bytes.
uint32_t DistanceOf(const DistanceTable &t, uint32_t index);

// One plane's decoder.
struct LayerPlane {
  LayerHeader h;
  uint32_t literals;  // L of the alphabet
  uint32_t classes[kLengthClasses];  // D[k]
  bool has_code;
  PrefixCode code;
  uint32_t mask;  // near-neighbour mask
  DistanceTable dist;
  uint32_t rows_done;  // rows decoded in this plane
  uint32_t rows_max;   // rows a data record may hold (16 or 32, or fewer)
  size_t history;      // bytes of earlier rows the window keeps
  uint8_t *window;     // history + rows_max rows of residual bytes
  size_t window_size, window_fill;
  uint8_t *above;  // the reconstructed previous row
  uint8_t *row;    // the reconstructed current row
};

// Sets up a plane for its header: literals = colour count for palette
// models, else 256. 0, kLayerBadHeader, or kLayerNoMemory.
constexpr uint32_t kLayerNoMemory = 0x212C;
uint32_t LayerPlaneInit(Pool *pool, LayerPlane *pl, const LayerHeader &h, uint32_t literals);
void LayerPlaneFree(Pool *pool, LayerPlane *pl);
// Code-table record: near mask and, when present, the main code.
uint32_t LayerCodeTablesRead(LayerPlane *pl, const uint8_t *p, uint32_t n);
// Data record: each reconstructed row (w bytes) goes to `out` in turn.
using LayerRowFn = void (*)(void *ctx, const uint8_t *row, uint32_t w);
uint32_t LayerDataDecode(LayerPlane *pl, const uint8_t *p, uint32_t n, LayerRowFn out, void *ctx);

}  // namespace orxdec
