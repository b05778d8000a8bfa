// Developer tool: parses each file and writes it back to standard output;
// with --check, exits non-zero naming the first file that is not a fixed
// point of parse and write, or whose written text lost characters; with
// --tree, prints the parsed paragraph tree instead.
//
//   html_roundtrip [--check | --tree] FILE...
//
// Exits 1 on a failed check, 2 on a wrong command line, an unreadable file
// or output that cannot be written (with the system's reason); --help prints the usage and exits 0.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "html/lhtml.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_dm.h"

namespace {
std::string Write(HtmlDoc* doc) {
  std::string out;
  html_write_string(doc, 0, kHtmlWriteIndent, &out);
  return out;
}

// The written page goes to standard output a block at a time, as it is made.
int StdoutSink(void*, const char* bytes, size_t n) {
  return std::fwrite(bytes, 1, n, stdout) == n ? 0 : -1;
}

std::string RoundTrip(const std::string& in) {
  HtmlDoc* doc = html_parse_bytes(in.data(), in.size(), nullptr, nullptr);
  std::string out = Write(doc);
  html_free_doc(doc);
  return out;
}

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Counts of the characters that carry content: text outside tags (references
// decoded), attribute text and comment text. Quotes and white space do not
// count, nor the attributes of HTML and HEAD, which have no place in a parsed
// document, nor text after the end of HTML, which is not read.
std::map<int, long> Content(const std::string& s) {
  std::map<int, long> counts;
  size_t i = 0, n = s.size();
  // The character of the reference at s[k] (k moves past it); `s` is the
  // page or one tag's text.
  auto decode = [](const std::string& s, size_t& k) -> int {
    const size_t n = s.size();
    size_t j = k + 1;
    std::string name;
    if (j < n && s[j] == '#') {
      ++j;
      while (j < n && std::isdigit(static_cast<unsigned char>(s[j])) && name.size() < 19) name += s[j++];
      if (j < n && s[j] == ';') ++j;
      k = j;
      return html_numeric_char(name.c_str());
    }
    while (j < n && std::isalpha(static_cast<unsigned char>(s[j])) && name.size() < 79) name += s[j++];
    int code = name.empty() ? -1 : html_entity_code(name.c_str());
    if (code < 0) {
      k = k + 1;
      return '&';
    }
    if (j < n && s[j] == ';') ++j;
    k = j;
    return code;
  };
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // A '<' opens markup only before a letter, '/' or '!', as the reader
    // has it; otherwise it is text ("I <3 you", "x <= y").
    const bool opens = i + 1 < n && (std::isalpha(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '/' ||
                                     s[i + 1] == '!');
    if (c == '<' && opens) {
      size_t j = i + 1;
      if (j < n && s[j] == '!') {
        size_t e = s.compare(j, 3, "!--") == 0 ? s.find("-->", j + 3) : s.find('>', j);
        if (e == std::string::npos) e = n;
        for (size_t k = j + 1; k < e; ++k)
          if (!IsSpace(static_cast<unsigned char>(s[k])) && s[k] != '-') counts[static_cast<unsigned char>(s[k])]++;
        i = e + 1;
        continue;
      }
      size_t e = j;
      while (e < n && s[e] != '>') ++e;
      std::string tag = s.substr(j, e - j);
      size_t nameEnd = 0;
      while (nameEnd < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[nameEnd])) || tag[nameEnd] == '/'))
        ++nameEnd;
      std::string name = tag.substr(0, nameEnd);
      for (auto& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (name == "/HTML") return counts;
      if (name != "HTML" && name != "HEAD") {
        for (size_t k = nameEnd; k < tag.size();) {
          unsigned char t = static_cast<unsigned char>(tag[k]);
          if (t == '&') {
            counts[decode(tag, k)]++;
            continue;
          }
          if (!IsSpace(t) && t != '"' && t != '\'') counts[t]++;
          ++k;
        }
      }
      i = e + 1;
      continue;
    }
    if (c == '&') {
      int v = decode(s, i);
      if (!IsSpace(static_cast<unsigned char>(v))) counts[v]++;
      continue;
    }
    if (!IsSpace(c) && c != 0xA0) counts[c]++;
    ++i;
  }
  return counts;
}

