// MIME types by file-name extension, by the first bytes of the data, and
// the four-character file-type codes of a Macintosh-style file system.
#pragma once
#include <cstddef>

struct MimeExt {
  const char* ext;   // with its leading dot; null ends the table
  const char* type;
};
struct MimeFileType {
  const char* prefix;  // null ends the table
  const char* code;
};

const char* mime_type_of(const char* path);
const char* mime_sniff(const void* bytes, size_t count);
int mime_is_html(const char* text, size_t count);
const char* mime_sniff_file(const char* path);
// The type that the first `count` bytes of a file show ("*/*" when unreadable).
const char* mime_sniff_file_bytes(const char* path, size_t count);
const MimeExt* mime_ext_table_get();
// Replaces the table; an owned table is freed by the caller that made it.
void mime_ext_table_set(const MimeExt* table);
const MimeFileType* mime_file_type_table_get();
void mime_file_type_table_set(const MimeFileType* table);
const char* mime_to_file_type(const char* path, const char* mime_type);
// The number of rows of the built-in extension table.
int mime_builtin_rows();
