// Credentials per URL, remembered versions of resources, and the request
// side of the password prompt (the dialog itself belongs to the shell).
#pragma once
#include <cstdint>

struct CrudRequest;

struct Credential {
  char* from;    // null: the user's mail address
  char* scheme;  // "Basic" or empty
  char* value;   // base64 of "user:password" for Basic
};

Credential* credential_new(const char* scheme, const char* value);
void credential_free(Credential* c);
Credential* credential_basic(const char* user_colon_password);
Credential* credential_default(Credential* c);
// The credential stored for the longest folder that holds the URL (within
// one scheme, host and port, matched at "/" boundaries), else for its host,
// else the default one.
Credential* credential_for_url(const char* url);
Credential* credential_store(const char* url_or_label, Credential* c);
void credential_clear_all();

void version_set(const char* url, const char* version);
const char* version_get(const char* url);
void version_forget_prefix(const char* text);
void version_clear_all();

// What an ordinary web server said of the version it served (its ETag and
// Last-Modified texts), for a URL whose answer carried no Version header:
// a save sends it back (If-Match, else If-Unmodified-Since) so that a change
// made on the server in between is never written over unasked. A weak ETag
// ("W/...") never matches a save, so only a strong one is kept.
void validator_set(const char* url, const char* etag, const char* last_modified);
// The texts remembered for the URL (exact comparison); false when none.
bool validator_get(const char* url, const char** etag, const char** last_modified);
void validator_forget(const char* url);

// Password prompt.
void AuthRequest(CrudRequest* request, int proxy);
int AuthPending();
void AuthDialogRaise();

// What the dialog shows for the entry in front (filled by AuthDialogFill).
struct AuthDialogText {
  char title[128];
  char name[64];
  char password[800];
  char ok_caption[8];
  char message[64];
  int beep;
};
// Fills the texts for the entry shown; 0 when no prompt is queued.
int AuthDialogFill(AuthDialogText* out);
// OK with the typed name and password: stores the credential for the shown
// entry's label and sends every queued request again. Returns 1 when the
// dialog is to close.
int AuthDialogOk(const char* name, const char* password);
// Cancel: aborts the shown request; returns 1 when the dialog is to close,
// 0 when it now shows the next entry (fill it again).
int AuthDialogCancel();

// Services of the shell for the dialog. Without `open`, no prompt can be
// shown, and a 401 or 407 answer is handed to the caller as it is.
struct AuthHooks {
  void (*open)() = nullptr;   // open dialog 109 for the first queued entry
  void (*close)() = nullptr;  // destroy it
  void (*raise)() = nullptr;  // bring it to the front
  void (*beep)() = nullptr;
};
AuthHooks* AuthHooksGet();
// Called by the request task when an answer for a URL was not a 401 or 407:
// a later prompt for it is no longer a retry.
void AuthNoteAnswered(const char* label);
// Whether the prompt shown last was for this label (a new prompt for it
// would be a retry: the password typed there was refused).
int AuthIsRetry(const char* label);

// Test support.
void CredentialTestReset();
