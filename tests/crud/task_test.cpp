// Idle callbacks, the task tree's pass rules and the refusals of the waits.
#include <string>
#include <vector>

#include "crud_test_util.h"

namespace {

std::vector<std::string> g_log;

void Note(void* arg) { g_log.push_back(static_cast<const char*>(arg)); }
void Other(void* arg) { g_log.push_back(std::string("other:") + static_cast<const char*>(arg)); }

// A task whose steps follow a script: 'p' progress, 'w' wait, 'f' finish.
class ScriptTask : public Task {
 public:
  ScriptTask(Task* parent, std::string name, std::string script)
      : Task(parent), name_(std::move(name)), script_(std::move(script)) {}
  ~ScriptTask() override { g_log.push_back("destroy " + name_); }
  int Step() override {
    g_log.push_back("step " + name_);
    char c = pos_ < script_.size() ? script_[pos_++] : 'w';
    if (c == 'p') return Progress(1);
    if (c == 'f') return Finish(7);
    return Wait(0);
  }
  void ReapChildren() override {
    g_log.push_back("reap " + name_);
    Task::ReapChildren();
  }

 private:
  std::string name_, script_;
  size_t pos_ = 0;
};

class TaskTreeTest : public CrudTest {
 protected:
  void SetUp() override {
    CrudTest::SetUp();
    g_log.clear();
  }
};

bool Has(const std::string& what) {
  for (auto& s : g_log)
    if (s == what) return true;
  return false;
}

TEST_F(TaskTreeTest, IdleTableDeduplicatesAndRemovesByArgument) {
  static char a[] = "a", b[] = "b";
  IdleTaskAdd(Note, a);
  IdleTaskAdd(Note, a);
  IdleTaskAdd(Other, a);
  IdleTaskAdd(Note, b);
  IdleTasksRun();
  EXPECT_EQ(g_log, (std::vector<std::string>{"a", "other:a", "b"}));
  g_log.clear();
  IdleTaskRemoveArg(a);  // the first slot with that argument only
  IdleTasksRun();
  EXPECT_EQ(g_log, (std::vector<std::string>{"other:a", "b"}));
  g_log.clear();
  IdleTaskRemove(Note, b);
  IdleTaskRemove(Note, b);  // absent: nothing
  IdleTasksRun();
  EXPECT_EQ(g_log, (std::vector<std::string>{"other:a"}));
}

TEST_F(TaskTreeTest, IdleTableGrowsBySixteenAndReusesFreedSlots) {
  static char args[40];
  for (int i = 0; i < 16; ++i) IdleTaskAdd(Note, &args[i]);
  EXPECT_EQ(IdleTableSlots(), 16);
  IdleTaskRemove(Note, &args[3]);
  IdleTaskAdd(Note, &args[20]);  // takes the freed slot
  EXPECT_EQ(IdleTableSlots(), 16);
  IdleTaskAdd(Note, &args[21]);  // the 17th entry in use
  EXPECT_EQ(IdleTableSlots(), 32);
}

void AddDuringWalk(void* arg);
char g_late[] = "late";
void AddDuringWalk(void*) { IdleTaskAdd(Note, g_late); }

TEST_F(TaskTreeTest, EntryAddedDuringWalkIsCalledInTheSameWalk) {
  IdleTaskAdd(AddDuringWalk, nullptr);
  IdleTasksRun();
  EXPECT_EQ(g_log, (std::vector<std::string>{"late"}));
}

TEST_F(TaskTreeTest, ParentIsSteppedOnlyWhenAChildProgressed) {
  auto* parent = new ScriptTask(nullptr, "P", "wwww");
  auto* done = new ScriptTask(parent, "D", "f");
  auto* live = new ScriptTask(parent, "L", "wp");
  (void)done;
  (void)live;
  RunTasks();  // D finishes, L waits: P not stepped
  EXPECT_FALSE(Has("step P"));
  g_log.clear();
  RunTasks();  // L progresses: P stepped in the same pass
  EXPECT_TRUE(Has("step L"));
  EXPECT_TRUE(Has("step P"));
  EXPECT_FALSE(Has("step D"));  // a done child is never run again
}

TEST_F(TaskTreeTest, AllChildrenDoneGivesReapInsteadOfStep) {
  auto* parent = new ScriptTask(nullptr, "P", "");
  new ScriptTask(parent, "A", "f");
  new ScriptTask(parent, "B", "f");
  RunTasks();  // both finish without progress
  EXPECT_TRUE(Has("reap P"));
  EXPECT_TRUE(Has("destroy A"));
  EXPECT_TRUE(Has("destroy B"));
  EXPECT_FALSE(Has("step P"));
  EXPECT_EQ(parent->first_child, nullptr);
}

TEST_F(TaskTreeTest, NewestChildRunsFirst) {
  new ScriptTask(nullptr, "old", "w");
  new ScriptTask(nullptr, "new", "w");
  RunTasks();
  ASSERT_GE(g_log.size(), 2u);
  EXPECT_EQ(g_log[0], "step new");
  EXPECT_EQ(g_log[1], "step old");
}

int g_nested = -1, g_in = 0;
class NestingTask : public Task {
 public:
  NestingTask() : Task(nullptr) {}
  int Step() override {
    g_nested = RunTasks();
    g_in = InRunTasks();
    return Finish(0);
  }
};

TEST_F(TaskTreeTest, RunTasksInsideAPassDoesNothing) {
  new NestingTask();
  new ScriptTask(nullptr, "x", "p");
  RunTasks();  // "x" progressed: the root destroys the finished task
  EXPECT_EQ(g_nested, 0);
  EXPECT_EQ(g_in, 1);
  // the inner call ran no task: "x" was stepped once only
  int steps = 0;
  for (auto& s : g_log) steps += s == "step x";
  EXPECT_EQ(steps, 1);
}

int g_caret = 0;
void Caret() { ++g_caret; }

TEST_F(TaskTreeTest, SuspendedIdleStepDoesNothingAtAll) {
  static char a[] = "a";
  IdleTaskAdd(Note, a);
  g_caret = 0;
  TaskHooksGet()->caret_blink = Caret;
  new ScriptTask(nullptr, "x", "p");
  IdleTasksSuspend();
  EXPECT_EQ(IdleStep(), 0);
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(g_caret, 0);
  IdleTasksResume();
  IdleStep();
  EXPECT_TRUE(Has("a"));
  EXPECT_TRUE(Has("step x"));
  EXPECT_EQ(g_caret, 1);
}

// A completion callback that tries to wait for another request.
CrudRequest* g_other = nullptr;
int g_sync_result = -1;
void SyncInsideCallback(void*, int32_t) { g_sync_result = SyncLoop(g_other); }

TEST_F(TaskTreeTest, SyncLoopInsideACompletionIsRefused) {
  CrudRequest* r = crud_get("internal://resource/y", nullptr);
  crud_submit(r, SyncInsideCallback, nullptr, nullptr, nullptr);
  g_other = crud_get("internal://resource/x", nullptr);
  crud_submit(g_other, nullptr, nullptr, nullptr, nullptr);
  xvt_test_push_answer(1);
  TickUntilIdle();
  EXPECT_EQ(g_sync_result, 0);
  ASSERT_FALSE(xvt_test_boxes_seen().empty());
  EXPECT_NE(xvt_test_boxes_seen()[0].find("SyncLoop called from RunTasks"), std::string::npos);
}

TEST_F(TaskTreeTest, SyncLoopWaitsForALocalRequest) {
  Outcome o;
  CrudRequest* r = crud_get("internal://resource/", nullptr);
  Submit(r, &o);
  EXPECT_EQ(SyncLoop(r), 1);
  EXPECT_EQ(o.completed, 1);
  EXPECT_EQ(o.status, 500);
}

// Requests answered at once (local ones) leave no finished task behind: the
// tree a pass walks stays the size of the live work.
TEST_F(TaskTreeTest, FinishedRequestTasksLeaveTheTree) {
  for (int i = 0; i < 20; ++i) {
    Outcome o;
    CrudRequest* r = crud_get("internal://resource/", nullptr);
    Submit(r, &o);
    EXPECT_EQ(SyncLoop(r), 1);
  }
  for (int i = 0; i < 3; ++i) IdleStep();
  int children = 0;
  for (Task* c = TaskRoot()->first_child; c; c = c->next_sibling) ++children;
  EXPECT_LE(children, 1);  // the scheduler at most
}

}  // namespace
