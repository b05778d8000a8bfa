/*
 * Keeps credentials by folder and host, remembers version texts and validators by URL, and runs
 * the queue behind the password prompt. A request refused for lack of a password enters through
 * AuthRequest, which opens the dialog when the queue was empty. AuthDialogFill then supplies the
 * texts, and AuthDialogOk stores what was typed and requeues every waiting request, while
 * AuthDialogCancel gives up only the front one. Later requests find the stored credential through
 * credential_for_url. All state is file-level with no locking here, and g_in_button keeps the
 * button handlers from re-entering each other.
 */
#include "crud/credential.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "base/mem.h"
#include "crud/crud_util.h"
#include "crud/request.h"
#include "crud/store.h"

namespace {

// Static storage holding string literals, so it must not reach myfree; credential_free checks for
// this address.
Credential g_default_static = {nullptr, const_cast<char*>(""), const_cast<char*>("")};
Credential* g_default = &g_default_static;

struct Entry {
  std::string key;
  Credential* cred;
};
std::vector<Entry> g_realms;  // folders, each ending in "/" (labels as given)
std::vector<Entry> g_hosts;   // "scheme://host[:port]"
// Each pointer passed to credential_store, including ones later replaced under their key, and the
// same pointer twice if stored twice. Replaced credentials stay allocated until
// credential_clear_all, so pointers handed out by a lookup survive a new store.
std::vector<Credential*> g_owned;

struct UrlVersion {
  UrlVersion* next;
  char* url;
  char* version;
};
UrlVersion* g_versions = nullptr;

// The entry owns its label copy; the request is borrowed and is not freed with the entry.
struct PendingAuth {
  char* label;
  void (*retry)(CrudRequest*);
  void (*cancel)(CrudRequest*);
  CrudRequest* request;
  PendingAuth* next;
};
PendingAuth* g_queue = nullptr;
AuthHooks g_hooks;
int g_dialog_open = 0;
int g_raised = 0;
int g_in_button = 0;
// The last typed name, password and host prefill the next prompt; g_prev_label is the label last
// shown and decides whether a prompt counts as a retry.
std::string g_last_name, g_last_password, g_last_host, g_prev_label;

// Having no "://", this label passes through FolderOf unchanged, so its credential is stored and
// found under this exact text.
const char kProxyLabel[] = "your HTTP proxy";

// A pop: URL names a mailbox ("pop:user@host") and its messages
// ("pop:user@host/3"): one credential serves them all.
bool IsPop(const char* text) { return mystrnicmp(text, "pop:", 4) == 0 && !strstr(text, "://"); }
std::string PopMailbox(const char* text) {
  std::string t = text;
  size_t slash = t.find('/');
  if (slash != std::string::npos) t.resize(slash);
  return t;
}

// A URL with a path: "http://h" becomes "http://h/".
std::string WithPath(const char* url) {
  std::string u = url;
  std::string host = crud_url_host_part(url);
  if (!host.empty() && host.size() == u.size()) u += "/";
  return u;
}

// The folder of a URL, ending in "/"; labels without "://" stay as given.
std::string FolderOf(const char* text) {
  if (IsPop(text)) return PopMailbox(text);
  std::string t(text, strnlen(text, 511));
  if (t.find("://") == std::string::npos) return t;
  size_t cut = t.find_first_of("?#");
  if (cut != std::string::npos) t.resize(cut);
  t = WithPath(t.c_str());
  size_t host_len = crud_url_host_part(t.c_str()).size();
  size_t slash = t.rfind('/');
  if (slash == std::string::npos || slash < host_len) return t + "/";
  return t.substr(0, slash + 1);
}

// Text without a host part, such as a plain label, is its own key.
std::string HostKey(const char* text) {
  if (IsPop(text)) return PopMailbox(text);
  std::string h = crud_url_host_part(text);
  return h.empty() ? std::string(text) : h;
}

// The request is answered with the refusal it got (the server's own page
// saying so), as it would be with no prompt.
void CancelRequest(CrudRequest* r) { crud_auth_give_up(r); }

void RetryRequest(CrudRequest* r) { crud_requeue(r); }

void CloseDialog() {
  g_dialog_open = 0;
  g_raised = 0;
  if (g_hooks.close) g_hooks.close();
}

void Beep() {
  if (g_hooks.beep) g_hooks.beep();
}

}  // namespace

