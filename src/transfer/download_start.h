// A foreground fetch whose answer the editor cannot take and no viewer is
// configured for is switched over, as soon as it starts arriving, to a
// download into a local file (the shell asks for the file and shows the
// download dialog).
#pragma once

struct FetchJob;

// Takes the running fetch over; 1, or 0 when the user cancelled (the
// request is then aborted).
using DownloadStartFn = int (*)(FetchJob* job, const char* mime);
void DownloadStartInstall(DownloadStartFn start);
// Whether an answer of this type is downloaded rather than shown: neither
// text nor a MiniWeb manifest, no Orx or image type the readers take, and no
// viewer for it.
bool DownloadWanted(const char* type);
// Starts the download when one is installed; false when none is (the
// answer then goes the way of the completion).
bool DownloadStartCall(FetchJob* job, const char* mime);
