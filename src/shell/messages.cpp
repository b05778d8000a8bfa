// The program's messages and questions: the fixed texts, titles and
// buttons, with the callers' variable parts shortened to fit.
#include "shell/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/encoding.h"
#include "base/mem.h"
#include "base/url.h"
#include "document/filenames.h"
#include "document/services.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_dm_choose.h"
#include "resources/res.h"
#include "shell/alert.h"
#include "shell/dialog_table.h"

#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace {

// Callbacks into the rest of the program. One may be unset, so MailtoReplyWarning and
// AskEditProtected test a member before they call it, and a new use has to do the same.
MessageHooks hooks;
// Set once MailtoReplyWarning has put its question; it stays set until MessagesResetOnce clears
// it.
bool mailtoAsked = false;

// Formats string-table entry `id` with the arguments (text up to 600).
std::string resFormat(long id, ...) {
  // An entry longer than 200 bytes does not fit here. The arguments after `id` must match the
  // entry's conversions in number, order and type: the compiler cannot check them, as the format
  // is only known at run time.
  char fmt[201];
  char text[601];
  text[0] = '\0';
  // When the lookup fails, `text` stays empty, so the caller gets an empty string instead of a
  // failure it has to handle.
  if (xvt_res_get_str(id, fmt, sizeof fmt)) {
    va_list ap;
    va_start(ap, id);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
  }
  return text;
}

// The text goes in as an argument to "%s", so a percent sign left in it is shown as it stands and
// not read as a second format.
void errorRes(long id) { xvt_dm_post_error("%s", resFormat(id).c_str()); }

// Copies an entry without formatting it, so conversions in it stay as they are. Null without a
// usable buffer, otherwise whatever the string-table lookup returns.
char* resCopy(long id, char* buf, long size) {
  if (!buf || size <= 0) return nullptr;
  return xvt_res_get_str(id, buf, size);
}

// Lets a message built as a std::string go to PromptBox. The text outlives the call because the
// caller's temporary lasts to the end of its full expression.
char* prompt(const char* title, const std::string& message, char* buf, long size) {
  return PromptBox(title, message.c_str(), buf, size);
}

// The conditional keeps null away from path_basename; callers then see an empty string, which
// AskSaveUntypedFile tests for.
std::string lastComponent(const char* s) { return s ? path_basename(s) : ""; }

}  // namespace

// Keeps the end of the text, where a file name stands, and drops the start: "abcdef" with n = 4
// gives "cdef". The length is counted in bytes, and n = npos returns everything. Null becomes an
// empty string, so the result can be passed to "%s".
std::string StrTail(const char* text, size_t n) {
  if (!text) return "";
  size_t len = std::strlen(text);
  return len <= n ? std::string(text) : std::string(text + (len - n));
}

// Unescapes first and cuts afterwards, so the cut cannot fall inside an escape such as %20 and n
// counts the characters that are shown. If unescaping yields nothing, the text is used as given.
// The result is a copy, independent of the buffer behind url_unescape.
std::string UrlTail(const char* url, size_t n) {
  if (!url) return "";
  const char* u = url_unescape(url);
  return StrTail(u ? u : url, n);
}

// Replaces the whole set at once: a member left unset in `h` also drops the callback that was
// there before. The once-only flag of the mail question is not touched.
void MessagesSetHooks(const MessageHooks& h) { hooks = h; }
void MessagesResetOnce() { mailtoAsked = false; }

// ---- Questions

char* AskSaveFileName(const char* url, char* buf, long size) {
  // Checked before anything is shown, since the cancel path below writes an end mark to buf[0].
  if (!buf || size <= 0) return nullptr;
  // UrlTail returns a temporary whose c_str() is valid until the call ends, which is long enough
  // because resFormat copies the text. The same pattern is used throughout these messages.
  std::string prompt = resFormat(23, UrlTail(url, 80).c_str());
  char name[256];
  // The proposed name comes from the whole unescaped address, not from an 80-byte tail, so a long
  // name is not cut at the front. A name over 255 bytes loses its end here.
  std::snprintf(name, sizeof name, "%s", lastComponent(UrlTail(url, std::string::npos).c_str()).c_str());
  // The name is corrected in place before the file dialog offers it, so the user starts from one
  // that FileNameInvalid has not turned down.
  if (FileNameInvalid(name, nullptr, nullptr, 0)) FileNameFix(name, sizeof name, nullptr, nullptr, 0);
  int r = xvt_dm_post_file_save(nullptr, prompt.c_str(), nullptr, name, buf, static_cast<int>(size));
  if (r == XVT_FL_OK) return buf;
  // Without a choice the buffer is emptied, so old contents cannot be taken for a path. Only
  // XVT_FL_FAILED posts an error; any other result, such as a cancel, returns null silently.
  buf[0] = '\0';
  if (r == XVT_FL_FAILED) xvt_dm_post_error("Could not choose a file to save %.80s", UrlTail(url, 80).c_str());
  return nullptr;
}

