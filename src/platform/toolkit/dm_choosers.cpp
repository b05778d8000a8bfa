// The file, colour and font choosers.
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/toolkit/cp1252.h"
#include "platform/toolkit/focus_return.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_dm_choose.h"

namespace {

// Null while no script is installed: scripted() then tries the box script, and after that each
// chooser opens its Qt dialog.
XvtChooserScript chooserScript = nullptr;

// Asks the script, or in tests without one the box script, or the user.
// Returns the result code and the answer text (empty for the user path).
int scripted(const char* kind, const char* prompt, std::string* answer, bool* handled) {
  xvt_dm_before_ask();  // every chooser passes here first
  *handled = true;
  // The chooser script comes before the box script. A null prompt reaches it as an empty string,
  // and whatever the caller put in answer beforehand is visible to it.
  if (chooserScript) return chooserScript(kind, prompt ? prompt : "", answer);
  // A box script can press a button but cannot supply a path, colour or font. So this branch
  // returns failed for result 1 and cancel otherwise, never OK, and callers do not go on to read
  // answer.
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
  // Callers test handled first and ignore this code when it is false.
  return XVT_FL_CANCEL;
}

// Both "txt" and ".txt" give "*.txt". Null, empty and "exe" give a null QString, which leaves the
// Qt dialog unfiltered.
QString filterFor(const char* type) {
  if (!type || !*type || std::strcmp(type, "exe") == 0) return QString();
  std::string ext = type[0] == '.' ? type + 1 : type;
  return QString("*.%1").arg(QString::fromLocal8Bit(ext.c_str()));
}

// Successful file choices, scripted or not, end here. The size must cover the terminator: a 9-byte
// path needs size 10, and with size 9 the call fails and leaves an empty string in buf.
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
  // Created only once no script has answered, and alive until the function returns, so it spans
  // the whole modal call.
  FocusReturn back;
  const QString chosen = save ? QFileDialog::getSaveFileName(nullptr, title, start, filterFor(type))
                              : QFileDialog::getOpenFileName(nullptr, title, start, filterFor(type));
  if (chosen.isEmpty()) {
    if (buf && size > 0) buf[0] = '\0';
    return XVT_FL_CANCEL;
  }
  // The length check in putPath applies to the converted bytes, not to the characters of the
  // QString.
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
  // Null options means the dialog gets no options group, and a scripted answer that carries an
  // options field is refused.
  return xvt_dm_post_file_save_options(prompt, dir, name, formats, count, format, nullptr, buf, size);
}

namespace {

// "images=N full applets base" as options; false for a word it does not know.
bool parseSaveOptions(const std::string& words, XvtSaveOptions* o) {
  // Parsed into a fresh value, so *o changes only on success and words left out take the struct's
  // defaults, not the caller's earlier settings. "images=2 base" sets images to 2 and useBase;
  // "images=3" is refused.
  XvtSaveOptions r;
  size_t i = 0;
  while (i < words.size()) {
    size_t j = words.find(' ', i);
    if (j == std::string::npos) j = words.size();
    const std::string w = words.substr(i, j - i);
    // Steps over the blank. After the last word this passes the end and stops the loop; doubled
    // blanks give an empty word, skipped below.
    i = j + 1;
    if (w.empty()) continue;
    if (w == "full") r.linksFull = true;
    else if (w == "applets") r.appletsFull = true;
    else if (w == "base") r.useBase = true;
    else if (w.size() == 8 && w.compare(0, 7, "images=") == 0 && w[7] >= '0' && w[7] <= '2') r.images = w[7] - '0';
    else return false;
  }
  *o = r;
  return true;
}

// The options group under the file list of a (non-native) save dialog.
struct SaveOptionsBox {
  // Qt owns these widgets: the box is a child of the dialog and the buttons are children of the
  // box. The pointers are good only while the dialog lives, so read() must run before it is
  // destroyed.
  QGroupBox* box = nullptr;
  // The index is the value of XvtSaveOptions::images: 0 none, 1 relative, 2 all. Sharing one
  // parent makes the radio buttons exclusive.
  QRadioButton* mode[3] = {};
  QCheckBox* full = nullptr;
  QCheckBox* applets = nullptr;
  QCheckBox* base = nullptr;

