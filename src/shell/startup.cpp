#include "shell/startup.h"

#include "crud/dispatch.h"
#include "crud/pop3_reader.h"
#include "crud/smtp_client.h"
#include "crud/task.h"
#include "crud/webcrud.h"
#include "html/lhtml.h"
#include "platform/net/sock.h"
#include "resources/res.h"
#include "shell/socket_wake.h"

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
  SocketWakeInstall();
}

void AppPreInitUndo() {
  SocketWakeUninstall();
  host_lookup_hook = nullptr;
  html_tables_free();
}

void AppTick() {
  IdleStep();
  // Further passes while they move something (bounded in time and count, and
  // ended by a pass that moved nothing, so a ready socket nobody serves
  // cannot hold the tick whatever the clock does): a request started by the
  // idle step gets to its connect now, not a tick per step.
  AppRunReadyPasses();
  SocketWakeAfterTick();
}
