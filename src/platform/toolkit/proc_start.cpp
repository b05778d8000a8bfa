// Starting other programs with argument vectors, and playing sounds.
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <map>
#include <memory>
#include <string>

#include "platform/toolkit/xvt_proc.h"

namespace {

// Programs are looked up by path or on the search path, then started with an argument vector and
// no shell, in one of three ways: detached, waited for with a time limit, or tracked under a
// handle. Tracked programs sit in a map, and their output goes line by line to a callback as Qt
// signals arrive. Finishing a handle delivers what is left and removes it.
QString programPath(const char* program) {
  if (!program || !*program) return QString();
  const QString p = QString::fromLocal8Bit(program);
  if (p.contains('/')) {
    QFileInfo fi(p);
    return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
  }
  return QStandardPaths::findExecutable(p);
}

// The array must end with a null pointer; a null array means no arguments.
QStringList argList(const char* const* args) {
  QStringList list;
  for (int k = 0; args && args[k]; ++k) list << QString::fromLocal8Bit(args[k]);
  return list;
}

std::string soundPlayer;
// Kept apart from the name because an empty name is a setting too: it finds no program, so nothing
// plays. Passing null restores the search for a player.
bool soundPlayerSet = false;

}  // namespace

bool xvt_proc_find(const char* program) { return !programPath(program).isEmpty(); }

bool xvt_proc_start(const char* program, const char* const* args) {
  const QString path = programPath(program);
  if (path.isEmpty()) return false;
  // True means the program started; how it ends is not seen.
  return QProcess::startDetached(path, argList(args));
}

bool xvt_proc_run(const char* program, const char* const* args, int timeout_ms, int* status) {
  const QString path = programPath(program);
  if (path.isEmpty()) return false;
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(path, argList(args));
  // The limit applies to starting and to finishing separately, so 5000 can block for about 10
  // seconds, plus 1 for the kill.
  if (!p.waitForStarted(timeout_ms)) return false;
  if (!p.waitForFinished(timeout_ms)) {
    p.kill();
    p.waitForFinished(1000);
    return false;
  }
  // A non-zero exit code still returns true, with the code in status. A crash gives -1 and false;
  // earlier failures leave status untouched.
  if (status) *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return p.exitStatus() == QProcess::NormalExit;
}

bool xvt_proc_run_to_file(const char* program, const char* const* args, const char* out_path, int timeout_ms,
                          int* status) {
  const QString path = programPath(program);
  if (path.isEmpty() || !out_path || !*out_path) return false;
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardInputFile(QProcess::nullDevice());
  // Starting the program empties an existing file, and after a timeout the file may hold partial
  // output.
  p.setStandardOutputFile(QString::fromLocal8Bit(out_path), QIODevice::Truncate);
  p.start(path, argList(args));
  if (!p.waitForStarted(timeout_ms)) return false;
  if (!p.waitForFinished(timeout_ms)) {
    p.kill();
    p.waitForFinished(1000);
    return false;
  }
  if (status) *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return p.exitStatus() == QProcess::NormalExit;
}

bool xvt_proc_open_document(const char* path) {
  if (!path || !*path) return false;
  const char* args[] = {path, nullptr};
  return xvt_proc_start("xdg-open", args);
}

void xvt_sound_set_player(const char* program) {
  soundPlayerSet = program != nullptr;
  soundPlayer = program ? program : "";
}

bool xvt_sound_play(const char* path) {
  if (!path || !QFileInfo(QString::fromLocal8Bit(path)).isFile()) return false;
  if (soundPlayerSet) {
    const char* args[] = {path, nullptr};
    return xvt_proc_start(soundPlayer.c_str(), args);
  }
  // ALSA's player, else the sound server's; without either there is no sound.
  const char* alsa[] = {"-q", path, nullptr};
  if (xvt_proc_find("aplay")) return xvt_proc_start("aplay", alsa);
  const char* pulse[] = {path, nullptr};
  if (xvt_proc_find("paplay")) return xvt_proc_start("paplay", pulse);
  return false;
}

namespace {

struct Spawned {
  std::unique_ptr<QProcess> proc;
  XvtProcOutput out = nullptr;
  void* user = nullptr;
  QByteArray pending[2];  // an unfinished line of each stream
};

// References to map entries survive other insertions, and a handle that has gone is simply not
// found.
std::map<long, Spawned> spawned;
long nextHandle = 0;

// Moves what one stream has ready into its buffer and passes on each complete line. "ab\r\ncd"
// delivers "ab" and keeps "cd" until its newline comes, or until `all` asks for the rest.
void deliver(long handle, bool err, bool all) {
  auto it = spawned.find(handle);
  if (it == spawned.end()) return;
  Spawned& s = it->second;
  QByteArray& buf = s.pending[err ? 1 : 0];
  // readAll reads only the current channel, so it is chosen on each call.
  s.proc->setReadChannel(err ? QProcess::StandardError : QProcess::StandardOutput);
  buf += s.proc->readAll();
  qsizetype nl;
  while ((nl = buf.indexOf('\n')) >= 0) {
    QByteArray line = buf.left(nl);
    buf.remove(0, nl + 1);
    if (line.endsWith('\r')) line.chop(1);
    if (s.out) s.out(s.user, line.constData(), err);
  }
  if (all && !buf.isEmpty()) {
    if (s.out) s.out(s.user, buf.constData(), err);
    buf.clear();
  }
}

}  // namespace

long xvt_proc_spawn(const char* program, const char* const* args, XvtProcOutput out, void* user) {
  const QString path = programPath(program);
  if (path.isEmpty()) return 0;
  // Handles start at 1, leaving 0 to mean failure, and are not reused.
  const long handle = ++nextHandle;
  Spawned& s = spawned[handle];
  s.proc = std::make_unique<QProcess>();
  s.out = out;
  s.user = user;
  QProcess* p = s.proc.get();
  p->setStandardInputFile(QProcess::nullDevice());
  // The lambdas hold the handle, not a pointer, so deliver looks the entry up afresh each time.
  QObject::connect(p, &QProcess::readyReadStandardOutput, [handle] { deliver(handle, false, false); });
  QObject::connect(p, &QProcess::readyReadStandardError, [handle] { deliver(handle, true, false); });
  p->start(path, argList(args));
  if (!p->waitForStarted(5000)) {
    spawned.erase(handle);
    return 0;
  }
  return handle;
}

bool xvt_proc_alive(long handle) {
  auto it = spawned.find(handle);
  return it != spawned.end() && it->second.proc->state() != QProcess::NotRunning;
}

void xvt_proc_finish(long handle, int wait_ms) {
  auto it = spawned.find(handle);
  if (it == spawned.end()) return;
  QProcess* p = it->second.proc.get();
  // Gives a running program wait_ms to end by itself, then kills it.
  if (p->state() != QProcess::NotRunning && !p->waitForFinished(wait_ms)) {
    p->kill();
    p->waitForFinished(1000);
  }
  // Both streams are drained before the erase, since a last line without a newline is still in the
  // buffers.
  deliver(handle, false, true);
  deliver(handle, true, true);
  p->disconnect();
  spawned.erase(handle);
}
