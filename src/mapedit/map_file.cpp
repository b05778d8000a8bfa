// Reading and writing image-map files and client-side MAP elements.
#include "mapedit/map_file.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/mem.h"
#include "base/namevalue.h"
#include "base/url.h"
#include "document/urls.h"
#include "html/lhtml.h"
#include "resources/res.h"

namespace {

// At most this many coordinate pairs are read for one shape.
constexpr size_t kMaxPairs = 400;
// Longer map file lines are refused whole rather than read in pieces.
constexpr size_t kMaxLine = 800;
// A default area's size while the map's size is not known yet.
constexpr int kUnknownSize = 2000;
// A client polygon's COORDS stop growing at this length.
constexpr size_t kMaxPolygonCoords = 1011;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The casts matter: tolower is undefined for negative char values, which bytes above 127 can be.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// The numbers of a coordinate text, separated by blanks, tabs and commas.
// Strictly (a map file) any other character refuses the text; leniently
// (an AREA, as the page view reads it) what follows a number's digits up
// to the next separator is passed over.
bool ReadNumbers(std::string_view text, bool strict, std::vector<long>* out, std::string* why) {
  // Numbers are appended as they are read, so after a failure the list may hold those before the
  // bad one.
  size_t i = 0;
  auto separator = [&](char c) { return IsBlank(c) || c == ',' || c == '\r' || c == '\n'; };
  while (i < text.size()) {
    while (i < text.size() && separator(text[i])) ++i;
    if (i >= text.size()) break;
    size_t start = i;
    if (text[i] == '-' || text[i] == '+') ++i;
    const size_t digits = i;
    long v = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      v = v * 10 + (text[i] - '0');
      // Stopping here keeps v from overflowing on long digit runs. 32768 still passes, because
      // with a minus sign it is valid; without one the range test below refuses it.
      if (v > INT16_MAX + 1L) {
        *why = "the number \"" + std::string(text.substr(start, 12)) + "\" is too large";
        return false;
      }
      ++i;
    }
    if (text[start] == '-') v = -v;
    // Junk is text without digits or a number with something stuck to it. Strictly "12px" is
    // refused; leniently it reads as 12.
    const bool junk = i == digits || (i < text.size() && !separator(text[i]));
    if (junk) {
      if (strict) {
        size_t stop = i;
        while (stop < text.size() && !separator(text[stop])) ++stop;
        *why = "\"" + std::string(text.substr(start, std::min<size_t>(stop - start, 40))) + "\" is not a number";
        return false;
      }
      while (i < text.size() && !separator(text[i])) ++i;
      // Text with no digits adds no number, so leniently "10,abc,20" gives 10 and 20.
      if (i == digits) continue;
    }
    if (v < INT16_MIN || v > INT16_MAX) {
      *why = "the number \"" + std::string(text.substr(start, i - start)) + "\" is too large";
      return false;
    }
    out->push_back(v);
  }
  return true;
}

int16_t I16(long v) { return static_cast<int16_t>(std::clamp<long>(v, INT16_MIN, INT16_MAX)); }

// The format must have exactly two %ld conversions; the long parameters widen the 16-bit
// coordinates to match.
std::string Format(const char* fmt, long a, long b) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

// Builds a markup item in the page's binary form: the tag byte, the text length in two bytes with
// the high one first, the tag code, then the attribute text. A length of 300 is stored as 1 and
// 44. The result can hold zero bytes, so it must be handled by its size and not as a C string.
std::string AttrItem(int code, const std::vector<std::pair<const char*, const char*>>& attrs) {
  NameValueList* list = html_attr_list_new(code);
  for (const auto& [name, value] : attrs) list = nvlist_add(list, name, value, 0, 1);
  char* text = html_attr_list_text(list);
  nvlist_free(list);
  std::string item(4, '\0');
  item[0] = static_cast<char>(kTagByte);
  const size_t n = text ? std::strlen(text) : 0;
  item[1] = static_cast<char>((n >> 8) & 0xFF);
  item[2] = static_cast<char>(n & 0xFF);
  item[3] = static_cast<char>(code);
  if (text) item.append(text, n);
  myfree(text);
  return item;
}

