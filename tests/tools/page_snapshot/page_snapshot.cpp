// Developer tool: lays a page out in an off-screen view and writes the drawn
// view as a PNG, so a reviewer can look at any page.
//
//   page_snapshot [--test-font] [--width=N] PAGE.html OUT.png [WIDTH]
//
// The width (--width=N, --width N or a third argument) defaults to 800 pixels; the picture is as tall as the laid-out page
// (at most 32000 pixels). --test-font measures and draws with the toolkit's
// deterministic test face, for pictures that do not depend on the installed
// fonts. Exits 1 on a missing or unreadable page, a bad width or an output
// that cannot be written (an existing OUT.png is then left as it was), giving
// the system's reason, 2 on a wrong command line; --help prints the usage
// and exits 0. Boxes the layout raises are printed, not shown.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "page_render.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_font.h"
#include "platform/toolkit/xvt_image.h"
#include "images/view_hooks.h"
#include "view/style.h"

// Leaks inside the system libraries the toolkit loads are theirs.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libQt6\nleak:libglib\nleak:libdbus\nleak:libgobject\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace {

// Pages larger than this are refused rather than read into memory.
constexpr long kMaxPageBytes = 64L * 1024 * 1024;

int PrintBox(const XvtModalBox& box) {
  std::fprintf(stderr, "page_snapshot: box \"%s: %s\"\n", box.title, box.text);
  return 1;
}

long Quiet(XvtWindow, XvtEvent*) { return 0; }

bool ReadPage(const char* path, std::string* out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "page_snapshot: cannot open %s: %s\n", path, std::strerror(errno));
    return false;
  }
  out->clear();
  char buf[65536];
  size_t n;
  bool ok = true;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    if (out->size() + n > static_cast<size_t>(kMaxPageBytes)) {
      std::fprintf(stderr, "page_snapshot: %s is larger than %ld bytes\n", path, kMaxPageBytes);
      ok = false;
      break;
    }
    out->append(buf, n);
  }
  if (ok && std::ferror(f)) {
    std::fprintf(stderr, "page_snapshot: cannot read %s: %s\n", path, std::strerror(errno));
    ok = false;
  }
  std::fclose(f);
  return ok;
}

bool ParseWidth(const char* text, int* width) {
  char* end = nullptr;
  errno = 0;
  long w = std::strtol(text, &end, 10);
  if (!*text || !end || *end || errno || w < page_render::kMinWidth || w > page_render::kMaxWidth) {
    std::fprintf(stderr, "page_snapshot: width \"%s\" is not a number from %d to %d\n", text,
                 page_render::kMinWidth, page_render::kMaxWidth);
    return false;
  }
  *width = static_cast<int>(w);
  return true;
}

constexpr const char* kUsage =
    "usage: page_snapshot [--test-font] [--width=N] PAGE.html OUT.png [WIDTH]\n"
    "Lays PAGE.html out N pixels wide (default 800) and writes the drawn page as OUT.png.\n"
    "  --test-font  measure and draw with the deterministic test face\n"
    "  --width=N    the width in pixels, %d to %d (also --width N, or a third argument)\n"
    "  --help       print this and exit\n";

int Usage(FILE* to, int status) {
  std::fprintf(to, kUsage, page_render::kMinWidth, page_render::kMaxWidth);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  bool testFont = false;
  const char* widthText = nullptr;
  const char* args[3] = {nullptr, nullptr, nullptr};
  int count = 0;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (options && a[0] == '-' && a[1]) {
      if (std::strcmp(a, "--") == 0) {
        options = false;
      } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
        return Usage(stdout, 0);
      } else if (std::strcmp(a, "--test-font") == 0) {
        testFont = true;
      } else if (std::strncmp(a, "--width=", 8) == 0) {
        widthText = a + 8;
      } else if (std::strcmp(a, "--width") == 0 && i + 1 < argc) {
        widthText = argv[++i];
      } else {
        std::fprintf(stderr, "page_snapshot: unknown option %s\n", a);
        return Usage(stderr, 2);
      }
    } else if (count < 3) {
      args[count++] = a;
    } else {
      count = 4;
    }
  }
  if (count < 2 || count > 3 || (count == 3 && widthText)) return Usage(stderr, 2);
  if (count == 3) widthText = args[2];
  int width = 800;
  if (widthText && !ParseWidth(widthText, &width)) return 1;
  std::string html;
  if (!ReadPage(args[0], &html)) return 1;

  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  xvtk_app_open(Quiet, "page_snapshot");
  xvt_dm_set_script(PrintBox);
  if (testFont) xvtk_font_set_test_override(true);
  StyleInit(nullptr);

  ImagesInstallHooks();

  // Images and links of the page resolve against its own absolute path.
  char* full = realpath(args[0], nullptr);
  page_render::Picture pic;
  std::string error;
  const bool rendered = page_render::Render(html, width, &pic, &error, full);
  std::free(full);
  if (!rendered) {
    std::fprintf(stderr, "page_snapshot: %s: %s\n", args[0], error.c_str());
    return 1;
  }
  if (pic.cut)
    std::fprintf(stderr, "page_snapshot: the page is %ld pixels high; the picture shows the first %d\n",
                 static_cast<long>(pic.layoutHeight), pic.height);
  errno = 0;
  const bool ok = xvtk_dwin_write_png(pic.pixmap, args[1]);
  xvt_vobj_destroy(pic.pixmap);
  if (!ok) {
    std::fprintf(stderr, "page_snapshot: cannot write %s: %s\n", args[1], std::strerror(errno));
    return 1;
  }
  return 0;
}
