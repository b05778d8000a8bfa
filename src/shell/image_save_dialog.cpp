#include "shell/image_save_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/encoding.h"
#include "base/url.h"
#include "crud/mime.h"
#include "images/image.h"
#include "images/writers.h"
#include "platform/toolkit/xvt_image.h"
#include "shell/location_chooser.h"
#include "shell/location_options.h"
#include "shell/messages.h"

namespace {

struct ImageSaveRecord {
  ImageSaveOwner about;  // first: the chooser reads it
  ImageObject* image = nullptr;
  bool saved = false;
};

bool TrueColourImage(ImageObject* image) {
  return image && image->image && xvt_image_get_format(image->image) == XVT_IMAGE_RGB;
}

bool KnownWebType(const std::string& path) {
  const char* t = path.empty() ? nullptr : mime_type_of(path.c_str());
  if (!t) return false;
  const std::string type = t;
  const size_t slash = path.rfind('/');
  if (path.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) return false;
  return type == "image/gif" || type == "image/jpeg" || type == "image/png" || type == "image/x-png";
}

int ImageSaveChosen(void* owner, const char* path, LocationRequest* r) {
  auto* rec = static_cast<ImageSaveRecord*>(owner);
  if (!rec || !path || !*path) return 1;
  const std::string local = is_url(path) ? std::string(path) : std::string(url_unescape(path) ? url_unescape(path) : path);
  // A file there is replaced only when the user says so (unknown on a
  // server folder not listed: the upload answers for itself).
  if (PathExists(local.c_str()) == 1 && AskFileExists(local.c_str()) != 1) return 0;
  ImageSaveFormatGuess(r, local.c_str());
  // The writers make the file beside the target and rename it over, so a
  // failed write leaves an old file as it was; they say why themselves.
  if (!ImageSaveAs(rec->image, local.c_str(), r->format, (r->flags & kLocProgressive) != 0, r->quality,
                   (r->flags & kLocDither) != 0))
    return 0;
  rec->saved = true;
  return 1;
}

}  // namespace

std::string ImageSaveProposedName(const char* path, bool trueColour) {
  std::string out = path ? path : "";
  if (out.empty() || KnownWebType(out)) return out;
  const size_t slash = out.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = out.find('.', start);
  if (dot != std::string::npos) out.resize(dot);
  out += trueColour ? ".jpeg" : ".gif";
  return out;
}

int ImageSaveAsDialog(ImageObject* image, const char* currentPath) {
  if (!image) return 0;
  ImageSaveRecord rec;
  rec.image = image;
  rec.about.trueColour = TrueColourImage(image);
  const std::string name = ImageSaveProposedName(currentPath, rec.about.trueColour);
  char path[600] = {};
  LocationDlgOpen(&rec, 553, path, sizeof path, kLocImageSaveAs, ImageSaveChosen, name.c_str());
  return rec.saved ? 1 : 0;
}
