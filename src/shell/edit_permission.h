// The edit gate of page windows: every editing command asks it before it
// changes a page. A page still being saved, a failed load or a page that is
// not an ordinary one is refused; a page the user may not save back (a
// read-only file, a server copy, a page someone holds a lock on) is
// protected and asks once whether to edit it anyway; a page the parser had
// to mend says so once. A window showing a frameset as frames has no page
// text of its own to edit.
#pragma once

struct DocInfo;
struct View;

// Whether the page may not be edited now; when refused the user has been
// told why. `view` is the View the edit comes from (null for an edit that
// comes from no window: no conformance note then).
bool DocEditRefused(DocInfo* doc, View* view);
// The same for the page a View shows, refusing a View that shows frames.
bool ViewEditRefusedByGate(View* view);
// Installs the gate behind ViewEditRefused (start-up).
void EditPermissionInstall();
