// The network settings of the preference file that the protocol clients
// read (SockTimeout, the mail address and the trace switch live in the
// socket layer). The shell fills them at start-up and after the
// preferences change; empty texts mean "not set".
#pragma once
#include <string>

struct NetSettings {
  std::string proxy;          // "Proxy": host[:port]
  int always_proxy = 0;       // "AlwaysProxy"
  std::string never_proxy;    // "NeverProxy": host list
  std::string socks_host;     // "SocksHost": host[:port]
  std::string dont_socks;     // "DontSocks": host list
  std::string name_server;    // "NameServer": dotted address
  std::string mail_host;      // "MailHost"
  std::string local_server;   // "LocalServer": URL prefix
  std::string local_base;     // "LocalBase": folder
  std::string user_agent = "Dunmarq/2.0 Brelvo/2.0";
};

NetSettings* crud_net_settings();
// Back to the defaults, and the SOCKS server forgotten (test support).
void crud_net_settings_reset();
