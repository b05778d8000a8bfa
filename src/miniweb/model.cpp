// The MiniWeb records, the part hash, the open list and the folder registries.
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/internal_error.h"
#include "base/mem.h"
#include "base/path.h"
#include "base/url.h"
#include "crud/mime.h"
#include "document/page.h"
#include "miniweb/display_filter.h"
#include "miniweb/graph.h"
#include "miniweb/miniweb.h"

// Names folded to ASCII lower case, each with its parts and the serial of
// the moment each was pushed onto its bucket chain (the chain's newest
// first order is the serials' highest first).
struct PartIndex {
  // The key is folded even for exact names, so "A.html" and "a.html" share one key and lookups
  // must still compare the parts' own names.
  std::unordered_multimap<std::string, std::pair<uint64_t, DocPart*>> byName;
  // Raised before use, so the first entry gets 1 and find_key can take 0 as "nothing found yet".
  uint64_t serial = 0;
};

namespace {

// Head of the open list, chained through nextOpen with the newest record first.
MiniWebDoc* gOpen = nullptr;
// Entries start out null, so each call through the table is preceded by a test.
MiniWebHooks gHooks;

constexpr const char kManifestName[] = "document.wdd";

char* dup(const char* s) { return s ? mystrdup(s) : nullptr; }

// The text without a trailing "document.wdd" component and trailing separators.
std::string trailing_cut(const char* path) {
  std::string s = path ? path : "";
  size_t n = std::strlen(kManifestName);
  // The name must be a whole component: "/a/b/document.wdd" becomes "/a/b/" here and "/a/b" after
  // the loop below, while "/a/mydocument.wdd" stays as it is.
  if (s.size() >= n && s.compare(s.size() - n, n, kManifestName) == 0 &&
      (s.size() == n || s[s.size() - n - 1] == '/'))
    s.resize(s.size() - n);
  // Keep a lone "/" (the file system root) and a URL's "scheme://".
  while (s.size() > 1 && s.back() == '/' && !(s.size() >= 3 && s.compare(s.size() - 3, 3, "://") == 0))
    s.pop_back();
  return s;
}

// Name type 2 compares exactly; 0 and 1 ignore case.
bool names_equal(const MiniWebDoc* mw, const char* a, const char* b) {
  return mw->nameType == 2 ? std::strcmp(a, b) == 0 : mystricmp(a, b) == 0;
}

// A name of one component that names a file in a folder (not "." or "..").
bool bare_name(const char* name) {
  if (!name || !*name || std::strchr(name, '/')) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return !is_url(name);
}

// The key a name is stored and looked up under.
const char* part_key(const MiniWebDoc* mw, const char* name) {
  // With root "/w", both "/w/a.html" and "a.html" give "a.html", so either spelling reaches the
  // same part. Names outside the root keep their full text. The result points into name and lives
  // no longer than it does.
  if (DocNameInRoot(mw, name)) {
    const char* slash = std::strrchr(name, '/');
    return slash ? slash + 1 : name;
  }
  return name;
}

// Folds ASCII letters and leaves other bytes alone, so UTF-8 sequences are not damaged.
std::string fold(const char* s) {
  std::string f = s ? s : "";
  for (char& c : f)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return f;
}

PartIndex* index_of(MiniWebDoc* mw) {
  if (!mw->index) mw->index = new PartIndex;
  return mw->index;
}

void index_add(MiniWebDoc* mw, DocPart* p, const char* name) {
  PartIndex* ix = index_of(mw);
  ix->byName.emplace(fold(name), std::make_pair(++ix->serial, p));
}

// The name must fold to the one the part was added under, or its entry is not found and stays
// behind.
void index_remove(MiniWebDoc* mw, DocPart* p, const char* name) {
  if (!mw->index) return;
  auto range = mw->index->byName.equal_range(fold(name));
  for (auto it = range.first; it != range.second; ++it)
    if (it->second.second == p) {
      mw->index->byName.erase(it);
      return;
    }
}

// Chain and index are changed together here, as they are in DocRemovePartBucket; a part in one but
// not the other would make lookups and removals disagree. The name given decides the place in
// both, whatever p->name holds.
void bucket_push(MiniWebDoc* mw, DocPart* p, const char* name) {
  int b = DocPartBucket(name);
  p->hashChain = mw->hash[b];
  mw->hash[b] = p;
  index_add(mw, p, name);
}

// The first match of the key's bucket chain: the newest part whose name
// equals the key (exactly for exact names, else without case).
DocPart* find_key(MiniWebDoc* mw, const char* key) {
  // The range holds all parts with the same folded name, in no useful order, so the highest serial
  // picks the newest. If "a.html" got serial 3 and "A.html" serial 5, a caseless lookup returns
  // the second, and an exact lookup of "a.html" the first.
  if (!mw->index) return nullptr;
  auto range = mw->index->byName.equal_range(fold(key));
  DocPart* best = nullptr;
  uint64_t newest = 0;
  for (auto it = range.first; it != range.second; ++it) {
    DocPart* p = it->second.second;
    if (p->name && names_equal(mw, p->name, key) && it->second.first > newest) {
      newest = it->second.first;
      best = p;
    }
  }
  return best;
}

// Frees the link entries; the parts they point to are left alone.
void free_list(PartLink* l) {
  while (l) {
    PartLink* n = l->next;
    delete l;
    l = n;
  }
}

// Registry of known roots: one list per letter; registry of non-MiniWebs.
std::vector<std::string> gKnownRoots[26];
std::vector<std::string> gNotMiniWebs;

// Picks a list by the first letter of the last component: "/home/Docs" gives 'd', index 3. Bytes
// below 'a', such as digits, go to 1 and those above 'z' to 25. Sharing a list does no harm, since
// in_list compares whole strings.
int letter_index(const std::string& root) {
  const char* last = std::strrchr(root.c_str(), '/');
  unsigned char c = static_cast<unsigned char>(last ? last[1] : root[0]);
  if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
  if (c < 'a') return 1;
  if (c > 'z') return 25;
  return c - 'a';
}

bool in_list(const std::vector<std::string>& l, const std::string& s) {
  for (const std::string& e : l)
    if (e == s) return true;
  return false;
}

}  // namespace

