// The command line: the options people type on Linux (--help, --version,
// which need no display), the user folder option read before anything
// else, and the names and options that decide what opens first.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

constexpr const char* kProgramVersion = "2.0";

// Answers --help and --version (printed to `out`); the exit status, or -1
// when the program is to start.
int AppEarlyOptions(int argc, char** argv, FILE* out);
// The line printed when no display can be opened.
constexpr const char* kNoDisplayLine = "brelvo: cannot open the display (is DISPLAY set?)";

// The application name from the executable's file name (extension cut; the
// upper-case names of the editions written as words).
std::string AppNameFromExe(const char* argv0, bool* previousEdition);
// AppName() (alert.h) reads the name set here.
void AppNameSet(const std::string& name);

// "-userdir DIR": the last one wins; the user folder is set from it. Returns
// the folder, or "" when none was named.
std::string UserDirOption(int argc, char** argv);

// What the arguments ask for.
struct CommandLine {
  std::vector<std::string> names;    // pages to open, in order
  int startMode = -1;                // -1 unset; 0 page, 1 MiniWeb, 2 start page, 4 frameset
  int miniWebOpen = -1;              // "-load=": 0 home, 1 web, 2 both
  bool debug = false;
  bool instrument = false;
  std::vector<std::string> unknown;  // options reported and ignored
};
CommandLine ParseCommandLine(const std::vector<std::string>& args);
// A command-line name as the page list knows it: URLs as they are (a
// file: URL becomes its path), a relative path made absolute against the
// current folder.
std::string CommandLineNameToUrl(const std::string& name);

// Opens what the command line names and applies its options; with nothing
// named, the start view of the preferences.
void AppCommandLine();
// The same over arguments given (after the program name).
void AppCommandLineArgs(const std::vector<std::string>& args);
// Whether the last AppCommandLine opened a named document.
bool AppDocumentOpened();
// Whether the start-up cascaded several page windows named on the command line.
bool AppStartCascaded();