// Returns the number of the button, as the int questions here do: 1 is the first button, 2 the
// second, as the comparisons in AskDeleteCells and MailtoReplyWarning show. The address is
// shortened by StrTail, so its escapes stay visible.
int AskUseSniffedType(const char* url, const char* serverType, const char* detectedType) {
  return AlertBox("Bad Mime Type", "Yes", "No", nullptr, nullptr, nullptr,
                  "The server claims that %s has an unexpected mime type (%s), I think it should be %s.  "
                  "Shall I use that?",
                  StrTail(url, 80).c_str(), serverType ? serverType : "", detectedType ? detectedType : "");
}

// AlertBoxRes takes string-table numbers where AlertBox takes texts: the title, five button places
// with 0 for an unused one, then the message, followed by the message's arguments. Entry 29
// therefore has to hold one text conversion.
int AskSaveExisting(const char* url) {
  return AlertBoxRes(27, 27, 11, 25, 0, 0, 29, UrlTail(url, 80).c_str());
}

int AskRetryWriteAccess(const char* url) {
  return AlertBoxRes(37, 37, 11, 0, 0, 0, 39, UrlTail(url, 80).c_str());
}

// Only the last component of the rejected name is shown. The new name goes into `buf`, and the
// return value is PromptBox's own.
char* PromptValidName(const char* name, char* buf, long size) {
  return prompt("Invalid Name", resFormat(557, lastComponent(name).c_str()), buf, size);
}

// True only for OK, so every other answer counts as a refusal.
bool AskRegenerateMiniWeb(const char* path) {
  return AlertBox("Bad MiniWeb", "OK", "Cancel", nullptr, nullptr, nullptr,
                  "The MiniWeb at %.100s is corrupt.  Do you want to regenerate it?", path ? path : "") == 1;
}

int AskSaveUntypedFile(const char* url) {
  std::string name = lastComponent(url);
  if (name.empty() && url) name = url;
  if (name.empty()) name = "???";
  // The tail is taken before "%.80s" applies: the precision alone would keep the first 80 bytes
  // and lose the end of the name.
  return AlertBox("Unknown file type", "Yes", "No", nullptr, nullptr, nullptr,
                  "Can't display %.80s.  Attempt to save it locally?", StrTail(name.c_str(), 80).c_str());
}

int AskTextOrBinary() { return AlertBoxRes(31, 31, 33, 0, 0, 0, 35); }

int AskDefaultAnimation() {
  return AlertBox("Set animation", "Yes", "No", nullptr, nullptr, nullptr, "Use this as the default animation?");
}

// "Display" is a third choice beside yes and no, so the caller has to tell three answers apart and
// cannot test for 1 alone.
int AskReadPreferences(const char* path) {
  return AlertBox("Read preferences", "Read", "Cancel", "Display", nullptr, nullptr,
                  "Would you like to read this file into your preferences %.100s?", path ? path : "");
}

int AskCreateFile(const char* url) {
  // Unescaped without a limit, so the last component is taken from the complete path; the 80-byte
  // cut is applied to that component afterwards.
  std::string u = UrlTail(url, std::string::npos);
  return AlertBox("Create File", "OK", "Cancel", nullptr, nullptr, nullptr, "%.80s does not exist.  Create it?",
                  StrTail(lastComponent(u.c_str()).c_str(), 80).c_str());
}

// The first button is "Don't Close", so here 1 means leave things open. A caller that treats 1 as
// consent, as with most questions above, would do the opposite.
int AskCloseAfterFailedDelete(const char* name) {
  return AlertBox("Delete Failed!", "Don't Close", "Close", nullptr, nullptr, nullptr,
                  "Delete Failed! Close MiniWeb %.100s anyway?", name ? name : "");
}