MiniWebHooks& MiniWebHooksGet() { return gHooks; }
void MiniWebHooksInstall(const MiniWebHooks& hooks) { gHooks = hooks; }

void MiniWebNote(const char* text) {
  if (gHooks.note)
    gHooks.note(text);
  else
    std::fprintf(stderr, "MiniWeb: %s\n", text);
}

// ---- Records ----

MiniWebDoc* DocNew(const char* root) {
  // Value-initialised, so pointers, buckets and counters start at null or zero; the lines below
  // set what differs.
  MiniWebDoc* mw = new MiniWebDoc{};
  mw->kind = kMiniWebKind;
  mw->graphMode = kGraphWeb;
  mw->lastLayoutMode = kGraphWeb;
  mw->flags = kMwListLinksFrom;
  mw->nameType = 2;
  if (root) DocSetRoot(mw, root);
  mw->nextOpen = gOpen;
  gOpen = mw;
  return mw;
}

// The address is matched against the open list before kind is read, so a pointer to a record
// already destroyed is not read through.
MiniWebDoc* MiniWebFromData(void* data) {
  for (MiniWebDoc* m = gOpen; m; m = m->nextOpen)
    if (m == data) return m->kind == kMiniWebKind ? m : nullptr;
  return nullptr;
}

// The old root is freed before the new one is copied, so root must not point into mw->root.
void DocSetRoot(MiniWebDoc* mw, const char* root) {
  myfree(mw->root);
  mw->root = root ? mystrdup(trailing_cut(root).c_str()) : nullptr;
}

// ---- Lookup and structure ----

int DocPartBucket(const char* name) {
  // An empty name goes to bucket 0. "index.html" gives 'i' ^ 'n' = 105 ^ 110 = 7. The mask drops
  // the bit that separates ASCII upper and lower case, so "Index.html" lands in 7 too. A
  // one-character name uses its terminator as the second byte.
  if (!name || !*name) return 0;
  const unsigned char* u = reinterpret_cast<const unsigned char*>(name);
  // Beyond "http://" the host's first bytes tell names apart; a 12-byte name
  // would reach its terminator, so the rule needs 13.
  if (std::strncmp(name, "http://", 7) == 0 && std::strlen(name) >= 13) return (u[11] ^ u[12]) & 31;
  return (u[0] ^ u[1]) & 31;
}