Credential* credential_new(const char* scheme, const char* value) {
  auto* c = static_cast<Credential*>(myalloc(sizeof(Credential)));
  c->scheme = mystrdup(scheme ? scheme : "");
  c->value = mystrdup(value ? value : "");
  return c;
}

// Accepts null and leaves the built-in default alone.
void credential_free(Credential* c) {
  if (!c || c == &g_default_static) return;
  myfree(c->from);
  myfree(c->scheme);
  if (c->value) {
    memset(c->value, 0, strlen(c->value));  // the secret does not linger
    myfree(c->value);
  }
  myfree(c);
}

Credential* credential_basic(const char* text) {
  if (!text) text = "";
  size_t len = strlen(text);
  // Base64 turns each started group of 3 bytes into 4 characters, plus one byte for a terminator:
  // 7 bytes of text need 4 * 3 + 1 = 13.
  std::string enc(4 * ((len + 2) / 3) + 1, '\0');
  int n = base64_encode(reinterpret_cast<const unsigned char*>(text), static_cast<int>(len), enc.data());
  enc.resize(n > 0 ? static_cast<size_t>(n) : 0);
  Credential* c = credential_new("Basic", enc.c_str());
  // The encoded password is wiped from the temporary once the credential has its own copy.
  std::fill(enc.begin(), enc.end(), '\0');
  return c;
}

// Null only reads the current default. A credential set here does not join g_owned, so it stays
// the caller's to manage.
Credential* credential_default(Credential* c) {
  if (c) g_default = c;
  return g_default;
}

Credential* credential_for_url(const char* url) {
  if (!url) return g_default;
  const Entry* best = nullptr;
  if (strstr(url, "://")) {
    std::string u = WithPath(url);
    for (const Entry& e : g_realms) {
      if (e.key.find("://") == std::string::npos) continue;
      if (u.size() >= e.key.size() && mystrnicmp(u.c_str(), e.key.c_str(), e.key.size()) == 0 &&
          (!best || e.key.size() > best->key.size()))
        best = &e;
    }
  } else {
    std::string key = FolderOf(url);
    for (const Entry& e : g_realms)
      if (e.key == key) best = &e;
  }
  if (best) return best->cred;
  std::string h = HostKey(url);
  for (const Entry& e : g_hosts)
    if (e.key == h) return e.cred;
  return g_default;
}

// Takes ownership of the credential and files it under both host and folder. The host entry is
// overwritten by each store, so a folder without its own entry falls back to the credential stored
// last for that host.
Credential* credential_store(const char* text, Credential* c) {
  if (!text || !c) return c;
  g_owned.push_back(c);
  std::string host = HostKey(text);
  bool found = false;
  for (Entry& e : g_hosts)
    if (e.key == host) {
      e.cred = c;
      found = true;
    }
  if (!found) g_hosts.push_back({host, c});
  std::string folder = FolderOf(text);
  for (Entry& e : g_realms) {
    if (e.key == folder) {
      e.cred = c;
      return c;
    }
  }
  g_realms.push_back({folder, c});
  return c;
}

void credential_clear_all() {
  // A credential may be stored under several keys; free each one once.
  std::vector<Credential*> uniq;
  for (Credential* c : g_owned)
    if (std::find(uniq.begin(), uniq.end(), c) == uniq.end()) uniq.push_back(c);
  // The tables are emptied before the memory is freed, so no key is left pointing at a released
  // credential.
  g_realms.clear();
  g_hosts.clear();
  g_owned.clear();
  for (Credential* c : uniq) credential_free(c);
}

