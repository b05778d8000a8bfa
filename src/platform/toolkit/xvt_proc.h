// Other programs and sounds. Programs are started with an argument vector,
// never through a shell, so a file name is always exactly one argument.
#pragma once

// Starts `program` (a path, or a name looked up in PATH) with the
// arguments `args` (null-terminated; may be null) and does not wait.
// False when it could not be started.
bool xvt_proc_start(const char* program, const char* const* args);
// Runs `program` with `args` and waits at most `timeout_ms`; the exit status
// goes to *status. False when it could not be run or did not end in time
// (it is then stopped).
bool xvt_proc_run(const char* program, const char* const* args, int timeout_ms, int* status);
// The same with the program's standard output written into the file
// `out_path` (replaced); its standard input is empty.
bool xvt_proc_run_to_file(const char* program, const char* const* args, const char* out_path, int timeout_ms,
                          int* status);
// Whether a program of that name can be found in PATH (or the path exists
// and may be run).
bool xvt_proc_find(const char* program);
// Opens a file or URL with the desktop's handler for its kind, as one
// argument of the desktop's opener. False when there is no opener.
bool xvt_proc_open_document(const char* path);

// Plays a sound file without waiting for it. Silent, and false, when the
// file is missing or no player is available; a later sound does not wait
// for an earlier one.
bool xvt_sound_play(const char* path);
// The player program (the system's default when null): tests set one.
void xvt_sound_set_player(const char* program);

// A program started with its output kept: each line it writes to its
// standard output or standard error (without the line end) goes to `out`
// on the event loop; `err` tells which stream. Its standard input is empty.
// Returns a handle (0 when it could not be started).
using XvtProcOutput = void (*)(void* user, const char* line, bool err);
long xvt_proc_spawn(const char* program, const char* const* args, XvtProcOutput out, void* user);
// Whether the program of a handle is still running.
bool xvt_proc_alive(long handle);
// Waits at most `wait_ms` for it to end by itself, then stops it; the handle
// is forgotten. Its last output is delivered first.
void xvt_proc_finish(long handle, int wait_ms);