std::string AreaItem(const MapShape& s) {
  std::vector<std::pair<const char*, const char*>> attrs;
  // The attribute list holds bare pointers into this string and the shape, so both must live until
  // AttrItem has run, and coords must not change once its pointer is added.
  std::string coords;
  switch (s.kind) {
    case MapShapeCircle:
      attrs.emplace_back("SHAPE", "CIRCLE");
      // A circle's box is square, so half the width serves for both centre coordinates and the
      // radius: left 10, right 30 and top 5 give 20,15,10.
      coords = Format("%ld,%ld,", s.left + (s.right - s.left) / 2, s.top + (s.right - s.left) / 2) +
               std::to_string((s.right - s.left) / 2);
      break;
    case MapShapePolygon:
      attrs.emplace_back("SHAPE", "POLYGON");
      for (const MapPair& p : s.points) {
        // The test comes before a pair is added, so no pair is cut in half. At most 1010
        // characters plus a pair of 15, less the final comma and blank, make 1023, which fits the
        // COORDS buffer of MapReadClientAreas.
        if (coords.size() >= kMaxPolygonCoords) break;
        coords += Format("%ld,%ld, ", p.x, p.y);
      }
      if (coords.size() >= 2) coords.resize(coords.size() - 2);
      break;
    case MapShapeDefault: attrs.emplace_back("SHAPE", "DEFAULT"); break;
    default:
      attrs.emplace_back("SHAPE", "RECT");
      coords = Format("%ld,%ld,", s.left, s.top) + Format("%ld,%ld", s.right, s.bottom);
      break;
  }
  if (!s.url.empty()) attrs.emplace_back("HREF", s.url.c_str());
  else attrs.emplace_back("NOHREF", nullptr);
  if (!s.target.empty()) attrs.emplace_back("TARGET", s.target.c_str());
  if (s.kind != MapShapeDefault) attrs.emplace_back("COORDS", coords.c_str());
  return AttrItem(TAG_AREA, attrs);
}

}  // namespace

// Builds a shape from its words, for map files and AREA elements, which differ in the meaning of
// the circle's numbers and in how strict they are. The result is assigned at the very end, so on
// failure *shape is untouched and the reason goes to why, if given.
bool MapShapeParse(const MapEditor* ed, MapShape* shape, std::string_view keyword, std::string_view coords,
                   std::string_view url, std::string_view target, bool fromFile, std::string* why) {
  std::string reason;
  std::vector<long> n;
  if (!ReadNumbers(coords, fromFile, &n, &reason)) {
    if (why) *why = reason;
    return false;
  }
  if (n.size() > 2 * kMaxPairs) n.resize(2 * kMaxPairs);
  // Rounded up before the padding: 5 numbers count as 3 pairs, the last with a y of 0.
  const size_t pairs = (n.size() + 1) / 2;
  if (n.size() % 2) n.push_back(0);  // a missing second number reads as 0
  // Returns false so that a caller can report and leave in one statement.
  auto need = [&](const char* kind, const char* count) {
    if (why) *why = "\"" + std::string(kind) + "\" needs " + count + ", found " + std::to_string(pairs);
    return false;
  };
  MapShape s;
  s.url = url == "\"\"" ? "" : std::string(url);
  s.target = std::string(target);
  if (StartsWithNoCase(keyword, "default")) {
    s.kind = MapShapeDefault;
    // The size is taken as known at this moment, so a map file's size lines count if they come
    // before the default line.
    s.right = I16(ed->mapWidth > 0 ? ed->mapWidth : kUnknownSize);
    s.bottom = I16(ed->mapHeight > 0 ? ed->mapHeight : kUnknownSize);
  } else if (StartsWithNoCase(keyword, "circ")) {
    s.kind = MapShapeCircle;
    long r;
    if (fromFile) {
      if (pairs != 2) return need("circle", "2 points");
      // A map file gives the centre and a point on the circle: 50,50 and 80,90 are 30 and 40
      // apart, so the radius is 50 and the box runs from 0 to 100.
      const double dx = n[2] - n[0], dy = n[3] - n[1];
      r = static_cast<long>(std::sqrt(dx * dx + dy * dy));
    } else {
      // The three numbers of an AREA circle have been padded to four by now, so both counts are
      // accepted.
      if (n.size() < 3 || n.size() > 4) return need("circle", "a centre and a radius");
      r = n[2];
    }
    if (r < 0) return need("circle", "a radius of 0 or more");
    // Refused rather than clamped, as clamping one side would leave a box that is no longer
    // square.
    if (n[0] - r < INT16_MIN || n[0] + r > INT16_MAX || n[1] - r < INT16_MIN || n[1] + r > INT16_MAX) {
      if (why) *why = "the circle reaches too far";
      return false;
    }
    s.left = I16(n[0] - r), s.right = I16(n[0] + r), s.top = I16(n[1] - r), s.bottom = I16(n[1] + r);
  } else if (StartsWithNoCase(keyword, "poly")) {
    if (pairs < 3) return need("polygon", "at least 3 points");
    std::vector<MapPair> v;
    // The text has x first, while MapPair has y first.
    for (size_t i = 0; i < pairs; ++i) v.push_back(MapPair{I16(n[2 * i + 1]), I16(n[2 * i])});
    // The closing pair: appended, or at the most pairs in place of the last.
    if (v.back() == v.front()) v.pop_back();
    else if (v.size() >= kMaxPairs) v.pop_back();
    // Counted again without the closing pair: 0,0 5,5 0,0 has three pairs but two corners.
    if (v.size() < 3) return need("polygon", "at least 3 points");
    MapShape p = MapPolygonFrom(v);
    // The polygon is a new shape, so the link set above has to be carried over.
    p.url = std::move(s.url);
    p.target = std::move(s.target);
    s = std::move(p);
  } else if (fromFile && StartsWithNoCase(keyword, "point")) {
    if (pairs != 1) return need("point", "1 point");
    // A point becomes a box without width or height.
    s.left = s.right = I16(n[0]);
    s.top = s.bottom = I16(n[1]);
  } else if (!fromFile || StartsWithNoCase(keyword, "rect")) {
    if (pairs != 2) return need("rectangle", "2 points");
    // The two corners may come in either order; the box needs left and top as the smaller values.
    s.left = I16(std::min(n[0], n[2])), s.right = I16(std::max(n[0], n[2]));
    s.top = I16(std::min(n[1], n[3])), s.bottom = I16(std::max(n[1], n[3]));
  } else {
    if (why) *why = "\"" + std::string(keyword.substr(0, 40)) + "\" is not a shape";
    return false;
  }
  *shape = std::move(s);
  return true;
}