// A null version keeps the entry but makes version_get answer null, the same as for an unknown
// URL.
void version_set(const char* url, const char* version) {
  if (!url) return;
  for (UrlVersion* v = g_versions; v; v = v->next) {
    if (strcmp(v->url, url) == 0) {
      myfree(v->version);
      v->version = version ? mystrdup(version) : nullptr;
      return;
    }
  }
  auto* v = static_cast<UrlVersion*>(myalloc(sizeof(UrlVersion)));
  v->url = mystrdup(url);
  v->version = version ? mystrdup(version) : nullptr;
  v->next = g_versions;
  g_versions = v;
}

const char* version_get(const char* url) {
  if (!url) return nullptr;
  for (UrlVersion* v = g_versions; v; v = v->next)
    if (strcmp(v->url, url) == 0) return v->version;
  return nullptr;
}

void version_forget_prefix(const char* text) {
  if (!text) return;
  size_t n = strlen(text);
  for (UrlVersion* v = g_versions; v; v = v->next) {
    if (strncmp(v->url, text, n) == 0) {
      myfree(v->version);
      // The node stays in the list and version_set can fill it again.
      v->version = nullptr;
      return;
    }
  }
}

namespace {
struct Validator {
  std::string etag, last_modified;
};
std::map<std::string, Validator> g_validators;
}  // namespace

void validator_set(const char* url, const char* etag, const char* last_modified) {
  if (!url) return;
  Validator v;
  if (etag && *etag && strncmp(etag, "W/", 2) != 0) v.etag = etag;
  if (last_modified && *last_modified) v.last_modified = last_modified;
  // With nothing usable, the older entry goes too: a weak ETag and no date must not leave the
  // previous answer's validators in force.
  if (v.etag.empty() && v.last_modified.empty()) {
    g_validators.erase(url);
    return;
  }
  g_validators[url] = v;
}

// The returned pointers look into the stored strings and hold only until the URL's entry is set
// again or erased. On false the outputs are left untouched.
bool validator_get(const char* url, const char** etag, const char** last_modified) {
  auto it = url ? g_validators.find(url) : g_validators.end();
  if (it == g_validators.end()) return false;
  if (etag) *etag = it->second.etag.empty() ? nullptr : it->second.etag.c_str();
  if (last_modified) *last_modified = it->second.last_modified.empty() ? nullptr : it->second.last_modified.c_str();
  return true;
}

void validator_forget(const char* url) {
  if (url) g_validators.erase(url);
}

// Clears the validators along with the versions.
void version_clear_all() {
  g_validators.clear();
  while (g_versions) {
    UrlVersion* v = g_versions;
    g_versions = v->next;
    myfree(v->url);
    myfree(v->version);
    myfree(v);
  }
}

// ---- the password prompt ----

void AuthRequest(CrudRequest* request, int proxy) {
  const char* label = proxy ? kProxyLabel : (request->url ? request->url : crud_request_target(request));
  auto* p = static_cast<PendingAuth*>(myalloc(sizeof(PendingAuth)));
  p->label = mystrdup(label ? label : "");
  p->retry = RetryRequest;
  p->cancel = CancelRequest;
  p->request = request;
  p->next = g_queue;
  g_queue = p;
  // Only the entry that finds the queue empty opens the dialog; later ones are pushed in front of
  // it and share the open one.
  if (!p->next) {
    g_dialog_open = 1;
    g_raised = 0;
    if (g_hooks.open) g_hooks.open();
  }
}

int AuthPending() { return g_queue != nullptr; }

void AuthDialogRaise() {
  // Raises at most once per opening; g_raised is reset when the dialog opens or closes.
  if (g_dialog_open && !g_raised) {
    g_raised = 1;
    if (g_hooks.raise) g_hooks.raise();
  }
}