int AskRetryRead(const char* url) {
  return AlertBox("Network Error", "Retry", "Ignore", nullptr, nullptr, nullptr, "error reading %.80s",
                  UrlTail(url, 100).c_str());
}

int AskSaveChanges(const char* url) { return AlertBoxRes(27, 27, 11, 51, 0, 0, 359, UrlTail(url, 100).c_str()); }

int AskMoveListEntries() { return AlertBoxRes(373, 373, 11, 0, 0, 0, 375); }

// Picks the text for the strongest reason first: a known lock holder, then a server that accepts
// saving, then an address it cannot be saved to, then a page that is no address at all. An empty
// locker counts as no lock, and a null address ends in the last case.
int AskEditProtected(const char* url, const char* locker) {
  const char* text;
  // Declared outside the branch because `text` points into it in the locked case and is still read
  // by AlertBox at the end.
  std::string t;
  if (locker && *locker) {
    t = "This page is locked by " + std::string(locker) + "\nDo you want to edit it?";
    text = t.c_str();
  } else if (url && hooks.serverAllowsPut && hooks.serverAllowsPut(url)) {
    // Reached only if the callback is set and agrees. Without the callback, an address gets the
    // more pessimistic text of the next case.
    text = "A password may be required to save this page.\nEdit it anyway?";
  } else if (url && is_url(url)) {
    text =
        "You will probably not be able save this protected page\n(though you may be able to save it as something "
        "else).\nEdit it anyway?";
  } else {
    text = "You will not be able to save this page\n(though you may save it as something else).\nEdit it anyway?";
  }
  // The text is passed through "%s" because the locker's name is part of it and could contain a
  // percent sign.
  return AlertBox("Protected page", "Edit", "Don't Edit", nullptr, nullptr, nullptr, "%s", text);
}

int AskReloadLoseChanges() {
  return AlertBox("Lose changes", "Reload", "Cancel", nullptr, nullptr, nullptr,
                  "Reloading will lose your changes.  Reload anyway?");
}

int AskRepostQuery() {
  return AlertBox("Reload Form", "Reload", "Cancel", nullptr, nullptr, nullptr, "Should the query be reposted?");
}

// True for any answer but the first button, the reverse of the other bool questions, which are
// true for the first one. AskProceedIrreversible puts the same question and returns the plain
// button number.
bool AskIrreversible() { return AlertBoxRes(0, 393, 11, 0, 0, 0, 395) != 1; }
int AskProceedIrreversible() { return AlertBoxRes(0, 393, 11, 0, 0, 0, 395); }

int AskFileExists(const char* name) { return AlertBoxRes(657, 27, 51, 0, 0, 0, 419, name ? name : ""); }
// Same question as AskFileExists with one more button, entry 649, in the third place; the first
// two keep their numbers, so both can share the handling of answers 1 and 2.
int AskFileExistsRename(const char* name) { return AlertBoxRes(657, 27, 51, 649, 0, 0, 419, name ? name : ""); }

// The address appears with its escapes here and in the next three questions, while
// AskDeletePermanently shows it unescaped.
int AskDeleteNewPage(const char* url) {
  return AlertBox("Delete New", "Delete", "Cancel", nullptr, nullptr, nullptr,
                  "%.100s is a new page, delete it anyway?", StrTail(url, 100).c_str());
}
int AskDeleteModified(const char* url) {
  return AlertBox("Delete Changes", "Delete", "Cancel", nullptr, nullptr, nullptr,
                  "%.100s has been modified, delete it anyway?", StrTail(url, 100).c_str());
}
int AskDeleteSubwebs(const char* url) {
  return AlertBox("Delete Recursive", "Delete", "Cancel", nullptr, nullptr, nullptr,
                  "This miniweb (%.100s) contains subwebs.  Do you still want to delete it?",
                  StrTail(url, 100).c_str());
}
int AskDeleteFolder(const char* url) {
  return AlertBox("Delete Folder", "Delete", "Cancel", nullptr, nullptr, nullptr,
                  "Deleting a miniweb or folder (%.100s) implies deleting everything in it.  Do you still want to "
                  "delete it?",
                  StrTail(url, 100).c_str());
}
int AskDeletePermanently(const char* url) {
  return AlertBox("Delete", "Delete", "Cancel", nullptr, nullptr, nullptr,
                  "Are you sure you want to delete %.100s permanently?", UrlTail(url, 100).c_str());
}

