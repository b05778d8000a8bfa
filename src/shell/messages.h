// Every message and question the program shows, one small function each, so
// texts, titles and buttons live in one place and callers pass only the
// variable parts. Questions (Ask...) return the chosen button's 1-based
// number (2 also for the close box) unless noted; prompts (Prompt...) return
// the caller's buffer with the typed text, or null on Cancel.
#pragma once
#include <cstddef>
#include <string>

// The last n characters of a text (the whole text when shorter; "" for null).
std::string StrTail(const char* text, size_t n);
// A URL as shown in a message: %XX decoded, then its last n characters.
std::string UrlTail(const char* url, size_t n);

// What the messages ask of other parts of the program (preferences, network
// dialog, server capabilities); unset hooks answer "none" / false.
struct MessageHooks {
  const char* (*mailAddress)() = nullptr;          // the mail address of the preferences
  bool (*openNetworkPrefs)() = nullptr;            // runs the Network preferences dialog
  bool (*serverAllowsPut)(const char* url) = nullptr;
};
void MessagesSetHooks(const MessageHooks& hooks);
// Forgets that MailtoReplyWarning has asked (a new run of the program).
void MessagesResetOnce();

// ---- Questions
// The file-save chooser for a page: the path chosen goes into buf and buf is
// returned; null on Cancel (and on a chooser that failed, after saying so).
char* AskSaveFileName(const char* url, char* buf, long size);
int AskUseSniffedType(const char* url, const char* serverType, const char* detectedType);
int AskSaveExisting(const char* url);
int AskRetryWriteAccess(const char* url);
char* PromptValidName(const char* name, char* buf, long size);
bool AskRegenerateMiniWeb(const char* path);
int AskSaveUntypedFile(const char* url);
int AskTextOrBinary();
int AskDefaultAnimation();
int AskReadPreferences(const char* path);
int AskCreateFile(const char* url);
int AskCloseAfterFailedDelete(const char* name);
int AskRetryRead(const char* url);
int AskSaveChanges(const char* url);
int AskMoveListEntries();
int AskEditProtected(const char* url, const char* locker);
int AskReloadLoseChanges();
int AskRepostQuery();
bool AskIrreversible();  // true when refused (anything but "Proceed")
int AskProceedIrreversible();
int AskFileExists(const char* name);
int AskFileExistsRename(const char* name);
int AskDeleteNewPage(const char* url);
int AskDeleteModified(const char* url);
int AskDeleteSubwebs(const char* url);
int AskDeleteFolder(const char* url);
int AskDeletePermanently(const char* url);
bool AskDeleteCells();  // true when "Delete"
char* PromptRename(char* buf, long size);
int AskLeaveLinksRelative();
int AskSaveBadHtml(bool problemsShown);
int MsgBadHtmlFixed(bool problemsShown);
int AskReuseAnchor(const char* name);
int AskSelectAnchor();
int AskDestroyLink();
char* PromptAnchorName(char* buf, long size);
int AskTextFormat();
int AskSelectLink();
char* PromptRuleWidth(char* buf, long size);
int AskChangeFieldNameValue(const char* name, const char* value);
int AskRenameField(const char* name);
void MailtoReplyWarning(const char* url);
bool AskPointFrameToNewPage(const char* page, const char* frameset);
bool AskDestroyFrame();
bool AskRemoveFrame(const char* page, const char* frameset);

// ---- Notices
// Explains why a file name was refused in a MiniWeb (or where none is open).
struct MiniWebDoc;
void MiniWebBadNameMsg(const char* name, MiniWebDoc* mw);
void MsgError(const char* text);
void MsgErrorFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void MsgNoWriteAccess(const char* url);
void MsgNoWriteAccessTo(const char* url);  // the same box
void MsgCannotRead(const char* name);
void MsgCannotCopyIntoMiniWeb();
void MsgCantReadStyle(const char* name);
void MsgCantDelete(const char* name);
void MsgUrlMissing(const char* url);
void MsgLoadInProgress(const char* url);
void MsgCantSpawnViewer(const char* viewer);
void MsgUseSaveAsForMiniWebs();
void MsgAutoLinkFailed();
void MsgLockChanged(const char* url, const char* locker);
void MsgLockBroken(const char* url);
void MsgCopyMiniWebIntoItself();
void MsgServerError(const char* fmt, const char* arg);
void MsgSaveFailed(const char* url, const char* reason);
void MsgSaveFailedReason(const char* url, const char* reason);  // the same box
void MsgCannotReload(const char* url);
void MsgRemoveFieldsFirst();        // 597
void MsgSelectionTooBig();          // 471
void MsgSelectWholeList();          // 379
void MsgSelectionInOneItem();       // 377
void MsgNoHeadingInPre();           // 637
void MsgNoListHere();               // 639
void MsgNoParaInHeading();          // 641
void MsgPermissionsLocalOnly();     // 635
void MsgFileNameTooLong();          // 405
void MsgAlreadyOpen(const char* name);  // 423
void MsgCannotCreateForm();         // 111
void MsgFieldsOnlyInForms();        // 543
void MsgFieldNameExists();          // 107
void MsgSubmitResetExists();        // 541
void MsgOneItemAtATime();
void MsgSelectNestedList();
void MsgNoParaInsideItself();
void MsgNoHeadingInHeading();
void MsgNoInsideHeader();
void MsgNoAutosaveFile();
void MsgRecoveringFiles();
void MsgNoMoreMisspelled();
void MsgNoMisspelled();
void MsgMayNotModify();
void MsgMayNotModifyFrames();
void MsgLockedNoSaveAs();
void MsgMayNotSave();
void MsgPageLocked();               // 349
void MsgSaveToUserName();           // 595
void MsgSaveToUserNameFirst();      // the same text
void MsgNoDocument();
void MsgSaveFailedPlain();
void MsgClipboardTooLarge();
void MsgNonPrintingIgnored();
void MsgNoRemoteToLocalLink();
void MsgCantDeleteRunDir();
void MsgNotForLocalFiles();
void MsgNoLinkToLocalFile();
void MsgUseRelativeLink();
void MsgResizeMap();
void MsgNotInTable();
void MsgLastColumn();
void MsgSpannedColumn();
void MsgColumnInMergedCell();
void MsgLastRow();
void MsgSpannedRow();
void MsgRowInMergedCell();
void MsgFilterMissing(const char* filter);
[[noreturn]] void MsgTooLittleMemory();
[[noreturn]] void MsgOutOfMemory();
void MsgMemoryLow();
void MsgTruncatingMemoryRequest();
void MsgCannotReadFile(const char* name);
void MsgCantOpenAnimation(const char* name);
void MsgBadAnimationFile(const char* name);
void MsgFieldOutsideForm();
void MsgFieldNameValueExists();
void MsgCantOpenDictionary();
void MsgDictionaryFormat();
void MsgDictionaryNotRead();
void MsgCantWriteHashTable();
void MsgLockFailed(bool lock, const char* url, const char* serverText);
void MsgFrameNotSaved(const char* page, const char* frameset);
void MsgTooManyFrames();

// ---- String-table texts into a caller buffer
char* StrFollowLink(char* buf, long size);
char* StrDone(char* buf, long size);
char* StrSaveAs(char* buf, long size);
char* StrSaveResults(char* buf, long size);
char* StrSaved(char* buf, long size);
char* StrSavedNotice(char* buf, long size);  // entry 47
char* StrSaveFailed(char* buf, long size);
char* FormatCannotDelete(char* buf, long size, const char* name);
