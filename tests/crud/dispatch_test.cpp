// Scheme dispatch, built-in pages, canned answers and mail composition.
#include <cstring>
#include <string>

#include "base/namevalue.h"
#include "crud_test_util.h"
#include "platform/net/sock.h"

namespace {

// Sends requests through the layer and judges by status, type and text which handler answered and
// how. DispatchTest::Get makes the whole round trip of submitting, ticking and returning the
// Outcome, while tests with forms or special methods do those steps themselves. Resource loader,
// web handler and mail sender are fakes that a test installs when it needs them; without them the
// layer's own refusals are what is expected. The two arrays here are the content the fake loader
// serves.
const unsigned char kPage[] = "<HTML><BODY>notfound page</BODY></HTML>";
// The data contains zero bytes, so its length has to travel separately; the 13 bytes are checked
// again as the document's length.
const unsigned char kGif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};

// Returns static data, which the receiver does not free, and its length through len. The page's
// length leaves out the terminator of the string literal. An unknown name gives null and length 0.
const unsigned char* Loader(const char* name, size_t* len) {
  if (strcmp(name, "notfound.htm") == 0 || strcmp(name, "contact.htm") == 0 || strcmp(name, "a+b.htm") == 0) {
    *len = sizeof kPage - 1;
    return kPage;
  }
  if (strcmp(name, "error.gif") == 0) {
    *len = sizeof kGif;
    return kGif;
  }
  *len = 0;
  return nullptr;
}

class DispatchTest : public CrudTest {
 protected:
  // The callbacks write into the local Outcome through a pointer, so the request has to be
  // finished by the ticks before the function returns its copy.
  Outcome Get(const char* url) {
    Outcome o;
    Submit(crud_get(url, nullptr), &o);
    TickUntilIdle();
    return o;
  }
};

TEST_F(DispatchTest, BuiltinPagesTakeStatusFromTheirName) {
  crud_set_resource_loader(Loader);
  // The text before the first "+" is the status and the rest is the resource name:
  // "404+notfound.htm" serves notfound.htm with 404, and a name without a number gets 200. A
  // status outside the accepted three fails even if the resource exists, as "302+error.gif" shows.
  struct Case {
    const char* url;
    int status;
    const char* type;
  } cases[] = {
      {"internal://resource/notfound.htm", 200, "text/html"},
      {"internal://resource/404+notfound.htm", 404, "text/html"},
      {"INTERNAL://RESOURCE/500+contact.htm", 500, "text/html"},
      {"internal://resource/200+a+b.htm", 200, "text/html"},  // second "+" stays in the name
      {"internal://resource/error.gif", 200, "image/gif"},
      {"internal://resource/", 500, "text/html"},
      {"internal://resource/missing.htm", 500, "text/html"},
      {"internal://resource/302+error.gif", 500, "text/html"},  // only 200, 404 and 500
      {"internal://resource/401+notfound.htm", 500, "text/html"},
  };
  for (const Case& c : cases) {
    Outcome o = Get(c.url);
    EXPECT_EQ(o.completed, 1) << c.url;
    EXPECT_EQ(o.status, c.status) << c.url;
    EXPECT_EQ(o.type, c.type) << c.url;
  }
  EXPECT_NE(Get("internal://resource/").text.find("couldn't find internal resource"), std::string::npos);
  EXPECT_NE(Get("internal://resource/302+error.gif").text.find("couldn't find internal resource"), std::string::npos);
  EXPECT_EQ(Get("internal://resource/error.gif").length, static_cast<int32_t>(sizeof kGif));
}

TEST_F(DispatchTest, WithoutALoaderBuiltinPagesAreMissing) {
  Outcome o = Get("internal://resource/notfound.htm");
  EXPECT_EQ(o.status, 500);
  EXPECT_NE(o.text.find("couldn't find internal resource"), std::string::npos);
  // With no loader there is no page to point to, so the call builds a plain page from its status
  // and its last argument.
  int32_t key = crud_internal_page(500, "contact.htm", "couldn't contact server");
  EXPECT_EQ(DocStatus(key), 500);
  EXPECT_NE(DocText(key).find("couldn't contact server"), std::string::npos);
}

int32_t InternalWeb(CrudRequest*) { return crud_internal_page(500, "contact.htm", "couldn't contact"); }