// The record needs a root here; one made without a root has no address to give.
std::string DocPartAddress(const MiniWebDoc* mw, const char* name) {
  if (is_url(mw->root)) {
    std::string s = mw->root;
    if (s.empty() || s.back() != '/') s += '/';
    return s + name;
  }
  return path_join(mw->root, name);
}

bool DocNameInRoot(const MiniWebDoc* mw, const char* name) {
  if (!name || !*name) return false;
  if (bare_name(name)) return true;
  if (!mw->root || !*mw->root) return false;
  size_t n = std::strlen(mw->root);
  // A matching prefix proves that name has at least n bytes, so name[n] can be read. With root
  // "/w", "/w/a.html" passes, "/wx/a.html" fails on the 'x', and "/w/b/a.html" fails the bare-name
  // test below.
  if (std::strncmp(name, mw->root, n) != 0 || name[n] != '/') return false;
  return bare_name(name + n + 1);
}

DocPart* DocFindPart(MiniWebDoc* mw, const char* name) {
  if (!mw || !name) return nullptr;
  const char* key = part_key(mw, name);
  if (DocPart* p = find_key(mw, key)) return p;
  if (!is_url(name)) return nullptr;
  const char* host = std::strstr(name, "://");
  if (!host) return nullptr;
  host += 3;
  const char* slash = std::strchr(host, '/');
  if (!slash) return find_key(mw, (std::string(name) + "/").c_str());
  if (slash[1] == 0) return find_key(mw, std::string(name, slash).c_str());
  return nullptr;
}

// Does not look for an existing part of that name; a second one is appended and, being newer, is
// the one later lookups return. Callers that want one part per name call DocFindPart first. A null
// name is stored as an empty one.
DocPart* DocAddPart(MiniWebDoc* mw, const char* name, const char* type, void* bound) {
  DocPart* p = new DocPart{};
  bool inRoot = DocNameInRoot(mw, name);
  std::string stored = name ? part_key(mw, name) : "";
  // Short names are stored in lower case, but external names keep their case.
  if (inRoot && mw->nameType == 0)
    for (char& c : stored)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  p->name = mystrdup(stored.c_str());
  if (type && *type && std::strcmp(type, "*/*") != 0)
    p->mimeType = mystrdup(mystricmp(type, "text/x-server-parsed-html") == 0 ? "text/html" : type);
  else
    p->mimeType = mystrdup(mime_type_of(p->name));
  p->bound = bound;
  if (bound && *static_cast<int32_t*>(bound) == kDocInfoKind) {
    DocInfo* d = static_cast<DocInfo*>(bound);
    p->title = dup(d->title);
    // A page already bound to another MiniWeb keeps that binding.
    if (!d->miniWeb) d->miniWeb = mw;
  }
  p->flags = kPartPresent | kPartNeedsPlace | kPartNeedsRedraw;
  // A name outside the root becomes an external part and is not counted as present.
  if (!inRoot) p->flags = (p->flags & ~kPartPresent) | kPartExternal;
  if (mw->lastPart)
    mw->lastPart->next = p;
  else
    mw->firstPart = p;
  mw->lastPart = p;
  // This hook runs when the part is on the list but not yet hashed, so DocFindPart cannot return
  // it from inside the hook.
  if (mw->window && (p->flags & kPartPresent) && !(p->flags & kPartExternal) &&
      skip_prefix(p->mimeType, "text/html") && gHooks.windowPagesChanged)
    gHooks.windowPagesChanged(mw);
  bucket_push(mw, p, p->name);
  return p;
}

DocPart* DocAddGhost(MiniWebDoc* mw, const char* name) {
  DocPart* p = DocAddPart(mw, name, nullptr, nullptr);
  p->flags &= ~kPartPresent;
  return p;
}

// The name must be the one the part was hashed under, which matters after a rename. The part
// leaves the chain and the index but stays on the MiniWeb's part list and is not freed. When it is
// not in that chain, an error is reported and nothing changes.
DocPart* DocRemovePartBucket(MiniWebDoc* mw, DocPart* part, const char* name) {
  for (DocPart** pp = &mw->hash[DocPartBucket(name)]; *pp; pp = &(*pp)->hashChain) {
    if (*pp == part) {
      *pp = part->hashChain;
      part->hashChain = nullptr;
      index_remove(mw, part, name);
      return part;
    }
  }
  ReportInternalError("Bucket mixup in DocRemovePartBucket");
  return part;
}

