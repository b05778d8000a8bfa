#include "shell/applet_hooks.h"
#include "shell/auth_dialog.h"
#include "shell/autolinks.h"
#include "shell/autosave.h"
#include "shell/edit_hooks.h"
#include "shell/location_chooser.h"
#include "shell/edit_permission.h"
#include "shell/focus.h"
#include "shell/save_cmds.h"
#include "shell/map_editor.h"
#include "shell/memory_hooks.h"
#include "shell/win_lookup.h"
#include "shell/save_links.h"
#include "shell/server_cmds.h"
#include "shell/startup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/internal_error.h"
#include "base/mem.h"
#include "crud/credential.h"
#include "crud/dispatch.h"
#include "crud/mime.h"
#include "crud/pop3_reader.h"
#include "crud/queries.h"
#include "crud/request.h"
#include "crud/smtp_client.h"
#include "crud/store.h"
#include "crud/task.h"
#include "crud/webcrud.h"
#include "document/undo.h"
#include "document/page.h"
#include "document/services.h"
#include "html/lhtml.h"
#include "miniweb/missing_page.h"
#include "platform/net/sock.h"
#include "platform/sys/xvt_clock.h"
#include "platform/sys/xvt_ini.h"
#include "platform/toolkit/xvt_app.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_help.h"
#include "platform/toolkit/xvt_menu.h"
#include "platform/toolkit/xvt_place.h"
#include "platform/toolkit/xvt_win.h"
#include "resources/res.h"
#include "shell/socket_wake.h"
#include "shell/source_window.h"
#include "shell/alert.h"
#include "shell/busy.h"
#include "shell/task_window.h"
#include "shell/external_viewer.h"
#include "shell/fetch_answers.h"
#include "shell/form_dialogs.h"
#include "shell/find_dialog.h"
#include "forms/forms.h"
#include "shell/focus.h"
#include "shell/frame_windows.h"
#include "shell/help.h"
#include "shell/history_list.h"
#include "shell/refresh.h"
#include "shell/cmdline.h"
#include "shell/messages.h"
#include "shell/miniweb_items.h"
#include "shell/miniweb_menu.h"
#include "shell/miniweb_wide.h"
#include "shell/miniweb_window.h"
#include "shell/toolbar.h"
#include "shell/miniweb_cmds.h"
#include "shell/network_prefs.h"
#include "shell/dialog_table.h"
#include "shell/page_attrs.h"
#include "shell/pagewin.h"
#include "shell/pane.h"
#include "shell/prefs.h"
#include "shell/print_cmds.h"
#include "shell/progress.h"
#include "shell/quit.h"
#include "shell/spell_dialog.h"
#include "shell/splash.h"
#include "shell/state_icon.h"
#include "shell/style_views.h"
#include "shell/download.h"
#include "images/image.h"
#include "images/orx_bridge.h"
#include "images/cache.h"
#include "images/view_hooks.h"
#include "images/writers.h"
#include "transfer/fetch.h"
#include "transfer/image_fetch.h"
#include "view/draw.h"
#include "view/embed.h"
#include "view/history.h"
#include "view/image_map.h"
#include "view/layout.h"
#include "view/para_attrs.h"
#include "view/scroll.h"
#include "view/selection_view.h"
#include "view/stacks.h"
#include "view/style.h"
#include "view/view.h"

