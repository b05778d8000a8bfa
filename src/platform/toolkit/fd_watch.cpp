// Descriptor watches over Qt's socket notifiers.
#include <QSocketNotifier>

#include <map>

#include "platform/toolkit/win_internal.h"
#include "platform/toolkit/xvt_fdwatch.h"

namespace {

struct Watch {
  QSocketNotifier* notifier = nullptr;
  XvtFdReady ready = nullptr;
  void* user = nullptr;
  int fd = -1;
};

std::map<long, Watch> watches;
long nextId = 1;
long calling = 0;  // the watch whose callback runs now

}  // namespace

long xvtk_fd_watch(int fd, bool write, XvtFdReady ready, void* user) {
  if (fd < 0 || !ready || !app_ensure_qt()) return 0;
  const long id = nextId++;
  auto* n = new QSocketNotifier(fd, write ? QSocketNotifier::Write : QSocketNotifier::Read);
  watches[id] = Watch{n, ready, user, fd};
  QObject::connect(n, &QSocketNotifier::activated, [id] {
    auto it = watches.find(id);
    if (it == watches.end()) return;
    const Watch w = it->second;
    const long outer = calling;
    calling = id;
    w.ready(w.fd, w.user);
    calling = outer;
  });
  return id;
}

void xvtk_fd_watch_enable(long id, bool on) {
  auto it = watches.find(id);
  if (it != watches.end()) it->second.notifier->setEnabled(on);
}

bool xvtk_fd_watch_enabled(long id) {
  auto it = watches.find(id);
  return it != watches.end() && it->second.notifier->isEnabled();
}

void xvtk_fd_watch_remove(long id) {
  auto it = watches.find(id);
  if (it == watches.end()) return;
  QSocketNotifier* n = it->second.notifier;
  watches.erase(it);
  // The descriptor is about to be closed: stop watching it now; inside the
  // notifier's own signal it is freed once the signal has returned.
  n->setEnabled(false);
  if (id == calling)
    n->deleteLater();
  else
    delete n;
}

int xvtk_fd_watch_count() { return static_cast<int>(watches.size()); }
