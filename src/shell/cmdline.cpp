/*
 * Turns the program's arguments into early answers, a user folder, and the pages or start view
 * that open first. AppEarlyOptions and UserDirOption read argv themselves, while AppCommandLine
 * collects the files the toolkit reports and hands them to AppCommandLineArgs, which parses them.
 * The options are applied before anything opens, and a start mode counts only when no page was
 * named and the page list is empty. The application name and two flags about the last run are kept
 * here and read through small accessors.
 */
#include "shell/cmdline.h"

#include <cctype>
#include <cstring>

#include "base/path.h"
#include "document/filenames.h"
#include "document/page.h"
#include "miniweb/lifecycle.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_app.h"
#include "resources/res.h"
#include "shell/commands.h"
#include "shell/help.h"
#include "shell/messages.h"
#include "shell/miniweb_cmds.h"
#include "shell/pagewin.h"
#include "shell/prefs.h"
#include "shell/startup.h"

namespace {

std::string appName = "Brelvo";
bool documentOpened = false;
bool startCascaded = false;

const char kUsage[] =
    "Usage: brelvo [OPTION]... [PAGE]...\n"
    "Browse and edit web pages. Each PAGE is a file name, a file: URL or an\n"
    "http: or ftp: URL, opened in its own window.\n"
    "\n"
    "  -page              with no PAGE, start with a new blank page\n"
    "  -mweb, -miniweb, -web  with no PAGE, start with a new MiniWeb\n"
    "  -frameset          with no PAGE, start with a new frameset\n"
    "  -help, -h          with no PAGE, start with the start page\n"
    "  -load=home|mweb|both  what opening a MiniWeb shows, for this run\n"
    "  -userdir DIR       keep settings and caches in DIR\n"
    "  -debug             print debugging lines\n"
    "  -instrument        count network operations\n"
    "  --help             show this text and exit\n"
    "  --version          show the version and exit\n";

bool IsUrl(const std::string& s) {
  const size_t colon = s.find(':');
  if (colon == std::string::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i)
    if (!std::isalpha(static_cast<unsigned char>(s[i])) && s[i] != '+' && s[i] != '-' && s[i] != '.') return false;
  return true;
}

}  // namespace

int AppEarlyOptions(int argc, char** argv, FILE* out) {
  // The scan ends at the first of the two options, so with both given the earlier one is answered.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, out);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fprintf(out, "brelvo %s\n", kProgramVersion);
      return 0;
    }
    if (std::strcmp(argv[i], "-userdir") == 0) ++i;  // its folder may be named anything
  }
  return -1;
}

std::string AppNameFromExe(const char* argv0, bool* previousEdition) {
  std::string file = argv0 ? argv0 : "";
  if (size_t slash = file.rfind('/'); slash != std::string::npos) file = file.substr(slash + 1);
  // Compared with the extension still on and in exact case, so only TESSMOR.EXE sets the flag.
  if (previousEdition) *previousEdition = file == "TESSMOR.EXE";
  // The cut is at the first dot: BRELVO.OLD.EXE comes down to BRELVO and still matches below. A
  // name that starts with a dot becomes empty and gives the default.
  if (size_t dot = file.find('.'); dot != std::string::npos) file.resize(dot);
  if (file == "TESSMOR") return "Tessmor";
  if (file == "BRELVO") return "Brelvo";
  if (file == "DUNMARQ") return "Dunmarq";
  return file.empty() ? "Brelvo" : file;
}

const char* AppName() { return appName.c_str(); }
void AppNameSet(const std::string& name) { appName = name; }

std::string UserDirOption(int argc, char** argv) {
  std::string dir;
  // The bound leaves a final -userdir with nothing after it unread, and the step inside keeps a
  // folder's name from being taken for an option.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "-userdir") == 0) dir = argv[++i];
  // An empty last value overrides an earlier folder, and then nothing is set.
  if (!dir.empty()) {
    // A relative folder is taken from the folder the program started in.
    if (dir[0] != '/') dir = xvt_fsys_get_dir() + "/" + dir;
    UserDirSet(dir.c_str());
  }
  return dir;
}

