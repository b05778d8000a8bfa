// The applet host's channel: starting the Java process (an argument vector,
// never a shell), the loopback connection it makes back, the messages sent
// to it and the replies read from it.
//
// Any program on this machine could connect to a loopback port, so the
// process is given a random token in its arguments and must send it back
// as its first line; a connection that does not is closed, and the host
// keeps waiting (bounded) for the one it started. Messages sent before the
// connection is made wait for it.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "applets/applets.h"
#include "applets/applets_internal.h"
#include "base/mem.h"
#include "crud/task.h"
#include "platform/net/sock.h"
#include "platform/toolkit/xvt_proc.h"
#include "view/view.h"

namespace {

AppletHostHooks hooks;

struct Host {
  int state = 0;         // 0 not started, 1 connected, -1 failed or broken
  bool closed = false;   // "Exit:" went out
  bool starting = false; // started, not yet connected
  int listener = -1;
  int sock = -1;
  long process = 0;
  std::string queued;    // sent during the connection wait
  std::string partial;   // a reply line a read cut
  std::string token;     // what the process must send back first
  uint32_t deadline = 0; // of the connection wait
  int candidate = -1;    // a connection whose token has not come yet
  std::string firstLine;
  bool readerAdded = false;
};
Host host;
int connectTimeoutMs = 20000;

std::vector<View*> viewIds;  // id - 1 -> view; null once the view is gone

std::string RandomToken() {
  std::random_device rd;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x%08x%08x%08x", rd(), rd(), rd(), rd());
  return buf;
}

void ProcessOutput(void*, const char* line, bool err) {
  DebugLog("Java %s: %s\n", err ? "stderr" : "stdout", line);
}

void StartFailed() {
  host.state = -1;
  if (host.process) {
    xvt_proc_finish(host.process, 0);
    host.process = 0;
  }
  host.queued.clear();
}

void WriteRaw(const std::string& text) {
  if (host.sock < 0) return;
  const long n = sock_write(host.sock, text.data(), static_cast<long>(text.size()));
  if (n < static_cast<long>(text.size())) {
    host.state = -1;
    if (hooks.errorBox) hooks.errorBox("IO error writing to Java process");
  }
}

}  // namespace

void AppletHostHooksInstall(const AppletHostHooks& h) { hooks = h; }
const AppletHostHooks& AppletHostHooksGet() { return hooks; }

std::string AppletJavaPath(const char* setting, const char* javaHome) {
  if (setting && *setting) return setting;
  if (javaHome && *javaHome) {
    std::string p = javaHome;
    if (p.back() != '/') p += '/';
    return p + "bin/java";
  }
  return "java";
}

std::vector<std::string> AppletCommandLine(const std::string& java, const std::vector<std::string>& options,
                                           int port, const std::string& token) {
  std::vector<std::string> argv{java};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(kAppletFactoryClass);
  argv.push_back(std::to_string(port));
  argv.push_back(token);
  return argv;
}

// Starts the process; its connection is taken by the reply reader, and
// what is sent meanwhile waits for it. The host never waits here: a send
// comes from inside a layout, which an event pumped meanwhile could start
// again over the same paragraphs.
void AppletHostStart() {
  std::vector<std::string> options;
  if (!hooks.javaOptions || !hooks.javaOptions(&options)) {
    DebugLog("Applets: no Java side in this program\n");
    host.state = -1;
    return;
  }
  int port = 0;
  host.listener = sock_listen(&port);
  if (host.listener < 0) {
    host.state = -1;
    return;
  }
  host.token = RandomToken();
  const std::string java = AppletJavaPath(hooks.javaSetting ? hooks.javaSetting() : nullptr, std::getenv("JAVA_HOME"));
  const std::vector<std::string> argv = AppletCommandLine(java, options, port, host.token);
  std::vector<const char*> args;
  for (size_t i = 1; i < argv.size(); ++i) args.push_back(argv[i].c_str());
  args.push_back(nullptr);
  host.process = xvt_proc_spawn(java.c_str(), args.data(), ProcessOutput, nullptr);
  if (!host.process) {
    DebugLog("Applets: could not start %s\n", java.c_str());
    host.state = -1;
    return;
  }
  host.starting = true;
  host.deadline = get_ticks() + static_cast<uint32_t>(connectTimeoutMs);
  if (!host.readerAdded) {
    IdleTaskAdd(AppletReplyReader, nullptr);
    host.readerAdded = true;
  }
}

