// The shell's answers to what fetches bring: preference files offered to
// the preferences, copies and MiniWeb manifests that this version cannot
// use yet (said so), pictures of a given type read for EMBED objects and
// animations, and the background fetches EMBED objects ask for.
#pragma once
#include "platform/toolkit/xvt_types.h"

struct DocStream;

// Reads a picture file by its MIME type ("image/jpeg", "image/gif",
// "image/x-xbitmap"; anything else by the toolkit's reader); null when it
// cannot be read.
XvtImage ReadImageOfType(const char* path, const char* mime);
// A ".prf" answer: asks whether to read it into the preferences; 1 when it
// was taken (read or declined), 0 when it is to be shown.
int PrefsFileFetched(const char* url, DocStream* stream);
// Installs the answers into the fetch completion and the EMBED objects.
void FetchAnswersInstall();
