/*
 * Runs real servers as child processes for the tests. Start makes a temporary folder, launches the
 * peer's shell script in a process group of its own and polls the port until it answers, the
 * script ends or the time is up. Ports below 1024 are redirected: the server listens on an
 * unprivileged port while tests go on naming the usual one. The destructor undoes all of it, on
 * failed starts too, so owning the TestPeer means owning process, redirect and folder.
 */
#include "peers.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <fstream>
#include <sstream>

#include "platform/net/sock.h"

extern char** environ;

namespace {

void sleepMs(int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

}  // namespace

std::string MakeTempDir(const char* prefix) {
  const char* tmp = getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable, terminated buffer.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return std::string();
  return std::string(buf.data());
}

void RemoveTree(const std::string& path) {
  if (path.empty() || path == "/") return;
  // FTW_DEPTH visits the contents before their folder, which remove could not delete while it is
  // full. FTW_PHYS keeps the walk from following symbolic links out of the tree.
  nftw(
      path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

std::string ReadFileText(const std::string& path) {
  // Binary mode keeps CRLF as it was written. A file that cannot be opened gives an empty string,
  // not an error.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool PortAnswers(uint32_t address, int port, int wait_ms) {
  uint32_t start = get_ticks();
  while (static_cast<int>(get_ticks() - start) < wait_ms) {
    int s = sock_connect(address, port, nullptr, 0);
    if (s >= 0) {
      while (!sock_writable(s) && static_cast<int>(get_ticks() - start) < wait_ms) sleepMs(5);
      bool ok = sock_connect_error(s) == 0;
      sock_close(s);
      if (ok) return true;
    } else {
      sock_close(-1);
    }
    sleepMs(50);
  }
  return false;
}

int PickFreePort() {
  int port = 0;
  int s = sock_listen(&port);
  if (s >= 0) sock_close(s);
  return port;
}

int ListenAtRedirected(uint32_t address, int port) {
  if (port >= 1024) return sock_listen_at(address, port);
  const int s = sock_listen_at(address, 0);
  // The system picks the real port, and the redirect is made only once the socket holds it.
  // Callers keep using the low port number.
  if (s >= 0) net_redirect_port(address, port, sock_local_port(s));
  return s;
}

std::unique_ptr<TestPeer> TestPeer::Start(const std::string& name, const std::string& addr, int port,
                                          const std::vector<std::string>& args, std::string* error,
                                          int wait_ms) {
  // From here on each failure return destroys the peer, and its log with it, so messages that
  // quote the log are built before returning.
  std::unique_ptr<TestPeer> peer(new TestPeer);
  peer->name_ = name;
  peer->addr_ = addr;
  peer->port_ = port;
  peer->listen_port_ = port;
  peer->dir_ = MakeTempDir(("brelvo-peer-" + name + "-").c_str());
  if (peer->dir_.empty()) {
    *error = "peer " + name + ": cannot make a temporary folder";
    return nullptr;
  }
  std::string script = std::string(BRELVO_PEERS_DIR) + "/run-" + name + ".sh";
  if (access(script.c_str(), R_OK) != 0) {
    *error = "peer " + name + ": no script " + script;
    return nullptr;
  }
  uint32_t address = host_address_parse(addr.c_str());
  if (port < 1024) {
    peer->listen_port_ = PickFreePort();
    // Must come before the checks below, which connect to the nominal port and reach the server
    // only through this redirect.
    net_redirect_port(address, port, peer->listen_port_);
  }
  // Another server on the address would answer in the peer's place.
  if (PortAnswers(address, port, 50)) {
    *error = "peer " + name + ": something already listens on " + addr + ":" + std::to_string(port) +
             " (a peer left by a crashed test, or a system service: stop it)";
    return nullptr;
  }
  std::vector<std::string> argv_s = {"/bin/bash", script, peer->dir_, addr, std::to_string(peer->listen_port_)};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers look into argv_s, which must not change until the spawn is done.
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  std::string logPath = peer->dir_ + "/peer.log";
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Has to follow the opening of descriptor 1, so that errors go to the same log as the output.
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child the leader of a new group whose id is its pid. Stop relies on this
  // when it signals -pid_.
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  std::vector<std::string> env_s;
  // An inherited PEER_PARENT is left out, so that the script sees a single value, the pid of this
  // test process.
  for (char** e = environ; *e; e++)
    if (strncmp(*e, "PEER_PARENT=", 12) != 0) env_s.push_back(*e);
  env_s.push_back("PEER_PARENT=" + std::to_string(getpid()));
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);
  // posix_spawn returns the error number itself, which is why rc and not errno goes to strerror.
  int rc = posix_spawn(&pid, argv[0], &fa, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    *error = "peer " + name + ": cannot start: " + strerror(rc);
    return nullptr;
  }
  peer->pid_ = pid;

  uint32_t start = get_ticks();
  while (static_cast<int>(get_ticks() - start) < wait_ms) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      // waitpid has reaped the child, so its pid may be reused and Stop must not signal it.
      peer->pid_ = -1;
      // The scripts end with 127 when the server is not installed.
      const bool missing = WIFEXITED(status) && WEXITSTATUS(status) == 127;
      *error = "peer " + name + " ended before its port answered (" +
               (missing ? std::string("not installed: run scripts/setup") : "its log follows") + "):\n" +
               peer->log();
      return nullptr;
    }
    if (PortAnswers(address, port, 100)) return peer;
  }
  *error = "peer " + name + " did not answer on " + addr + ":" + std::to_string(port) + " within " +
           std::to_string(wait_ms) + " ms:\n" + peer->log();
  return nullptr;
}

uint32_t TestPeer::address() const { return host_address_parse(addr_.c_str()); }

std::string TestPeer::base() const { return "http://" + addr_ + ":" + std::to_string(port_); }

std::string TestPeer::log() const {
  std::string text = ReadFileText(dir_ + "/peer.log");
  // Keeps the end, where the reason for a failure is likely to be: of 10000 bytes, those from 6000
  // on.
  if (text.size() > 4000) text = text.substr(text.size() - 4000);
  return text;
}

void TestPeer::Stop() {
  if (pid_ > 0) {
    kill(-pid_, SIGTERM);
    int status = 0;
    bool gone = false;
    // Allows about two seconds, 100 rounds of 20 ms, for an orderly end before the group is
    // killed.
    for (int i = 0; i < 100 && !gone; i++) {
      if (waitpid(pid_, &status, WNOHANG) == pid_)
        gone = true;
      else
        sleepMs(20);
    }
    if (!gone) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    // Children of the server (workers that ignore TERM) go with the group.
    kill(-pid_, SIGKILL);
    // Makes a second Stop do nothing, as when the destructor runs after an explicit call.
    pid_ = -1;
  }
}

TestPeer::~TestPeer() {
  // The server has to be gone before its folder is removed, or it could still be writing there.
  Stop();
  if (listen_port_ != port_) net_redirect_port(address(), port_, 0);
  RemoveTree(dir_);
}
