// Image-map files (".wdm", served as "application/x-wendmap") and the
// client-side MAP element of a page: reading them into a map editor's
// shapes and writing the shapes back.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "mapedit/map_model.h"

inline constexpr const char kMapMimeType[] = "application/x-wendmap";

// What reading a map file found besides its shapes.
struct MapFileReport {
  int shapes = 0;   // shapes taken
  int ignored = 0;  // lines of features this program does not keep
  // One clear message per line that was refused, naming the line.
  std::vector<std::string> refused;
};

// One shape from its keyword, coordinate text, URL and target. From a map
// file (fromFile) a circle is its centre and a point on it; from an AREA
// it is the centre and the radius, and an empty or unknown SHAPE is a
// rectangle, as the page view reads it. False, with the reason, when the
// coordinates do not make the shape.
bool MapShapeParse(const MapEditor* ed, MapShape* shape, std::string_view keyword, std::string_view coords,
                   std::string_view url, std::string_view target, bool fromFile, std::string* why);

// The shapes of a map file appended to the editor's; ";Image=", ";Width="
// and ";Height=" are taken only when haveImage is false. Malformed lines
// are refused with a message and the reading goes on with the next line,
// so nothing read is lost; a blank line ends the file. Sets the read flag,
// and the ignored flag when lines were ignored or refused. False when no
// shape was read and there was something to ignore or refuse.
bool MapFileParse(MapEditor* ed, std::string_view bytes, bool haveImage, MapFileReport* report);
// The file's text. imageWidth < 0: no image is loaded, the size is written.
std::string MapFileWrite(const MapEditor* ed, int imageWidth, int imageHeight);
// The links a map file at mapUrl gives its MiniWeb part: every shape's URL
// and the picture's (imageUrl, else the file's own ";Image="), each made
// full against mapUrl; links within the map file itself ("#...") and empty
// ones are left out.
struct MapFileLinkList {
  std::vector<std::string> areas;
  std::string image;
};
MapFileLinkList MapFileLinks(const MapEditor* ed, const char* mapUrl, const char* imageUrl = nullptr);
// A map file's text as it goes into a bundle for `baseFolder`: a relative
// shape URL with a folder part resolved there (so it leads where it led
// from the map's own folder), a bare name kept. Lines the reader refuses
// are dropped, as everywhere a map file is read.
std::string MapFileRelocate(std::string_view bytes, const char* baseFolder);
// The warning after a read that ignored features.
std::string MapFileIgnoredMessage(const char* mapUrl, const char* programName);

// The client-side MAP element as tagged text: the start item with NAME,
// one line per AREA (default areas last, only the first of them), the
// end item.
std::string MapClientBuild(const MapEditor* ed, const char* name);
// The AREA items of the MAP element starting at `map` (its start item)
// into shapes, up to its end item or `end`. `resolve` (may be null) turns
// an HREF as written into the URL the shape keeps. Returns shapes read.
int MapReadClientAreas(MapEditor* ed, const char* map, const char* end,
                       std::string (*resolve)(void* ctx, const char* href), void* ctx);