namespace {
int instrumentFlag = 0;
int errorCount = 0;
bool errorQuestionShowing = false;

struct TimingSlot {
  const char* name = nullptr;
  uint32_t ms = 0;
};
TimingSlot slots[32];
int slotNow = 0;
uint32_t slotSince = 0;

int CrudLogHook(const char* text) {
  if (debugFlag) DebugLog("%s", text);
  return 0;
}

// The HTML library's log: the parser's repairs of a page, one line each, in
// the debug log (shown only while debugging).
void HtmlLogLine(const char* line) {
  if (debugFlag) DebugLog("%s\n", line);
  // ... and in the HTML source window whose text is being parsed.
  SrcWinLogLine(line);
}

int LibErrorHook(const char* text) {
  xvt_dm_post_error("%s", text);
  return 0;
}

void ReleaseCaptureBeforeReport() { xvt_win_release_pointer(); }

// Idle callbacks of the document layer take no argument.
void RunPlainCallback(void* cb) { reinterpret_cast<void (*)()>(cb)(); }
void DocIdleAdd(void (*cb)()) { IdleTaskAdd(RunPlainCallback, reinterpret_cast<void*>(cb)); }
void DocIdleRemove(void (*cb)()) { IdleTaskRemove(RunPlainCallback, reinterpret_cast<void*>(cb)); }

View* DetachView(View* view, XvtWindowRec*) {
  View* next = view->nextView;
  ViewFreeLayout(view);
  view->doc = nullptr;
  view->nextView = nullptr;
  return next;
}

void MarkViewsNeedFormat(DocInfo* doc) {
  for (View* v = doc ? doc->views : nullptr; v; v = v->nextView) v->needsFormat = true;
}

void SetPendingAnchor(View* view, const char* anchor) {
  if (!view) return;
  myfree(view->pendingFragment);
  view->pendingFragment = anchor ? mystrdup(anchor) : nullptr;
}

// A page's modified state changed: the windows that show it follow.
void ShowDocModified(DocInfo* doc) {
  for (PageWindow* pw : PageWindows())
    if (pw->view && pw->view->doc == doc) ViewShowModified(pw->view);
}

void PageFetchService(DocInfo* doc, bool withWindow) { PageFetch(doc, withWindow, false); }

XvtWindowRec* PageWinOpenService(DocInfo* doc) {
  View* v = PageWinOpen(doc);
  return v ? v->window : nullptr;
}

XvtWindowRec* ViewWindowService(View* view) { return view ? view->window : nullptr; }

void CreateMissingPage(const char* url, View* view) {
  if (DocInfo* doc = PageCreateMissing(url, view)) WinRegistryReleaseDoc(doc);
}

bool SsiAlways() { return PrefsGet().ssi != 0; }

void WindowStatus(void* window, const char* text) { ViewSetStatus(static_cast<View*>(window), text); }
// Animation files read on the idle passes keep the window busy too.
void WindowBusy(void* window, int count) {
  View* view = static_cast<View*>(window);
  WinShowBusy(view, count > 0 || EmbedReadsPending(view) > 0);
}
bool ViewWithin(void* view, void* window) {
  auto* v = static_cast<View*>(view);
  auto* w = static_cast<View*>(window);
  if (!v || !w || !v->window || v->window != w->window) return false;
  // Asked about a frame: only what was fetched for it or the frames inside
  // it, never its sibling frames' pages.
  if (!w->frameParent) return true;
  for (int guard = 0; v && guard < 1000; v = v->frameParent, ++guard)
    if (v == w) return true;
  return false;
}

void HistoryLater(void (*cb)(void*), void* data) { IdleTaskAdd(cb, data); }
void HistoryCancelLater(void (*cb)(void*), void* data) { IdleTaskRemove(cb, data); }
bool InTaskStep() { return InRunTasks() != 0; }
bool HistoryCloseAsk(View* view) { return PageCloseAsk(view->doc, view) != 0; }
void DestroyChain(View* first) {
  for (View* v = first; v;) {
    View* next = v->forward;
    DocInfo* doc = v->doc;
    AbortWindowRequests(v, 1, nullptr);
    IdleTaskRemoveArg(v);
    FramesViewGoes(v);  // its frames (views and windows) go with it
    ViewFreeLayout(v);
    ViewFree(v);
    if (doc && !doc->views && !(doc->flags & kDocModified)) PageClose(doc);
    v = next;
  }
}

const char* PrefsMailAddress() { return PrefsGet().mailAddress.empty() ? nullptr : PrefsGet().mailAddress.c_str(); }

void InstallShellHooks() {
  ReportInternalErrorSetHook(ReleaseCaptureBeforeReport);
  crud_set_log_hook(CrudLogHook);
  crud_set_report_hook(LibErrorHook);
  htmlLogHook = HtmlLogLine;
  // Stacked choosers cascade, and one running modal makes the others so.
  DialogPlaceHooks places;
  places.locationDialogsOpen = LocationDlgCount;
  places.locationModalOpen = LocationAnyModalOpen;
  DialogSetPlaceHooks(places);

  MessageHooks mh;
  mh.mailAddress = PrefsMailAddress;
  // The network dialog, for the messages that offer to set the mail address.
  mh.openNetworkPrefs = NetworkPrefsDialog;
  MessagesSetHooks(mh);
  // A selection made in a page takes it off the bar's fields.
  ViewSetOwnSelectionHook(ViewOwnSelectionInBar);

  DocServices ds;
  ds.askSaveChanges = AskSaveChanges;
  ds.idleTaskAdd = DocIdleAdd;
  ds.idleTaskRemove = DocIdleRemove;
  ds.viewNext = [](View* v) { return v->nextView; };
  ds.viewIsLive = ViewIsLive;
  ds.viewCountsAsLive = ViewIsLive;
  ds.pageDetachView = DetachView;
  ds.docRetitleViews = DocRetitleViews;
  ds.docMarkViewsNeedFormat = MarkViewsNeedFormat;
  ds.viewSetPendingAnchor = SetPendingAnchor;
  ds.viewWindow = ViewWindowService;
  ds.pageWinOpen = PageWinOpenService;
  ds.pageFetch = PageFetchService;
  ds.pageSaveToUrl = SaveService;
  ds.pageSaveAs = SaveAsService;
  ds.undoSaveAsTop = UndoSaveAsTop;
  ds.pageEnsureFetch = PageEnsureFetch;
  ds.winRegistryReleaseDoc = WinRegistryReleaseDoc;
  ds.docShowModified = ShowDocModified;
  ds.crudFlushUrl = [](const char* url) { crud_flush_url(url); };
  ds.crudFlushAll = [] { crud_flush_url(nullptr); };
  ds.mimeTypeOf = mime_type_of;
  ds.autosaveIdle = AutosaveIdle;
  ds.autosaveDelete = AutosaveDelete;
  ds.openPagesDlgRefill = HistoryRefresh;  // the Global History follows the page list
  ds.viewUpdateMiniWebButton = ViewUpdateMiniWebButton;
  UndoServicesFill(&ds);
  DocServicesInstall(ds);
  // Low memory: allocations purge what can be rebuilt and try again.
  MemoryHooksInstall();
  EditHooksInstall();
  EditPermissionInstall();

  LayoutHooks lh;
  lh.viewIsLive = ViewIsLive;
  lh.scrollVertical = ViewScrollVertical;
  lh.updateScrollbars = ViewUpdateScrollbars;
  // A long page's first screen shows before the rest of it is formatted.
  lh.firstScreenShown = PaneNoteFirstPaint;
  LayoutHooksInstall(lh);

  ViewHistoryHooks vh;
  vh.activate = ViewActivate;
  vh.inTaskStep = InTaskStep;
  vh.later = HistoryLater;
  vh.cancelLater = HistoryCancelLater;
  vh.updateWindowItems = ViewUpdateWindowItems;
  vh.destroyChain = DestroyChain;
  vh.closeAsk = HistoryCloseAsk;
  ViewHistoryHooksInstall(vh);
  // A link to another page that is loaded shows in the visited colour (a
  // place in the page itself is no visit).
  ViewSetLinkLoadedHook([](const View* v, const char* href) {
    return v && v->doc && href && href[0] != '#' && PageFindLoaded(href, v->doc->url, v->doc->baseHref) != nullptr;
  });

  // The image map's status texts go to the window's status line.
  ImageMapHooks imh;
  imh.setStatus = ViewSetStatus;
  imh.showPageState = ViewShowPageState;
  ImageMapHooksInstall(imh);

  TransferHooks th;
  th.pageWinOpen = PageWinOpen;
  th.showDoc = PageWindowShowDoc;
  th.setStatus = ViewSetStatus;
  th.docChanged = WinRegistryReleaseDoc;
  th.retitleViews = DocRetitleViews;
  th.msgLoadInProgress = MsgLoadInProgress;
  th.askCreateFile = AskCreateFile;
  th.createMissingPage = CreateMissingPage;
  th.ssiAlways = SsiAlways;
  th.viewIsLive = ViewIsLive;
  th.metaRefresh = MetaRefreshSet;
  th.reloadWindow = PageWindowReload;
  th.prefetchPages = [] { return PrefsGet().prefetch != 0; };
  // A picture asked for as a page opens in the image-map editor.
  th.openImage = MapEditorOpenImage;
  th.openMapFile = MapEditorOpenMapFile;
  TransferHooksInstall(th);
  // Probes, locks and deletes of pages on servers.
  ServerCmdsHooksInstall();
  // Link suggestions: the answer of the page sent to a link service.
  AutoLinksHooksInstall();

  CrudQueryHooks* qh = CrudQueryHooksGet();
  qh->set_status = WindowStatus;
  qh->show_busy = WindowBusy;
  qh->view_within = ViewWithin;
  qh->same_toolkit_window = ViewWithin;

  // Pages and proxies behind a password ask for it.
  AuthDialogInstall();

  // Printing: the pages' print records belong to the toolkit.
  PrintInstall();

  // A page's LINK items changed (Page Attributes, or its undo): its
  // window's glyph bar shows them.
  DocSetHeadChangedHook(PageHeadChanged);
  // Find and replace shows its texts in the page windows and their dialogs.
  FindShellHooksInstall();
  // Spell check: the dialog shows the check, and a saved word list is read again.
  SpellShellHooksInstall();

  TaskHooksGet()->process_events = xvt_app_process_pending_events;
  TaskHooksGet()->caret_blink = CaretBlinkStep;

  // The progress gauge: the request and socket layers step it and learn of
  // its Cancel; message boxes hide it while they are up.
  TaskHooksGet()->progress_active = ProgressActive;
  TaskHooksGet()->progress_stop_asked = [] { return ProgressStep(0); };
  TaskHooksGet()->progress_start = ProgressStart;
  TaskHooksGet()->progress_step = ProgressStep;
  TaskHooksGet()->progress_end = ProgressDestroyAll;
  sock_progress_hooks()->active = ProgressActive;
  sock_progress_hooks()->step = ProgressStep;
  MessageBoxSetProgressHooks(ProgressWinHide, [] { ProgressWinShow(); });
  xvt_menu_set_loader(xvt_res_get_menu, xvt_res_free_menu);
  xvt_help_set_key_enabled(true);
  // The banner never stands in front of a question, and no press of the
  // mouse outlives one.
  xvt_dm_set_before_ask_hook([] {
    SplashClose();
    WinEndPointerCapture();
  });
}

}  // namespace

