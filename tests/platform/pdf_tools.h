// What tests of printing ask of a written PDF and the file system: a
// command's output (poppler's pdfinfo and pdftotext) and whether a path is
// there.
#pragma once
#include <sys/stat.h>

#include <cstdio>
#include <string>

inline std::string RunCommand(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  return out;
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}