namespace {

// The connection wait, one step a tick: a new connection must send the
// token as its first line; then what was queued goes out.
void ConnectStep() {
  if (static_cast<int32_t>(host.deadline - get_ticks()) <= 0 || !xvt_proc_alive(host.process)) {
    DebugLog("Applets: the Java process did not connect\n");
    if (host.candidate >= 0) sock_close(host.candidate);
    host.candidate = -1;
    host.starting = false;
    StartFailed();
    return;
  }
  if (host.candidate < 0) {
    if (!sock_readable(host.listener)) return;
    host.candidate = sock_accept(host.listener, nullptr);
    host.firstLine.clear();
    if (host.candidate < 0) return;
  }
  char c[256];
  long n;
  while ((n = sock_recv(host.candidate, c, sizeof c)) > 0) host.firstLine.append(c, static_cast<size_t>(n));
  const size_t nl = host.firstLine.find('\n');
  bool bad = n == 0 || n == -1 || host.firstLine.size() > 200;
  if (nl != std::string::npos) {
    std::string first = host.firstLine.substr(0, nl);
    if (!first.empty() && first.back() == '\r') first.pop_back();
    bad = first != "Token: " + host.token;
    if (!bad) {
      // Anything after the token line is a reply already.
      host.partial = host.firstLine.substr(nl + 1);
      host.sock = host.candidate;
      host.candidate = -1;
      host.starting = false;
      host.state = 1;
      std::string queued;
      queued.swap(host.queued);
      if (!queued.empty()) WriteRaw(queued);
      return;
    }
  }
  if (bad) {
    DebugLog("Applets: a connection without our token was closed\n");
    sock_close(host.candidate);
    host.candidate = -1;
  }
}

}  // namespace

void AppletSend(const char* text) {
  if (!text || host.closed || host.state == -1) return;
  if (host.state == 0) {
    if (!host.starting) AppletHostStart();
    // Until the process has connected, messages wait for it.
    if (host.starting) {
      DebugLog("To Java (waiting): %s", text);
      host.queued += text;
      return;
    }
    if (host.state != 1) return;
  }
  DebugLog("To Java: %s", text);
  WriteRaw(text);
}

// ---- Ids ------------------------------------------------------------------------

uint32_t AppletViewId(View* view) {
  for (size_t i = 0; i < viewIds.size(); ++i)
    if (viewIds[i] == view) return static_cast<uint32_t>(i + 1);
  for (size_t i = 0; i < viewIds.size(); ++i)
    if (!viewIds[i]) {
      viewIds[i] = view;
      return static_cast<uint32_t>(i + 1);
    }
  viewIds.push_back(view);
  return static_cast<uint32_t>(viewIds.size());
}

View* AppletViewOfId(uint32_t id) {
  if (id == 0 || id > viewIds.size()) return nullptr;
  View* v = viewIds[id - 1];
  return v && v->kind == kViewKind ? v : nullptr;
}

void AppletViewForget(View* view) {
  for (View*& v : viewIds)
    if (v == view) v = nullptr;
}

// ---- Replies ------------------------------------------------------------------------