  void build(QFileDialog* dlg, const XvtSaveOptions& o) {
    box = new QGroupBox(QString::fromLatin1("Save Images / Frames"), dlg);
    auto* lay = new QGridLayout(box);
    const char* names[3] = {"&None", "&Relative", "&All "};
    for (int i = 0; i < 3; ++i) {
      mode[i] = new QRadioButton(QString::fromLatin1(names[i]), box);
      mode[i]->setChecked(o.images == i);
      lay->addWidget(mode[i], 0, i);
    }
    full = new QCheckBox(QString::fromLatin1("Relative Links to &Full URL"), box);
    applets = new QCheckBox(QString::fromLatin1("Relative &Java Applets to Full URL"), box);
    base = new QCheckBox(QString::fromLatin1("Use &Base when possible"), box);
    full->setChecked(o.linksFull);
    applets->setChecked(o.appletsFull);
    base->setChecked(o.useBase);
    lay->addWidget(full, 1, 0, 1, 3);
    lay->addWidget(applets, 2, 0, 1, 3);
    lay->addWidget(base, 3, 0, 1, 3);
    // With a grid layout the box takes a new last row across every column; any other layout just
    // gets it appended.
    if (auto* grid = qobject_cast<QGridLayout*>(dlg->layout())) {
      grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
    } else if (dlg->layout()) {
      dlg->layout()->addWidget(box);
    }
  }
  void read(XvtSaveOptions* o) const {
    for (int i = 0; i < 3; ++i)
      if (mode[i]->isChecked()) o->images = i;
    o->linksFull = full->isChecked();
    o->appletsFull = applets->isChecked();
    o->useBase = base->isChecked();
  }
};

}  // namespace

// *format is the preselected row on entry and the chosen row on return. A scripted answer is
// either a plain path or row, tab, path, optionally followed by another tab and option words.
int xvt_dm_post_file_save_options(const char* prompt, const char* dir, const char* name,
                                  const char* const* formats, int count, int* format, XvtSaveOptions* options,
                                  char* buf, int size) {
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
    // The part before the first tab counts as a row only if it is non-empty and all digits. With
    // three formats, "1", tab, "a.txt", tab, "images=2 full" stores row 1, path a.txt and those
    // options. Otherwise the whole answer is taken as the path and *format stays.
    if (tab != std::string::npos && tab > 0 && answer.find_first_not_of("0123456789") == tab) {
      const int row = std::atoi(answer.substr(0, tab).c_str());
      if (row >= count) return XVT_FL_FAILED;
      *format = row;
      answer = answer.substr(tab + 1);
      const size_t opts = answer.find('\t');
      if (opts != std::string::npos) {
        if (!options || !parseSaveOptions(answer.substr(opts + 1), options)) return XVT_FL_FAILED;
        // Cuts the option words off so that only the path reaches putPath.
        answer.resize(opts);
      }
    }
    return putPath(answer, buf, size);
  }
  QStringList filters;
  // A null entry still adds an empty filter, which keeps filter indexes equal to format rows.
  for (int i = 0; i < count; ++i) filters << cp1252::ToQString(formats[i] ? formats[i] : "");
  QString start = dir ? cp1252::ToQString(dir) : QDir::currentPath();
  if (name && *name) start = QDir(start).filePath(cp1252::ToQString(name));
  // Declared before dlg, so the dialog is destroyed first and this object last.
  FocusReturn back;
  QFileDialog dlg(nullptr, cp1252::ToQString(prompt ? prompt : ""), start);
  back.SetBox(&dlg);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setNameFilters(filters);
  if (*format >= 0 && *format < count) dlg.selectNameFilter(filters[*format]);
  if (name && *name) dlg.selectFile(start);
  SaveOptionsBox extra;
  if (options) {
    // The options only make sense for the first row (HTML).
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    // Needs the non-native setting above, because build() inserts the group into the dialog's own
    // widget layout.
    extra.build(&dlg, *options);
    // Index 0 is the first row; -1, a filter not in the list, shows the group too.
    extra.box->setVisible(filters.indexOf(dlg.selectedNameFilter()) <= 0);
    QObject::connect(&dlg, &QFileDialog::filterSelected,
                     [&](const QString& f) { extra.box->setVisible(filters.indexOf(f) <= 0); });
  }
  // Cancelling returns before *format and *options are written, so both keep the caller's values.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) {
    if (buf && size > 0) buf[0] = '\0';
    return XVT_FL_CANCEL;
  }
  // Found by text, so of two identical filters the first row is reported. If nothing matches,
  // *format is kept.
  const int row = static_cast<int>(filters.indexOf(dlg.selectedNameFilter()));
  if (row >= 0) *format = row;
  if (options) extra.read(options);
  return putPath(cp1252::FromQString(QFileInfo(dlg.selectedFiles().first()).absoluteFilePath()), buf, size);
}

