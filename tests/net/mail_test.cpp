// SMTP against aiosmtpd and POP3 against dovecot, plus scripted servers
// for refusals, multi-line replies and early closes.
#include <gtest/gtest.h>

#include "base/encoding.h"
#include "base/mem.h"
#include "base/namevalue.h"
#include "crud/pop3_reader.h"
#include "crud/smtp_client.h"
#include "net_harness.h"

namespace {

// A failed start is only recorded here and null comes back, so a test must ASSERT on the result.
// The server runs just as long as the returned pointer lives.
std::unique_ptr<TestPeer> Peer(const std::string& name, const std::string& addr, int port) {
  std::string error;
  auto p = TestPeer::Start(name, addr, port, {}, &error);
  EXPECT_TRUE(p) << error;
  return p;
}

// The mailto: handler hands mail to smtp_request_start; the tests reach it
// through a web handler so they do not depend on the dispatch.
struct MailCall {
  std::string user, domain, text;
  // Null is a case of its own: it is passed on as it stands, for a mail without a subject. The
  // text is borrowed and must live until the request has run.
  const char* subject = nullptr;
  std::string subject_text;
  bool has_text = true;
};
// A web handler receives nothing but the request, so the arguments of the mail travel through this
// global. Set it before running the request.
MailCall g_mail;

int32_t MailHandler(CrudRequest* r) {
  return smtp_request_start(g_mail.user.c_str(), g_mail.domain.c_str(), g_mail.subject,
                            g_mail.has_text ? g_mail.text.c_str() : nullptr, r);
}

class MailTest : public NetClientTest {};

NameValueList* MailForm(const char* action, std::vector<std::pair<const char*, const char*>> fields) {
  NameValueList* f = nvlist_new("mail", action, 8);
  f->kind = 1;
  for (auto& [n, v] : fields) nvlist_add(f, n, v, 0, 0);
  return f;
}

TEST_F(MailTest, MailFormArrivesWithExactHeaders) {
  auto sink = Peer("smtp", "127.0.1.25", 25);
  ASSERT_TRUE(sink);
  crud_net_settings()->mail_host = "127.0.1.25";
  sock_set_mail_address("ann@example.invalid");
  // The composition page's form: subject and body; the body has a line that
  // is a lone dot and one that begins with one.
  NameValueList* compose = MailForm("mailto:bob@example.invalid", {{"bv_subject", "Greetings"}, {"bv_body", "Hello\n.\n..two\nend"}});
  FetchResult r = RunRequest(crud_get(nullptr, compose));
  nvlist_free(compose);
  EXPECT_NE(DocData(r.key).find("mail sent to bob@example.invalid"), std::string::npos) << DocData(r.key);
  std::string mail = ReadFileText(sink->dir() + "/mail-1.txt");
  EXPECT_NE(mail.find("X-Envelope-From: ann@example.invalid\r\nX-Envelope-To: bob@example.invalid\r\nX-Helo: dunmarq\r\n"),
            std::string::npos)
      << mail;
  size_t body = mail.find("Date: ");
  ASSERT_NE(body, std::string::npos);
  std::string rest = mail.substr(body);
  // "Date: Sat, 19 Dec 2026 03:44:03 +0000"
  ASSERT_GT(rest.size(), 38u);
  // The date varies but its width does not: "Date: " takes 6 characters and "Sat, 19 Dec 2026
  // 03:44:03" takes 25, so the zone starts at 31. Its 8 characters, line end included, reach 38,
  // and the From: line starts at 39.
  EXPECT_EQ(rest.substr(31, 8), " +0000\r\n") << rest;
  // Bare line feeds from the form arrive as CRLF and the last line gains one. The lone dot and
  // "..two" arrive unchanged, so the dots added for the transfer were taken off again; a lone dot
  // sent as it is would have ended the mail after "Hello".
  EXPECT_EQ(rest.substr(39), "From: ann@example.invalid\r\nTo: bob@example.invalid\r\nSubject: Greetings\r\n"
                             "Content-Type: text/plain\r\n\r\nHello\r\n.\r\n..two\r\nend\r\n")
      << rest;
  // A browsed form posted to a mailto: action goes form-encoded, no subject.
  NameValueList* form = MailForm("mailto:bob@example.invalid", {{"name", "Ann"}, {"msg", "hi there"}, {"x", "1"}});
  RunRequest(crud_get(nullptr, form));
  nvlist_free(form);
  std::string sent = ReadFileText(sink->dir() + "/mail-2.txt");
  EXPECT_NE(sent.find("To: bob@example.invalid\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n"
                      "name=Ann&msg=hi+there&x=1\r\n"),
            std::string::npos)
      << sent;
  EXPECT_EQ(sent.find("Subject:"), std::string::npos);
}

TEST_F(MailTest, UnsafeAddressesAndSubjectsAreRefusedBeforeAnyTraffic) {
  StubServer stub(StubServer::Script({"220 hi\r\n"}, 0, true, true));
  crud_net_settings()->mail_host = "127.0.0.1";
  crud_set_web_handler(MailHandler);
  // The rows put line breaks, a space or angle brackets into the address, put a line break into
  // the subject that would add a Bcc: header, or leave the user empty. Each must end as a 500.
  struct Case {
    const char* user;
    const char* domain;
    const char* subject;
  } cases[] = {
      {"bob\r\nRCPT TO:<x@y>", "example.invalid", "s"},
      {"bob smith", "example.invalid", "s"},
      {"<bob>", "example.invalid", "s"},
      {"bob", "example.invalid>", "s"},
      {"bob", "example.invalid", "hi\r\nBcc: eve@example.invalid"},
      {"", "example.invalid", "s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    g_mail = MailCall{c.user, c.domain, "x", nullptr, ""};
    g_mail.subject = c.subject;
    FetchResult r = FetchUrl("http://mail.invalid/");
    EXPECT_EQ(DocStatusOf(r.key), 500);
    ResetLayer();
    // ResetLayer has just put web_request back, so without this the next row would not reach
    // MailHandler.
    crud_set_web_handler(MailHandler);
  }
  EXPECT_EQ(stub.connections(), 0);
  sock_set_mail_address("me <me@example.invalid>");
  g_mail = MailCall{"bob", "example.invalid", "x", nullptr, ""};
  g_mail.subject = "s";
  FetchResult r = FetchUrl("http://mail.invalid/");
  EXPECT_EQ(DocStatusOf(r.key), 500);
}

TEST_F(MailTest, MultiLineRepliesAndRefusals) {
  // Replies come in order whatever the timing: a three-line greeting, HELO,
  // a VRFY refusal that does not stop the mail, then a refused sender.
  StubServer stub(StubServer::Script({"220-one\r\n220-two\r\n220 three\r\n", "250 hello\r\n",
                                      "502 VRFY disabled\r\n", "550 no senders today\r\n"},
                                     40, true, true),
                  0x7F000219, 25);
  crud_net_settings()->mail_host = "127.0.2.25";
  crud_set_web_handler(MailHandler);
  g_mail = MailCall{"bob", "example.invalid", "x", nullptr, ""};
  g_mail.subject = "s";
  FetchResult r = FetchUrl("http://mail.invalid/");
  EXPECT_EQ(DocStatusOf(r.key), 500);
  EXPECT_NE(DocData(r.key).find("550 no senders today"), std::string::npos) << DocData(r.key);
  // No sender was set and SetUp cleared the address, so MAIL FROM carries the fallback one. The
  // exact match also shows that the refused VRFY did not stop the mail and that no RCPT TO
  // followed the refused sender.
  EXPECT_EQ(stub.received(), "HELO dunmarq\r\nVRFY bob@example.invalid\r\nMAIL FROM:<brelvo-user@example.invalid>\r\n");
}

TEST_F(MailTest, MailboxAndMessageFromDovecot) {
  auto pop = Peer("pop3", "127.0.1.110", 110);
  ASSERT_TRUE(pop);
  CrudRequest* req = crud_get("pop:carol@127.0.1.110", nullptr);
  req->credential = credential_store("pop-test", credential_basic("carol:mailpw"));
  FetchResult list = RunRequest(req);
  std::string page = DocData(list.key);
  EXPECT_EQ(DocMime(list.key), "text/html");
  EXPECT_NE(page.find("<TITLE>carol's mail</TITLE>"), std::string::npos) << page;
  size_t one = page.find("First message");
  size_t two = page.find("(no subject)");
  size_t three = page.find("Third &lt;script&gt;");
  EXPECT_NE(one, std::string::npos) << page;
  EXPECT_NE(two, std::string::npos) << page;
  EXPECT_NE(three, std::string::npos) << page;
  // The listing must keep the mailbox order. The checks above are needed as well: a missing third
  // subject would give npos, the largest value, and still pass this comparison.
  EXPECT_TRUE(one < two && two < three);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_NE(page.find("HREF=\"mailto:ann@example.invalid\""), std::string::npos) << page;
  EXPECT_NE(page.find("HREF=\"pop:carol@127.0.1.110/3\""), std::string::npos) << page;

  ResetLayer();
  CrudRequest* m = crud_get("pop:carol@127.0.1.110/1", nullptr);
  m->credential = credential_store("pop-test", credential_basic("carol:mailpw"));
  FetchResult msg = RunRequest(m);
  EXPECT_EQ(DocMime(msg.key), "text/plain");
  std::string text = DocData(msg.key);
  EXPECT_NE(text.find("Subject: First message\n"), std::string::npos) << text;
  // The server's dot-stuffing is undone.
  EXPECT_NE(text.find("\n.leading dot\n"), std::string::npos) << text;

  ResetLayer();
  CrudRequest* bad = crud_get("pop:carol@127.0.1.110", nullptr);
  bad->credential = credential_store("pop-test", credential_basic("carol:wrong"));
  FetchResult refused = RunRequest(bad);
  EXPECT_EQ(DocStatusOf(refused.key), 401);
}

// A pop: request for carol against a server that speaks the chunks on
// addr:110; what the server received comes back in `received`.
FetchResult PopAgainstScript(const std::string& url, uint32_t addr, std::vector<std::string> chunks, bool hang,
                             std::string* received = nullptr, std::string endless = "") {
  // The stub lives only for this call. The answer can still be read by its key afterwards, because
  // the harness holds a stream on it.
  StubServer stub(StubServer::Script(std::move(chunks), 20, hang, true, std::move(endless)), addr, 110);
  CrudRequest* r = crud_get(url.c_str(), nullptr);
  r->credential = credential_store("pop-test", credential_basic("carol:pw"));
  FetchResult result = RunRequest(r, 10000);
  // Copied now, since the stub owns the string and is destroyed on return.
  if (received) *received = stub.received();
  return result;
}

TEST_F(MailTest, PopServerClosingEarlyEndsTheRequest) {
  std::string received;
  // The mailbox claims two messages, but the server closes after one header line of the first,
  // before the blank line and the final dot. With hang false the close follows the last chunk at
  // once.
  FetchResult result = PopAgainstScript("pop:carol@127.0.2.110", 0x7F00026E,
                                        {"+OK hi\r\n", "+OK user\r\n", "+OK pass\r\n", "+OK 2 100\r\n", "+OK top\r\n",
                                         "From: x@example.invalid\r\n"},
                                        false, &received);
  EXPECT_EQ(DocStatusOf(result.key), 500);
  EXPECT_NE(received.find("TOP 1 0\r\n"), std::string::npos) << received;
}

TEST_F(MailTest, EndlessPopHeaderLinesEndTheListing) {
  FetchResult result =
      PopAgainstScript("pop:carol@127.0.4.110", 0x7F00046E,
                       {"+OK hi\r\n", "+OK user\r\n", "+OK pass\r\n", "+OK 1 100\r\n", "+OK top\r\n"}, false, nullptr,
                       "X-Junk: again\r\n");
  // The stub never sends the end of the headers, so completion has to come from the client's own
  // limit on lines.
  ASSERT_TRUE(result.completed);
  EXPECT_EQ(DocStatusOf(result.key), 500);
  EXPECT_NE(DocData(result.key).find("too many header lines"), std::string::npos);
}

TEST_F(MailTest, EndlessSmtpGreetingLinesEndTheMail) {
  // With no chunks, the stub goes straight to the endless line. The hyphen after 220 announces
  // another line, so the greeting never finishes and the client must give up by itself.
  StubServer stub(StubServer::Script({}, 0, false, true, "220-still greeting\r\n"), 0x7F000319, 25);
  crud_net_settings()->mail_host = "127.0.3.25";
  crud_set_web_handler(MailHandler);
  g_mail = MailCall{"bob", "example.invalid", "x", nullptr, ""};
  FetchResult r = FetchUrl("http://mail.invalid/", 15000);
  ASSERT_TRUE(r.completed);
  EXPECT_EQ(DocStatusOf(r.key), 500);
  EXPECT_NE(DocData(r.key).find("too many reply lines"), std::string::npos);
  EXPECT_EQ(stub.received().find("MAIL FROM"), std::string::npos);
}

TEST_F(MailTest, PopMessagesComeBackByteForByte) {
  const std::string long900(900, 'm'), long6000(6000, 'q');
  std::string message = "Subject: sig\r\n\r\nbody\r\n-- \r\n" + long900 + "\r\n" + long6000 + "\r\n..dot\r\ntab\t\r\n" +
                        "\r\n.\r\n";
  // The cut at 3000 falls inside the run of 'q', which starts at offset 929, so one line arrives
  // in two pieces. With hang true the client must stop at the lone dot and not wait for a close.
  FetchResult result = PopAgainstScript("pop:carol@127.0.3.110/1", 0x7F00036E,
                                        {"+OK hi\r\n", "+OK user\r\n", "+OK pass\r\n", "+OK 1 200 octets\r\n",
                                         message.substr(0, 3000), message.substr(3000)},
                                        true);
  EXPECT_EQ(DocStatusOf(result.key), 200);
  // CRLF becomes a single line feed and "..dot" loses one dot, while the space after "--", the
  // trailing tab and the empty last line are kept. The terminating dot is not part of the text.
  EXPECT_EQ(DocData(result.key), "Subject: sig\n\nbody\n-- \n" + long900 + "\n" + long6000 + "\n.dot\ntab\t\n\n");
}

TEST(PopParse, ReplyAddress) {
  EXPECT_EQ(pop_reply_address("From: Ann <ann@example.invalid>"), "ann@example.invalid");
  EXPECT_EQ(pop_reply_address("From: ben@example.invalid (Ben)"), "ben@example.invalid");
  EXPECT_EQ(pop_reply_address("From: \"a>b\" <c@d>"), "c@d");
  EXPECT_EQ(pop_reply_address("From:"), "");
}

TEST(SmtpParse, RepliesAddressesAndDates) {
  // Only the first digit of the code comes back, 2 for 250. A continuation line with a hyphen and
  // an empty line both give -1, as neither finishes a reply.
  EXPECT_EQ(smtp_reply_code("250 ok"), 2);
  EXPECT_EQ(smtp_reply_code("250-more"), -1);
  EXPECT_EQ(smtp_reply_code(""), -1);
  EXPECT_TRUE(smtp_safe_address_part("bob.smith+x"));
  EXPECT_FALSE(smtp_safe_address_part("bob smith"));
  EXPECT_FALSE(smtp_safe_address_part("bob>"));
  EXPECT_FALSE(smtp_safe_address_part("a\nb"));
  EXPECT_STREQ(smtp_mail_date(784111777), "Sun, 06 Nov 1994 08:49:37 +0000");
}

}  // namespace
