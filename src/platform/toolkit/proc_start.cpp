// Starting other programs with argument vectors, and playing sounds.
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <string>

#include "platform/toolkit/xvt_proc.h"

namespace {

QString programPath(const char* program) {
  if (!program || !*program) return QString();
  const QString p = QString::fromLocal8Bit(program);
  if (p.contains('/')) {
    QFileInfo fi(p);
    return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
  }
  return QStandardPaths::findExecutable(p);
}

QStringList argList(const char* const* args) {
  QStringList list;
  for (int k = 0; args && args[k]; ++k) list << QString::fromLocal8Bit(args[k]);
  return list;
}

std::string soundPlayer;
bool soundPlayerSet = false;

}  // namespace

bool xvt_proc_find(const char* program) { return !programPath(program).isEmpty(); }

bool xvt_proc_start(const char* program, const char* const* args) {
  const QString path = programPath(program);
  if (path.isEmpty()) return false;
  return QProcess::startDetached(path, argList(args));
}

bool xvt_proc_run(const char* program, const char* const* args, int timeout_ms, int* status) {
  const QString path = programPath(program);
  if (path.isEmpty()) return false;
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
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

bool xvt_proc_run_to_file(const char* program, const char* const* args, const char* out_path, int timeout_ms,
                          int* status) {
  const QString path = programPath(program);
  if (path.isEmpty() || !out_path || !*out_path) return false;
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardInputFile(QProcess::nullDevice());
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