namespace {

// The chooser's custom colours, kept for the program's run (white until chosen).
XvtColor customColours[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                              0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};

}  // namespace

XvtColor xvt_dm_custom_color(int i) { return i >= 0 && i < 16 ? customColours[i] : 0; }

bool xvt_dm_post_color_sel(XvtColor* color) {
  if (!color) return false;
  // A script finds the start colour in the answer.
  char start[8];
  // The mask limits the value to six hex digits, so '#', digits and terminator fill the 8 bytes
  // exactly; 255 becomes "#0000ff". A script that returns OK without touching the answer picks the
  // start colour.
  std::snprintf(start, sizeof start, "#%06x", static_cast<unsigned>(*color & 0xFFFFFFu));
  std::string answer = start;
  bool handled = false;
  int r = scripted("color", "Color", &answer, &handled);
  if (handled) {
    // Only seven characters beginning with '#' are accepted: "#ff8000" gives 0xFF8000. *color is
    // unchanged on refusal.
    unsigned v = 0;
    if (r != XVT_FL_OK || answer.size() != 7 || answer[0] != '#' || std::sscanf(answer.c_str() + 1, "%6x", &v) != 1)
      return false;
    *color = v & 0xFFFFFFu;
    return true;
  }
  FocusReturn back;
  QColorDialog dlg(QColor::fromRgb(*color & 0xFFFFFFu));
  back.SetBox(&dlg);
  // Qt keeps custom colours in one static set, so ours are loaded before the dialog runs.
  for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, QColor::fromRgb(customColours[i]));
  const bool chosen = dlg.exec() == QDialog::Accepted;
  // Copied back before the result is tested, so this happens after a cancel as well. The mask
  // drops the alpha byte that rgb() puts on top.
  for (int i = 0; i < 16; ++i) customColours[i] = static_cast<XvtColor>(QColorDialog::customColor(i).rgb() & 0xFFFFFFu);
  const QColor c = dlg.selectedColor();
  if (!chosen || !c.isValid()) return false;
  *color = static_cast<XvtColor>(c.rgb() & 0xFFFFFFu);
  return true;
}

// Changes the caller's font in place, and only when a choice was made.
bool xvt_dm_post_font_sel(XvtFont font) {
  if (!font) return false;
  std::string answer;
  bool handled = false;
  int r = scripted("font", "Font", &answer, &handled);
  if (handled) {
    // Splits at the last blank because family names may contain blanks: "Times New Roman 12" gives
    // "Times New Roman" and 12. A blank at position 0 would mean no family.
    size_t blank = answer.rfind(' ');
    if (r != XVT_FL_OK || blank == std::string::npos || blank == 0) return false;
    // Text without a leading number converts to 0 and is refused by the next test.
    long points = std::strtol(answer.c_str() + blank + 1, nullptr, 10);
    if (points <= 0) return false;
    xvt_font_set_family(font, answer.substr(0, blank).c_str());
    xvt_font_set_size(font, points);
    return true;
  }
  char family[128] = "";
  xvt_font_get_family(font, family, sizeof family);
  bool ok = false;
  FocusReturn back;
  QFont chosen = QFontDialog::getFont(&ok, QFont(QString::fromUtf8(family), static_cast<int>(xvt_font_get_size(font))));
  // getFont returns a font even on cancel, so only ok tells the two apart.
  if (!ok) return false;
  xvt_font_set_family(font, chosen.family().toUtf8().constData());
  // pointSize() is -1 for a font sized in pixels; 10 is used then.
  xvt_font_set_size(font, chosen.pointSize() > 0 ? chosen.pointSize() : 10);
  return true;
}