// Looks for this very part, not for another with an equal name.
bool DocPartHashed(MiniWebDoc* mw, const DocPart* part) {
  if (!mw->index || !part->name) return false;
  auto range = mw->index->byName.equal_range(fold(part->name));
  for (auto it = range.first; it != range.second; ++it)
    if (it->second.second == part) return true;
  return false;
}

// Relies on part->name still being the hashed name, so it has to run before the name is replaced.
void DocUnhashPart(MiniWebDoc* mw, DocPart* part) { DocRemovePartBucket(mw, part, part->name); }

// The old chain is searched first, so a part that is not there is reported and not pushed a second
// time. part->name is not touched: the caller must set it to newName, because find_key compares
// that field. The part gets a new serial and so counts as the newest of its name.
void DocRehashPart(MiniWebDoc* mw, DocPart* part, const char* newName, const char* oldName) {
  for (DocPart* p = mw->hash[DocPartBucket(oldName)]; p; p = p->hashChain) {
    if (p == part) {
      DocRemovePartBucket(mw, part, oldName);
      bucket_push(mw, part, newName);
      return;
    }
  }
  ReportInternalError("Bucket mixup in DocRemovePartBucket");
}

// The entry is not attached to anything; the caller stores the result as the new head of the list
// whose old head it passed as next.
PartLink* PartLinkNew(DocPart* part, PartLink* next, bool inList, bool embedded, bool mutual,
                      bool formAction) {
  PartLink* l = new PartLink{};
  l->part = part;
  l->next = next;
  l->flags = (inList ? kLinkInList : 0) | (embedded ? kLinkEmbedded : 0) |
             (mutual ? kLinkMutual : 0) | (formAction ? kLinkForm : 0) | kLinkChanged | kLinkSeen;
  return l;
}

// Stops at the first external target that is not a URL. "../a.html" counts either way,
// "sub/a.html" only when dottedOnly is false.
int DocPartLinksOutside(DocPart* part, bool dottedOnly) {
  for (PartLink* l = part->outLinks; l; l = l->next) {
    DocPart* t = l->part;
    if (!(t->flags & kPartExternal) || is_url(t->name)) continue;
    if (dottedOnly && t->name[0] != '.' && t->name[0] != '/') continue;
    return 1;
  }
  return 0;
}

size_t DocPartCount(const MiniWebDoc* mw) {
  size_t n = 0;
  for (DocPart* p = mw->firstPart; p; p = p->next) ++n;
  return n;
}

bool PartLinkRemove(PartLink** list, DocPart* part) {
  // Walking the address of each next pointer lets the head be removed the same way as a later
  // entry.
  for (PartLink** pp = list; *pp; pp = &(*pp)->next) {
    if ((*pp)->part == part) {
      PartLink* l = *pp;
      *pp = l->next;
      delete l;
      return true;
    }
  }
  return false;
}

PartLink* PartLinkFind(PartLink* list, const DocPart* part) {
  for (; list; list = list->next)
    if (list->part == part) return list;
  return nullptr;
}

// ---- Open MiniWebs and folders ----

MiniWebDoc* DocFirst() { return gOpen; }

// Both sides are cut alike, so a trailing slash or manifest name makes no difference. Records
// without a root are passed over.
MiniWebDoc* DocFindOpen(const char* root) {
  if (!root) return nullptr;
  std::string want = trailing_cut(root);
  for (MiniWebDoc* m = gOpen; m; m = m->nextOpen) {
    if (!m->root) continue;
    if (url_compare(trailing_cut(m->root).c_str(), want.c_str()) == 0) return m;
  }
  return nullptr;
}

char* DocRootOfUrl(const char* url) {
  if (!url || !*url) return nullptr;
  std::string s = url;
  if (s.size() > 1 && s.back() == '/') s.pop_back();
  size_t cut = s.rfind('/');
  if (cut == std::string::npos) return nullptr;
  if (is_url(url)) {
    size_t scheme = s.find("://");
    // Nothing left below the host.
    if (scheme != std::string::npos && cut < scheme + 3) return nullptr;
  }
  return mystrdup(s.substr(0, cut + 1).c_str());
}

MiniWebDoc* DocFindContaining(const char* url) {
  char* dir = DocRootOfUrl(url);
  if (!dir) return nullptr;
  MiniWebDoc* m = DocFindOpen(dir);
  myfree(dir);
  return m;
}

