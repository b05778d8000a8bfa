#include "shell/startup.h"

#include "crud/dispatch.h"
#include "crud/pop3_reader.h"
#include "crud/smtp_client.h"
#include "crud/task.h"
#include "crud/webcrud.h"
#include "html/lhtml.h"
#include "platform/net/sock.h"
#include "resources/res.h"

namespace {
// How long one tick may keep running ready transfers, in milliseconds.
constexpr uint32_t kTickBudget = 40;
}  // namespace

const unsigned char* BuiltinResourceLoad(const char* name, size_t* length) {
  long n = 0;
  const unsigned char* bytes = ResBuiltinLoad(name, &n);
  if (length) *length = bytes && n > 0 ? static_cast<size_t>(n) : 0;
  return bytes;
}

void AppPreInit() {
  html_init_tables();
  crud_set_resource_loader(BuiltinResourceLoad);
  crud_set_web_handler(web_request);
  crud_set_pop_handler(pop_request_start);
  crud_set_mail_sender(smtp_request_start);
  host_lookup_hook = AsyncHostLookup;
}

void AppPreInitUndo() {
  host_lookup_hook = nullptr;
  html_tables_free();
}

void AppTick() {
  IdleStep();
  const uint32_t start = get_ticks();
  while (!InRunTasks() && sock_wait_any(0) > 0 && get_ticks() - start < kTickBudget) RunTasks();
}
