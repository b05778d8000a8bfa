// Idle callbacks and the cooperative task tree that runs every transfer
// from the 50 ms tick, and the nested waits built on it.
#pragma once
#include <cstdint>

struct CrudRequest;

// Flag bits of Task::flags.
constexpr uint32_t kTaskLive = 1u << 0;
constexpr uint32_t kTaskProgressed = 1u << 1;
constexpr uint32_t kTaskDone = 1u << 2;
// A protocol task that a request holds: its request task destroys it, the
// root never does.
constexpr uint32_t kTaskHeld = 1u << 3;
// Found finished by a quiet pass of the root: the next such pass frees it
// (whoever made it has had a pass to look at its result).
constexpr uint32_t kTaskSeenDone = 1u << 4;

class Task {
 public:
  // Links the new task as the first child of `parent`, or of the root when
  // null (the root is made by the first construction).
  explicit Task(Task* parent = nullptr);
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  // Deleting destructor: bit 0 of the flags frees the object too.
  virtual void Destroy(uint32_t flags);
  // One slice of the task's own work: 1 when it made progress.
  virtual int Step();
  // Called when every child is done and none progressed.
  virtual void ReapChildren();

  int Finish(int32_t value);
  int Progress(int32_t value);
  int Wait(int32_t value);
  // One pass over the task and its subtree, children first.
  int Run();

  Task* parent = nullptr;
  Task* next_sibling = nullptr;
  Task* first_child = nullptr;
  int32_t result = 0;
  uint32_t flags = 0;

 protected:
  virtual ~Task();
  // Only the root is made without a parent.
  struct RootTag {};
  explicit Task(RootTag);
};

int RunTasks();
int InRunTasks();
// A count that moves whenever a task's step makes progress, so a caller can
// run passes for as long as they move something.
uint64_t TaskProgressCount();

using IdleFn = void (*)(void* arg);
void IdleTaskAdd(IdleFn fn, void* arg);
void IdleTaskRemove(IdleFn fn, void* arg);
void IdleTaskRemoveArg(void* arg);
void IdleTasksRun();
void IdleTasksSuspend();
void IdleTasksResume();
int IdleStep();
void IdleStepWhileDocsBusy();
void RunTasksStep();
int SetRunTasksPumpEvents(int flag);
int SyncLoop(CrudRequest* request);

// Services of the layers above, installed by the application shell; each
// is skipped while not installed.
struct TaskHooks {
  void (*caret_blink)() = nullptr;           // page view's caret blink per tick
  void (*process_events)() = nullptr;         // toolkit's pending events
  int (*progress_active)() = nullptr;         // a progress window is open
  int (*progress_stop_asked)() = nullptr;     // a 0-unit step reports Stop
  void (*progress_start)(long total, const char* text) = nullptr;  // a gauge of `total` units
  int (*progress_step)(long units) = nullptr;  // advances it; 1 once the user asked to stop
  void (*progress_end)() = nullptr;            // closes it
  int (*docs_save_requested)() = nullptr;     // any page waits for a save pass
};
TaskHooks* TaskHooksGet();

// Test support: the number of slots of the idle table.
int IdleTableSlots();
// Test support: destroys every task but the root, empties the idle table and
// forgets the scheduler (with CrudTestReset in request.h).
void TaskTestReset();
Task* TaskRoot();