MiniWebDoc* DocOpenContaining(const char* url, void* window) {
  if (MiniWebDoc* m = DocFindContaining(url)) return m;
  char* dir = DocRootOfUrl(url);
  if (!dir) return nullptr;
  MiniWebDoc* m = nullptr;
  // Folders recorded as not being MiniWebs skip the opener, which saves trying them again.
  if (DocIsNotMiniWeb(dir)) {
    m = nullptr;
  } else if (gHooks.open) {
    m = gHooks.open(dir, window);
  } else {
    ReportInternalError("no MiniWeb opener installed in DocOpenContaining");
  }
  myfree(dir);
  return m;
}

// ---- Destruction ----

void DocFreePartLinks(DocPart* part) {
  // Frees the lists this part owns. Entries in other parts' lists that name it remain, so a caller
  // removing a single part must take those out itself.
  free_list(part->outLinks);
  free_list(part->inLinks);
  free_list(part->children);
  part->outLinks = part->inLinks = part->children = nullptr;
  part->up = part->nextPage = part->stylePart = nullptr;
}

// Does not take the part off the MiniWeb's list or out of the hash; the caller does that before
// or, as DocFreeParts does, for all parts together.
void DocFreePart(DocPart* part) {
  DocFreePartLinks(part);
  if (part->bound) {
    // A bound object starts with its kind number, which is read before choosing the cast. The
    // object is not owned, so it just loses its pointer back.
    int32_t kind = *static_cast<int32_t*>(part->bound);
    if (kind == kDocInfoKind)
      static_cast<DocInfo*>(part->bound)->miniWeb = nullptr;
    else if (kind == kMiniWebKind)
      static_cast<MiniWebDoc*>(part->bound)->parent = nullptr;
  }
  myfree(part->name);
  myfree(part->title);
  myfree(part->mimeType);
  myfree(part->pendingUp);
  myfree(part->pendingNext);
  myfree(part->pendingStyle);
  delete part;
}

// Drops links and presence but keeps the records, with their names, positions and hash entries.
void DocResetParts(MiniWebDoc* mw) {
  for (DocPart* p = mw->firstPart; p; p = p->next) {
    DocFreePartLinks(p);
    p->flags &= ~(kPartPresent | kPartListed);
  }
}

void DocFreeParts(MiniWebDoc* mw) {
  for (DocPart* p = mw->firstPart; p;) {
    DocPart* n = p->next;
    DocFreePart(p);
    p = n;
  }
  myfree(mw->title);
  myfree(mw->style);
  mw->title = mw->style = nullptr;
  mw->firstPart = mw->lastPart = nullptr;
  // Until this point the buckets and the index still point at freed parts, so both are emptied
  // before anything can look a name up. The index object itself is kept for reuse.
  std::memset(mw->hash, 0, sizeof mw->hash);
  if (mw->index) mw->index->byName.clear();
  GraphForgetParts(mw);
}

// Takes the record off the list of open MiniWebs; nothing when it is not on it.
static void UnlinkOpen(MiniWebDoc* mw) {
  for (MiniWebDoc** pp = &gOpen; *pp; pp = &(*pp)->nextOpen) {
    if (*pp == mw) {
      *pp = mw->nextOpen;
      break;
    }
  }
  mw->nextOpen = nullptr;
}

void DocDestroy(MiniWebDoc* mw) {
  // Off the open list first, so that no later walk of it meets freed memory.
  UnlinkOpen(mw);
  // A parent's part bound to this record would otherwise have its kind read from freed memory when
  // DocFreePart gets to it.
  if (mw->parent)
    for (DocPart* p = mw->parent->firstPart; p; p = p->next)
      if (p->bound == mw) p->bound = nullptr;
  // Pages bound to it forget it.
  for (DocInfo* d = PageListHead(); d; d = d->next)
    if (d->miniWeb == mw) d->miniWeb = nullptr;
  // Sub-MiniWebs forget their parent.
  for (MiniWebDoc* m = gOpen; m; m = m->nextOpen)
    if (m->parent == mw) m->parent = nullptr;
  // Comes before the index is deleted, because it clears that index.
  DocFreeParts(mw);
  GraphDetachWindow(mw);
  myfree(mw->root);
  myfree(mw->templ);
  DisplayFilterFree(mw);
  delete mw->index;
  mw->kind = 0;
  delete mw;
}