int AuthDialogFill(AuthDialogText* out) {
  memset(out, 0, sizeof *out);
  if (!g_queue) return 0;
  const char* label = g_queue->label;
  // Labels up to 45 characters are shown whole; longer ones get three dots and a 42-character
  // tail, again 45.
  std::string realm = strlen(label) < 46 ? std::string(label) : std::string("...") + str_tail(label, 42);
  size_t slash = realm.rfind('/');
  if (slash != std::string::npos && realm.compare(slash + 1, std::string::npos, "document.wdd") == 0)
    realm.resize(slash + 1);
  snprintf(out->title, sizeof out->title, "Security for %s", realm.c_str());
  if (!g_last_name.empty()) {
    snprintf(out->name, sizeof out->name, "%s", g_last_name.c_str());
    // The last password is offered again only to the host it was typed for.
    if (g_last_host == HostKey(label)) snprintf(out->password, sizeof out->password, "%s", g_last_password.c_str());
  }
  // Showing the same label twice in a row means the first password did not work, unless
  // AuthNoteAnswered cleared the label in between.
  if (g_prev_label == label) {
    snprintf(out->ok_caption, sizeof out->ok_caption, "Retry");
    snprintf(out->message, sizeof out->message, "Authentication failed.  Retry?");
    out->beep = 1;
    Beep();
  } else {
    snprintf(out->ok_caption, sizeof out->ok_caption, "OK");
  }
  g_prev_label = label;
  return 1;
}

// One typed password answers the whole queue, but is stored only under the front entry's label.
int AuthDialogOk(const char* name, const char* password) {
  if (g_in_button) {
    Beep();
    return 0;
  }
  if (!g_queue) {
    CloseDialog();
    return 1;
  }
  g_in_button = 1;
  // The limits 63 and 799 fit the name and password fields of AuthDialogText with room for the
  // terminator.
  g_last_name.assign(name ? name : "", strnlen(name ? name : "", 63));
  g_last_password.assign(password ? password : "", strnlen(password ? password : "", 799));
  g_last_host = HostKey(g_queue->label);
  std::string text = crud_format("%.60s:%.60s", g_last_name.c_str(), g_last_password.c_str());
  credential_store(g_queue->label, credential_basic(text.c_str()));
  std::fill(text.begin(), text.end(), '\0');
  PendingAuth* list = g_queue;
  // The list is detached before any retry runs, so the loop walks a fixed set of entries.
  g_queue = nullptr;
  while (list) {
    PendingAuth* p = list;
    list = p->next;
    crud_flush_url(p->label);
    p->retry(p->request);
    myfree(p->label);
    myfree(p);
  }
  g_in_button = 0;
  CloseDialog();
  return 1;
}

int AuthDialogCancel() {
  if (g_in_button) {
    Beep();
    return 0;
  }
  if (!g_queue) {
    CloseDialog();
    return 1;
  }
  PendingAuth* p = g_queue;
  // Unlinked before the callback runs, so the queue no longer holds an entry about to be freed.
  g_queue = p->next;
  g_in_button = 1;
  p->cancel(p->request);
  g_in_button = 0;
  myfree(p->label);
  myfree(p);
  if (!g_queue) {
    CloseDialog();
    return 1;
  }
  // Another entry is now in front: the dialog stays open and the caller must fill it again.
  Beep();
  return 0;
}

AuthHooks* AuthHooksGet() { return &g_hooks; }

void AuthNoteAnswered(const char* label) {
  if (label && g_prev_label == label) g_prev_label.clear();
}

int AuthIsRetry(const char* label) { return label && g_prev_label == label; }

void CredentialTestReset() {
  credential_clear_all();
  version_clear_all();
  // Queued entries are dropped without calling their retry or cancel.
  while (g_queue) {
    PendingAuth* p = g_queue;
    g_queue = p->next;
    myfree(p->label);
    myfree(p);
  }
  g_hooks = AuthHooks{};
  g_dialog_open = g_raised = g_in_button = 0;
  g_last_name.clear();
  g_last_password.clear();
  g_last_host.clear();
  g_prev_label.clear();
  g_default = &g_default_static;
}