namespace {

bool ReadInteger(const std::string& word, long* out) {
  if (word.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(word.c_str(), &end, 0);
  if (!end || *end) return false;
  *out = v;
  return true;
}

bool KeywordIs(const std::string& word, const char* keyword) { return strcasecmp(word.c_str(), keyword) == 0; }

void HandleLine(const std::string& line) {
  DebugLog("From Java: %s\n", line.c_str());
  size_t p = 0;
  auto skipBlank = [&] {
    while (p < line.size() && std::isspace(static_cast<unsigned char>(line[p]))) ++p;
  };
  auto word = [&] {
    const size_t start = p;
    while (p < line.size() && !std::isspace(static_cast<unsigned char>(line[p]))) ++p;
    return line.substr(start, p - start);
  };
  skipBlank();
  const std::string keyword = word();
  skipBlank();
  const std::string id = word();
  skipBlank();
  const std::string args = line.substr(p);
  long number = 0;
  if (ReadInteger(id, &number)) {
    if (View* view = AppletViewOfId(static_cast<uint32_t>(number))) {
      if (KeywordIs(keyword, "Status:")) {
        if (hooks.setStatus) hooks.setStatus(view, args.c_str());
        return;
      }
      if (KeywordIs(keyword, "Page:")) {
        View* shown = hooks.currentViewOf ? hooks.currentViewOf(view) : view;
        AppletShowPage(shown ? shown : view, args.c_str());
        return;
      }
      if (KeywordIs(keyword, "Resize:")) {
        long v[3];
        int n = 0;
        char* s = const_cast<char*>(args.c_str());
        while (n < 3) {
          char* end = nullptr;
          v[n] = std::strtol(s, &end, 0);
          if (end == s) break;
          ++n;
          s = end;
        }
        if (n == 3) {
          AppletResize(view, static_cast<uint32_t>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]));
          return;
        }
      }
    }
  } else if (id.size() > 1 && id[0] == '~' && ReadInteger(id.substr(1), &number)) {
    AppletDetachedReply(line);
  } else if (KeywordIs(keyword, "Sync:")) {
    return;
  }
  DebugLog("Not handled: %s\n", line.c_str());
}

}  // namespace

void AppletHandleReplies(const char* bytes, size_t length) {
  host.partial.append(bytes, length);
  size_t start = 0;
  std::string& buf = host.partial;
  while (start < buf.size()) {
    const size_t end = buf.find_first_of("\r\n", start);
    if (end == std::string::npos) break;  // carried to the next piece
    std::string line = buf.substr(start, end - start);
    start = end;
    while (start < buf.size() && (buf[start] == '\r' || buf[start] == '\n')) ++start;
    if (!line.empty()) HandleLine(line);
  }
  buf.erase(0, start);
}

void AppletReplyReader(void*) {
  if (host.starting && !host.closed) ConnectStep();
  if (host.state != 1 || host.sock < 0) return;
  // Lines already read with the token come first.
  if (!host.partial.empty()) AppletHandleReplies("", 0);
  char buf[2000];
  for (;;) {
    const long n = sock_recv(host.sock, buf, 1999);
    if (n > 0) {
      AppletHandleReplies(buf, static_cast<size_t>(n));
      if (host.state != 1 || host.sock < 0) return;
      continue;
    }
    if (n == 0 || n == -1) {
      // The process went away: its applets stay as their boxes.
      DebugLog("Applets: the Java process closed its connection\n");
      sock_close(host.sock);
      host.sock = -1;
      host.state = -1;
    }
    return;
  }
}

// ---- Quit -------------------------------------------------------------------------------

void AppletHostExit() {
  if (host.state == 1 && !host.closed) {
    DebugLog("To Java: Exit:\n");
    WriteRaw("Exit:\n");
  }
  host.closed = true;
}

void AppletHostStop() {
  if (host.candidate >= 0) sock_close(host.candidate);
  host.candidate = -1;
  host.starting = false;
  if (host.listener >= 0) sock_close(host.listener);
  host.listener = -1;
  if (host.process) {
    // The process ends by itself after "Exit:"; one that does not is stopped.
    xvt_proc_finish(host.process, host.closed ? 3000 : 0);
    host.process = 0;
  }
  if (host.sock >= 0) sock_close(host.sock);
  host.sock = -1;
}

int AppletChannelState() { return host.state; }
bool AppletProcessRunning() { return host.process && xvt_proc_alive(host.process); }
void AppletHostSetConnectTimeout(int ms) { connectTimeoutMs = ms; }

void AppletHostReset() {
  AppletHostStop();
  if (host.readerAdded) IdleTaskRemove(AppletReplyReader, nullptr);
  host = Host();
  viewIds.clear();
  AppletPlaceholdersReset();
}
