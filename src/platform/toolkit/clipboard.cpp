// The clipboard: Windows-1252 text with CR LF inside, Unicode with LF on
// the system's clipboard (plain text and HTML source, text/html); private
// formats byte for byte under MIME types of our own.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <QMimeData>

#include <cstring>
#include <list>
#include <map>
#include <string>

#include "platform/toolkit/cp1252.h"
#include "platform/toolkit/win_internal.h"
#include "platform/toolkit/xvt_cb.h"
#include "platform/toolkit/xvt_image.h"

namespace {

// Runs one clipboard session at a time, for writing or for reading, between xvtk_cb_open and
// xvtk_cb_close. Writing gathers text, HTML and private formats in the pending variables, and
// closing hands them to Qt as one QMimeData. Reading asks the system clipboard anew on each call
// and converts text to Windows-1252 with CR LF. Buffers given to the caller live in one shared
// list that closing empties. Data calls made in the wrong mode return a failure value.
enum class Mode { Closed, Writing, Reading };
Mode mode = Mode::Closed;
std::map<std::string, QByteArray> pending;  // MIME type -> bytes, for the writing session
bool pendingText = false;
QString pendingTextValue;
bool pendingHtml = false;
QString pendingHtmlValue;
// A std::list never moves its elements, so pointers handed out earlier stay valid while more
// blocks are added.
std::list<std::string> blocks;  // handed out by alloc_data and get_data; freed at close

// "application/x-brelvo-" followed by the format's name; a name must be one
// to four printable ASCII characters.
bool PrivateMime(const char* name, std::string* mime) {
  if (!name) return false;
  const size_t n = std::strlen(name);
  if (n == 0 || n > 4) return false;
  for (size_t i = 0; i < n; ++i)
    if (name[i] <= 0x20 || name[i] >= 0x7F || name[i] == '/') return false;
  *mime = std::string("application/x-brelvo-") + name;
  return true;
}

// Drops a CR only when an LF follows directly: "a\r\nb" becomes "a\nb", while the lone CR in
// "a\rb" stays.
QString TextToSystem(const char* data, long size) {
  // The trailing NUL of a C text is not part of it.
  while (size > 0 && data[size - 1] == '\0') --size;
  std::string s(data, static_cast<size_t>(size));
  std::string lf;
  lf.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    lf.push_back(s[i]);
  }
  // The length is passed along, so a NUL inside the text is converted like any other byte instead
  // of ending it.
  return cp1252::ToQString(lf.data(), static_cast<ptrdiff_t>(lf.size()));
}

// An LF that already follows a CR gets no second one: "a\nb\r\nc" becomes "a\r\nb\r\nc".
// Characters that Windows-1252 lacks arrive here as '?'.
std::string TextFromSystem(const QString& text) {
  const std::string bytes = cp1252::FromQString(text);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  // Runs up to each line feed go whole; a bare line feed gets its return.
  size_t from = 0;
  for (size_t nl = bytes.find('\n'); nl != std::string::npos; nl = bytes.find('\n', nl + 1)) {
    out.append(bytes, from, nl - from);
    if (nl == 0 || bytes[nl - 1] != '\r') out.push_back('\r');
    // The next run starts at the line feed itself, so the LF is copied after the CR just added.
    from = nl;
  }
  out.append(bytes, from, std::string::npos);
  return out;
}

// The pointer is taken only once the string sits in the list, because moving a short string can
// change the address of its bytes.
char* Keep(std::string bytes) {
  blocks.push_back(std::move(bytes));
  return blocks.back().data();
}

}  // namespace

bool xvtk_cb_open(bool for_writing) {
  if (mode != Mode::Closed || !app_ensure_qt()) return false;
  mode = for_writing ? Mode::Writing : Mode::Reading;
  pending.clear();
  pendingText = false;
  pendingTextValue.clear();
  pendingHtml = false;
  pendingHtmlValue.clear();
  return true;
}

void xvtk_cb_close() {
  // A writing session that put nothing leaves the system clipboard as it was. Putting an empty
  // text still replaces it, since the flag counts and not the length.
  if (mode == Mode::Writing && (pendingText || pendingHtml || !pending.empty())) {
    auto* md = new QMimeData;
    if (pendingText) md->setText(pendingTextValue);
    if (pendingHtml) md->setHtml(pendingHtmlValue);
    for (auto& [mime, bytes] : pending) md->setData(QString::fromStdString(mime), bytes);
    // The clipboard takes ownership of md, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(md);
  }
  mode = Mode::Closed;
  pending.clear();
  pendingText = false;
  pendingTextValue.clear();
  pendingHtml = false;
  pendingHtmlValue.clear();
  // Pointers from xvtk_cb_alloc_data and xvtk_cb_get_data dangle from here on; callers must copy
  // what they need before closing.
  blocks.clear();
}