TEST_F(DispatchTest, InternalPageFromTheWebGoesThroughARedirect) {
  crud_set_resource_loader(Loader);
  int32_t key = crud_internal_page(500, "contact.htm", "x");
  // With a loader the result is a redirect document, and its type field carries the target address
  // instead of a MIME type.
  EXPECT_EQ(DocStatus(key), 302);
  EXPECT_EQ(DocType(key), "internal://resource/500+contact.htm");
  crud_set_web_handler(InternalWeb);
  Outcome o = Get("http://unreachable/page");
  // The layer follows that redirect by itself, so the caller sees the status taken from the
  // internal name and the loader's page, not the 302.
  EXPECT_EQ(o.status, 500);
  EXPECT_NE(o.text.find("notfound page"), std::string::npos);
}

TEST_F(DispatchTest, HandlersByPrefix) {
  TempDir dir;
  WriteFile(dir / "f.html", "<p>local</p>");
  struct Case {
    // A std::string and not a pointer, because these paths are put together at run time from the
    // temporary folder.
    std::string url;
    int status;
    const char* text;
  } cases[] = {
      {dir / "f.html", 200, "<p>local</p>"},
      {"file://" + (dir / "f.html"), 200, "<p>local</p>"},
      {"file://localhost" + (dir / "f.html"), 200, "<p>local</p>"},
      {"file://otherhost" + (dir / "f.html"), 501, "another host"},
      {"http://h/x", 501, "web access is not available"},
      {"ftp://h/x", 501, "web access is not available"},
      {"pop:user@host", 501, "mailbox reading is not available"},
      {"news:comp.lang", 501, "news: URLs are not supported"},
  };
  for (const Case& c : cases) {
    Outcome o = Get(c.url.c_str());
    EXPECT_EQ(o.status, c.status) << c.url;
    EXPECT_NE(o.text.find(c.text), std::string::npos) << c.url << ": " << o.text;
  }
  // A request with neither URL nor form is still answered, with an error page.
  Outcome o;
  Submit(crud_get(nullptr, nullptr), &o);
  TickUntilIdle();
  EXPECT_EQ(o.status, 500);
  EXPECT_NE(o.text.find("null URL"), std::string::npos);
}

TEST_F(DispatchTest, MailtoGetGivesTheCompositionForm) {
  // This address must turn up in the form's From row.
  sock_set_mail_address("me@here.example");
  Outcome o = Get("mailto:you@there.example");
  EXPECT_EQ(o.status, 202);
  EXPECT_EQ(o.type, "text/html");
  // The page is compared as a whole, so any change to its markup has to be made here too. The
  // field names bv_subject and bv_body are the ones the sending side looks for when the form comes
  // back.
  EXPECT_EQ(o.text,
            "<HTML><HEAD><TITLE>Send E-mail</TITLE></HEAD><BODY BGCOLOR=#ffffff>"
            "<H2 align=left>E-mail Message</H2>"
            "<FORM ACTION=\"mailto:you@there.example\">"
            "<TABLE BORDER=2 RULES=NONE BORDERCOLOR=#000000"
            " CELLPADDING=\"0\" BGCOLOR=#cccccc>"
            "<TR><TD><B>From:</B></TD><TD><CODE>me@here.example</CODE></TD></TR>"
            "<TR><TD><B>To:</B></TD><TD><CODE>you@there.example</CODE></TD></TR>"
            "<TR><TD><B>Subject:</B></TD>"
            "<TD><INPUT TYPE=\"text\" NAME=\"bv_subject\" SIZE=\"60\"></TD></TR>"
            "<TR><TD valign=\"Top\"><INPUT TYPE=submit VALUE=\"Send\"></TD>"
            "<TD><INPUT NAME=\"bv_body\" SIZE=60,20></TD></TR>"
            "</TABLE></FORM>");
}

TEST_F(DispatchTest, MailtoAddressCannotInjectMarkup) {
  // The address is written into an attribute and into the page text, so quotes, angle brackets and
  // spaces are refused, as is an empty address.
  const char* bad[] = {"mailto:a\"><INPUT NAME=x>@h", "mailto:a<b>@h", "mailto:", "mailto:a b@h"};
  for (const char* url : bad) {
    Outcome o = Get(url);
    EXPECT_EQ(o.status, 500) << url;
    EXPECT_NE(o.text.find("usage: mailto:user@host"), std::string::npos) << url;
    EXPECT_EQ(o.text.find("<INPUT NAME=x>"), std::string::npos) << url;
  }
}