const unsigned char* BuiltinResourceLoad(const char* name, size_t* length) {
  long n = 0;
  const unsigned char* bytes = ResBuiltinLoad(name, &n);
  if (length) *length = bytes && n > 0 ? static_cast<size_t>(n) : 0;
  return bytes;
}

int AppDebugFlag() { return debugFlag; }
int AppInstrumentFlag() { return instrumentFlag; }
void AppSetDebugFlag(int on) { debugFlag = on; }
void AppSetInstrumentFlag(int on) { instrumentFlag = on; }

void AppPreInit() { AppPreInit(0, nullptr); }

void AppPreInit(int argc, char** argv) {
  TimingStart();
  if (argc > 0 && argv) {
    bool previous = false;
    AppNameSet(AppNameFromExe(argv[0], &previous));
    UserDirOption(argc, argv);
  }
  html_init_tables();
  debugFlag = static_cast<int>(xvt_ini_get_int("dunmarq.ini", "debug", "aux", 0));
  crud_set_resource_loader(BuiltinResourceLoad);
  crud_set_web_handler(web_request);
  crud_set_pop_handler(pop_request_start);
  crud_set_mail_sender(smtp_request_start);
  host_lookup_hook = AsyncHostLookup;
  SocketWakeInstall();
  if (std::getenv("InstrumentedXComm")) instrumentFlag = 1;
  InstallShellHooks();
  ShellSubsystemsInit();
}

