// The output stage: palette maps, gamma, and the packing of RGB rows into
// rows of the output DIB at 4, 8, 16, 24 or 32 bits.
#include "orxdec/output.h"

#include <cstring>
#include <initializer_list>

#include "orxdec/decoder.h"
#include "orxdec/tone_curve.h"

namespace orxdec {
namespace {

// Prepares and runs the last step from RGB rows to DIB rows. OutputSetUp chooses the colour table
// that pixels are matched against and readies dithering, after which OutputEmitRow packs one row
// per call; OutputSize and ScalingSetUp serve pictures that are resized. The working buffers live
// in OutputState, grow through Grow, which does not keep their contents, and are released by
// OutputFree. A failed Grow leaves a null buffer with capacity 0, so it can be tried again.
bool Grow(uint8_t **buf, size_t *cap, size_t need) {
  if (*cap >= need) return true;
  DxFree(*buf);
  *buf = static_cast<uint8_t *>(DxAlloc(need));
  *cap = *buf ? need : 0;
  return *buf != nullptr;
}

}  // namespace

uint32_t PaletteMapCreate(PaletteMap **out, const uint32_t *packed, uint32_t count, uint32_t gamma_source,
                          uint32_t gamma_display) {
  *out = nullptr;
  // A null `packed` asks for the built-in palette, and `count` is then ignored.
  if (packed && (count == 0 || count > 256)) return KX_ERR_PARAM;
  auto *m = static_cast<PaletteMap *>(DxAlloc(sizeof(PaletteMap)));
  if (!m) return KX_ERR_MEMORY;
  uint8_t entries[256 * 4];
  int n = packed ? static_cast<int>(count) : 256;
  if (packed) {
    for (int i = 0; i < n; ++i) {
      // Packed entries hold red in bits 16 to 23: 0xFF8000 becomes the bytes 255, 128, 0, 0.
      entries[i * 4] = static_cast<uint8_t>(packed[i] >> 16);
      entries[i * 4 + 1] = static_cast<uint8_t>(packed[i] >> 8);
      entries[i * 4 + 2] = static_cast<uint8_t>(packed[i]);
      entries[i * 4 + 3] = 0;
    }
  } else {
    BuiltInPalette(entries);
  }
  // Stays the identity when the two gammas are equal.
  for (int i = 0; i < 256; ++i) m->curve[i] = static_cast<uint8_t>(i);
  uint8_t adjusted[256 * 4];
  std::memcpy(adjusted, entries, static_cast<size_t>(n) * 4);
  if (gamma_source != gamma_display) {
    if (!ToneCurveBuild(gamma_display, gamma_source, m->curve)) {
      DxFree(m);
      return KX_ERR_PARAM;
    }
    for (int i = 0; i < n * 4; ++i)
      if (i % 4 != 3) adjusted[i] = m->curve[adjusted[i]];
  }
  // Colours are matched against the adjusted entries, while the stored palette keeps the caller's
  // own values.
  InverseMapBuild(&m->map, adjusted, n);
  m->gamma_source = gamma_source;
  m->gamma_display = gamma_display;
  if (packed) {
    m->count = n;
    std::memcpy(m->palette, entries, static_cast<size_t>(n) * 4);
  }
  *out = m;
  return 0;
}

void PaletteMapFree(PaletteMap *m) { DxFree(m); }

uint32_t GammaSet(DecoderContext *dc, uint32_t gamma_source, uint32_t gamma_display) {
  const PaletteMap *m = dc->out.pmap;
  if (m && (m->gamma_source == gamma_source || m->gamma_display == gamma_display)) return 0;
  // A map whose two gammas differ has a correction built into its colours already, so another one
  // is refused.
  if (m && m->gamma_source != m->gamma_display) return KX_ERR_GAMMA;
  // Source to display: a picture made for gamma 1.0 shown at 2.5 is lifted by the power 0.4.
  if (!ToneCurveBuild(gamma_source, gamma_display, dc->out.tone)) return KX_ERR_GAMMA;
  dc->out.tone_set = true;
  return 0;
}

uint32_t OutputSetUp(DecoderContext *dc, int width) {
  OutputState &o = dc->out;
  const ImageDescription &d = dc->desc;
  o.dithering = false;
  if (!Grow(&o.rgb, &o.rgb_cap, static_cast<size_t>(width) * 3 + 4)) return KX_ERR_MEMORY;
  // Without a palette to match there is no target, and dithering stays off.
  if (dc->out_bits > 8 || dc->keep_indices) {
    o.target = {nullptr, nullptr};
    return 0;
  }
  if (o.pmap) {
    o.target = {&o.pmap->map, o.pmap->map.rgb};
  } else if (dc->mode == 3) {
    o.target = BuiltInTarget();
  } else {
    // The image's own table (mode 1) or the caller's palette (mode 2), filled lazily.
    if (!dc->imap) dc->imap = static_cast<InverseMap *>(DxAlloc(sizeof(InverseMap)));
    if (!dc->imap) return KX_ERR_MEMORY;
    // Allocated once but set up anew on each call, so matches found for an earlier palette are not
    // reused.
    InverseMapInit(dc->imap, d.palette, d.palette_count);
    o.target = {dc->imap, dc->imap->rgb};
  }
  if (dc->flags & KX_F_DITHER) {
    if (!Grow(&o.dither_cells, &o.dither_cap, DitherBytes(width))) return KX_ERR_MEMORY;
    // Needed for 4-bit rows, where the dithered indices take a byte each before they are packed.
    if (!Grow(&o.indices, &o.indices_cap, static_cast<size_t>(width) + 4)) return KX_ERR_MEMORY;
    DitherInit(&o.dither, width, o.dither_cells);
    // Set last, so a failed allocation leaves dithering off.
    o.dithering = true;
  }
  return 0;
}

void OutputEmitRow(DecoderContext *dc, const uint8_t *rgb, uint8_t *out) {
  OutputState &o = dc->out;
  const int w = dc->desc.width;
  switch (dc->out_bits) {
    case 4:
    case 8: {
      // At 8 bits the indices go straight into the output row.
      uint8_t *ix = dc->out_bits == 8 ? out : o.indices;
      if (o.dithering) {
        DitherRow(&o.dither, o.target, rgb, ix);
      } else if (dc->out_bits == 8) {
        for (int x = 0; x < w; ++x) ix[x] = TargetIndex(o.target, rgb[x * 3], rgb[x * 3 + 1], rgb[x * 3 + 2]);
      } else {
        ix = nullptr;
      }
      if (dc->out_bits == 4) {
        // Two a byte, high nibble first; an odd last pixel leaves the low nibble 0.
        for (int x = 0; x < w; ++x) {
          uint8_t v = ix ? ix[x] : TargetIndex(o.target, rgb[x * 3], rgb[x * 3 + 1], rgb[x * 3 + 2]);
          // The even pixel overwrites the whole byte, so the row needs no clearing first: indices
          // 3 and 10 give 0x30, then 0x3A.
          if (x % 2 == 0) out[x / 2] = static_cast<uint8_t>(v << 4);
          else out[x / 2] = static_cast<uint8_t>(out[x / 2] | (v & 15));
        }
      }
      break;
    }
    case 16:
      for (int x = 0; x < w; ++x) {
        const uint8_t *p = rgb + x * 3;
        // Five bits a colour, red on top, stored low byte first: 255, 128, 8 gives 0x7E01, written
        // as 01 7E.
        uint32_t v = ((p[0] & 0xF8u) << 7) | ((p[1] & 0xF8u) << 2) | (p[2] >> 3);
        out[x * 2] = v & 0xFF, out[x * 2 + 1] = static_cast<uint8_t>(v >> 8);
      }
      break;
    case 24:
      // DIB rows hold blue, green, red.
      for (int x = 0; x < w; ++x) out[x * 3] = rgb[x * 3 + 2], out[x * 3 + 1] = rgb[x * 3 + 1], out[x * 3 + 2] = rgb[x * 3];
      break;
    default:
      for (int x = 0; x < w; ++x)
        out[x * 4] = rgb[x * 3 + 2], out[x * 4 + 1] = rgb[x * 3 + 1], out[x * 4 + 2] = rgb[x * 3], out[x * 4 + 3] = 0;
      break;
  }
}

// The proportional cases divide by the source size, so w and h must be above 0; 64-bit sums keep
// the products from overflowing.
void OutputSize(const OutputState &o, uint32_t bits, bool dithering, int w, int h, int *out_w, int *out_h) {
  const int64_t W = w, H = h, tw = o.resize_w, th = o.resize_h, len = o.resize_long;
  const uint32_t f = o.resize_flags;
  int64_t ow, oh;
  if ((f & 2) && (f & 4)) {
    ow = tw, oh = th;
  } else if (f & 8) {
    // Fits the picture inside the box by the tighter side. For 400 x 300 in 200 x 200 the ratios
    // are 5000 and 6666, so the width rules and the result is 200 x 150.
    if (tw * 10000 / W < th * 10000 / H) ow = tw, oh = (W / 2 + H * tw) / W;
    else oh = th, ow = (W * th + H / 2) / H;
  } else if (f & 1) {
    // The longer side becomes `len` and the other follows, rounded: 640 x 480 with 100 gives 100 x
    // 75.
    const int64_t M = W > H ? W : H;
    oh = (H * len + M / 2) / M, ow = (M / 2 + W * len) / M;
  } else if (f & 2) {
    ow = tw, oh = (W / 2 + H * tw) / W;
  } else {
    oh = th, ow = (W * th + H / 2) / H;
  }
  // Rows of 4-bit output, and of undithered 8-bit output, keep an even width.
  if ((bits == 4 || (bits == 8 && !dithering)) && (ow & 1)) ow += ow < 4 ? 1 : -1;
  // Comes after the evening of the width, which 8 does not upset.
  if (ow < 8) ow = 8;
  if (oh < 8) oh = 8;
  // Beyond what any DIB could hold, the resampler refuses the ratio anyway.
  *out_w = static_cast<int>(ow > (1 << 28) ? 1 << 28 : ow);
  *out_h = static_cast<int>(oh > (1 << 28) ? 1 << 28 : oh);
}

uint32_t ScalingSetUp(DecoderContext *dc, int src_w, int src_h) {
  OutputState &o = dc->out;
  const ImageDescription &d = dc->desc;
  // The description must already hold the output size here, not the source size.
  const size_t in = static_cast<size_t>(src_w), out = static_cast<size_t>(d.width);
  if (!Grow(&o.colour_cells, &o.colour_cap, ResamplerBytes(src_w, 3)) ||
      !Grow(&o.mask_cells, &o.mask_cap, ResamplerBytes(src_w, 1)) || !Grow(&o.scaled, &o.scaled_cap, out * 3 + 4) ||
      !Grow(&o.mask_bytes, &o.mask_bytes_cap, in + 4) || !Grow(&o.mask_scaled, &o.mask_scaled_cap, out + 4))
    return KX_ERR_MEMORY;
  // Colour and mask share the same phase and sizes, so their rows and columns stay in step.
  const uint32_t phase = kResampleEndRows | kResampleStartCols;
  // Comes after all the allocations, because each resampler is handed the cells it works in.
  if (!ResamplerInit(&o.colour, src_h, src_w, d.height, d.width, 3, phase, o.colour_cells) ||
      !ResamplerInit(&o.mask, src_h, src_w, d.height, d.width, 1, phase, o.mask_cells))
    return KX_ERR_PARAM;
  return 0;
}

void OutputFree(OutputState *o) {
  for (uint8_t **p : {&o->dither_cells, &o->rgb, &o->indices, &o->colour_cells, &o->mask_cells, &o->scaled,
                      &o->mask_bytes, &o->mask_scaled}) {
    DxFree(*p);
    *p = nullptr;
  }
  // The capacities must go to 0 with the pointers, or Grow would report a freed buffer as large
  // enough.
  o->dither_cap = o->rgb_cap = o->indices_cap = 0;
  o->colour_cap = o->mask_cap = o->scaled_cap = o->mask_bytes_cap = o->mask_scaled_cap = 0;
}

}  // namespace orxdec