int AnswerAll(const XvtModalBox&) { return 1; }

// The paragraph tree, one node a line, for looking at what the parser made.
void DumpTree(const Para* p, int depth) {
  for (; p; p = p->next) {
    std::printf("%*s%s#%d%s%s", depth * 2, "", html_tag_name(p->code) ? html_tag_name(p->code) : "?", p->id,
                (p->flags & kParaImplicit) ? " implicit" : "", p->Attrs() ? " attrs" : "");
    if (p->text) {
      std::printf(" \"");
      for (const char* t = p->text; *t; t += html_item_len(t)) {
        if (static_cast<unsigned char>(*t) == kTagByte) {
          int code = html_item_code(t);
          if (code == TAG_END)
            std::printf("</%s>", html_tag_name(static_cast<unsigned char>(t[4])));
          else
            std::printf("<%s>", code == TAG_COMMENT ? "!" : html_tag_name(code) ? html_tag_name(code) : "?");
        } else if (*t == '\n') {
          std::printf("\\n");
        } else {
          std::putchar(*t);
        }
      }
      std::printf("\"");
    }
    std::printf("\n");
    DumpTree(p->child, depth + 1);
  }
}
}  // namespace

constexpr const char* kUsage =
    "usage: html_roundtrip [--check | --tree] FILE...\n"
    "Parses each FILE and writes it back to standard output.\n"
    "  --check  write nothing; fail naming a file that is not a fixed point of\n"
    "           parse and write, or whose written text lost characters\n"
    "  --tree   print the parsed paragraph tree instead\n"
    "  --help   print this and exit\n";

int main(int argc, char** argv) {
  xvt_dm_set_script(AnswerAll);
  bool check = false;
  bool tree = false;
  std::vector<const char*> files;
  bool options = true;
  for (int a = 1; a < argc; ++a) {
    const char* arg = argv[a];
    if (options && arg[0] == '-' && arg[1]) {
      if (std::strcmp(arg, "--") == 0) {
        options = false;
      } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
      } else if (std::strcmp(arg, "--check") == 0) {
        check = true;
      } else if (std::strcmp(arg, "--tree") == 0) {
        tree = true;
      } else {
        std::fprintf(stderr, "html_roundtrip: unknown option %s\n%s", arg, kUsage);
        return 2;
      }
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty() || (check && tree)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  int status = 0;
  for (const char* name : files) {
    std::string x;
    if (!xvt_fsys_read_file(name, &x)) {
      std::fprintf(stderr, "html_roundtrip: cannot read %s: %s\n", name, std::strerror(errno));
      return 2;
    }
    if (!check) {
      HtmlDoc* doc = html_parse_bytes(x.data(), x.size(), nullptr, nullptr);
      if (tree) {
        DumpTree(doc->body, 0);
      } else if (html_write_blocks(doc, 0, kHtmlWriteIndent, StdoutSink, nullptr) != 1 ||
                 std::fflush(stdout) != 0) {
        std::fprintf(stderr, "html_roundtrip: cannot write %s: %s\n", name, std::strerror(errno));
        html_free_doc(doc);
        return 2;
      }
      html_free_doc(doc);
      continue;
    }
    std::string w1 = RoundTrip(x);
    std::string w2 = RoundTrip(w1);
    if (w1 != w2) {
      size_t k = 0;
      while (k < w1.size() && k < w2.size() && w1[k] == w2[k]) ++k;
      std::fprintf(stderr, "%s: not a fixed point at byte %zu\n", name, k);
      return 1;
    }
    auto before = Content(x);
    auto after = Content(w1);
    for (auto& [ch, count] : before) {
      if (after[ch] < count) {
        std::fprintf(stderr, "%s: lost text: character %d appears %ld times, written %ld\n", name, ch,
                     count, after[ch]);
        return 1;
      }
    }
  }
  return status;
}