namespace {
// The image layer's questions (Save As, a server's wrong type) as an
// OK/Cancel box.
bool ImageConfirmBox(const char* title, const char* text) {
  return AlertBox(title, "OK", "Cancel", nullptr, nullptr, nullptr, "%s", text) == 1;
}
void EmbedMessage(const char* text) { MsgError(text); }
// The pictures in use are those of the views the page windows show (with
// their frames): a page left in the history keeps none, so its pictures go
// at the next purge and come back when it is shown again.
View* ShownRoot(View* v) {
  while (v && v->frameParent) v = v->frameParent;
  for (PageWindow* pw : PageWindows())
    if (pw->view == v && !pw->closing) return v;
  return nullptr;
}
void MarkShownPicturesInUse() {
  for (DocInfo* d = PageListHead(); d; d = d->next)
    for (View* v = d->views; v; v = v->nextView)
      if (ShownRoot(v)) ImagesMarkViewInUse(v);
}
// While an animation file is read on the idle passes its window counts as
// busy, so Stop is offered and ends it.
void EmbedBusy(View* view, bool reading) { WinShowBusy(view, reading || WindowRequestStatus(view) != nullptr); }

// The main window comes back where the last run left it, unless that was
// on a larger screen than this one (it could open out of reach).
void MainWindowPlaceFromPrefs(XvtWindow task) {
  const Prefs& p = PrefsGet();
  if (!p.locationRead || p.right <= p.left || p.bottom <= p.top) return;
  const long screenWidth = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH);
  const long screenHeight = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT);
  if (p.screenWidth > screenWidth || p.screenHeight > screenHeight) return;
  auto clamp = [](int v) { return static_cast<short>(std::clamp(v, 0, 32767)); };
  XvtPlacement place;
  place.state = p.showState == 2   ? XvtShowState::Minimized
                : p.showState == 3 ? XvtShowState::Maximized
                                   : XvtShowState::Normal;
  place.normal.left = clamp(p.left);
  place.normal.top = clamp(p.top);
  place.normal.right = clamp(p.right);
  place.normal.bottom = clamp(p.bottom);
  xvt_win_set_placement(task, &place);
}
}  // namespace