// The box reports a button number; comparing it with 1 makes anything but "Delete" keep the cells.
bool AskDeleteCells() {
  return AlertBox("Non-Empty Cells", "Delete", "Cancel", nullptr, nullptr, nullptr,
                  "At least one of the table cells you are attempting to delete contains data.\nDelete it anyway?") ==
         1;
}

char* PromptRename(char* buf, long size) { return PromptBox("Rename", "Rename to:", buf, size); }

int AskLeaveLinksRelative() {
  return AlertBox("Can't make an URL from a local filename", "Save", "Cancel", nullptr, nullptr, nullptr,
                  "Can't generate full URLs for local files, Ok to leave links relative?");
}

int AskSaveBadHtml(bool problemsShown) {
  // Inside a modal dialog the problems could not be looked at.
  problemsShown = problemsShown || DialogModalDepth() > 0;
  // "View Problems" takes the third place and is left out when the problems have been shown
  // already or a modal dialog is open. With problemsShown false and a modal depth of 1 the box has
  // just Yes and No.
  return AlertBox("Bad HTML", "Yes", "No", problemsShown ? nullptr : "View Problems", nullptr, nullptr,
                  "%s has modified this page for HTML conformance. Do you still want to save it?", AppName());
}

// Here "View Problems" stands in the second place, not the third as in AskSaveBadHtml, so the
// answers of the two boxes cannot be handled by the same code.
int MsgBadHtmlFixed(bool problemsShown) {
  problemsShown = problemsShown || DialogModalDepth() > 0;
  return AlertBox("Bad HTML", "OK", problemsShown ? nullptr : "View Problems", nullptr, nullptr, nullptr,
                  "%s has modified this page for HTML conformance.", AppName());
}

// The first place is left empty, which keeps "Cancel" second, as in the other questions with a
// Cancel button, and puts "Reuse" third. AskDestroyLink uses the same layout.
int AskReuseAnchor(const char* name) {
  return AlertBox("Already used", nullptr, "Cancel", "Reuse", nullptr, nullptr,
                  "This anchor (%.40s) is already in use elsewhere.", name ? name : "");
}

// "Cancel" and "No" are separate answers: the caller can tell giving up the command from going on
// without selecting the anchor.
int AskSelectAnchor() {
  return AlertBox("Select Anchor", "Select Anchor", "Cancel", "No", nullptr, nullptr,
                  "The selection does not match the anchor exactly;\nselect it?");
}

int AskDestroyLink() { return AlertBoxRes(387, 0, 11, 387, 0, 0, 385); }

char* PromptAnchorName(char* buf, long size) { return prompt("Anchor", resFormat(389), buf, size); }

// Four buttons, the last one being entry 655, so the caller has to expect more answers than from
// the other questions.
int AskTextFormat() { return AlertBoxRes(653, 401, 11, 399, 655, 0, 403); }

int AskSelectLink() {
  return AlertBox("Select Link/Anchor", "Select Link", "Cancel", "No", nullptr, nullptr,
                  "The selection does not match the previous link/anchor exactly, select it?");
}

char* PromptRuleWidth(char* buf, long size) { return PromptBox("Horizontal Rule", "Horizontal Rule Width:", buf, size); }

// Entry 537 must take two texts in this order, name then value. Null becomes an empty string
// because "%s" may not be given a null pointer.
int AskChangeFieldNameValue(const char* name, const char* value) {
  return AlertBoxRes(353, 353, 11, 0, 0, 0, 537, name ? name : "", value ? value : "");
}

int AskRenameField(const char* name) { return AlertBoxRes(353, 353, 11, 0, 0, 0, 539, name ? name : ""); }

