// Folder listings from WebDAV servers. A server that does not know the
// BROWSE method is asked with PROPFIND (depth 1) instead; its multistatus
// answer is turned into the listing BROWSE gives: "<type> <name>" lines,
// "application/x-wenddir" for folders.
#pragma once
#include <string>

// The listing of the folder at `folderPath` (the URL's path, with or
// without its trailing "/") from a multistatus body. The folder itself,
// entries outside it and names with a "/" or a control character are left
// out; a file without a type gets "*/*".
std::string DavListingToBrowse(const std::string& xml, const std::string& folderPath);
