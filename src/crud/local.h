// The local file handler: GET (files, folder listings, image-map hits), PUT
// and create with a version check, DELETE, BROWSE and MKDIR on local paths,
// and the unpacking of a wad bundle into a folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CrudRequest;
struct DocStream;
struct DocWriter;

int32_t localcrud(CrudRequest* r, const char* path, const char* url);
int32_t localcrud_request(CrudRequest* r);
// Serves `rest` (the URL after the local server prefix) from below `base`;
// a GET whose rest would leave the base folder is served as the base
// folder, any other request is refused (403).
int32_t localcrud_mapped(CrudRequest* r, const char* rest, const char* base, const char* url);
// The path `rest` maps to below `base`, or `base` itself with *climbs set
// when the rest, or a link on its way, leads outside it (names not made yet
// included); false when the rest carries an encoded NUL or separator
// (refused outright).
bool local_map_path(const char* rest, const char* base, std::string* out, bool* climbs = nullptr);

const char* local_version(const char* path);
int local_version_ok(const char* path, const char* expected);
const char* folder_manifest(const char* path);
const char* folder_manifest_url(const char* path, const char* url);
// What deleting a folder's files did: the files deleted and kept, and the
// folders found in it (with any, nothing is deleted: it cannot be removed).
struct FolderDeleteReport {
  std::vector<std::string> deleted, kept, folders;
};
// Deletes every file directly in the folder, then the folder; 0 when the
// folder is gone.
int folder_delete_files(const char* folder, FolderDeleteReport* report = nullptr);

// The target of an image map (.wdm) for the point; "" when no shape and no
// default give one. Reads the stream line by line from where it stands.
std::string imagemap_target(DocStream* map, int x, int y);
// The answer to a hit on the map document: a 302 to the resolved target, or
// 204 when the target is empty or "\"\"".
int32_t imagemap_hit(const char* map_url, int32_t map_key, int x, int y);

// Unpacks a bundle into a folder (which exists); the key of the answer.
int32_t wad_unpack(DocStream* body, const char* folder, const char* url);

// The HTML listing of a folder's entries (names beginning with "." left out).
void local_write_html_listing(DocWriter* w, const char* url, const std::vector<std::string>& names);
// The sorted entries of a folder, "." and ".." included; false when unreadable.
bool local_list_folder(const char* folder, std::vector<std::string>* names);
