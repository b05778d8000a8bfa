// Shared helpers of the image tests: the oracle fixtures made by Debian's
// tools, reading a reference decode, and decoding with our readers.
#pragma once
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/mem.h"
#include "images/convert.h"
#include "images/image.h"
#include "images/readers.h"

namespace imgtest {

inline std::string Python() {
  return std::ifstream("/usr/bin/python3").good() ? "/usr/bin/python3" : "python3";
}

// The oracle's folder, made once per run; empty (with a failure) when the
// tools are missing.
// Test processes run side by side: the folder is named for the script's
// time stamp, made under a private name and renamed into place.
inline const std::string& OracleDir() {
  static std::string dir = [] {
    struct stat st {};
    stat(BRELVO_IMAGES_ORACLE, &st);
    const std::string d = std::string(BRELVO_BINARY_DIR) + "/tests/images/oracle-" + std::to_string(st.st_mtime);
    if (std::ifstream(d + "/manifest.txt").good()) return d;
    const std::string tmp = d + ".tmp" + std::to_string(getpid());
    const std::string cmd = Python() + " " + BRELVO_IMAGES_ORACLE + " " + tmp + " 2>&1";
    if (std::system(cmd.c_str()) != 0) return std::string();
    if (std::rename(tmp.c_str(), d.c_str()) != 0) std::system(("rm -rf " + tmp).c_str());
    return std::ifstream(d + "/manifest.txt").good() ? d : std::string();
  }();
  if (dir.empty())
    ADD_FAILURE() << "the oracle fixtures could not be made: install the packages of scripts/packages.d/images.txt";
  return dir;
}

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

struct Rgba {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
};

inline bool ReadRef(const std::string& path, Rgba* out) {
  std::vector<unsigned char> b = ReadBytes(path);
  std::string head;
  size_t i = 0;
  while (i < b.size() && b[i] != '\n') head.push_back(static_cast<char>(b[i++]));
  if (std::sscanf(head.c_str(), "%d %d", &out->width, &out->height) != 2) return false;
  out->pixels.assign(b.begin() + static_cast<long>(i + 1), b.end());
  return out->pixels.size() == static_cast<size_t>(out->width) * out->height * 4;
}

// Every frame a GIF decodes to (the caller destroys them).
inline std::vector<XvtImage> GifFrames(const std::vector<unsigned char>& bytes) {
  MemorySource mem;
  mem.data = bytes.data();
  mem.size = bytes.size();
  GifImageBuilder* b = GifBuilderNew(mem.source());
  GifBuilderNoProgressive(b);
  XvtImage last = GifBuilderPump(b);
  int16_t* delays = nullptr;
  XvtImage* frames = GifBuilderTakeFrames(b, &delays);
  std::vector<XvtImage> out;
  if (frames) {
    for (XvtImage* f = frames; *f; ++f) out.push_back(*f);
    myfree(frames);
    myfree(delays);
  } else if (last) {
    out.push_back(last);
  }
  GifBuilderDelete(b);
  return out;
}

inline XvtImage Decode(const std::string& reader, const std::vector<unsigned char>& b) {
  const unsigned char* d = b.data();
  const size_t n = b.size();
  if (reader == "jpeg") return JpegReadMemory(d, n);
  if (reader == "png") return PngReadMemory(d, n);
  if (reader == "tiff") return TiffReadMemory(d, n);
  if (reader == "bmp") return BmpReadMemory(d, n);
  if (reader == "xbm") return XbmReadMemory(d, n);
  if (reader == "pnm") return PnmReadMemory(d, n);
  if (reader == "sun") return SunRasterReadMemory(d, n);
  if (reader == "sgi") return SgiReadMemory(d, n);
  return nullptr;
}

// Differences between an image and a reference where the reference is not
// transparent: the number of pixels off by more than `tolerance`, with the
// first described in *first.
inline int Compare(XvtImage im, const Rgba& ref, int tolerance, std::string* first) {
  short w = 0, h = 0;
  xvt_image_get_dimensions(im, &w, &h);
  if (w != ref.width || h != ref.height) {
    *first = "size " + std::to_string(w) + "x" + std::to_string(h) + " against " + std::to_string(ref.width) + "x" +
             std::to_string(ref.height);
    return -1;
  }
  int bad = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = &ref.pixels[(static_cast<size_t>(y) * w + x) * 4];
      if (p[3] == 0) continue;
      const XvtColor c = xvt_image_get_pixel(im, static_cast<short>(x), static_cast<short>(y));
      const int dr = std::abs(static_cast<int>((c >> 16) & 0xFF) - p[0]);
      const int dg = std::abs(static_cast<int>((c >> 8) & 0xFF) - p[1]);
      const int db = std::abs(static_cast<int>(c & 0xFF) - p[2]);
      if (dr > tolerance || dg > tolerance || db > tolerance) {
        if (!bad++) {
          char buf[160];
          std::snprintf(buf, sizeof buf, "(%d,%d) ours %06X, theirs %02X%02X%02X", x, y, c & 0xFFFFFF, p[0], p[1], p[2]);
          *first = buf;
        }
      }
    }
  return bad;
}

}  // namespace imgtest

namespace imgtest {

// Pillow's decode of a file (frame `frame`).
inline bool PillowDecode(const std::string& file, Rgba* out, int frame = -1) {
  const std::string ref = file + ".pil";
  std::string cmd = Python() + " " + BRELVO_IMAGES_ORACLE + " decode " + file + " " + ref;
  if (frame >= 0) cmd += " " + std::to_string(frame);
  return std::system(cmd.c_str()) == 0 && ReadRef(ref, out);
}

// ImageMagick's coalesced frame `frame` of an animation (every frame on the
// whole canvas, transparent where nothing shows).
inline bool MagickCoalesced(const std::string& file, int frame, Rgba* out) {
  const std::string ref = file + ".coalesced";
  const std::string cmd =
      Python() + " " + BRELVO_IMAGES_ORACLE + " coalesce " + file + " " + ref + " " + std::to_string(frame);
  return std::system(cmd.c_str()) == 0 && ReadRef(ref, out);
}

inline std::string TempDir() {
  std::string d = std::string(BRELVO_BINARY_DIR) + "/tests/images/tmp" + std::to_string(getpid());
  std::system(("mkdir -p " + d).c_str());
  return d;
}

// Rows y0..y1 of two images hold the same pixels.
inline bool SameRows(XvtImage a, XvtImage b, int y0, int y1) {
  short w = 0, h = 0, w2 = 0, h2 = 0;
  xvt_image_get_dimensions(a, &w, &h);
  xvt_image_get_dimensions(b, &w2, &h2);
  if (w != w2 || h != h2) return false;
  for (int y = y0; y < y1 && y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (xvt_image_get_pixel(a, static_cast<short>(x), static_cast<short>(y)) !=
          xvt_image_get_pixel(b, static_cast<short>(x), static_cast<short>(y)))
        return false;
  return true;
}

}  // namespace imgtest