// Appends the shapes of a map file to the editor's list, line by line. A bad line is reported and
// skipped, and reading goes on. The counts are added to the caller's report and decide the result,
// so it should start out empty.
bool MapFileParse(MapEditor* ed, std::string_view bytes, bool haveImage, MapFileReport* report) {
  MapFileReport local;
  MapFileReport& rep = report ? *report : local;
  size_t at = 0;
  int lineNo = 0;
  auto refuse = [&](const std::string& why) {
    rep.refused.push_back("Line " + std::to_string(lineNo) + " of the map file was not read: " + why);
  };
  while (at < bytes.size()) {
    size_t end = at;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    std::string_view line = bytes.substr(at, end - at);
    at = end;
    // A carriage return, a line feed or the two together end one line; taking the pair as two
    // would make a blank line, which ends the map.
    if (at < bytes.size() && bytes[at] == '\r') ++at;
    if (end < bytes.size() && bytes[end] == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
    else if (end < bytes.size() && bytes[end] == '\n') ++at;
    ++lineNo;
    while (!line.empty() && (IsBlank(line.back()) || line.back() == '\f' || line.back() == '\v')) line.remove_suffix(1);
    if (line.empty()) break;  // a blank line ends the map
    if (line.size() > kMaxLine) {
      refuse("it is longer than " + std::to_string(kMaxLine) + " bytes");
      continue;
    }
    if (line[0] == ';') {
      std::string why;
      // Checks a size line even when an image is present, but then keeps the size the editor
      // already has.
      auto number = [&](std::string_view text, int16_t* out) {
        std::vector<long> n;
        if (!ReadNumbers(text, true, &n, &why) || n.size() != 1 || n[0] < 0) {
          refuse(why.empty() ? "the size is not one number" : why);
          return;
        }
        if (!haveImage) *out = I16(n[0]);
      };
      if (StartsWithNoCase(line, ";Image=")) {
        if (!haveImage) ed->imageUrl = std::string(line.substr(7));
      } else if (StartsWithNoCase(line, ";Width=")) {
        number(line.substr(7), &ed->mapWidth);
      } else if (StartsWithNoCase(line, ";Height=")) {
        number(line.substr(8), &ed->mapHeight);
      } else {
        // Other lines with a semicolon are counted, not refused; they still set the flag for
        // ignored content below.
        ++rep.ignored;
      }
      continue;
    }
    if (IsBlank(line[0])) {
      refuse("it starts with a blank, where the shape's name belongs");
      continue;
    }
    // A line is the shape's name, the URL and the coordinates. From "rect /a.html 0,0 10,10" come
    // "rect", "/a.html" and " 0,0 10,10".
    size_t i = 0;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    const std::string_view keyword = line.substr(0, i);
    while (i < line.size() && IsBlank(line[i])) ++i;
    size_t u = i;
    while (u < line.size() && !IsBlank(line[u])) ++u;
    const std::string_view url = line.substr(i, u - i);
    const std::string_view coords = line.substr(u);
    MapShape s;
    std::string why;
    // Default may stand without a URL since it needs no further words; for the others a missing
    // URL means the line is incomplete.
    if (!StartsWithNoCase(keyword, "default") && url.empty()) {
      refuse("\"" + std::string(keyword.substr(0, 40)) + "\" has no URL (\"\" for none)");
      continue;
    }
    if (!MapShapeParse(ed, &s, keyword, coords, url, "", true, &why)) {
      refuse(why);
      continue;
    }
    ed->shapes.push_back(std::move(s));
    ++rep.shapes;
  }
  const bool bad = rep.ignored > 0 || !rep.refused.empty();
  if (bad) ed->flags |= kMapFlagFileIgnored;
  // Fails when nothing was read and something was passed over. A file with no lines at all counts
  // as read.
  if (rep.shapes == 0 && bad) return false;
  ed->flags |= kMapFlagFileRead;
  return true;
}

// Writes the form MapFileParse reads, in list order. The size lines appear when the map's size
// differs from the image's; a negative imageWidth forces them.
std::string MapFileWrite(const MapEditor* ed, int imageWidth, int imageHeight) {
  std::string out;
  if (!ed->imageUrl.empty()) out += ";Image=" + ed->imageUrl + "\n";
  if (imageWidth < 0 || imageWidth != ed->mapWidth || imageHeight != ed->mapHeight)
    out += ";Width=" + std::to_string(ed->mapWidth) + "\n;Height=" + std::to_string(ed->mapHeight) + "\n";
  for (const MapShape& s : ed->shapes) {
    // The URL column must not be empty, or the first coordinates would be read as the URL.
    const std::string url = s.url.empty() ? "\"\"" : s.url;
    switch (s.kind) {
      case MapShapeDefault: out += "default " + url + "\n"; break;
      case MapShapeCircle: {
        const long cx = s.left + (s.right - s.left) / 2, cy = s.top + (s.bottom - s.top) / 2;
        // The second point is the right edge at the centre's height, from which the parser gets
        // the radius back: a box from 0 to 100 is written as 50,50 100,50.
        out += "circle " + url + Format(" %ld,%ld", cx, cy) + Format(" %ld,%ld\n", s.right, cy);
        break;
      }
      case MapShapePolygon:
        out += "poly " + url;
        // The closing pair is written too; the parser drops a last pair equal to the first.
        for (const MapPair& p : s.points) out += Format(" %ld,%ld", p.x, p.y);
        out += "\n";
        break;
      default:
        out += "rect " + url + Format(" %ld,%ld", std::max<long>(s.left, 0), std::max<long>(s.top, 0)) +
               Format(" %ld,%ld\n", std::max<long>(s.right, 0), std::max<long>(s.bottom, 0));
        break;
    }
  }
  return out;
}

// Collects the areas' links in list order, resolved against the map's URL. Links that are empty or
// a bare fragment are left out, and a link that cannot be resolved is kept as it stands.
MapFileLinkList MapFileLinks(const MapEditor* ed, const char* mapUrl, const char* imageUrl) {
  auto full = [&](const std::string& u) {
    char* f = UrlResolveDup(u.c_str(), mapUrl, nullptr);
    std::string out = f ? f : u;
    myfree(f);
    return out;
  };
  MapFileLinkList out;
  for (const MapShape& s : ed->shapes)
    if (!s.url.empty() && s.url[0] != '#') out.areas.push_back(full(s.url));
  // A given image URL goes before the one named in the map.
  const std::string image = imageUrl && *imageUrl ? imageUrl : ed->imageUrl;
  if (!image.empty()) out.image = full(image);
  return out;
}

// Makes relative links with a folder part independent of where the map lies. The text is written
// anew from the parsed shapes, so lines the parser passes over are not carried along.
std::string MapFileRelocate(std::string_view bytes, const char* baseFolder) {
  MapEditor ed;
  MapFileParse(&ed, bytes, false, nullptr);
  // Resolving drops the last part of the base path, so a made-up file name is added to keep the
  // folder itself.
  const std::string base = path_join(baseFolder ? baseFolder : "", "a");
  for (MapShape& s : ed.shapes) {
    const std::string& u = s.url;
    if (u.empty() || u[0] == '#' || u[0] == '/' || is_url(u.c_str())) continue;
    const size_t slash = u.find('/'), hash = u.find('#');
    // A slash counts before the "#" alone: "sub/page.html" is resolved, while "page.html" and
    // "page.html#a/b" stay as they are.
    if (slash == std::string::npos || (hash != std::string::npos && slash > hash)) continue;
    if (char* full = UrlResolveDup(u.c_str(), base.c_str(), nullptr)) {
      s.url = full;
      myfree(full);
    }
  }
  // The size lines stay as the file had them: written only when read.
  const bool sized = ed.mapWidth > 0 || ed.mapHeight > 0;
  // -1 forces the size lines; when both sizes are 0, passing 0 and 0 compares equal and leaves
  // them out.
  return MapFileWrite(&ed, sized ? -1 : 0, 0);
}

// The resource text serves as the format, so it must take the map's URL and the program name as
// strings, in that order. The result is cut at 399 characters.
std::string MapFileIgnoredMessage(const char* mapUrl, const char* programName) {
  char fmt[128];
  xvt_res_get_str(457, fmt, sizeof fmt);
  char buf[400];
  std::snprintf(buf, sizeof buf, fmt, mapUrl ? mapUrl : "", programName ? programName : "");
  return buf;
}

// Builds the MAP element with the default area last, since the first matching AREA wins and an
// earlier one would cover the rest. If there are several default areas, the frontmost is written.
std::string MapClientBuild(const MapEditor* ed, const char* name) {
  std::string out = AttrItem(TAG_MAP, {{"NAME", name ? name : ""}});
  out += "\n";
  const MapShape* area = nullptr;
  for (const MapShape& s : ed->shapes) {
    if (s.kind == MapShapeDefault) {
      if (!area) area = &s;
      continue;
    }
    out += "    " + AreaItem(s) + "\n";
  }
  if (area) out += "    " + AreaItem(*area) + "\n";
  char end[8];
  html_make_end_tag(end, TAG_MAP);
  // Appended by count, because an item's length bytes can be zero and would end a C string.
  out.append(end, 5);
  return out;
}

// Appends the AREA elements of one MAP to the editor's shapes and returns how many were read. It
// stops at the MAP's end tag, at end when given, or at a zero byte; 0 also means that map does not
// point at a MAP item.
int MapReadClientAreas(MapEditor* ed, const char* map, const char* end,
                       std::string (*resolve)(void* ctx, const char* href), void* ctx) {
  if (!map || static_cast<unsigned char>(map[0]) != kTagByte || html_item_code(map) != TAG_MAP) return 0;
  int read = 0;
  for (const char* p = map + html_item_len(map); *p && (!end || p < end);) {
    if (static_cast<unsigned char>(*p) != kTagByte) {
      ++p;
      continue;
    }
    const int code = html_item_code(p);
    // An end tag carries the code of the element it closes in the byte after the four header
    // bytes.
    if (code == TAG_END && static_cast<unsigned char>(p[4]) == TAG_MAP) break;
    if (code == TAG_AREA) {
      // The buffers start empty, so a missing attribute reads as empty text; without SHAPE the
      // area is taken as a rectangle.
      char shapeName[20] = "", coords[1025] = "", href[1025] = "", target[1025] = "";
      html_item_attr(p, shapeName, sizeof shapeName, "SHAPE");
      html_item_attr(p, coords, sizeof coords, "COORDS");
      const bool hasHref = html_item_attr(p, href, sizeof href, "HREF");
      html_item_attr(p, target, sizeof target, "TARGET");
      std::string url = hasHref ? (resolve ? resolve(ctx, href) : std::string(href)) : "";
      MapShape s;
      // An AREA that cannot be read is skipped without a message, and the others still count.
      if (MapShapeParse(ed, &s, shapeName, coords, url, target, false, nullptr)) {
        ed->shapes.push_back(std::move(s));
        ++read;
      }
    }
    p += html_item_len(p);
  }
  return read;
}