void DocDiscard(MiniWebDoc* mw) { DocDestroy(mw); }

void DocDestroyAll() {
  // Each turn moves the head on before destroying the record, so the loop advances and the
  // unlinking inside DocDestroy finds nothing to remove.
  while (gOpen) {
    MiniWebDoc* m = gOpen;
    gOpen = m->nextOpen;
    DocDestroy(m);
  }
}

// ---- Registries ----

int DocIsKnownRoot(const char* path) {
  if (!path) return 0;
  std::string s = trailing_cut(path);
  if (s.empty()) return 0;
  return in_list(gKnownRoots[letter_index(s)], s) ? 1 : 0;
}

// Folder "/w" with entry "a" records "/w/a", and entry "." records "/w" itself. Joined paths above
// 999 bytes, roots already known and folders listed as not being MiniWebs are ignored.
void DocRememberRoot(const char* folder, const char* entry) {
  if (!folder || !entry || std::strcmp(entry, "..") == 0) return;
  std::string joined = std::strcmp(entry, ".") == 0 ? std::string(folder) : path_join(folder, entry);
  if (joined.size() > 999) return;
  std::string s = trailing_cut(joined.c_str());
  if (s.empty() || DocIsKnownRoot(s.c_str()) || DocIsNotMiniWeb(s.c_str())) return;
  auto& l = gKnownRoots[letter_index(s)];
  l.insert(l.begin(), s);
}

int DocIsNotMiniWeb(const char* path) {
  if (!path) return 0;
  return in_list(gNotMiniWebs, trailing_cut(path)) ? 1 : 0;
}

// Stores the cut form, the same one DocIsNotMiniWeb searches for, and skips duplicates.
void DocAddNotMiniWeb(const char* path) {
  if (!path) return;
  std::string s = trailing_cut(path);
  if (!in_list(gNotMiniWebs, s)) gNotMiniWebs.insert(gNotMiniWebs.begin(), s);
}

// After recording the folder, clears the remembered root of unbound pages lying directly in it.
// For "/w/", a page "/w/a.html" matches, while "/w/b/c.html" has the folder "/w/b" and keeps its
// root.
void DocForgetDirectory(const char* path) {
  if (!path) return;
  DocAddNotMiniWeb(path);
  std::string folder = trailing_cut(path);
  constexpr uint32_t kFailedMarks = (1u << 12) | (1u << 29);
  for (DocInfo* d = PageListHead(); d; d = d->next) {
    // Pages bound to a MiniWeb, or carrying one of the kFailedMarks bits, are left as they are.
    if (d->miniWeb || !d->miniWebRoot || (d->flags & kFailedMarks) || !d->url) continue;
    char* dir = DocRootOfUrl(d->url);
    bool here = dir && trailing_cut(dir) == folder;
    myfree(dir);
    if (!here) continue;
    myfree(d->miniWebRoot);
    d->miniWebRoot = nullptr;
  }
}

void DocRegistriesClear() {
  for (auto& l : gKnownRoots) l.clear();
  gNotMiniWebs.clear();
}

// ---- Modified state ----

void DocMarkModified(MiniWebDoc* mw) {
  // Plain folders are not marked as modified.
  if (!mw || (mw->flags & kMwPlainFolder)) return;
  mw->flags |= kMwModified;
  DocUpdateModifiedMark(mw);
}

void DocUpdateModifiedMark(MiniWebDoc* mw) {
  if (!mw) return;
  // The mark is derived afresh: set when the MiniWeb itself is modified or when at least one bound
  // page is. The walk stops at the first such page.
  bool mark = (mw->flags & kMwModified) != 0;
  for (DocPart* p = mw->firstPart; p && !mark; p = p->next)
    if (p->bound && *static_cast<int32_t*>(p->bound) == kDocInfoKind &&
        (static_cast<DocInfo*>(p->bound)->flags & kDocModified))
      mark = true;
  uint32_t before = mw->flags;
  if (mark)
    mw->flags |= kMwModifiedMark;
  else
    mw->flags &= ~kMwModifiedMark;
  // Comparing with the earlier flags keeps the window from being told when the mark did not
  // change.
  if (before != mw->flags && mw->window && gHooks.windowModifiedMark) gHooks.windowModifiedMark(mw);
}
