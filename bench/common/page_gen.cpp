/*
 * Builds benchmark pages from a seeded generator: a size and a seed settle every byte.
 * BenchGeneratePage puts the head in the writer's buffer, appends whole sections until the target
 * is reached, cuts any excess back to a line end, fills the gap and adds the tail. Each draw moves
 * the shared generator on, so an added or swapped draw changes the text after it.
 */
#include "page_gen.h"

#include <array>
#include <map>
#include <cstdio>
#include <string_view>

namespace {

// splitmix64: small, fast, and defined bit for bit, so every build agrees.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  // The state steps by an odd constant and wraps at 64 bits, so it takes every value once before
  // repeating; the mixing works on a copy.
  uint64_t Next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform enough for page text: n is small, so the modulo bias is negligible.
  unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }
  // Both ends can come up: Between(3, 9) is 3 plus a draw below 7.
  unsigned Between(unsigned lo, unsigned hi) { return lo + Below(hi - lo + 1); }

 private:
  uint64_t s_;
};

constexpr std::array<std::string_view, 40> kWords = {
    "the",     "web",    "page",    "browser", "editor", "frame",   "table",   "image",
    "link",    "server", "modem",   "window",  "menu",   "site",    "home",    "news",
    "archive", "index",  "mail",    "guest",   "book",   "counter", "under",   "construction",
    "welcome", "to",     "my",      "cool",    "new",    "best",    "viewed",  "with",
    "netscape", "mosaic", "download", "free",  "software", "click", "here",    "update"};

class Writer {
 public:
  explicit Writer(uint64_t seed) : rng_(seed) {}

  std::string& Out() { return out_; }

  void Words(unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
      if (i) out_ += ' ';
      out_ += kWords[rng_.Below(kWords.size())];
    }
  }

  // A run of phrases, some of them bold, italic, in a FONT or a link.
  void Inline(unsigned phrases) {
    for (unsigned i = 0; i < phrases; ++i) {
      if (i) out_ += ' ';
      // Of the 100 values, 10 give bold, 8 italic, 6 FONT, 6 a link within the page, 3 a full
      // address and 67 plain text.
      unsigned r = rng_.Below(100);
      unsigned n = rng_.Between(3, 9);
      if (r < 10) {
        out_ += "<B>", Words(n), out_ += "</B>";
      } else if (r < 18) {
        out_ += "<I>", Words(n), out_ += "</I>";
      } else if (r < 24) {
        static constexpr std::array<std::string_view, 4> kColours = {"#990000", "#000099", "#006600",
                                                                     "#666666"};
        out_ += "<FONT SIZE=\"+1\" COLOR=\"";
        out_ += kColours[rng_.Below(kColours.size())];
        out_ += "\">", Words(n), out_ += "</FONT>";
      } else if (r < 30) {
        // Sections are named from s0 up, so on a page with fewer than 400 some of these links can
        // lack a target.
        out_ += "<A HREF=\"#s" + std::to_string(rng_.Below(400)) + "\">", Words(n), out_ += "</A>";
      } else if (r < 33) {
        out_ += "<A HREF=\"http://www.example.com/~user/page" + std::to_string(rng_.Below(100)) +
                ".html\">";
        Words(n), out_ += "</A>";
      } else {
        Words(n);
      }
    }
  }

  // Newlines are put only where every block opened here is closed again. BenchGeneratePage cuts at
  // a newline, so one added inside a list or table could leave that block open.
  void Section(unsigned s) {
    std::string n = std::to_string(s);
    out_ += "<H2><A NAME=\"s" + n + "\">Section " + n + "</A></H2>\n";
    if (s % 4 == 1) out_ += "<H3>", Words(4), out_ += "</H3>\n";
    for (int p = 0; p < 3; ++p) out_ += "<P>", Inline(rng_.Between(6, 14)), out_ += "</P>\n";
    out_ += "<UL>";
    for (int i = 0; i < 6; ++i) out_ += "<LI>", Inline(2);
    out_ += "</UL>\n<OL>";
    for (int i = 0; i < 4; ++i) out_ += "<LI>", Inline(2);
    out_ += "</OL>\n<DL>";
    for (int i = 0; i < 3; ++i) out_ += "<DT>", Words(2), out_ += "<DD>", Inline(2);
    out_ += "</DL>\n";
    static constexpr std::array<std::string_view, 3> kAlign = {"LEFT", "CENTER", "RIGHT"};
    out_ += "<TABLE BORDER=1 CELLPADDING=2 CELLSPACING=0 WIDTH=\"100%\"><TR>";
    for (int c = 0; c < 5; ++c) out_ += "<TH>Col " + std::to_string(c) + "</TH>";
    out_ += "</TR>";
    for (int r = 0; r < 8; ++r) {
      out_ += "<TR>";
      for (int c = 0; c < 5; ++c) {
        out_ += "<TD ALIGN=\"";
        out_ += kAlign[rng_.Below(kAlign.size())];
        out_ += "\">", Inline(1), out_ += "</TD>";
      }
      out_ += "</TR>";
    }
    out_ += "</TABLE>\n";
    if (s % 5 == 0) {
      out_ += "<TABLE BORDER=0><TR><TD VALIGN=TOP><TABLE BORDER=1><TR><TD>";
      Inline(2), out_ += "</TD><TD>", Inline(2), out_ += "</TD></TR></TABLE></TD><TD>";
      Inline(3), out_ += "</TD></TR></TABLE>\n";
    }
    out_ += "<CENTER><FONT FACE=\"Arial\" SIZE=2><B>", Words(3), out_ += "</B></FONT></CENTER>\n";
    out_ += "<PRE>", Words(20), out_ += "</PRE><HR>\n";
  }

 private:
  Rng rng_;
  std::string out_;
};

