// Autosave and crash recovery: every few seconds each changed page is
// written, whole and atomically, to a file of its own in AutoSave/ in the
// user folder, with a BASE that records its URL. A save, a reload or a
// close without saving removes the file. At start-up the files found are
// read back as modified pages under their URLs.
#pragma once
#include <string>

struct DocInfo;

void AutosaveIdle();
void AutosaveAll();
// Writes one page now; whether it was written.
bool AutosaveDoc(DocInfo* doc);
void AutosaveDelete(DocInfo* doc);
std::string AutosaveFolder();
// The page's autosave file ("" when it has none).
std::string AutosavePathOf(const DocInfo* doc);
// Reads the folder back at start-up; how many pages it opened.
int CrashRecover();
// One autosave file read back as a modified page under the URL its BASE
// records, without a word to the user; null when it gives none, with
// *badly set when it is no autosave file (it has no BASE).
DocInfo* AutosaveReadFile(const std::string& path, bool* badly);
// Tests: the last run forgotten and the name counter restarted.
void AutosaveReset();