void ShellSubsystemsInit() {
  // Subsystems that come with their own initialiser call it here.
  ImagesInstallHooks();
  ImageFetchInstall();
  ImageFetchSetOrxHook(ImageOrxFeed);
  ImagesInstallArrivalHook();
  ImageCacheHooks ch = ImageCacheHooksGet();
  ch.markInUse = MarkShownPicturesInUse;
  ImageCacheHooksInstall(ch);
  ImageSetConfirmHook(ImageConfirmBox);
  EmbedHooks eh = EmbedHooksGet();
  eh.message = EmbedMessage;
  eh.idleAdd = IdleTaskAdd;
  eh.idleRemove = IdleTaskRemove;
  eh.busy = EmbedBusy;
  EmbedHooksInstall(eh);
  FetchAnswersInstall();
  // The HTML source window: the page undo of a rebuild from source, its
  // find steps and its reload's fetch answer.
  SourceWindowHooksInstall();
  // MiniWebs: the document services' MiniWeb entries and the life-cycle hooks
  // (the MiniWeb window installs its own).
  MiniWebShellInstall();
  ExternalViewerInstall();
  // Style sheets: fetching the ones pages name, and the views they lay out.
  StyleViewsInstall();
  // Downloads of answers the editor cannot show, and local names for copies.
  DownloadInstall();
  LocalNamesInstall();
  // Frames: the frame tree's windows, and the layout's and the request
  // layer's frame-aware services (after the hooks they wrap).
  FrameWindowsInstall();
  // Form authoring: its questions are the shell's titled message boxes.
  FormDialogsInstallHooks();
  // Forms: the native controls of browsed forms, and what they ask of the
  // page windows (the focus, the mail question).
  FormsInstallViewHooks();
  FormsHooks fh;
  fh.gotFocus = [](View* v) { WinGotFocus(PageWindowOfView(v)); };
  fh.mailtoWarning = MailtoReplyWarning;
  FormsHooksInstall(fh);
  // MiniWeb windows: the built-in icons and the model's window hooks.
  GraphLoadIcons();
  MiniWebWindowInstall();
  // MiniWeb items: the import service of the model (files copied into a
  // MiniWeb's folder) and the answer to a DELETE (the part leaves).
  MiniWebItemsInstall();
  // MiniWeb-wide print, spell check, find and replace: the page fetch's
  // completion goes on with their walks.
  MiniWebWideInstall();
  // The MiniWeb window's other menu items, and its Stop.
  MiniWebMenuInstall();
  // Applets: the Java process of our own and the placeholders of page views.
  AppletShellInstall();
}

void AppShutdownSubsystems() {
  // A long page's rest still waiting for its idle pass goes unparsed.
  PageRestDropAll();
  BusyAnimFree();
  GraphFreeIcons();
}

void AppPreInitUndo() {
  SocketWakeUninstall();
  host_lookup_hook = nullptr;
  html_tables_free();
}

void AppTick() {
  IdleStep();
  // Further passes while they move something (bounded in time and count, and
  // ended by a pass that moved nothing, so a ready socket nobody serves
  // cannot hold the tick whatever the clock does): a request started by the
  // idle step gets to its connect now, not a tick per step.
  AppRunReadyPasses();
  SocketWakeAfterTick();
  // Animated pictures and marquees step with the tick.
  const std::vector<PageWindow*> windows = PageWindows();
  for (PageWindow* pw : windows)
    if (pw->view && !pw->closing) ViewAnimationTick(pw->view);
}

