// Map files on their way in and out: one GET or one PUT of the map through
// the request layer (a server, or the local file handler for a folder),
// and a map file as one entry of a MiniWeb's wad bundle.
#pragma once
#include <string>

struct DocStream;
struct DocWriter;

// PUTs the map file's text to url and waits for the answer; owner (a page
// View, or null) shows the transfer's status. True on a 2xx answer; any
// other answer, or none, says "Save Failed! You can only edit maps where
// you can save pages" and gives false.
bool MapFileSaveTo(const std::string& text, const char* url, void* owner);

// GETs a map file and waits: true with its bytes when the answer is a 200
// of the map type; false (nothing said) otherwise.
bool MapFileFetch(const char* url, void* owner, std::string* bytes);

// Writes the map file read from the stream as one bundle entry named
// `name` of type `type`, its links made to work from baseFolder (the
// bundle's target). Content-Length is the length of the entry as written.
// Returns 0 when the writer failed.
int MapFileWadEntry(DocStream* stream, const char* baseFolder, const char* name, const char* type, DocWriter* w);
