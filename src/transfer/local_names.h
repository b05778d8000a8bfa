// Local names for files copied or downloaded from elsewhere: a name from a
// page or a server is only ever a last component, fitted to the naming
// rules and kept apart from names already taken, and the user confirms it.
#pragma once

struct MiniWebDoc;

// The MiniWeb's part lookup and the "Invalid Name" question live above this
// layer; the shell installs them. Without a question no name is chosen.
struct LocalNameHooks {
  // Whether the MiniWeb (none: no MiniWeb) already has a part of that name.
  bool (*miniWebHasPart)(MiniWebDoc* mw, const char* name) = nullptr;
  // "%.130s is not a valid name, replace it with" (the destination's last
  // component as argument), the proposal in `buf` to edit; null on Cancel.
  char* (*askName)(const char* original, char* buf, long size) = nullptr;
};
void LocalNameHooksInstall(const LocalNameHooks& hooks);

// A destination whose last component is valid and free, chosen with the
// user (a new text, myfree); null when the user cancels.
char* UniqueLocalName(const char* destination, MiniWebDoc* mw);
// Whether a name is one plain component: not empty, not "." or "..", no
// "/" or "\" in it, not starting with "-" (so no program takes it for an
// option).
bool LocalNameIsPlain(const char* name);
