// Save As of a picture: the location chooser of kind 17 with its Image
// Options (format, quality, progressive, dither), writing through the image
// writers. The image editor's "Save Image As" calls it.
#pragma once
#include <string>

struct ImageObject;

// Proposes `currentPath`, its extension made ".gif" (indexed picture) or
// ".jpeg" (true colour) unless it already names GIF, JPEG or PNG, and
// saves where the user chooses; 1 when the picture was written.
int ImageSaveAsDialog(ImageObject* image, const char* currentPath);
// The name proposed for a picture at that path.
std::string ImageSaveProposedName(const char* path, bool trueColour);