void MailtoReplyWarning(const char* url) {
  // The count 7 is the length of "mailto:", so only the scheme is compared and the rest of the
  // address does not matter.
  if (!url || mystrnicmp(url, "mailto:", 7) != 0) return;
  // Without the callback the address counts as missing, and the question is asked.
  const char* mail = hooks.mailAddress ? hooks.mailAddress() : nullptr;
  if ((mail && *mail) || mailtoAsked) return;
  // Set before the box opens, so the question comes at most once until MessagesResetOnce, whatever
  // the answer. It is not set when an address was found, so removing that address later still
  // brings the question up.
  mailtoAsked = true;
  int a = AlertBox("No reply address", "OK", "No", nullptr, nullptr, nullptr,
                   "The person you are sending mail to will be unable to reply unless you specify a valid address.  "
                   "Do you want to?");
  // Only the second button, "No", ends here; any other answer goes on to the preferences.
  if (a == 2) return;
  // A missing callback and one that reports failure are treated alike: the user asked for the
  // dialog and is told that it did not open.
  if (!hooks.openNetworkPrefs || !hooks.openNetworkPrefs()) xvt_dm_post_error("Can't open dialog");
}

// Both names are shortened to 80 bytes separately, so a long page address cannot push the
// frameset's name out of the message.
bool AskPointFrameToNewPage(const char* page, const char* frameset) {
  return AlertBox("SaveAs of Frame", "Yes", "No", nullptr, nullptr, nullptr,
                  "The page %.80s is a frame in %.80s.\nDid you want to point the frame to the new page?",
                  UrlTail(page, 80).c_str(), UrlTail(frameset, 80).c_str()) == 1;
}

bool AskDestroyFrame() {
  return AlertBox("Frame Destroy", "Yes", "No", nullptr, nullptr, nullptr, "Did you intend to destroy the frame?") ==
         1;
}

bool AskRemoveFrame(const char* page, const char* frameset) {
  return AlertBox("Delete of page in frame", "Yes", "No", nullptr, nullptr, nullptr,
                  "The page %.80s is a frame in %.80s.\nDid you want to remove the frame from the frameset?",
                  UrlTail(page, 80).c_str(), UrlTail(frameset, 80).c_str()) == 1;
}

// ---- Notices

namespace {
// A box with a single button, so its answer is dropped. The text is an argument, not a format: the
// server replies and file names in it may contain percent signs.
void okBox(const char* title, const std::string& text) {
  AlertBox(title, "OK", nullptr, nullptr, nullptr, nullptr, "%s", text.c_str());
}
// Declared apart from its definition because GCC does not accept an attribute in this place on a
// definition. The attribute makes the compiler check the callers' arguments against their literal
// formats, which resFormat cannot offer.
std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* f, ...) {
  // Longer results are cut to 600 bytes. The return value copies the buffer before it goes out of
  // scope.
  char buf[601];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}
// For arguments of "%s", where a null pointer is undefined behaviour.
const char* nz(const char* s) { return s ? s : ""; }
// Whether a format holds exactly one text conversion ("%s", "%.Ns") beside
// "%%": anything else would read arguments that were never passed.
bool takesOneText(const char* f) {
  // Counts the text conversions: "%s, 100%% done" gives 1 and passes, "%s %s" gives 2 and fails, a
  // text without any gives 0 and fails.
  int texts = 0;
  for (const char* p = f; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    // Rejects every other conversion, also those with a width or flag such as "%5s" or "%-s". A
    // format ending in a lone "%" is caught here too: p then stands on the end mark, and returning
    // at once keeps the loop from stepping past it.
    if (*p != 's') return false;
    ++texts;
  }
  return texts == 1;
}
}  // namespace

void MiniWebBadNameMsg(const char* name, MiniWebDoc* mw) {
  const DocServices& sv = DocServicesGet();
  const char* n = nz(name);
  // Without a MiniWeb or without the service the type stays 0, which further down is worded like
  // DOS.
  int type = (mw && sv.miniWebNameType) ? sv.miniWebNameType(mw) : 0;
  bool outside = false;
  // Only an address, an absolute path or a name starting with ".." can lead out of the MiniWeb, so
  // any other name skips the lookup of the root.
  if (mw && (is_url(n) || n[0] == '/' || std::strncmp(n, "..", 2) == 0)) {
    const char* root = sv.miniWebRoot ? sv.miniWebRoot(mw) : nullptr;
    // A root that cannot be determined counts as outside, since nothing then shows that the name
    // lies within it.
    outside = !root || !path_is_under(n, root);
  }
  // These cases get the general message, entry 523. What remains is a name inside a MiniWeb whose
  // type is not 2: with type 1 the box blames the Mac file type, otherwise DOS.
  if (!mw || outside || type == 2) {
    errorRes(523);
    return;
  }
  okBox("Bad Name in MiniWeb",
        fmt("This name contains illegal characters or is too long,\nbecause this MiniWeb is of %s file type.",
            type == 1 ? "Mac" : "DOS"));
}