// Each option overwrites the field it sets, so the last start option wins, and so does the last
// -load.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine c;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.empty()) continue;
    if (a[0] != '-') {
      c.names.push_back(a);
    } else if (a == "-page") {
      c.startMode = 0;
    } else if (a == "-mweb" || a == "-miniweb" || a == "-web") {
      c.startMode = 1;
    } else if (a == "-frameset") {
      c.startMode = 4;
    } else if (a == "-help" || a == "-h") {
      c.startMode = 2;
    } else if (a == "-load=home") {
      c.miniWebOpen = 0;
    } else if (a == "-load=mweb") {
      c.miniWebOpen = 1;
    } else if (a == "-load=both") {
      c.miniWebOpen = 2;
    } else if (a == "-userdir") {
      if (i + 1 >= args.size()) break;
      ++i;
    } else if (a == "-debug") {
      c.debug = true;
    } else if (a == "-instrument") {
      c.instrument = true;
    } else if (a == "--help" || a == "--version") {
      // answered before start-up
    } else {
      c.unknown.push_back(a);
    }
  }
  return c;
}

std::string CommandLineNameToUrl(const std::string& name) {
  if (name.compare(0, 7, "file://") == 0) return name.substr(7);
  if (name.compare(0, 5, "file:") == 0) return name.substr(5);
  if (IsUrl(name)) return name;
  if (!name.empty() && name[0] == '/') return name;
  return xvt_fsys_get_dir() + "/" + name;
}

bool AppDocumentOpened() { return documentOpened; }
bool AppStartCascaded() { return startCascaded; }

void AppCommandLine() {
  std::vector<std::string> args;
  xvt_app_get_files_count();
  while (const char* f = xvt_app_get_file()) args.emplace_back(f);
  AppCommandLineArgs(args);
}

void AppCommandLineArgs(const std::vector<std::string>& args) {
  const CommandLine c = ParseCommandLine(args);
  // Cleared first, so that the flag tells of this call alone.
  documentOpened = false;
  for (const std::string& bad : c.unknown) {
    char fmt[128];
    std::string text = xvt_res_get_str(131, fmt, sizeof fmt);
    // The option is put in place of the first %s as text, so its length is not bound by the 128
    // bytes of fmt.
    if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, bad);
    MsgError(text.c_str());
  }
  if (c.miniWebOpen >= 0) PrefsGet().miniWebOpen = c.miniWebOpen;
  if (c.debug) AppSetDebugFlag(1);
  if (c.instrument) AppSetInstrumentFlag(1);
  for (const std::string& name : c.names) {
    const std::string url = CommandLineNameToUrl(name);
    PageFindOrFetch(url.c_str(), "", nullptr, "");
    documentOpened = true;
  }
  // Several pages open cascaded, so that each shows its title bar:
  // maximised they would hide all but the last.
  startCascaded = c.names.size() > 1 && PageWindows().size() > 1;
  if (startCascaded) xvtk_child_area_cascade();
  const int mode = c.startMode >= 0 ? c.startMode : PrefsGet().startupType;
  // A named page, or one already in the list, rules the start view out: -mweb beside a page name
  // opens no MiniWeb.
  if (documentOpened || PageListHead()) return;
  switch (mode) {
    // Mode 3 opens nothing. ParseCommandLine never sets it, so it can come only from the
    // preferences.
    case 3:
      break;
    case 2: {
      const std::string& start = PrefsGet().homePage;
      if (start.empty()) break;
      const bool bare = start.find('/') == std::string::npos && !IsUrl(start);
      if (bare && !PathHasAttr(start.c_str(), kPathExists)) {
        // The help folder's page when it has one; else the built-in start
        // page, which stands in for the web help location's so that the
        // first start works without a network.
        const std::string local = HelpPageTarget(nullptr, start);
        if (!local.empty() && local[0] == '/') PageFindOrFetch(local.c_str(), "", nullptr, "");
        else PageFindOrFetch(("internal://resource/" + start).c_str(), "", nullptr, "");
      } else {
        PageFindOrFetch(CommandLineNameToUrl(start).c_str(), "", nullptr, "");
      }
      break;
    }
    case 4:
      CmdNewFrameSet(nullptr);
      break;
    case 1:
      NewMiniWebWithPage();
      break;
    // Mode 0 and values without a case of their own open a blank page.
    default:
      CmdNewPage(nullptr);
      break;
  }
}