constexpr std::string_view kHead =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n"
    "<HTML><HEAD><TITLE>HTML 3.2 benchmark page</TITLE></HEAD>\n"
    "<BODY BGCOLOR=\"#FFFFFF\" TEXT=\"#000000\" LINK=\"#0000EE\">\n";
constexpr std::string_view kTail = "</BODY></HTML>\n";

}  // namespace

std::string BenchGeneratePage(size_t bytes, uint64_t seed) {
  Writer w(seed);
  std::string& out = w.Out();
  out.reserve(bytes + 8192);
  out += kHead;
  // The head is 169 bytes and the tail 15, so a request for 184 or less makes body_end the head's
  // size: no section is written and the page is head and tail alone. For 200, body_end is 185.
  const size_t body_end = bytes > kHead.size() + kTail.size() ? bytes - kTail.size() : kHead.size();
  for (unsigned s = 0; out.size() < body_end; ++s) w.Section(s);
  // Cut back to a whole line so no tag is split, then pad with text to the size asked.
  if (out.size() > body_end) {
    size_t nl = out.rfind('\n', body_end);
    out.resize(nl == std::string::npos || nl < kHead.size() ? kHead.size() : nl + 1);
  }
  if (body_end - out.size() >= 8) {
    out += "<P>";
    const size_t limit = body_end - 4;  // room for "</P>"
    for (;;) {
      size_t before = out.size();
      w.Words(1);
      // The 1 is the space after the word. With 200 bytes asked, the text starts at 172 and limit
      // is 181, leaving nine bytes for words with their spaces; the first word that does not fit
      // is taken back.
      if (out.size() + 1 > limit) {
        out.resize(before);
        break;
      }
      out += ' ';
    }
    out += "</P>";
  }
  out.append(body_end - out.size(), '\n');
  out += kTail;
  return out;
}

const std::string& BenchGeneratedPageMB(int megabytes) {
  static std::map<int, std::string> pages;
  auto it = pages.find(megabytes);
  // The cast comes first so that the product is worked out in size_t, not int. Map entries stay in
  // place when others are added, so references given out earlier remain valid.
  if (it == pages.end()) it = pages.emplace(megabytes, BenchGeneratePage(size_t(megabytes) * 1000000)).first;
  return it->second;
}
