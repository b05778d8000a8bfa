// The file, colour and font choosers.
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QStringList>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/toolkit/cp1252.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_dm_choose.h"

namespace {

XvtChooserScript chooserScript = nullptr;

// Asks the script, or in tests without one the box script, or the user.
// Returns the result code and the answer text (empty for the user path).
int scripted(const char* kind, const char* prompt, std::string* answer, bool* handled) {
  *handled = true;
  if (chooserScript) return chooserScript(kind, prompt ? prompt : "", answer);
  if (xvt_dm_get_script()) {
    XvtModalBox box;
    box.kind = XvtBoxKind::Ask;
    box.title = "Choose";
    box.text = prompt ? prompt : "";
    box.buttons[0] = "OK";
    box.buttons[1] = "Cancel";
    box.nbuttons = 2;
    return xvt_dm_run_box(box) == 1 ? XVT_FL_FAILED : XVT_FL_CANCEL;
  }
  *handled = false;
  return XVT_FL_CANCEL;
}

QString filterFor(const char* type) {
  if (!type || !*type || std::strcmp(type, "exe") == 0) return QString();
  std::string ext = type[0] == '.' ? type + 1 : type;
  return QString("*.%1").arg(QString::fromLocal8Bit(ext.c_str()));
}

int putPath(const std::string& path, char* buf, int size) {
  if (!buf || size < 1) return XVT_FL_FAILED;
  buf[0] = '\0';
  if (path.empty()) return XVT_FL_FAILED;
  if (path.size() + 1 > static_cast<size_t>(size)) return XVT_FL_FAILED;  // never a cut-off path
  std::memcpy(buf, path.c_str(), path.size() + 1);
  return XVT_FL_OK;
}

int fileChooser(bool save, const char* type, const char* prompt, const char* dir, const char* name, char* buf,
                int size) {
  std::string answer;
  bool handled = false;
  int r = scripted(save ? "save" : "open", prompt, &answer, &handled);
  if (handled) {
    if (r != XVT_FL_OK) {
      if (buf && size > 0) buf[0] = '\0';
      return r;
    }
    return putPath(answer, buf, size);
  }
  QString start = dir ? cp1252::ToQString(dir) : QDir::currentPath();
  if (save && name && *name) start = QDir(start).filePath(cp1252::ToQString(name));
  const QString title = cp1252::ToQString(prompt ? prompt : "");
  const QString chosen = save ? QFileDialog::getSaveFileName(nullptr, title, start, filterFor(type))
                              : QFileDialog::getOpenFileName(nullptr, title, start, filterFor(type));
  if (chosen.isEmpty()) {
    if (buf && size > 0) buf[0] = '\0';
    return XVT_FL_CANCEL;
  }
  return putPath(cp1252::FromQString(QFileInfo(chosen).absoluteFilePath()), buf, size);
}

}  // namespace

void xvt_dm_set_chooser_script(XvtChooserScript script) { chooserScript = script; }

int xvt_dm_post_file_open(const char* type, const char* prompt, const char* dir, char* buf, int size) {
  return fileChooser(false, type, prompt, dir, nullptr, buf, size);
}

int xvt_dm_post_file_save(const char* type, const char* prompt, const char* dir, const char* name, char* buf,
                          int size) {
  return fileChooser(true, type, prompt, dir, name, buf, size);
}

int xvt_dm_post_file_save_format(const char* prompt, const char* dir, const char* name, const char* const* formats,
                                 int count, int* format, char* buf, int size) {
  if (!format) return XVT_FL_FAILED;
  std::string answer;
  bool handled = false;
  int r = scripted("save", prompt, &answer, &handled);
  if (handled) {
    if (r != XVT_FL_OK) {
      if (buf && size > 0) buf[0] = '\0';
      return r;
    }
    const size_t tab = answer.find('\t');
    if (tab != std::string::npos && tab > 0 && answer.find_first_not_of("0123456789") == tab) {
      const int row = std::atoi(answer.substr(0, tab).c_str());
      if (row >= count) return XVT_FL_FAILED;
      *format = row;
      answer = answer.substr(tab + 1);
    }
    return putPath(answer, buf, size);
  }
  QStringList filters;
  for (int i = 0; i < count; ++i) filters << cp1252::ToQString(formats[i] ? formats[i] : "");
  QString selected = *format >= 0 && *format < count ? filters[*format] : QString();
  QString start = dir ? cp1252::ToQString(dir) : QDir::currentPath();
  if (name && *name) start = QDir(start).filePath(cp1252::ToQString(name));
  const QString chosen = QFileDialog::getSaveFileName(nullptr, cp1252::ToQString(prompt ? prompt : ""), start,
                                                      filters.join(";;"), &selected);
  if (chosen.isEmpty()) {
    if (buf && size > 0) buf[0] = '\0';
    return XVT_FL_CANCEL;
  }
  const int row = static_cast<int>(filters.indexOf(selected));
  if (row >= 0) *format = row;
  return putPath(cp1252::FromQString(QFileInfo(chosen).absoluteFilePath()), buf, size);
}

bool xvt_dm_post_color_sel(XvtColor* color) {
  if (!color) return false;
  std::string answer;
  bool handled = false;
  int r = scripted("color", "Color", &answer, &handled);
  if (handled) {
    unsigned v = 0;
    if (r != XVT_FL_OK || answer.size() != 7 || answer[0] != '#' || std::sscanf(answer.c_str() + 1, "%6x", &v) != 1)
      return false;
    *color = v & 0xFFFFFFu;
    return true;
  }
  QColor c = QColorDialog::getColor(QColor::fromRgb(*color & 0xFFFFFFu));
  if (!c.isValid()) return false;
  *color = static_cast<XvtColor>(c.rgb() & 0xFFFFFFu);
  return true;
}

bool xvt_dm_post_font_sel(XvtFont font) {
  if (!font) return false;
  std::string answer;
  bool handled = false;
  int r = scripted("font", "Font", &answer, &handled);
  if (handled) {
    size_t blank = answer.rfind(' ');
    if (r != XVT_FL_OK || blank == std::string::npos || blank == 0) return false;
    long points = std::strtol(answer.c_str() + blank + 1, nullptr, 10);
    if (points <= 0) return false;
    xvt_font_set_family(font, answer.substr(0, blank).c_str());
    xvt_font_set_size(font, points);
    return true;
  }
  char family[128] = "";
  xvt_font_get_family(font, family, sizeof family);
  bool ok = false;
  QFont chosen = QFontDialog::getFont(&ok, QFont(QString::fromUtf8(family), static_cast<int>(xvt_font_get_size(font))));
  if (!ok) return false;
  xvt_font_set_family(font, chosen.family().toUtf8().constData());
  xvt_font_set_size(font, chosen.pointSize() > 0 ? chosen.pointSize() : 10);
  return true;
}
