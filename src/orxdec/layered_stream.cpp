// The layered codec inside the Orx stream: geometry, layer headers, colour
// tables, code tables and data records routed to their planes, and the
// assembled pixel rows handed to the output stage one at a time.
#include <cstring>
#include <initializer_list>

#include "orxdec/decoder.h"
#include "orxdec/layered.h"
#include "orxdec/resample.h"
#include "orxdec/ycbcr.h"

namespace orxdec {

namespace {
constexpr uint32_t kPendingRows = 64;  // a plane runs at most one record (32 rows) ahead
}

struct LayeredImage {
  Pool pool;
  bool geometry;
  uint32_t governing_flags;  // geometry flags, then layer 0's
  bool primary_seen, second_seen;
  ColourTable primary, second;
  uint32_t headers;  // slots filled
  uint32_t planes;   // fixed by the first header's model
  LayerHeader hdr[3];
  bool machinery;  // the current layer's planes set up
  bool described;  // palette and output set up: once per image
  // Refinement layers (incremental display): each replaces the image's rows
  // with its own, from the first row on, once the layer before it is done.
  bool refining;   // the current planes belong to a refinement layer
  uint32_t model;  // the first layer's colour model, which later layers share
  uint32_t literals;
  LayerPlane plane[3];
  uint32_t tables_next;  // round-robin receiver of code tables
  uint32_t produced[3];  // rows decoded per plane
  uint32_t delivered;
  uint32_t width, height;
  uint8_t *pending[3];  // kPendingRows rows of each plane
  uint8_t *pixels;      // one assembled source row
  uint8_t palette[256 * 4];
  int32_t palette_count;
  int skip;  // refinement skipping: 0 none, 1 skip, 2 skip data
  bool placeholder;  // a fill colour to paint before the first row
  uint8_t placeholder_rgb[3];
  uint32_t painted;  // placeholder rows delivered
  // A plane of another size than the image is resampled to it: its rows go
  // in as the image rows need them, and one image row waits in plane_row.
  bool scaled[3];
  Resampler resampler[3];
  void *resampler_cells[3];
  uint32_t fed[3];  // plane rows given to the resampler
  uint8_t *plane_row[3];
  bool has_row[3];
};

namespace {

// A palette entry (red, green, blue) against a colour as blue, green, red.
bool SameColour(const uint8_t *rgb, const uint8_t *bgr) { return rgb[0] == bgr[2] && rgb[1] == bgr[1] && rgb[2] == bgr[0]; }

void PaletteFromTable(const ColourTable &t, uint8_t *out) {
  for (uint32_t i = 0; i < t.count; ++i) {
    out[i * 4] = t.entries[i][2];      // red
    out[i * 4 + 1] = t.entries[i][0];  // green
    out[i * 4 + 2] = t.entries[i][1];  // blue
  }
}

LayeredImage *Image(DecoderContext *dc) {
  if (!dc->layered) {
    dc->layered = static_cast<LayeredImage *>(DxAlloc(sizeof(LayeredImage)));
    if (dc->layered) PoolInit(&dc->layered->pool, g_env.allocate, g_env.release);
  }
  return dc->layered;
}

uint32_t Translate(uint32_t rc) { return rc == kLayerNoMemory ? KX_ERR_MEMORY : rc ? KX_ERR_DATA : 0; }

uint32_t Header(DecoderContext *dc, const uint8_t *p, uint32_t n) {
  LayeredImage *im = Image(dc);
  if (!im) return KX_ERR_MEMORY;
  if (im->headers >= 3) return KX_ERR_INTERNAL;
  if (im->machinery || im->described) return KX_ERR_DATA;  // headers come before the planes' data
  LayerHeader h;
  if (LayerHeaderParse(p, n, &h)) return KX_ERR_DATA;
  if (im->headers == 0) {
    im->model = h.model;
    im->planes = h.model == 4 ? 3 : 1;
    im->governing_flags = h.flags;
    im->width = h.model == 5 ? h.width / 3 : h.width;
    im->height = h.height;
  } else if (im->headers >= im->planes || h.model != im->hdr[0].model) {
    return KX_ERR_DATA;
  }
  im->hdr[im->headers++] = h;
  return 0;
}

void FreePlanes(LayeredImage *im) {
  for (uint32_t k = 0; k < im->planes; ++k) {
    LayerPlaneFree(&im->pool, &im->plane[k]);
    for (uint8_t **b : {&im->pending[k], &im->plane_row[k]}) {
      if (*b) PoolFreeLong(&im->pool, *b);
      *b = nullptr;
    }
    if (im->resampler_cells[k]) PoolFreeLong(&im->pool, im->resampler_cells[k]);
    im->resampler_cells[k] = nullptr;
  }
}

// A refinement layer's header. The first one of a layer starts it: the layer
// before must have delivered all its rows (a refinement replaces a finished
// picture, it does not race it); its planes give way to the new ones.
uint32_t RefinementHeader(DecoderContext *dc, const uint8_t *p, uint32_t n) {
  LayeredImage *im = dc->layered;
  if (!im || !im->described) return KX_ERR_DATA;  // nothing shown yet to refine
  LayerHeader h;
  if (LayerHeaderParse(p, n, &h)) return KX_ERR_DATA;
  if (h.model != im->model) return KX_ERR_DATA;
  const bool same_layer = im->refining && !im->machinery && im->headers < im->planes;
  if (!same_layer) {
    if (!im->machinery || im->delivered < im->height) return KX_ERR_DATA;
    FreePlanes(im);
    im->machinery = false, im->refining = true;
    im->headers = im->tables_next = im->delivered = 0;
    for (uint32_t k = 0; k < 3; ++k) im->produced[k] = im->fed[k] = 0, im->has_row[k] = im->scaled[k] = false;
    // The rows are dithered afresh, and resized output starts again from
    // the first source row.
    if (uint32_t rc = OutputSetUp(dc, dc->desc.width)) return rc;
    if (dc->out.scaling)
      if (uint32_t rc = ScalingSetUp(dc, static_cast<int>(im->width), static_cast<int>(im->height))) return rc;
  }
  // A model-5 row holds three bytes a pixel and is not resampled.
  if (h.model == 5 && (h.width != im->width * 3 || h.height != im->height)) return KX_ERR_DATA;
  im->hdr[im->headers++] = h;
  return 0;
}

uint32_t ColourTableRecord(DecoderContext *dc, const uint8_t *p, uint32_t n) {
  LayeredImage *im = Image(dc);
  if (!im) return KX_ERR_MEMORY;
  if (im->described) {
    // Once the picture is shown its colours stay: a later table (a
    // refinement's) may only repeat them.
    ColourTable t;
    if (ColourTableRead(p, n, &t)) return KX_ERR_DATA;
    const ColourTable &in_use = im->model == 0 ? (im->primary_seen ? im->primary : im->second)
                                               : (im->second_seen ? im->second : im->primary);
    if (im->model == 0 || im->model == 3)
      if (t.count != in_use.count || std::memcmp(t.entries, in_use.entries, sizeof t.entries[0] * t.count))
        return KX_ERR_DATA;
    return 0;
  }
  if (im->machinery) return KX_ERR_DATA;
  ColourTable t;
  if (ColourTableRead(p, n, &t)) return KX_ERR_DATA;
  if ((im->governing_flags >> 4) & 15u) {
    // (Y, Cb, Cr) entries: to (blue, green, red), then read as (green, blue, red). Once only.
    for (uint32_t i = 0; i < t.count; ++i) {
      YuvRowsToRgb(t.entries[i], 1, 1, 0, 3);
      uint8_t b = t.entries[i][0];
      t.entries[i][0] = t.entries[i][1], t.entries[i][1] = b;
    }
    im->governing_flags &= ~0xF0u;
  }
  if (im->headers == 0) {
    im->primary = t, im->primary_seen = true;
  } else {
    im->second = t, im->second_seen = true;
  }
  return 0;
}

// Planes, palette and the output, once the headers and tables are in.
uint32_t Describe(DecoderContext *dc, LayeredImage *im);

uint32_t Machinery(DecoderContext *dc, LayeredImage *im) {
  if (im->machinery) return 0;
  if (im->headers < im->planes) return KX_ERR_DATA;
  if (!im->described)
    if (uint32_t rc = Describe(dc, im)) return rc;
  for (uint32_t k = 0; k < im->planes; ++k) {
    const LayerHeader &h = im->hdr[k];
    if (uint32_t rc = LayerPlaneInit(&im->pool, &im->plane[k], h, im->literals)) return Translate(rc);
    im->pending[k] = static_cast<uint8_t *>(PoolAllocLong(&im->pool, static_cast<size_t>(h.width) * kPendingRows));
    if (!im->pending[k]) return KX_ERR_MEMORY;
    // Plane 0 gives the first layer its size (a model-5 row holds three
    // bytes a pixel); a refinement's planes may all be smaller or larger.
    im->scaled[k] = (k > 0 || im->refining) && h.model != 5 && (h.width != im->width || h.height != im->height);
    if (im->scaled[k]) {
      const int sw = static_cast<int>(h.width), sh = static_cast<int>(h.height);
      im->resampler_cells[k] = PoolAllocLong(&im->pool, ResamplerBytes(sw, 1));
      im->plane_row[k] = static_cast<uint8_t *>(PoolAllocLong(&im->pool, im->width));
      if (!im->resampler_cells[k] || !im->plane_row[k]) return KX_ERR_MEMORY;
      // More than 128 times smaller or larger than the image is bad data.
      if (!ResamplerInit(&im->resampler[k], sh, sw, static_cast<int>(im->height), static_cast<int>(im->width), 1,
                         h.flags & 0xFu, im->resampler_cells[k]))
        return KX_ERR_DATA;
    }
  }
  im->machinery = true;
  return 0;
}

// The image's palette and the output stage, from the first layer's headers
// and tables.
uint32_t Describe(DecoderContext *dc, LayeredImage *im) {
  const uint32_t model = im->hdr[0].model;
  uint32_t literals = 256;
  if (model == 0 || model == 3) {
    const ColourTable *t = model == 0 ? (im->primary_seen ? &im->primary : im->second_seen ? &im->second : nullptr)
                                      : (im->second_seen ? &im->second : im->primary_seen ? &im->primary : nullptr);
    if (!t) return KX_ERR_DATA;
    PaletteFromTable(*t, im->palette);
    im->palette_count = static_cast<int32_t>(t->count);
    literals = t->count;
  } else if (model == 1) {
    BuiltInPalette(im->palette);
    im->palette_count = 256;
  } else if (model == 2) {
    for (int i = 0; i < 256; ++i) im->palette[i * 4] = im->palette[i * 4 + 1] = im->palette[i * 4 + 2] = static_cast<uint8_t>(i);
    im->palette_count = 256;
  }
  im->literals = literals;
  im->pixels = static_cast<uint8_t *>(PoolAllocLong(&im->pool, static_cast<size_t>(im->width) * 3));
  if (!im->pixels) return KX_ERR_MEMORY;
  KxfirFrame &f = dc->frame;
  std::memset(&f, 0, sizeof f);
  f.size = KXFIR_FRAME_FULL_SIZE;
  f.tag = KX_TAG_ORX;
  f.height = static_cast<int32_t>(im->height);
  f.width = static_cast<int32_t>(im->width);
  f.depth = model <= 3 ? 8 : 24;
  f.palette = model <= 3 ? im->palette : nullptr;
  f.palette_count = model <= 3 ? im->palette_count : 0;
  f.row = im->pixels;
  // The transparent colour (from the background record) picks the mask index.
  if (model <= 3 && dc->background_present)
    for (int32_t i = 0; i < im->palette_count; ++i)
      if (SameColour(im->palette + i * 4, dc->background_bgr)) {
        f.transparent = 1, f.transparent_index = i;
        break;
      }
  if (uint32_t rc = FrameSetUp(dc)) return rc;
  im->described = true;
  return 0;
}

// Plane rows taken out of the pending ring so far.
uint32_t Consumed(const LayeredImage *im, uint32_t k) { return im->scaled[k] ? im->fed[k] : im->delivered; }

struct Sink {
  LayeredImage *im;
  uint32_t k;
};

void TakeRow(void *ctx, const uint8_t *row, uint32_t w) {
  auto *s = static_cast<Sink *>(ctx);
  uint32_t slot = s->im->produced[s->k]++ % kPendingRows;
  std::memcpy(s->im->pending[s->k] + static_cast<size_t>(slot) * w, row, w);
}

uint32_t Tables(DecoderContext *dc, const uint8_t *p, uint32_t n) {
  LayeredImage *im = dc->layered;
  if (!im) return KX_ERR_DATA;
  if (uint32_t rc = Machinery(dc, im)) return rc;
  uint32_t k = im->tables_next++ % im->planes;
  return Translate(LayerCodeTablesRead(&im->plane[k], p, n));
}

uint32_t Data(DecoderContext *dc, const uint8_t *p, uint32_t n) {
  LayeredImage *im = dc->layered;
  if (!im) return KX_ERR_DATA;
  if (uint32_t rc = Machinery(dc, im)) return rc;
  // The record goes to the first plane that has no decoded row waiting,
  // else to the lowest-numbered plane still owed rows.
  uint32_t k = im->planes;
  for (uint32_t j = 0; j < im->planes && k == im->planes; ++j)
    if (im->produced[j] < im->hdr[j].height && im->produced[j] == Consumed(im, j)) k = j;
  for (uint32_t j = 0; j < im->planes && k == im->planes; ++j)
    if (im->produced[j] < im->hdr[j].height) k = j;
  if (k == im->planes) return KX_ERR_DATA;
  if (im->produced[k] - Consumed(im, k) + 32 > kPendingRows) return KX_ERR_DATA;
  Sink sink{im, k};
  return Translate(LayerDataDecode(&im->plane[k], p, n, TakeRow, &sink));
}

}  // namespace

uint32_t LayeredRecord(DecoderContext *dc, uint32_t type, const uint8_t *p, uint32_t n) {
  LayeredImage *im = dc->layered;
  switch (type) {
    case 32: {
      if (im) return KX_ERR_DATA;  // only before any other layered record
      if (n < 6) return KX_ERR_DATA;
      im = Image(dc);
      if (!im) return KX_ERR_MEMORY;
      im->geometry = true;
      im->governing_flags = p[0] | (p[1] << 8);
      return 0;
    }
    case 22: return Header(dc, p, n);
    case 23: return ColourTableRecord(dc, p, n);
    case 24: return Tables(dc, p, n);
    case 25: return Data(dc, p, n);
    case 33:
      // A refinement layer sharpens a picture already shown: decoded with
      // incremental display, skipped with its records otherwise.
      if (n >= 2 && (p[1] & 0x40) && im) {
        if (dc->flags & KX_F_INCREMENTAL) return RefinementHeader(dc, p, n);
        im->skip = 1;
        return 0;
      }
      if (im) im->skip = 0;
      return Header(dc, p, n);
    case 34: return im && im->skip ? 0 : ColourTableRecord(dc, p, n);
    case 35: return im && im->skip ? 0 : Tables(dc, p, n);
    case 36:
      if (im && im->skip) {
        im->skip = 2;
        return 0;
      }
      return Data(dc, p, n);
    case 29:
      if (!(dc->flags & KX_F_INCREMENTAL)) return 0;
      return RefinementHeader(dc, p, n);
    case 30:
      if (!(dc->flags & KX_F_INCREMENTAL)) return 0;
      if (!im || !im->refining) return KX_ERR_DATA;
      return Tables(dc, p, n);
    case 31:
      if (!(dc->flags & KX_F_INCREMENTAL)) return 0;
      if (!im || !im->refining) return KX_ERR_DATA;
      return Data(dc, p, n);
    case 28:
      // A colour to show until the rows arrive: incremental display only.
      if (!(dc->flags & KX_F_INCREMENTAL)) return 0;
      if (n < 4 || p[0] != 1) return KX_ERR_DATA;
      if (!(im = Image(dc))) return KX_ERR_MEMORY;
      if (im->delivered) return 0;
      im->placeholder = true;
      im->placeholder_rgb[0] = p[3], im->placeholder_rgb[1] = p[2], im->placeholder_rgb[2] = p[1];
      im->painted = 0;
      return 0;
    default:
      return 0;
  }
}

namespace {

// One row of the placeholder colour in the image's own pixels: its palette
// entry (the nearest when none is equal), or the colour itself.
void PlaceholderRow(DecoderContext *dc, LayeredImage *im) {
  const uint8_t *c = im->placeholder_rgb;
  const bool transparent = dc->background_present && SameColour(c, dc->background_bgr);
  if (dc->frame.depth == 8) {
    int32_t best = 0;
    if (transparent && dc->desc.transparent_index < static_cast<uint32_t>(im->palette_count)) {
      best = static_cast<int32_t>(dc->desc.transparent_index);
    } else {
      int32_t best_d = 1 << 30;
      for (int32_t i = 0; i < im->palette_count; ++i) {
        const uint8_t *e = im->palette + i * 4;
        int32_t d = (e[0] - c[0]) * (e[0] - c[0]) + (e[1] - c[1]) * (e[1] - c[1]) + (e[2] - c[2]) * (e[2] - c[2]);
        if (d < best_d) best = i, best_d = d;
      }
    }
    std::memset(im->pixels, best, im->width);
    return;
  }
  uint8_t rgb[3] = {c[0], c[1], c[2]};
  if (transparent && dc->caller_background) {
    rgb[0] = dc->caller_background_rgb & 0xFF;
    rgb[1] = (dc->caller_background_rgb >> 8) & 0xFF;
    rgb[2] = (dc->caller_background_rgb >> 16) & 0xFF;
  }
  for (uint32_t x = 0; x < im->width; ++x)
    im->pixels[x * 3] = rgb[2], im->pixels[x * 3 + 1] = rgb[1], im->pixels[x * 3 + 2] = rgb[0];
}

// The image's next row as pixels for the output stage.
bool ConvertLayeredRow(DecoderContext *dc, LayeredImage *im) {
  const uint32_t slot = im->delivered % kPendingRows, model = im->hdr[0].model, w = im->width;
  const bool swap = ((im->hdr[0].flags >> 4) & 15u) == 0;  // plane 0 green, plane 1 blue
  auto row_of = [&](uint32_t k) {
    return im->scaled[k] ? im->plane_row[k] : im->pending[k] + static_cast<size_t>(slot) * im->hdr[k].width;
  };
  if (model <= 3) {
    std::memcpy(im->pixels, row_of(0), w);
  } else {
    for (uint32_t x = 0; x < w; ++x)
      for (uint32_t c = 0; c < 3; ++c) {
        uint8_t v = model == 4 ? row_of(c)[x] : row_of(0)[x * 3 + c];
        uint32_t byte = swap && c < 2 ? 1 - c : c;  // blue, green, red bytes
        im->pixels[x * 3 + byte] = v;
      }
  }
  if (model >= 4 && (im->hdr[0].flags & 0x10u)) YuvRowsToRgb(im->pixels, 1, static_cast<int>(w), 0, 3);
  for (uint32_t k = 0; k < im->planes; ++k) im->has_row[k] = false;
  dc->frame.row = im->pixels;
  dc->frame.row_index = static_cast<int32_t>(im->delivered);
  ++im->delivered;
  return FrameConvertRow(dc);
}

// Whether plane k has the image row `delivered` ready: a resampled plane is
// fed its decoded rows until the resampler gives the row.
bool PlaneRowReady(LayeredImage *im, uint32_t k) {
  if (!im->scaled[k]) return im->produced[k] > im->delivered;
  while (!im->has_row[k]) {
    if (ResamplerTake(&im->resampler[k], im->plane_row[k])) {
      im->has_row[k] = true;
    } else if (im->fed[k] < im->produced[k]) {
      const uint32_t slot = im->fed[k]++ % kPendingRows;
      ResamplerFeed(&im->resampler[k], im->pending[k] + static_cast<size_t>(slot) * im->hdr[k].width);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

bool LayeredRowReady(DecoderContext *dc) {
  LayeredImage *im = dc->layered;
  if (!im || !im->described) return false;
  if (FramePendingRow(dc)) return true;
  // The placeholder colour fills the image until its first rows arrive (not
  // while resizing: the resampler takes each source row once, in order).
  if (im->placeholder && im->delivered == 0 && !dc->out.scaling)
    while (im->painted < im->height) {
      PlaceholderRow(dc, im);
      dc->frame.row = im->pixels;
      dc->frame.row_index = static_cast<int32_t>(im->painted++);
      if (FrameConvertRow(dc)) return true;
    }
  for (;;) {
    if (im->delivered >= im->height) return false;
    for (uint32_t k = 0; k < im->planes; ++k)
      if (!PlaneRowReady(im, k)) return false;
    if (ConvertLayeredRow(dc, im)) return true;
  }
}

void LayeredFree(DecoderContext *dc) {
  if (!dc->layered) return;
  PoolFreeAll(&dc->layered->pool);
  DxFree(dc->layered);
  dc->layered = nullptr;
}

}  // namespace orxdec