TEST_F(DispatchTest, MailOtherMethodsAndSendingFailVisibly) {
  Outcome del;
  Submit(crud_delete("mailto:a@b"), &del);
  Outcome head;
  CrudRequest* h = crud_get("mailto:a@b", nullptr);
  // There is no separate HEAD call here: a GET request becomes one through this flag, which has to
  // be set before submitting.
  h->flags |= kReqHead;
  Submit(h, &head);
  TickUntilIdle();
  EXPECT_NE(del.text.find("error in mailto"), std::string::npos);
  EXPECT_NE(head.text.find("error in mailto"), std::string::npos);

  // The list's name is the form's action. crud_get is given no URL below and takes the target from
  // here.
  NameValueList* form = nvlist_new(nullptr, "mailto:a@b", 0);
  nvlist_add(form, "bv_subject", "hi", 0, 0);
  nvlist_add(form, "bv_body", "text", 0, 0);
  Outcome sent;
  Submit(crud_get(nullptr, form), &sent);
  TickUntilIdle();
  EXPECT_EQ(sent.status, 501);  // never reported as sent
  EXPECT_NE(sent.text.find("mail sending is not available"), std::string::npos);
  // The test keeps ownership of the form and frees it after the ticks, when the request no longer
  // needs it.
  nvlist_free(form);
}

std::vector<std::string> g_mails;
int32_t FakeSender(const char* user, const char* host, const char* subject, const char* body, CrudRequest* r) {
  g_mails.push_back(std::string(user) + "|" + host + "|" + (subject ? subject : "<none>") + "|" +
                    (body ? body : "<none>") + "|" + std::to_string(r->body));
  return crud_status_page(200, "sent");
}

TEST_F(DispatchTest, MailFormsReachTheSenderInTheirShape) {
  g_mails.clear();
  crud_set_mail_sender(FakeSender);
  NameValueList* own = nvlist_new(nullptr, "mailto:you@there", 0);
  nvlist_add(own, "bv_subject", "Hello", 0, 0);
  nvlist_add(own, "bv_body", "Some text", 0, 0);
  NameValueList* other = nvlist_new(nullptr, "mailto:user", 0);
  nvlist_add(other, "a", "1", 0, 0);
  nvlist_add(other, "b", "x y", 0, 0);
  nvlist_add(other, "c", "/:", 0, 0);
  Outcome o1, o2, o3;
  Submit(crud_get(nullptr, own), &o1);
  Submit(crud_get(nullptr, other), &o2);
  Submit(crud_put("mailto:boss@corp", nullptr, nullptr, 77), &o3);
  TickUntilIdle();
  // An assertion that ends the test, since the lines below index the vector.
  ASSERT_EQ(g_mails.size(), 3u);
  EXPECT_EQ(g_mails[0], "you|there|Hello|Some text|0");
  // Mail arrives in three shapes. A form with the layer's own field names gives a separate subject
  // and body. Any other form is encoded into one body under a marker subject, so "x y" becomes
  // "x+y" and "/:" becomes "%2F%3A", and an address without a host gets localhost. A PUT passes
  // just its document key, 77.
  EXPECT_EQ(g_mails[1], "user|localhost|\x01kludge\x01|a=1&b=x+y&c=%2F%3A|0");
  EXPECT_EQ(g_mails[2], "boss|corp|<none>|<none>|77");
  nvlist_free(own);
  nvlist_free(other);
}

TEST_F(DispatchTest, CannedPagesEscapeWhatTheyQuote) {
  // The argument is escaped as it is put into the message, while the tags of the page around it
  // stay markup.
  int32_t key = crud_status_page_fmt(404, "Retrieve Failed", "couldn't find %s", "/x/<script>&.html");
  EXPECT_EQ(DocText(key),
            "<HEAD><TITLE>Retrieve Failed</TITLE></HEAD><BODY><H1>Retrieve Failed</H1>"
            "couldn't find /x/&lt;script&gt;&amp;.html</BODY>");
  EXPECT_EQ(DocStatus(crud_no_content()), 204);
  EXPECT_EQ(DocType(crud_no_content()), "");
  EXPECT_EQ(DocStatus(crud_message_page("%d done", 3)), 200);
  // The formatted message serves as the page's title too.
  EXPECT_NE(DocText(crud_message_page("%d done", 3)).find("<TITLE>3 done</TITLE>"), std::string::npos);
}

}  // namespace
