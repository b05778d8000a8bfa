// The message functions: each shows its exact title, text and buttons and
// turns the answer into its result.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/testing/xvt_test.h"
#include "platform/testing/xvt_test_dlg.h"
#include "shell/alert.h"
#include "document/services.h"
#include "shell/messages.h"

namespace {

// Turns the definitions of the message box last built into the captions a row lists in its buttons
// field. Windows of another kind, such as the text of the box, are passed over, and the order of
// the definitions is kept, so the comparison checks the order of the buttons as well as their
// wording.
std::vector<std::string> shownCaptions() {
  std::vector<std::string> out;
  for (const XvtWinDef& d : MessageBoxLastDefs()) {
    if (d.kind != WC_PUSHBUTTON) continue;
    std::string c;
    // A '~' is dropped wherever it stands in a caption, so "~Yes" and "Yes" both come out as "Yes"
    // and the rows can be written without the marks.
    for (char ch : d.text)
      if (ch != '~') c += ch;
    out.push_back(c);
  }
  return out;
}

// One message function with its arguments bound, the answer fed to its box, and what must come of
// it. A new message is covered by adding a row; the loop in the test below needs no change.
struct Row {
  const char* name;
  // Gives all the functions one signature: bool results are cast to int, and notices that return
  // nothing are wrapped in a lambda that returns 0.
  std::function<int()> call;
  // The number the simulated user gives the box. It is not an index into buttons: AskReuseAnchor
  // shows two buttons, yet is answered with 3 and must return 3. AskIrreversible is given 0 for a
  // box that was closed without a choice.
  int answer;
  std::string seen;                  // "title: text"
  std::vector<std::string> buttons;  // left to right; empty for the toolkit's boxes
  // What call must return, which can differ from answer. AskIrreversible turns 1 (Proceed) into 0
  // and 0 (closed) into 1, and AskPointFrameToNewPage turns 2 (No) into 0, while
  // AskProceedIrreversible hands its 2 back unchanged.
  int expect;
};

// Read once, before the tests run; the rows build their expected titles and texts from it, so they
// hold whatever name AppName gives.
const std::string kApp = AppName();
const std::string k300 = "http://host/" + std::string(288, 'p');  // 300 characters

// Runs each row through the same steps: empty the record of boxes, queue the answer, call the
// function, then compare the result, the recorded text and the captions. The answer has to be
// queued first because the call returns only after its box has been answered.
TEST(Messages, EachShowsItsTextAndButtons) {
  // The rows also fix how arguments are shown. AskSaveExisting shows "a%20b" as "a b", but
  // AskUseSniffedType and AskDeleteNewPage leave the escape as it is. MsgServerError fills "bad
  // %s" with its argument, but shows "bad %d %s" literally when given a single string, and
  // MsgError shows "100%" without treating the percent sign as a format.
  const Row rows[] = {
      {"AskUseSniffedType", [] { return AskUseSniffedType("http://h/a%20b", "text/plain", "image/gif"); }, 2,
       "Bad Mime Type: The server claims that http://h/a%20b has an unexpected mime type (text/plain), I think it "
       "should be image/gif.  Shall I use that?",
       {"Yes", "No"}, 2},
      {"AskSaveExisting", [] { return AskSaveExisting("file:/x/a%20b.html"); }, 3,
       "Save: This file file:/x/a b.html already exists, save anyway?", {"Save", "Cancel", "NewName"}, 3},
      {"AskRetryWriteAccess", [] { return AskRetryWriteAccess("/d/f"); }, 1,
       "Try Again: You do not have write access to /d/f, try again?", {"Try Again", "Cancel"}, 1},
      {"AskRegenerateMiniWeb", [] { return int(AskRegenerateMiniWeb("/w")); }, 1,
       "Bad MiniWeb: The MiniWeb at /w is corrupt.  Do you want to regenerate it?", {"OK", "Cancel"}, 1},
      {"AskSaveUntypedFile", [] { return AskSaveUntypedFile("http://h/d/x.bin"); }, 1,
       "Unknown file type: Can't display x.bin.  Attempt to save it locally?", {"Yes", "No"}, 1},
      {"AskSaveUntypedFile null", [] { return AskSaveUntypedFile(nullptr); }, 2,
       "Unknown file type: Can't display ???.  Attempt to save it locally?", {"Yes", "No"}, 2},
      {"AskTextOrBinary", [] { return AskTextOrBinary(); }, 2, "Text: Is this a text file?", {"Text", "Binary"}, 2},
      {"AskDefaultAnimation", [] { return AskDefaultAnimation(); }, 1,
       "Set animation: Use this as the default animation?", {"Yes", "No"}, 1},
      {"AskReadPreferences", [] { return AskReadPreferences("/p"); }, 3,
       "Read preferences: Would you like to read this file into your preferences /p?", {"Read", "Cancel", "Display"},
       3},
      {"AskCreateFile", [] { return AskCreateFile("file:/d/new%20page.html"); }, 1,
       "Create File: new page.html does not exist.  Create it?", {"OK", "Cancel"}, 1},
      {"AskCloseAfterFailedDelete", [] { return AskCloseAfterFailedDelete("W"); }, 2,
       "Delete Failed!: Delete Failed! Close MiniWeb W anyway?", {"Don't Close", "Close"}, 2},
      {"AskRetryRead", [] { return AskRetryRead("http://h/%41"); }, 1, "Network Error: error reading http://h/A",
       {"Retry", "Ignore"}, 1},
      {"AskSaveChanges", [] { return AskSaveChanges("http://h/p"); }, 3,
       "Save: http://h/p has been modified, save it?", {"Save", "Cancel", "Don't Save"}, 3},
      {"AskMoveListEntries", [] { return AskMoveListEntries(); }, 1,
       "Move: Do you want all list entries, in the list after the selection, moved from the list?",
       {"Move", "Cancel"}, 1},
      {"AskEditProtected locker", [] { return AskEditProtected("http://h/p", "ann"); }, 1,
       "Protected page: This page is locked by ann\nDo you want to edit it?", {"Edit", "Don't Edit"}, 1},
      {"AskEditProtected url", [] { return AskEditProtected("http://h/p", nullptr); }, 2,
       "Protected page: You will probably not be able save this protected page\n(though you may be able to save it "
       "as something else).\nEdit it anyway?",
       {"Edit", "Don't Edit"}, 2},
      {"AskEditProtected local", [] { return AskEditProtected("/home/p.html", nullptr); }, 2,
       "Protected page: You will not be able to save this page\n(though you may save it as something "
       "else).\nEdit it anyway?",
       {"Edit", "Don't Edit"}, 2},
      {"AskReloadLoseChanges", [] { return AskReloadLoseChanges(); }, 1,
       "Lose changes: Reloading will lose your changes.  Reload anyway?", {"Reload", "Cancel"}, 1},
      {"AskRepostQuery", [] { return AskRepostQuery(); }, 2, "Reload Form: Should the query be reposted?",
       {"Reload", "Cancel"}, 2},
      {"AskIrreversible proceed", [] { return int(AskIrreversible()); }, 1,
       kApp + ": Warning: This operation cannot be undone.  Proceed anyway?", {"Proceed", "Cancel"}, 0},
      {"AskIrreversible closed", [] { return int(AskIrreversible()); }, 0,
       kApp + ": Warning: This operation cannot be undone.  Proceed anyway?", {"Proceed", "Cancel"}, 1},
      {"AskProceedIrreversible", [] { return AskProceedIrreversible(); }, 2,
       kApp + ": Warning: This operation cannot be undone.  Proceed anyway?", {"Proceed", "Cancel"}, 2},
      {"AskFileExists", [] { return AskFileExists("/f"); }, 1, "File Exists: File /f already exists, save anyway?",
       {"Save", "Don't Save"}, 1},
      {"AskFileExistsRename", [] { return AskFileExistsRename("/f"); }, 3,
       "File Exists: File /f already exists, save anyway?", {"Save", "Don't Save", "Rename"}, 3},
      {"AskDeleteNewPage", [] { return AskDeleteNewPage("a%20b"); }, 1,
       "Delete New: a%20b is a new page, delete it anyway?", {"Delete", "Cancel"}, 1},
      {"AskDeleteModified", [] { return AskDeleteModified("p"); }, 1,
       "Delete Changes: p has been modified, delete it anyway?", {"Delete", "Cancel"}, 1},
      {"AskDeleteSubwebs", [] { return AskDeleteSubwebs("w"); }, 2,
       "Delete Recursive: This miniweb (w) contains subwebs.  Do you still want to delete it?", {"Delete", "Cancel"},
       2},
      {"AskDeleteFolder", [] { return AskDeleteFolder("w"); }, 2,
       "Delete Folder: Deleting a miniweb or folder (w) implies deleting everything in it.  Do you still want to "
       "delete it?",
       {"Delete", "Cancel"}, 2},
      {"AskDeletePermanently", [] { return AskDeletePermanently("a%20b"); }, 1,
       "Delete: Are you sure you want to delete a b permanently?", {"Delete", "Cancel"}, 1},
      {"AskDeleteCells", [] { return int(AskDeleteCells()); }, 1,
       "Non-Empty Cells: At least one of the table cells you are attempting to delete contains data.\nDelete it "
       "anyway?",
       {"Delete", "Cancel"}, 1},
      {"AskLeaveLinksRelative", [] { return AskLeaveLinksRelative(); }, 1,
       "Can't make an URL from a local filename: Can't generate full URLs for local files, Ok to leave links "
       "relative?",
       {"Save", "Cancel"}, 1},
      {"AskSaveBadHtml", [] { return AskSaveBadHtml(false); }, 3,
       "Bad HTML: " + kApp + " has modified this page for HTML conformance. Do you still want to save it?",
       {"Yes", "No", "View Problems"}, 3},
      {"AskSaveBadHtml shown", [] { return AskSaveBadHtml(true); }, 1,
       "Bad HTML: " + kApp + " has modified this page for HTML conformance. Do you still want to save it?",
       {"Yes", "No"}, 1},
      {"MsgBadHtmlFixed", [] { return MsgBadHtmlFixed(false); }, 2,
       "Bad HTML: " + kApp + " has modified this page for HTML conformance.", {"OK", "View Problems"}, 2},
      {"AskReuseAnchor", [] { return AskReuseAnchor("top"); }, 3,
       "Already used: This anchor (top) is already in use elsewhere.", {"Reuse", "Cancel"}, 3},
      {"AskSelectAnchor", [] { return AskSelectAnchor(); }, 3,
       "Select Anchor: The selection does not match the anchor exactly;\nselect it?",
       {"Select Anchor", "Cancel", "No"}, 3},
      {"AskDestroyLink", [] { return AskDestroyLink(); }, 2,
       "Destroy: The selection includes a link; inserting an anchor will destroy it. Proceed?",
       {"Destroy", "Cancel"}, 2},
      {"AskTextFormat", [] { return AskTextFormat(); }, 4, "Insert Text Format: Text file format?",
       {"Para Breaks", "Cancel", "Line Breaks", "Unformatted"}, 4},
      {"AskSelectLink", [] { return AskSelectLink(); }, 1,
       "Select Link/Anchor: The selection does not match the previous link/anchor exactly, select it?",
       {"Select Link", "Cancel", "No"}, 1},
      {"AskChangeFieldNameValue", [] { return AskChangeFieldNameValue("n", "v"); }, 1,
       "Change: This form already has a field with this name (n,v).  Change it?", {"Change", "Cancel"}, 1},
      {"AskRenameField", [] { return AskRenameField("n"); }, 2,
       "Change: This form already has a field with this name (n).  Change it?", {"Change", "Cancel"}, 2},
      {"AskPointFrameToNewPage", [] { return int(AskPointFrameToNewPage("a", "b")); }, 2,
       "SaveAs of Frame: The page a is a frame in b.\nDid you want to point the frame to the new page?",
       {"Yes", "No"}, 0},
      {"AskDestroyFrame", [] { return int(AskDestroyFrame()); }, 1,
       "Frame Destroy: Did you intend to destroy the frame?", {"Yes", "No"}, 1},
      {"AskRemoveFrame", [] { return int(AskRemoveFrame("a", "b")); }, 1,
       "Delete of page in frame: The page a is a frame in b.\nDid you want to remove the frame from the frameset?",
       {"Yes", "No"}, 1},
      // Notices.
      {"MsgNoWriteAccess 300", [] { MsgNoWriteAccess(k300.c_str()); return 0; }, 1,
       "No write access: No write access to\n" + k300.substr(200), {"OK"}, 0},
      {"MsgCannotRead", [] { MsgCannotRead("f"); return 0; }, 1, kApp + ": Cannot read f.", {"OK"}, 0},
      {"MsgCantReadStyle", [] { MsgCantReadStyle("s"); return 0; }, 1,
       kApp + ": Cannot open s for reading a style.", {"OK"}, 0},
      {"MsgCantDelete", [] { MsgCantDelete("d"); return 0; }, 1, kApp + ": Cannot Delete d.", {"OK"}, 0},
      {"MsgUrlMissing", [] { MsgUrlMissing("u"); return 0; }, 1, "Non-Existant: URL u does not exist", {"OK"}, 0},
      {"MsgLoadInProgress", [] { MsgLoadInProgress("u"); return 0; }, 1,
       "Load in progress: u is already being loaded.  Please wait for that to complete.", {"OK"}, 0},
      {"MsgServerError", [] { MsgServerError("bad %s", "reply"); return 0; }, 1, "Server Error: bad reply", {"OK"},
       0},
      {"MsgSaveFailed", [] { MsgSaveFailed("u", "disk full"); return 0; }, 1,
       "Save Failed: Save of u failed\ndisk full", {"OK"}, 0},
      {"MsgServerError bad format", [] { MsgServerError("bad %d %s", "reply"); return 0; }, 1,
       "Server Error: bad %d %s", {"OK"}, 0},
      {"MsgNoDocument", [] { MsgNoDocument(); return 0; }, 1,
       "No Document: Can not edit a page in a MiniWeb without loading the MiniWeb", {"OK"}, 0},
      {"MsgCannotReadFile", [] { MsgCannotReadFile("f"); return 0; }, 1, "Cannot read: Cannot read f", {"OK"}, 0},
      {"MsgLockFailed", [] { MsgLockFailed(false, "u", "409"); return 0; }, 1,
       "UNLOCK Failed: UNLOCK of u failed\n409", {"OK"}, 0},
      {"MsgFrameNotSaved", [] { MsgFrameNotSaved("a", "b"); return 0; }, 1,
       "Delete of page in frame: The page a has not been saved yet and is a frame in b.\nYou must save it before "
       "you may delete it.",
       {"OK"}, 0},
      {"MsgTooManyFrames", [] { MsgTooManyFrames(); return 0; }, 1,
       "Too many frames: You are attempting to put too many frames in this frameset.  Don't.", {"OK"}, 0},
      {"MsgError", [] { MsgError("100%"); return 0; }, 1, "Error: 100%", {}, 0},
      {"MsgErrorFormat", [] { MsgErrorFormat("n=%d", 7); return 0; }, 1, "Error: n=7", {}, 0},
      {"MsgCannotCopyIntoMiniWeb", [] { MsgCannotCopyIntoMiniWeb(); return 0; }, 1,
       "Error: Cannot copy this into a MiniWeb.", {}, 0},
      {"MsgLockChanged", [] { MsgLockChanged("u", "bob"); return 0; }, 1, "Error: u is now locked by bob", {}, 0},
      {"MsgLockChanged none", [] { MsgLockChanged("u", nullptr); return 0; }, 1, "Error: u is no longer locked", {},
       0},
      {"MsgCannotReload", [] { MsgCannotReload("u"); return 0; }, 1, "Error: Cannot reload file: u", {}, 0},
      {"MsgAlreadyOpen", [] { MsgAlreadyOpen("n"); return 0; }, 1,
       "Error: n is already open, specify a different name.", {}, 0},
      {"MsgSelectionInOneItem", [] { MsgSelectionInOneItem(); return 0; }, 1,
       "Error: The entire selection must be within one list item,  heading, or paragraph.", {}, 0},
      {"MsgNoAutosaveFile", [] { MsgNoAutosaveFile(); return 0; }, 1, "Note: Could not create autosave file", {}, 0},
      {"MsgLockedNoSaveAs", [] { MsgLockedNoSaveAs(); return 0; }, 1,
       "Warning: This page is temporarily locked,\nyou may not do a saveas", {}, 0},
      {"MsgPageLocked", [] { MsgPageLocked(); return 0; }, 1,
       "Warning: This page is temporarily locked, you may not change it now.", {}, 0},
      {"MsgSaveToUserName", [] { MsgSaveToUserName(); return 0; }, 1,
       "Note: This page has not been saved to a user defined name. Please save it.", {}, 0},
      {"MsgClipboardTooLarge", [] { MsgClipboardTooLarge(); return 0; }, 1,
       "Message: Warning: Clipboard contents too large. Truncating.", {}, 0},
      {"MsgCantDeleteRunDir", [] { MsgCantDeleteRunDir(); return 0; }, 1,
       "Error: You may not delete the directory in which " + kApp + " is running", {}, 0},
      {"MsgMemoryLow", [] { MsgMemoryLow(); return 0; }, 1,
       "Warning: " + kApp + " has very little memory left.  Please close unused windows to free memory.", {}, 0},
      {"MsgFilterMissing", [] { MsgFilterMissing("f"); return 0; }, 1, "Error: Save as filter f not found in path",
       {}, 0},
      {"MsgBadAnimationFile", [] { MsgBadAnimationFile("a"); return 0; }, 1, "Error: Bad animation file a", {}, 0},
  };
  for (const Row& r : rows) {
    // Adds the row's name to a failure report; without it a failure in the loop would give only
    // the line, which is the same for all rows.
    SCOPED_TRACE(r.name);
    // Emptying the record for each row is what lets the checks below expect exactly one box and
    // find it at index 0.
    xvt_test_reset_boxes();
    xvt_test_push_answer(r.answer);
    // A wrong result does not stop the row, so its text and captions are still compared and one
    // run reports all that differs.
    EXPECT_EQ(r.call(), r.expect);
    // This has to be an ASSERT, since the next line reads element 0, which does not exist if no
    // box was shown. A failure here ends the whole test, and the rows after it are not run.
    ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
    EXPECT_EQ(xvt_test_boxes_seen()[0], r.seen);
    // Rows for the toolkit's own boxes list no buttons. Their captions are not compared, because
    // shownCaptions reads the definitions kept by MessageBoxLastDefs.
    if (!r.buttons.empty()) {
      EXPECT_EQ(shownCaptions(), r.buttons);
    }
  }
}

// Long URLs and strings are cut at the front, so the end, where the file name stands, stays
// readable. The cases cover a cut next to an escape, a string under the limit, a null string and a
// cut seen through a real message.
TEST(Messages, UrlsAreShownByTheirLastCharacters) {
  // The escape is placed right at the cut. Decoded, "%41" is the single character "A", which with
  // the 59 b's makes exactly 60. Cutting the raw text to 60 characters first would leave "1" and
  // the b's instead.
  std::string url = "http://h/" + std::string(200, 'a') + "%41" + std::string(59, 'b');
  EXPECT_EQ(UrlTail(url.c_str(), 60), "A" + std::string(59, 'b'));
  // A string shorter than the limit comes back whole, and null gives an empty string, so callers
  // may pass either.
  EXPECT_EQ(StrTail("short", 80), "short");
  EXPECT_EQ(StrTail(nullptr, 80), "");
  // AskRetryRead keeps the last 100 characters and shows 80 of them.
  std::string u = "http://h/" + std::string(100, 'x') + std::string(100, 'y');
  xvt_test_push_answer(1);
  AskRetryRead(u.c_str());
  // The URL ends in 100 y's, so both the 100 characters kept and the 80 shown hold nothing else.
  // The box is read with back() because this test does not empty the record first.
  EXPECT_EQ(xvt_test_boxes_seen().back(), "Network Error: error reading " + std::string(80, 'y'));
}

// The prompts share one contract: on OK they fill the caller's buffer and return it, on Cancel
// they return null and leave the buffer empty. Each case is run both ways with the same buffer.
TEST(Messages, PromptsReturnTheTextOrNull) {
  struct Case {
    const char* name;
    // The common shape is buffer and size. PromptValidName also takes the rejected path, so a
    // lambda supplies "/d/bad:name"; its prompt shows only the last component, "bad:name".
    std::function<char*(char*, long)> call;
    std::string seen;
  } cases[] = {
      {"PromptRename", PromptRename, "Rename: Rename to:"},
      {"PromptRuleWidth", PromptRuleWidth, "Horizontal Rule: Horizontal Rule Width:"},
      {"PromptAnchorName", PromptAnchorName, "Anchor: Please specify an anchor name."},
      {"PromptValidName", [](char* b, long n) { return PromptValidName("/d/bad:name", b, n); },
       "Invalid Name: bad:name is not a valid name, replace it with"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xvt_test_reset_boxes();
    // Starts with text in it, so that finding "new text" afterwards proves the prompt replaced the
    // contents.
    char buf[32] = "old";
    // The typed text and the button are queued separately, and both must be in place before the
    // call: the text is what the user enters, the 1 is the press that accepts it.
    xvt_test_push_prompt_text("new text");
    xvt_test_push_answer(1);
    // Both sides are char pointers, so this compares addresses: the result must be the caller's
    // own buffer. The contents are checked by the string comparison that follows.
    EXPECT_EQ(c.call(buf, sizeof buf), buf);
    EXPECT_STREQ(buf, "new text");
    ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
    EXPECT_EQ(xvt_test_boxes_seen()[0], c.seen);
    // Now the prompt is cancelled. The buffer still holds "new text" from the first call, so the
    // empty string expected below shows that cancelling clears it; a caller cannot count on its
    // old text surviving.
    xvt_test_push_answer(2);
    EXPECT_EQ(c.call(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "");
  }
}

// An empty address stands for a user who has not set one, which is the condition for the warning.
const char* noMail() { return ""; }
const char* someMail() { return "me@host"; }
// Counts the calls of openPrefs. It is a global because the hook is a plain function without
// arguments; the test sets it to 0 before use.
int prefsOpened = 0;
// Counts the call and reports success, since the count is at least 1 after the increment.
// failPrefs below reports that the dialog could not be opened and leaves the count alone.
bool openPrefs() { return ++prefsOpened > 0; }
bool failPrefs() { return false; }

// Goes through the conditions on the warning in turn: the URL must be a mail address, the question
// must not have been asked before, and the user must have no address set. The hooks and the
// asked-once state outlive a single call, so each part sets up again what it depends on.
TEST(Messages, MailtoReplyWarningAsksOncePerRun) {
  MessageHooks h;
  h.mailAddress = noMail;
  h.openNetworkPrefs = openPrefs;
  MessagesSetHooks(h);
  // Forgets that the question was asked, so that an earlier call in the same process cannot
  // silence the one expected here.
  MessagesResetOnce();
  prefsOpened = 0;
  MailtoReplyWarning("http://h/");  // not mail: nothing
  xvt_test_push_answer(1);
  MailtoReplyWarning("mailto:a@b");
  // Answer 1 accepts the offer, and the warning then opens the preferences through the hook, once.
  EXPECT_EQ(prefsOpened, 1);
  MailtoReplyWarning("mailto:a@b");  // asked already
  EXPECT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_EQ(xvt_test_boxes_seen()[0],
            "No reply address: The person you are sending mail to will be unable to reply unless you specify a "
            "valid address.  Do you want to?");

  // Needed before each further part: with the question marked as asked, the next call would return
  // at once, and the count would stay at 1 without "No" ever being given.
  MessagesResetOnce();
  xvt_test_push_answer(2);  // "No"
  MailtoReplyWarning("MAILTO:a@b");
  EXPECT_EQ(prefsOpened, 1);

  MessagesResetOnce();
  // The same acceptance, but with a hook that fails. The changed structure has to be handed in
  // again before the call.
  h.openNetworkPrefs = failPrefs;
  MessagesSetHooks(h);
  // Two answers are queued because two boxes appear: the question, accepted with 1, and then the
  // error saying that the dialog cannot be opened, which has to be dismissed as well.
  xvt_test_push_answer(1);
  xvt_test_push_answer(1);
  MailtoReplyWarning("mailto:a@b");
  EXPECT_EQ(xvt_test_boxes_seen().back(), "Error: Can't open dialog");

  // Without this the silence expected below could come from the question having been asked
  // already, and not from the address now being set.
  MessagesResetOnce();
  h.mailAddress = someMail;
  MessagesSetHooks(h);
  // Boxes from the parts above are still in the record, so the check compares the count before and
  // after the call instead of expecting zero.
  size_t before = xvt_test_boxes_seen().size();
  MailtoReplyWarning("mailto:a@b");
  EXPECT_EQ(xvt_test_boxes_seen().size(), before);
  MessagesSetHooks(MessageHooks{});
}

// The getters copy a fixed text into the caller's buffer and return it. The exact text matters
// down to the trailing space of "done: ".
TEST(Messages, StringGetters) {
  char buf[64];
  EXPECT_STREQ(StrFollowLink(buf, sizeof buf), "Follow Link...");
  EXPECT_STREQ(StrDone(buf, sizeof buf), "done: ");
  // This one is returned as a printf format with its place for the name still open; the caller
  // fills it in, and at most 130 characters of the name are used.
  EXPECT_STREQ(StrSaveAs(buf, sizeof buf), "Save %.130s as...");
  EXPECT_STREQ(StrSaveResults(buf, sizeof buf), "*save results*");
  EXPECT_STREQ(StrSaved(buf, sizeof buf), "Saved");
  EXPECT_STREQ(StrSavedNotice(buf, sizeof buf), "Saved");
  EXPECT_STREQ(StrSaveFailed(buf, sizeof buf), "Save failed");
  // The name is longer than the 100 characters the message takes. The result is 14 characters of
  // text, 100 of the name and the full stop, 115 in all, which fits the buffer of 200.
  std::string name(150, 'n');
  char big[200];
  EXPECT_EQ(std::string(FormatCannotDelete(big, sizeof big, name.c_str())), "Cannot Delete " + std::string(100, 'n') + ".");
}

}  // namespace

namespace {
// Follows the same contract as the prompts, but the name comes from the file chooser: a chosen
// path is copied into the buffer and the buffer returned, while a cancelled chooser gives null and
// an empty buffer.
TEST(Messages, AskSaveFileNameUsesTheChooser) {
  char buf[256];
  xvt_test_push_chooser("/tmp/out.html");
  EXPECT_EQ(AskSaveFileName("http://h/dir/my%20page.html", buf, sizeof buf), buf);
  EXPECT_STREQ(buf, "/tmp/out.html");
  // The chooser's title shows the URL decoded, "my%20page" as "my page", while the path returned
  // is the one chosen and owes nothing to the URL.
  EXPECT_EQ(xvt_test_choosers_seen().back(), "save: Save http://h/dir/my page.html as...");
  // A null path plays the user cancelling the chooser. The buffer still holds "/tmp/out.html" at
  // this point, so the empty string expected afterwards shows it was cleared.
  xvt_test_push_chooser(nullptr);
  EXPECT_EQ(AskSaveFileName("http://h/x", buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "");
}
}  // namespace

namespace {
// What testNameType reports for a MiniWeb, set anew for each case. In the table below 0 leads to
// the DOS explanation, 1 to the Mac one and 2 to the plain error.
int nameTypeOfTest = 0;
int testNameType(MiniWebDoc*) { return nameTypeOfTest; }
// The root is the same whatever MiniWeb is passed. It decides which absolute names count as
// inside: "/webs/w/a*b" does, "/elsewhere/a*b" does not.
const char* testRoot(MiniWebDoc*) { return "/webs/w"; }

// The message blames the MiniWeb's file type only when there is a MiniWeb, its type is 0 or 1, and
// the name lies inside it. If one of these does not hold, the plain error is expected.
TEST(Messages, MiniWebBadNameExplainsTheFileType) {
  DocServices saved = DocServicesGet();
  // Starts from the installed services and replaces just the two used here, so the others keep
  // working while the test runs.
  DocServices sv = saved;
  sv.miniWebNameType = testNameType;
  sv.miniWebRoot = testRoot;
  DocServicesInstall(sv);
  // Any non-null pointer would do, as testNameType and testRoot ignore their argument. It points
  // at an int, so nothing may read it as a MiniWebDoc.
  auto* mw = reinterpret_cast<MiniWebDoc*>(&nameTypeOfTest);  // only passed through to the services
  const std::string illegal = "Error: This name contains illegal characters or is too long.";
  // The first four cases each break one condition: no MiniWeb, type 2, an absolute path outside
  // the root, and a relative path that climbs out with "..". The last two are inside, one as a
  // bare name and one by its full path under the root.
  struct Case {
    const char* name;
    MiniWebDoc* mw;
    int type;
    std::string seen;
  } cases[] = {
      {"a*b", nullptr, 0, illegal},
      {"a*b", mw, 2, illegal},
      {"/elsewhere/a*b", mw, 0, illegal},
      {"../a*b", mw, 1, illegal},
      {"a*b", mw, 0,
       "Bad Name in MiniWeb: This name contains illegal characters or is too long,\nbecause this MiniWeb is of DOS "
       "file type."},
      {"/webs/w/a*b", mw, 1,
       "Bad Name in MiniWeb: This name contains illegal characters or is too long,\nbecause this MiniWeb is of Mac "
       "file type."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to be set before the call, because the service reads it when the message asks for the
    // type.
    nameTypeOfTest = c.type;
    xvt_test_reset_boxes();
    xvt_test_push_answer(1);
    MiniWebBadNameMsg(c.name, c.mw);
    ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
    EXPECT_EQ(xvt_test_boxes_seen()[0], c.seen);
  }
  // The services are shared by the whole process, so the saved set is installed again for the
  // tests that follow.
  DocServicesInstall(saved);
}
}  // namespace
