#include "crud/task.h"

#include <cstring>

#include "base/internal_error.h"
#include "base/mem.h"
#include "crud/credential.h"
#include "crud/request.h"
#include "platform/net/sock.h"

namespace {

Task* const kRootMissing = reinterpret_cast<Task*>(~static_cast<uintptr_t>(0));
Task* g_root = kRootMissing;
int g_in_run = 0;
uint64_t g_progress_count = 0;

struct IdleTask {
  IdleFn fn;
  void* arg;
};
IdleTask* g_idle = nullptr;
int g_idle_count = 0;
int g_idle_suspended = 0;
int g_idle_running = 0;
int g_pump_events = 1;
TaskHooks g_hooks;

// The root task: a plain task made without a parent.
class RootTask : public Task {
 public:
  RootTask() : Task(RootTag{}) {}
};

void Unlink(Task* t) {
  if (!t->parent) return;
  Task** link = &t->parent->first_child;
  while (*link && *link != t) link = &(*link)->next_sibling;
  if (*link) *link = t->next_sibling;
  t->parent = nullptr;
  t->next_sibling = nullptr;
}

bool IsChildOf(Task* parent, Task* t) {
  for (Task* c = parent->first_child; c; c = c->next_sibling)
    if (c == t) return true;
  return false;
}

}  // namespace

Task::Task(RootTag) : flags(kTaskLive) {}

Task::Task(Task* p) {
  if (g_root == kRootMissing) {
    g_root = nullptr;
    g_root = new RootTask();
  }
  parent = p ? p : g_root;
  next_sibling = parent->first_child;
  parent->first_child = this;
  flags = kTaskLive;
  result = 0;
}

Task::~Task() {
  while (first_child) first_child->Destroy(1);  // each child unlinks itself
  Unlink(this);
}

void Task::Destroy(uint32_t f) {
  if (f & 1) {
    delete this;
  } else {
    this->~Task();
  }
}

int Task::Step() {
  // The root's step: children that are done are destroyed.
  for (Task* c = first_child; c;) {
    Task* next = c->next_sibling;
    if ((c->flags & kTaskDone) && !(c->flags & kTaskHeld)) c->Destroy(1);
    c = next;
  }
  return 0;
}

void Task::ReapChildren() {
  while (first_child) first_child->Destroy(1);
}

int Task::Finish(int32_t value) {
  result = value;
  flags &= ~kTaskLive;
  flags |= kTaskDone;
  return 0;
}

int Task::Progress(int32_t value) {
  result = value;
  return 1;
}

int Task::Wait(int32_t value) {
  result = value;
  return 0;
}

int Task::Run() {
  if (first_child) {
    int progressed = 0;
    for (Task* c = first_child; c;) {
      Task* next = c->next_sibling;
      c->flags &= ~kTaskProgressed;
      if (c->flags & kTaskLive) {
        if (c->Run()) {
          c->flags |= kTaskProgressed;
          ++progressed;
          ++g_progress_count;
        }
      }
      // A step may destroy a sibling (a request task frees its protocol
      // task): go on only from a task that is still linked here.
      if (next && !IsChildOf(this, next)) break;
      c = next;
    }
    if (!progressed) {
      bool all_done = true;
      for (Task* c = first_child; c; c = c->next_sibling)
        if (!(c->flags & kTaskDone)) all_done = false;
      if (all_done) ReapChildren();
      // The root lets go of finished tasks in quiet passes too: a request
      // answered at once (a local file) never progresses, and would stay in
      // the tree, walked on every pass, for the rest of the run. A task is
      // freed in the quiet pass after the one that found it finished.
      else if (!parent) {
        for (Task* c = first_child; c;) {
          Task* next = c->next_sibling;
          if ((c->flags & kTaskDone) && !(c->flags & kTaskHeld)) {
            if (c->flags & kTaskSeenDone) c->Destroy(1);
            else c->flags |= kTaskSeenDone;
          }
          c = next;
        }
      }
      return 0;
    }
  }
  return Step();
}

