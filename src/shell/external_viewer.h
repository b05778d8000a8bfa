// Answers this program cannot show: handed to the viewer program the
// preferences name for their MIME type, or saved to a local file that the
// user chooses.
#pragma once
#include <string>
#include <vector>

// Index of the first viewer-table entry whose type is exactly `mime`, or -1.
int ViewerLookup(const char* mime);
// The viewer's program and its own arguments (split at blanks, double
// quotes keep blanks inside a word) with the file as the last argument.
// Empty when the setting names no program.
std::vector<std::string> ViewerCommand(const char* viewer, const char* file);
// Kind 5 (a fetch to a file) skips the viewers and the first question.
// Both return 1, or 0 when the file could not be written.
int ExternalViewerOrSave(const char* mime, const char* file, const char* url, int kind);
int SaveFetchedFile(const char* file, const char* url, const char* mime, int kind);
// "C:\\name" (a doubled backslash after a drive letter) made "C:\name" in place.
char* FixDriveDoubleSlash(char* path);
// The end of a download: a sound, and an offer to open the file with the
// desktop's handler when there is one.
void DownloadDoneAsk(const char* path);
// Installs the viewer-or-save answer into the fetch completion.
void ExternalViewerInstall();