// Takes plain text, so percent signs in it are harmless; MsgErrorFormat is the variant for a
// format with arguments.
void MsgError(const char* text) { xvt_dm_post_error("%s", nz(text)); }

void MsgErrorFormat(const char* f, ...) {
  // The finished message is cut to 255 bytes, much shorter than the 600 of fmt and resFormat. A
  // null format posts an empty text.
  char buf[256];
  buf[0] = '\0';
  if (f) {
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
  }
  xvt_dm_post_error("%s", buf);
}

void MsgNoWriteAccess(const char* url) {
  okBox("No write access", fmt("No write access to\n%.100s", UrlTail(url, 100).c_str()));
}
void MsgNoWriteAccessTo(const char* url) { MsgNoWriteAccess(url); }
// The null title is passed on to AlertBox unchanged; the whole wording comes from entry 547, which
// has to take one text.
void MsgCannotRead(const char* name) { okBox(nullptr, resFormat(547, UrlTail(name, 60).c_str())); }
void MsgCannotCopyIntoMiniWeb() { errorRes(545); }
void MsgCantReadStyle(const char* name) { okBox(nullptr, resFormat(273, UrlTail(name, 100).c_str())); }
void MsgCantDelete(const char* name) { okBox(nullptr, resFormat(585, StrTail(name, 100).c_str())); }
void MsgUrlMissing(const char* url) {
  okBox("Non-Existant", fmt("URL %.100s does not exist", UrlTail(url, 100).c_str()));
}
void MsgLoadInProgress(const char* url) {
  okBox("Load in progress",
        fmt("%.100s is already being loaded.  Please wait for that to complete.", UrlTail(url, 100).c_str()));
}
void MsgCantSpawnViewer(const char* viewer) { xvt_dm_post_error("Couldn't spawn external viewer %s", nz(viewer)); }
void MsgUseSaveAsForMiniWebs() { xvt_dm_post_error("Please use Save As to copy miniwebs"); }
void MsgAutoLinkFailed() { xvt_dm_post_error("AutoLinking failed!"); }
// The locker alone selects the message: null or empty means that the lock is gone, the same
// reading as in AskEditProtected.
void MsgLockChanged(const char* url, const char* locker) {
  std::string u = StrTail(url, 80);
  if (locker && *locker)
    xvt_dm_post_error("%.80s is now locked by %.80s", u.c_str(), locker);
  else
    xvt_dm_post_error("%.80s is no longer locked", u.c_str());
}
void MsgLockBroken(const char* url) { xvt_dm_post_error("The lock on %.80s has been broken", StrTail(url, 80).c_str()); }
void MsgCopyMiniWebIntoItself() { xvt_dm_post_error("Error: attempt to copy MiniWeb inside itself"); }
// The format comes from the caller at run time, so it is used as one only if takesOneText accepts
// it. Otherwise it is shown literally and `arg` is left out: "Disk 90% full" fails the check
// because a space follows the percent sign, and appears exactly so.
void MsgServerError(const char* f, const char* arg) {
  char buf[401];
  buf[0] = '\0';
  if (f && takesOneText(f))
    std::snprintf(buf, sizeof buf, f, nz(arg));
  else if (f)
    std::snprintf(buf, sizeof buf, "%s", f);
  okBox("Server Error", buf);
}
// The precisions keep the message within fmt's buffer: 8 + 80 + 8 + 160 bytes make 256 at most, so
// the reason is never cut by the 600-byte limit.
void MsgSaveFailed(const char* url, const char* reason) {
  okBox("Save Failed", fmt("Save of %.80s failed\n%.160s", UrlTail(url, 80).c_str(), nz(reason)));
}
void MsgSaveFailedReason(const char* url, const char* reason) { MsgSaveFailed(url, reason); }
// The address is passed at full length and with its escapes; only resFormat's limit of 600 bytes
// shortens it.
void MsgCannotReload(const char* url) { xvt_dm_post_error("%s", resFormat(161, nz(url)).c_str()); }
void MsgRemoveFieldsFirst() { errorRes(597); }
void MsgSelectionTooBig() { errorRes(471); }
void MsgSelectWholeList() { errorRes(379); }
void MsgSelectionInOneItem() { errorRes(377); }
void MsgNoHeadingInPre() { errorRes(637); }
void MsgNoListHere() { errorRes(639); }
void MsgNoParaInHeading() { errorRes(641); }
void MsgPermissionsLocalOnly() { errorRes(635); }
void MsgFileNameTooLong() { errorRes(405); }
void MsgAlreadyOpen(const char* name) { xvt_dm_post_error("%s", resFormat(423, nz(name)).c_str()); }
void MsgCannotCreateForm() { errorRes(111); }
void MsgFieldsOnlyInForms() { errorRes(543); }
void MsgFieldNameExists() { errorRes(107); }
void MsgSubmitResetExists() { errorRes(541); }
void MsgOneItemAtATime() { xvt_dm_post_error("Try doing this one list item or paragraph at a time"); }
void MsgSelectNestedList() { xvt_dm_post_error("You must select exactly what you want to form into a nested list"); }
void MsgNoParaInsideItself() { xvt_dm_post_error("You may not put this type of paragraph inside itself"); }
void MsgNoHeadingInHeading() { xvt_dm_post_error("You may not put a heading inside another"); }
void MsgNoInsideHeader() { xvt_dm_post_error("You may not put this inside a header"); }
void MsgNoAutosaveFile() { xvt_dm_post_note("Could not create autosave file"); }
void MsgRecoveringFiles() { xvt_dm_post_note("Recovering old files"); }
void MsgNoMoreMisspelled() { xvt_dm_post_note("No more misspelled words found"); }
void MsgNoMisspelled() { xvt_dm_post_note("No misspelled words found"); }
void MsgMayNotModify() { xvt_dm_post_warning("You may not modify this page"); }
void MsgMayNotModifyFrames() { xvt_dm_post_warning("You may not modify the contents of this page while showing frames"); }
void MsgLockedNoSaveAs() { xvt_dm_post_warning("This page is temporarily locked,\nyou may not do a saveas"); }
void MsgMayNotSave() { xvt_dm_post_warning("You may not save this page"); }
// Entries shown as a warning or a note cannot use errorRes, which posts errors, so they go through
// resFormat and "%s" themselves.
void MsgPageLocked() { xvt_dm_post_warning("%s", resFormat(349).c_str()); }
void MsgSaveToUserName() { xvt_dm_post_note("%s", resFormat(595).c_str()); }
void MsgSaveToUserNameFirst() { MsgSaveToUserName(); }
void MsgNoDocument() { okBox("No Document", "Can not edit a page in a MiniWeb without loading the MiniWeb"); }
void MsgSaveFailedPlain() { xvt_dm_post_message("Save Failed!"); }
void MsgClipboardTooLarge() { xvt_dm_post_message("Warning: Clipboard contents too large. Truncating."); }
void MsgNonPrintingIgnored() { xvt_dm_post_message("Some non-printing characters were ignored"); }
void MsgNoRemoteToLocalLink() { xvt_dm_post_error("You may not make a link from a remote page to a local one"); }
void MsgCantDeleteRunDir() { xvt_dm_post_error("You may not delete the directory in which %s is running", AppName()); }
void MsgNotForLocalFiles() { xvt_dm_post_error("This is not applicable to local files"); }
void MsgNoLinkToLocalFile() { xvt_dm_post_error("You may not link to a local file"); }
void MsgUseRelativeLink() { xvt_dm_post_error("Please specify the URL as a relative link"); }
void MsgResizeMap() {
  okBox("Resize map",
        "The image you just resized is in an image map.\nThe image map was not resized and is no longer "
        "appropriate.\nYou should regenerate it.");
}
void MsgNotInTable() { xvt_dm_post_error("Not in a table"); }
void MsgLastColumn() { xvt_dm_post_error("You may not remove the last column of a table"); }
void MsgSpannedColumn() { xvt_dm_post_error("You may not remove a column which cells span"); }
void MsgColumnInMergedCell() { xvt_dm_post_error("You may not insert a column in the middle of a merged cell"); }
void MsgLastRow() { xvt_dm_post_error("You may not remove the last row of a table"); }
void MsgSpannedRow() { xvt_dm_post_error("You may not remove a row which cells span"); }
void MsgRowInMergedCell() { xvt_dm_post_error("You may not insert a row in the middle of a merged cell"); }
// Shows the last 100 bytes of the filter, so the program name at the end of a long path stays
// readable.
void MsgFilterMissing(const char* filter) {
  xvt_dm_post_error("Save as filter %.100s not found in path", StrTail(filter, 100).c_str());
}
// Posted as a fatal exit, so callers should not count on getting control back. The name is passed
// twice because the text mentions the program twice.
void MsgTooLittleMemory() {
  xvt_dm_post_fatal_exit(
      "%s is being run with too little memory and must exit.\n\nTry giving %s more memory in the Finder (with "
      "File=>Get Info), or turn on virtual memory.",
      AppName(), AppName());
}
void MsgOutOfMemory() { xvt_dm_post_fatal_exit("out of memory"); }
void MsgMemoryLow() {
  xvt_dm_post_warning("%s has very little memory left.  Please close unused windows to free memory.", AppName());
}
void MsgTruncatingMemoryRequest() { xvt_dm_post_warning("truncating memory request"); }
void MsgCannotReadFile(const char* name) {
  okBox("Cannot read", fmt("Cannot read %.100s", UrlTail(name, 100).c_str()));
}
void MsgCantOpenAnimation(const char* name) {
  xvt_dm_post_error("Can't open animation file %.100s", StrTail(name, 100).c_str());
}
void MsgBadAnimationFile(const char* name) {
  xvt_dm_post_error("Bad animation file %.100s", StrTail(name, 100).c_str());
}
void MsgFieldOutsideForm() { xvt_dm_post_error("This delete would move a field of the form outside the form."); }
void MsgFieldNameValueExists() { xvt_dm_post_error("There is already a field with that name and value in the form"); }
void MsgCantOpenDictionary() { xvt_dm_post_error("Can't open spelling dictionary"); }
void MsgDictionaryFormat() { xvt_dm_post_error("Dictionary file in wrong format"); }
void MsgDictionaryNotRead() { xvt_dm_post_error("Dictionary file not read"); }
void MsgCantWriteHashTable() { xvt_dm_post_error("Cannot output spelling hash table"); }
// The one flag selects both the title and the first word of the text, so the two agree. The
// server's reply is limited to its first 80 bytes, and a null reply leaves the second line empty.
void MsgLockFailed(bool lock, const char* url, const char* serverText) {
  const char* what = lock ? "LOCK" : "UNLOCK";
  okBox(lock ? "LOCK Failed" : "UNLOCK Failed",
        fmt("%s of %.80s failed\n%.80s", what, UrlTail(url, 80).c_str(), nz(serverText)));
}
void MsgFrameNotSaved(const char* page, const char* frameset) {
  okBox("Delete of page in frame",
        fmt("The page %.80s has not been saved yet and is a frame in %.80s.\nYou must save it before you may "
            "delete it.",
            UrlTail(page, 80).c_str(), UrlTail(frameset, 80).c_str()));
}
void MsgTooManyFrames() {
  okBox("Too many frames", "You are attempting to put too many frames in this frameset.  Don't.");
}