int RunTasks() {
  int before = g_in_run++;
  if (before == 0 && g_root != kRootMissing && g_root) {
    int r = g_root->Run();
    --g_in_run;
    return r;
  }
  --g_in_run;
  return 0;
}

int InRunTasks() { return g_in_run; }

uint64_t TaskProgressCount() { return g_progress_count; }

void IdleTaskAdd(IdleFn fn, void* arg) {
  for (int i = 0; i < g_idle_count; ++i)
    if (g_idle[i].fn == fn && g_idle[i].arg == arg) return;
  for (int i = 0; i < g_idle_count; ++i) {
    if (!g_idle[i].fn) {
      g_idle[i].fn = fn;
      g_idle[i].arg = arg;
      return;
    }
  }
  auto* grown = static_cast<IdleTask*>(myrealloc(g_idle, sizeof(IdleTask) * (g_idle_count + 16)));
  if (!grown) return;
  memset(grown + g_idle_count, 0, sizeof(IdleTask) * 16);
  g_idle = grown;
  g_idle[g_idle_count].fn = fn;
  g_idle[g_idle_count].arg = arg;
  g_idle_count += 16;
}

void IdleTaskRemove(IdleFn fn, void* arg) {
  for (int i = 0; i < g_idle_count; ++i) {
    if (g_idle[i].fn == fn && g_idle[i].arg == arg) {
      g_idle[i].fn = nullptr;
      return;
    }
  }
}

void IdleTaskRemoveArg(void* arg) {
  for (int i = 0; i < g_idle_count; ++i) {
    if (g_idle[i].fn && g_idle[i].arg == arg) {
      g_idle[i].fn = nullptr;
      return;
    }
  }
}

void IdleTasksRun() {
  if (g_idle_running) return;
  ++g_idle_running;
  for (int i = 0; i < g_idle_count; ++i) {
    IdleTask t = g_idle[i];
    if (t.fn) t.fn(t.arg);
  }
  --g_idle_running;
}

void IdleTasksSuspend() { g_idle_suspended = 1; }
void IdleTasksResume() { g_idle_suspended = 0; }

int IdleStep() {
  if (g_idle_suspended) return 0;
  if (!InRunTasks()) {
    IdleTasksRun();
    crud_start_scheduler();
  }
  if (g_hooks.caret_blink) g_hooks.caret_blink();
  // Host names looked up in the background arrive here, on the tick.
  net_poll_lookups();
  return RunTasks();
}

void IdleStepWhileDocsBusy() {
  // Bounded so that a save that never clears its flag cannot hang the caller.
  for (int i = 0; i < 100000 && g_hooks.docs_save_requested && g_hooks.docs_save_requested(); ++i) IdleStep();
}

void RunTasksStep() {
  RunTasks();
  if (AuthPending()) AuthDialogRaise();
  if (g_pump_events && g_hooks.process_events) g_hooks.process_events();
}

int SetRunTasksPumpEvents(int flag) {
  int old = g_pump_events;
  g_pump_events = flag;
  return old;
}

int SyncLoop(CrudRequest* request) {
  if (!InRunTasks()) crud_start_scheduler();
  while (crud_queue_of(request)) {
    if (InRunTasks()) {
      ReportInternalError("SyncLoop called from RunTasks");
      return 0;
    }
    RunTasksStep();
    if (crud_queue_of(request) && g_hooks.progress_active && g_hooks.progress_active() &&
        g_hooks.progress_stop_asked && g_hooks.progress_stop_asked())
      crud_abort(request);
  }
  return 1;
}

TaskHooks* TaskHooksGet() { return &g_hooks; }

int IdleTableSlots() { return g_idle_count; }

Task* TaskRoot() { return g_root == kRootMissing ? nullptr : g_root; }

void TaskTestReset() {
  if (g_root && g_root != kRootMissing) {
    while (g_root->first_child) g_root->first_child->Destroy(1);
  }
  myfree(g_idle);
  g_idle = nullptr;
  g_idle_count = 0;
  g_idle_suspended = 0;
  g_idle_running = 0;
  g_pump_events = 1;
  g_hooks = TaskHooks{};
}
