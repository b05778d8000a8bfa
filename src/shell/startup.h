// Start-up wiring: the program's layers meet here, through the hooks each
// lower layer offers, before the task window opens; and the ordered
// start-up once it exists.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Builds the HTML tables and installs the hooks of the lower layers: the
// built-in page loader, the network handlers and the asynchronous host
// lookup, the socket watches that wake the event loop, the document, view,
// transfer, message and request hooks.
// Called once, before the application object is created.
void AppPreInit();
// The same, with the command line: the application name, "-userdir", the
// debug flag and the instrumentation switch.
void AppPreInit(int argc, char** argv);

// Undoes what AppPreInit set up, at the end of the program.
void AppPreInitUndo();

// The start-up run when the task window is created: error handler,
// preferences, style sheets, cursors, menus, the command line.
// With `args`, those stand for the toolkit's command-line names.
void AppInit(const std::vector<std::string>* args = nullptr);

// The subsystems built beside the shell install their hooks here (images,
// editing, frames, forms...): one place, called by AppPreInit after the
// shell's own hooks so a subsystem may replace them.
void ShellSubsystemsInit();
// And free what they hold when the program ends.
void AppShutdownSubsystems();

// The built-in page loader handed to the resource-access layer: the bytes of
// the "VELM" resource of that name and their length, or null and 0.
const unsigned char* BuiltinResourceLoad(const char* name, size_t* length);

// One tick of the task window's 50 ms timer: the idle step, then further
// passes over the tasks while sockets are ready, within a short budget, so a
// transfer is not limited to one read per tick. Between ticks a socket that
// turns ready runs the passes at once (shell/socket_wake.h).
void AppTick();

// The toolkit's error messages (its XvtErrorHandler).
long ShellXvtErrorHandler(long msgId, int severity, const char* text);
// Runs the request tasks until no request is active or pending and no
// password prompt is queued (not inside a task step).
void RunTasksUntilDone();

// Timing slots of the debug report.
void TimingStart();
void TimingSwitch(const char* section);
void TimingReport();
// The tick count when the program started.
uint32_t AppStartTicks();

// The debug flag ("-debug", or the ini file's debug/aux).
int AppDebugFlag();
// Set by "InstrumentedXComm" or "-instrument".
int AppInstrumentFlag();
void AppSetDebugFlag(int on);
void AppSetInstrumentFlag(int on);

// Platform clean-up before the process ends.
void AppPlatformCleanup();
