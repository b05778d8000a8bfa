// Fuzzes the readers of the local handler: wad bundles (unpacked into a
// scratch folder, which nothing may leave), image-map files, and the folder
// listing writer over arbitrary entry names.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "crud/local.h"
#include "crud/store.h"
#include "platform/toolkit/xvt_dm.h"

namespace {

// The first input byte, modulo 3, picks what a run tries: a bundle, an image map or a folder
// listing. A run puts a document in the store, reads it back by its key and aborts when a rule is
// broken. Setup fills both paths once for the whole process, while the target folder is made and
// removed again in each bundle run.
std::string g_root, g_target;

int RemoveOne(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

int Quiet(const XvtModalBox&) { return 1; }

// FTW_DEPTH hands over a folder after its contents, so remove() finds it empty; FTW_PHYS keeps the
// walk from following links.
void Cleanup() { nftw(g_root.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS); }

void Setup() {
  if (!g_root.empty()) return;
  xvt_dm_set_script(Quiet);
  std::string t = "/tmp/crudfuzz-XXXXXX";
  // mkdtemp writes the final name into its argument, hence a string of our own.
  g_root = mkdtemp(t.data());
  g_target = g_root + "/target";
  atexit(Cleanup);
}

int32_t Doc(const uint8_t* data, size_t size, const char* type) {
  DocWriter* w = crud_new_doc(200, type);
  crud_write(w, data, static_cast<int32_t>(size));
  return crud_finish(w);
}

void CheckOnlyTarget() {
  std::vector<std::string> names;
  local_list_folder(g_root.c_str(), &names);
  for (const std::string& n : names)
    if (n != "." && n != ".." && n != "target") abort();  // something left the target folder
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  if (size < 1) return 0;
  uint8_t mode = data[0] % 3;
  ++data;
  --size;
  if (mode == 0) {
    mkdir(g_target.c_str(), 0777);
    int32_t key = Doc(data, size, "application/x-wendwad");
    DocStream* s = crud_open(key, nullptr);
    int32_t answer = wad_unpack(s, g_target.c_str(), "/fuzz");
    crud_close(s);
    crud_drop_unused(answer);
    CheckOnlyTarget();
    nftw(g_target.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
  } else if (mode == 1) {
    if (size < 4) return 0;
    // Signed bytes times 4 give points from -512 to 508, so negative ones are tried as well.
    int x = static_cast<int8_t>(data[0]) * 4, y = static_cast<int8_t>(data[1]) * 4;
    int32_t key = Doc(data + 2, size - 2, "application/x-wendmap");
    DocStream* s = crud_open(key, nullptr);
    std::string target = imagemap_target(s, x, y);
    crud_close(s);
    if (target.size() > 256) abort();  // a target comes from one 256-byte line
  } else {
    std::vector<std::string> names;
    std::string cur;
    for (size_t i = 0; i < size; ++i) {
      if (data[i] == '\n') {
        names.push_back(cur);
        cur.clear();
      } else if (data[i]) {
        cur.push_back(static_cast<char>(data[i]));
      }
    }
    // The last name has no newline after it; empty input gives one empty name.
    names.push_back(cur);
    DocWriter* w = crud_new_doc(200, "text/html");
    local_write_html_listing(w, "/fuzz<x>", names);
    int32_t key = crud_finish(w);
    DocStream* s = crud_open(key, nullptr);
    std::string page;
    char buf[1024];
    int32_t n;
    while ((n = crud_read(s, buf, sizeof buf)) > 0) page.append(buf, n);
    crud_close(s);
    // Every "<" in the page is one of ours: names never open a tag.
    size_t lis = 0;
    for (size_t p = page.find("<LI>"); p != std::string::npos; p = page.find("<LI>", p + 1)) ++lis;
    size_t shown = 0;
    for (const std::string& name : names) shown += !name.empty() && name[0] != '.';
    if (lis != shown) abort();
    // The frame of the page holds 17 of them, and a shown name adds three for its item, link and
    // link end: two names make 23.
    size_t tags = 0;
    for (char c : page) tags += c == '<';
    if (tags != 17 + 3 * shown) abort();
  }
  return 0;
}
