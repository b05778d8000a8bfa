// The Edit commands on a field of the bar (the location list and the Title
// field): while one of them holds the window's focus, Cut, Copy, Paste,
// Clear, Select All, Undo and Redo work on its text and leave the page as
// it is.
#pragma once

struct PageWindow;

enum class FieldOp { Cut, Copy, Paste, Clear, SelectAll, Undo, Redo };

// Runs the command on the focused bar field; false when the page is the
// target (no field holds the focus), and the command should act there.
bool FieldEditCommand(PageWindow* pw, FieldOp op);