char* xvtk_cb_alloc_data(long size) {
  if (mode != Mode::Writing || size < 0) return nullptr;
  // One zero byte more than asked, so a text that fills the block is still terminated and size 0
  // still gives a usable pointer.
  return Keep(std::string(static_cast<size_t>(size) + 1, '\0'));
}

// The bytes are copied during the call, and putting a format again replaces the earlier value.
bool xvtk_cb_put_data(int format, const char* name, long size, const char* data) {
  if (mode != Mode::Writing || size < 0 || (!data && size > 0)) return false;
  if (format == CB_TEXT) {
    pendingText = true;
    pendingTextValue = TextToSystem(data ? data : "", size);
    return true;
  }
  if (format == CB_HTML) {
    pendingHtml = true;
    pendingHtmlValue = TextToSystem(data ? data : "", size);
    return true;
  }
  std::string mime;
  if (format != CB_APPL || !PrivateMime(name, &mime)) return false;
  pending[mime] = QByteArray(data ? data : "", static_cast<qsizetype>(size));
  return true;
}

namespace {
// The clipboard's picture as Qt has it, or a null image.
QImage PictureOf(const QMimeData* md) {
  if (!md) return QImage();
  if (md->hasImage()) {
    QImage q = qvariant_cast<QImage>(md->imageData());
    if (!q.isNull()) return q;
  }
  // Reached when Qt offers no ready image; the first listed type whose bytes decode wins.
  for (const char* type : {"image/png", "image/bmp", "image/x-bmp", "image/jpeg", "image/gif"}) {
    const QString m = QString::fromLatin1(type);
    if (!md->hasFormat(m)) continue;
    QImage q = QImage::fromData(md->data(m));
    if (!q.isNull()) return q;
  }
  return QImage();
}
}  // namespace

XvtImage xvtk_cb_get_picture() {
  if (mode != Mode::Reading) return nullptr;
  QImage q = PictureOf(QGuiApplication::clipboard()->mimeData());
  // The size is tested before the casts to short and before the XvtImage is allocated.
  if (q.isNull() || q.width() > XVT_IMAGE_MAX_SIDE || q.height() > XVT_IMAGE_MAX_SIDE) return nullptr;
  if (!xvt_image_budget_fits(xvt_image_bytes_for(XVT_IMAGE_RGB, q.width(), q.height()))) return nullptr;
  XvtImage im = xvt_image_create(XVT_IMAGE_RGB, static_cast<short>(q.width()), static_cast<short>(q.height()), 0);
  if (!im) return nullptr;
  // Transparent parts of a copied picture show on white, as it was shown.
  if (q.hasAlphaChannel()) {
    QImage flat(q.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter p(&flat);
    p.drawImage(0, 0, q);
    p.end();
    q = flat;
  }
  q = q.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < q.height(); ++y) {
    const auto* from = reinterpret_cast<const uint32_t*>(q.constScanLine(y));
    auto* to = reinterpret_cast<uint32_t*>(xvt_image_get_scanline(im, static_cast<short>(y)));
    if (!to) break;
    // Format_RGB32 keeps 0xFF in the top byte; the mask removes it, so 0xFF336699 is stored as
    // 0x336699.
    for (int x = 0; x < q.width(); ++x) to[x] = from[x] & 0xFFFFFFu;
  }
  return im;
}

bool xvtk_cb_has_format(int format, const char* name) {
  if (mode != Mode::Reading) return false;
  const QMimeData* md = QGuiApplication::clipboard()->mimeData();
  if (!md) return false;
  // The picture is really decoded to answer, so data that cannot be read counts as absent.
  if (format == CB_PICT) return !PictureOf(md).isNull();
  if (format == CB_TEXT) return md->hasText();
  if (format == CB_HTML) return md->hasHtml();
  std::string mime;
  if (format != CB_APPL || !PrivateMime(name, &mime)) return false;
  return md->hasFormat(QString::fromStdString(mime));
}

char* xvtk_cb_get_data(int format, const char* name, long* size) {
  if (size) *size = 0;
  if (mode != Mode::Reading) return nullptr;
  const QMimeData* md = QGuiApplication::clipboard()->mimeData();
  if (!md) return nullptr;
  std::string bytes;
  if (format == CB_TEXT) {
    if (!md->hasText()) return nullptr;
    bytes = TextFromSystem(md->text());
  } else if (format == CB_HTML) {
    if (!md->hasHtml()) return nullptr;
    bytes = TextFromSystem(md->html());
  } else {
    std::string mime;
    if (format != CB_APPL || !PrivateMime(name, &mime)) return nullptr;
    const QString m = QString::fromStdString(mime);
    if (!md->hasFormat(m)) return nullptr;
    const QByteArray a = md->data(m);
    bytes.assign(a.constData(), static_cast<size_t>(a.size()));
  }
  // The size leaves out the terminating NUL that follows the bytes in the block.
  if (size) *size = static_cast<long>(bytes.size());
  return Keep(std::move(bytes));
}
