// Applets: one Java runtime process of our own, spoken to over one loopback
// TCP connection with a line protocol; each applet of a page view is shown
// in a placeholder child window whose native id goes on the wire, and the
// Java side puts the applet's window into it. Without a Java runtime the
// placeholders stay as crossed boxes and nothing is reported.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/xvt_types.h"

struct View;
struct vpara;
struct InlineObject;
struct NameValueList;

// What the host asks of the program above it (installed at start-up; an
// unset hook is skipped, and the host then fails its start clearly).
struct AppletHostHooks {
  // The Java executable the user's setting names (null or empty: none set).
  const char* (*javaSetting)() = nullptr;
  // Arguments for the Java runtime before the factory class (the class path
  // of our own Java side and its security options); false when the program
  // has no Java side, which makes every start fail silently.
  bool (*javaOptions)(std::vector<std::string>* options) = nullptr;
  void (*setStatus)(View* view, const char* text) = nullptr;
  // The view now shown in the window of `view` (a page request goes there).
  View* (*currentViewOf)(View* view) = nullptr;
  void (*errorBox)(const char* text) = nullptr;
};
void AppletHostHooksInstall(const AppletHostHooks& hooks);
// Installs the page view's applet hooks (object creation and release).
void AppletsInstallViewHooks();

// The Java executable: the setting when given, else $JAVA_HOME/bin/java,
// else "java" (looked up in PATH when started).
std::string AppletJavaPath(const char* setting, const char* javaHome);
// The argument vector of the Java process: executable, options, the factory
// class, the port and the start token.
std::vector<std::string> AppletCommandLine(const std::string& java, const std::vector<std::string>& options,
                                           int port, const std::string& token);
constexpr const char* kAppletFactoryClass = "dunmarq.applet.AppletFactory";

// ---- Wire --------------------------------------------------------------------

// Sends one piece of a message (starting the process on the first send).
void AppletSend(const char* text);
// The messages of an embedded applet (view, placeholder window).
void AppletSendInit(View* view, const char* item, XvtWindow win, int width, int height);
void AppletSendStart(View* view, XvtWindow win);
void AppletSendStop(View* view, XvtWindow win);
void AppletSendReload(View* view, XvtWindow win);
void AppletSendDestroy(View* view, XvtWindow win);
// The Init line's text of an embedded applet (without sending it).
std::string AppletInitLine(View* view, const char* item, uint32_t viewId, uint32_t handle, int width,
                           int height);
// Handles the replies in `bytes` (a piece read from the connection): cut
// into lines at LF, CR or CR LF; a line a piece boundary cuts is carried to
// the next piece.
void AppletHandleReplies(const char* bytes, size_t length);
// The idle callback that reads replies.
void AppletReplyReader(void* unused);

// The 32-bit id of a view on the wire (a table index, never an address),
// and the live view of an id (null when it names none).
uint32_t AppletViewId(View* view);
View* AppletViewOfId(uint32_t id);
// The id on the wire of a placeholder window.
uint32_t AppletWindowHandle(XvtWindow win);

// ---- Placeholders and objects ---------------------------------------------------

XvtWindow AppletWindowCreate(View* view, int width, int height, const char* item, bool sendInit);
void AppletWindowDestroy(XvtWindow win);
InlineObject* AppletObjectCreate(View* view, vpara* vp, const char* item, const char* codeUrl);
void AppletStartAll(View* view);
// Whether applets laid out now wait: the page is shown before it has all
// arrived, or a drag is scrolling the pane.
bool AppletsHeldBack(View* view);
// The page window's part: once nothing holds them back, the applets whose
// placeholders were made without a start (the view's and its frames') get
// Init and Start, and the window's pending flag is cleared.
void AppletStartPending(View* view);
// Before the page's objects are fetched again: Stop for each; Reload for
// the first of each code URL, Destroy for later ones; windows destroyed.
void AppletStopAll(View* view);
void AppletDestroySaved(View* view);
void AppletResize(View* view, uint32_t handle, int width, int height);
void AppletShowPage(View* view, const char* url);
// How many saved (parked) applet windows a view keeps.
int AppletSavedCount(View* view);

// ---- Detached applets --------------------------------------------------------------

// Opens an applet in a window of its own (record: name = class, value =
// code base, entries = parameters) and returns when it has been closed.
void AppletDetachedOpen(NameValueList* record, int x, int y, int width, int height);
void AppletDetachedClose(XvtWindow win);
// The one detached applet window open now, or NULL_WIN.
XvtWindow AppletDetachedWindow();

// ---- Quit -----------------------------------------------------------------------------

// Sends "Exit:" when connected; nothing is sent afterwards.
void AppletHostExit();
// Closes the listening socket and waits (bounded) for the Java process.
void AppletHostStop();

// State, for tests: 0 not started, 1 connected, -1 failed or broken.
int AppletChannelState();
bool AppletProcessRunning();
// Back to the state before any start (tests only; stops a running process).
void AppletHostReset();
// Bound of the wait for the Java process to connect (milliseconds).
void AppletHostSetConnectTimeout(int ms);