void AppInit(const std::vector<std::string>* args) {
  xvt_vobj_set_attr(NULL_WIN, ATTR_ERRMSG_HANDLER, reinterpret_cast<long>(ShellXvtErrorHandler));
  TaskWindowSetCubePalette();
  TaskWindowInstall();
  // The banner shows while the program starts; typing goes to the page.
  SplashOpen(xvt_app_get_screen_win(), false);
  PrefsLoad();
  BusyInstall();
  // Before any page asks for a picture: it decides which placeholder shows.
  ImageSetLoadRemote(PrefsGet().loadImages != 0);
  StyleInit(PrefsGet().style.empty() ? nullptr : PrefsGet().style.c_str());
  docDefaultStyleSheet = CurrentStyleSheet ? CurrentStyleSheet : DefaultStyleSheet;
  ResCursorsRegister();
  // Help events (F1) open the help pages; the hook sees every event first.
  HelpInstall();
  IdleStep();
  XvtWindow task = xvt_app_get_task_win();
  PrefsTickToggles(task);
  const std::string about = std::string("~About ") + AppName() + "...";
  xvt_menu_set_item_title(task, kCmdAbout, about.c_str());
  RecentMenusRefill();
  MainWindowPlaceFromPrefs(task);
  // On the screen before the first page window opens, so the windows take
  // their places in the main window's real size.
  xvt_vobj_set_visible(task, true);
  xvtk_app_flush_display();  // mapped while the first page is read
  // Pages whose changes were never saved when the last run ended come
  // first: a name on the command line then finds its recovered page instead
  // of opening the file a second time, and no start page opens beside them.
  CrashRecover();
  if (args) AppCommandLineArgs(*args);
  else AppCommandLine();
  SplashCloseAfter(3);
  // What the command line asked for starts now rather than on the first
  // tick of the timer.
  AppTick();
}

long ShellXvtErrorHandler(long msgId, int severity, const char* text) {
  if (AppQuitting()) return 1;
  if (msgId == 0x1510001) return 1;
  if (msgId == 0x1540003) return 1;
  xvt_vobj_set_attr(NULL_WIN, ATTR_ERRMSG_SUPPRESS, 1);
  ReportInternalError(text ? text : "");
  xvt_vobj_set_attr(NULL_WIN, ATTR_ERRMSG_SUPPRESS, 0);
  if (severity >= 3) AppAbort();
  if (++errorCount > 10) {
    if (errorQuestionShowing) AppAbort();
    errorQuestionShowing = true;
    const int a = AlertBox("Too many errors", "Abort", "Continue", nullptr, nullptr, nullptr, "%s",
                           "Too many errors, abort program?");
    if (a == 1) AppAbort();
    errorQuestionShowing = false;
    errorCount = 0;
  }
  return 1;
}

void RunTasksUntilDone() {
  if (InRunTasks()) {
    ReportInternalError("Recursive call to RunTasks");
    return;
  }
  while (crud_busy() || AuthPending()) {
    if (AuthPending()) xvt_app_process_pending_events();
    else RunTasks();
  }
}

namespace {
uint32_t startTicks = 0;
}  // namespace

uint32_t AppStartTicks() { return startTicks; }

void TimingStart() {
  if (!startTicks) startTicks = get_ticks();
  for (TimingSlot& s : slots) s = TimingSlot{};
  slots[0].name = "init";
  slotNow = 0;
  slotSince = get_ticks();
}

void TimingSwitch(const char* section) {
  const uint32_t now = get_ticks();
  slots[slotNow].ms += now - slotSince;
  slotSince = now;
  for (int i = 0; i < 32; ++i) {
    if (!slots[i].name) {
      slots[i].name = section;
      slotNow = i;
      return;
    }
    if (std::strcmp(slots[i].name, section) == 0) {
      slotNow = i;
      return;
    }
  }
}

void TimingReport() {
  const uint32_t now = get_ticks();
  slots[slotNow].ms += now - slotSince;
  slotSince = now;
  unsigned long sum = 0;
  for (const TimingSlot& s : slots)
    if (s.name) sum += s.ms;
  if (sum == 0) sum = 1;
  for (const TimingSlot& s : slots)
    if (s.name && debugFlag)
      DebugLog("-- %s\t%lu\t%ld%%\n", s.name, static_cast<unsigned long>(s.ms),
               static_cast<long>(s.ms * 100UL / sum));
}

void AppPlatformCleanup() {}