// ---- String-table texts

char* StrFollowLink(char* buf, long size) { return resCopy(327, buf, size); }
// Like its neighbours it follows resCopy: the caller owns the buffer, and null comes back when
// there is none or its size is not positive.
char* StrDone(char* buf, long size) { return resCopy(21, buf, size); }
// AskSaveFileName runs the same entry through resFormat with an address; here it is copied raw, so
// a conversion in it would still be there for the caller to fill.
char* StrSaveAs(char* buf, long size) { return resCopy(23, buf, size); }
char* StrSaveResults(char* buf, long size) { return resCopy(45, buf, size); }
char* StrSaved(char* buf, long size) { return resCopy(583, buf, size); }
char* StrSavedNotice(char* buf, long size) { return resCopy(47, buf, size); }
char* StrSaveFailed(char* buf, long size) { return resCopy(49, buf, size); }
// Gives the wording of MsgCantDelete, entry 585, in the caller's buffer instead of a box. The
// result is always terminated: with size 10, at most 9 bytes of the text are kept.
char* FormatCannotDelete(char* buf, long size, const char* name) {
  if (!buf || size <= 0) return nullptr;
  std::snprintf(buf, static_cast<size_t>(size), "%s", resFormat(585, StrTail(name, 100).c_str()).c_str());
  return buf;
}
