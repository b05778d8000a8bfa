// Browsing a form: what it sends (names, order, escaping, method, action),
// keys and clicks on its fields, MAXLENGTH, radio groups, Reset, and the
// values a page gets back when it is shown again.
#include <functional>
#include <string>

#include <chrono>
#include <fstream>
#include <memory>

#include "crud/request.h"
#include "crud/task.h"
#include "platform/net/sock.h"
#include "forms_fixture.h"
#include "net_harness.h"
#include "peers.h"
#include "view/scroll.h"

namespace {

// One request the recording peer wrote down.
struct Recorded {
  // For a GET the path includes the question mark and the query; for a POST the pairs are in body
  // and the content type is in type.
  std::string method, path, body, type;
};

// The value of "key" in one JSON line of the peer's log (its strings hold
// nothing but \" and \\ escapes: form data is ASCII).
std::string JsonField(const std::string& line, const std::string& key) {
  // The pattern includes the single space after the colon, so it depends on how the peer spaces
  // its JSON.
  const std::string k = "\"" + key + "\": \"";
  size_t at = line.find(k);
  // A missing key is told apart from a value that is present but empty.
  if (at == std::string::npos) return "<none>";
  std::string out;
  for (size_t i = at + k.size(); i < line.size() && line[i] != '"'; ++i) {
    // Steps over the backslash and takes the next character as it is, so an escaped quote neither
    // ends the value nor keeps its backslash.
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    out += line[i];
  }
  return out;
}

// Reads the whole log afresh on each call, in the order it was written, so the last element is the
// newest request. A log that cannot be opened gives an empty list.
std::vector<Recorded> ReadRecorded(const std::string& dir) {
  std::vector<Recorded> out;
  std::ifstream in(dir + "/requests.log");
  for (std::string line; std::getline(in, line);)
    if (!line.empty())
      out.push_back({JsonField(line, "method"), JsonField(line, "path"), JsonField(line, "body"), JsonField(line, "type")});
  return out;
}

// The recording peer, started once before any test (before the toolkit's
// test clock stands still) and stopped after the last.
TestPeer* peer = nullptr;
// Filled when the peer fails to start, and quoted in the skip message of the tests that need it.
std::string peerError;
class RecorderEnvironment : public ::testing::Environment {
 public:
  // A failed start leaves peer null and is not an error here: the wire tests skip themselves, and
  // the tests that need no server still run.
  void SetUp() override { peer = TestPeer::Start("formrec", "127.0.0.1", PickFreePort(), {}, &peerError).release(); }
  void TearDown() override {
    delete peer;
    peer = nullptr;
  }
};
// GoogleTest takes ownership of the environment. The variable exists for its initialiser, which
// registers the environment before main runs.
[[maybe_unused]] ::testing::Environment* const recorderEnvironment =
    ::testing::AddGlobalTestEnvironment(new RecorderEnvironment);

// Raised by the send hook once per submission and set back to zero for each test.
int sentCount = 0;
bool requestDone = false;

// Runs the request layer until the request ends, bounded in real time (the
// toolkit's clock stands still in these tests).
void Drive(CrudRequest* r) {
  // Cleared before the submit, so a callback that came at once would not be overwritten.
  requestDone = false;
  crud_start_scheduler();
  // Both callbacks set the same flag: the wait is for the end of the request, whichever way it
  // ends. What arrived is judged later from the peer's log.
  crud_submit(
      r, [](void*, int32_t) { requestDone = true; }, [](void*) { requestDone = true; }, nullptr, nullptr);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Each turn runs the waiting tasks, collects finished name lookups and then waits briefly on the
  // sockets, which keeps the loop from spinning.
  while (!requestDone && std::chrono::steady_clock::now() < until) {
    RunTasks();
    net_poll_lookups();
    sock_wait_any(2);
  }
  // Not fatal, so after a timeout the caller still frees its list and counts the send.
  EXPECT_TRUE(requestDone) << "the request did not end within 10 s";
}

// Forms sent through the request layer to a server that records them.
class FormWireTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // The skip leaves SetUp at once, so the test body never runs with a null peer. TearDown still
    // runs and must cope with a half-done SetUp.
    if (!peer) GTEST_SKIP() << "the recording peer does not run: " << peerError;
    ResetLayer();
    crud_set_web_handler(web_request);
    // Starts from the hooks in place and replaces only send; the others stay as they were.
    FormsHooks h = FormsHooksGet();
    // What SubmitFormToWindow asks of the request layer, run to its end.
    h.send = [](NameValueList* list, View*, bool, const char*) {
      // Kind 0 is a GET, whose pairs become part of the address; otherwise the list itself is
      // handed over to be posted.
      CrudRequest* r = list->kind == 0 ? crud_get(formdata_to_query(list), nullptr) : crud_get(nullptr, list);
      Drive(r);
      // The hook frees the list it was given, and not before Drive has returned, because a posted
      // list is handed to the request itself.
      nvlist_free(list);
      ++sentCount;
    };
    FormsHooksInstall(h);
    sentCount = 0;
  }
  void TearDown() override {
    ResetLayer();
    crud_set_web_handler(nullptr);
    FormsTest::TearDown();
  }
  // Needs a running peer, which the skip in SetUp ensures.
  static std::vector<Recorded> Recorded_() { return ReadRecorded(peer->dir()); }
};

// Fills fields by name: a text (edit field or text area), a check box or
// radio button ("1" to tick), a list row to select.
void Fill(vpara* form, const char* name, const char* text) {
  for (int i = 0; i < form->objectCount; ++i) {
    InlineObject& o = form->objects[i];
    // Passes over objects with no name and those with no control to fill.
    if (!o.name || std::string(o.name) != name || !o.nativeControl) continue;
    if (o.kind == kObjCheckbox) {
      xvt_ctl_set_checked(o.nativeControl, text[0] == '1');
    } else if (o.kind == kObjRadio) {
      // For a radio button the text is compared with VALUE: "y" checks the button whose value is
      // y, and FormRadioCheck sees to its group.
      if (o.value && std::string(o.value) == text) FormRadioCheck(form, &o);
    } else if (o.kind == kObjSelect) {
      // The text is a row number counted from 0. In a MULTIPLE list a second call adds a row to
      // the selection.
      xvt_list_set_sel(o.nativeControl, std::atoi(text), true);
    } else {
      xvt_vobj_set_title(o.nativeControl, text);
    }
  }
}

// The first image input, or ISMAP image, of the page.
InlineObject* ClickableImage(vpara* vp) {
  for (; vp; vp = vp->next) {
    for (int i = 0; i < vp->objectCount; ++i) {
      InlineObject& o = vp->objects[i];
      if (o.kind == kObjImageInput || (o.kind == kObjImage && (o.flags & kObjIsmap))) return &o;
    }
    if (InlineObject* o = ClickableImage(vp->firstChild)) return o;
  }
  return nullptr;
}

// One submission from page to server: the page, what is filled in, how the form is sent, and the
// request the peer should have logged.
struct SubmitCase {
  const char* label;
  const char* html;
  // What the user does before the form goes (null: nothing).
  void (*fill)(vpara* form);
  // How it goes: null submits with no button; else the NAME of the submit
  // button pressed, or "@x,y" for a click into the image input's picture.
  const char* press;
  // Chooses where the pairs are looked for, in the body or after the question mark.
  bool post;
  const char* action;  // the path the server sees
  const char* query;   // the pairs: a GET's query, a POST's body
};
void PrintTo(const SubmitCase& c, std::ostream* os) { *os << c.label; }

// The page is /dir/page.html, so ACTION=go resolves to /dir/go, and a form without ACTION goes to
// the page itself. Pairs follow document order, except that the pressed button or clicked point
// comes last: the image W stands before the hidden h but gives t=v&h=k&W.x=5&W.y=7. An untouched
// range from 10 to 20 sends its middle, 15. In the escaping case a blank becomes a plus and the
// byte E9 becomes %E9, while ~, < and > pass unchanged.
const SubmitCase kSubmitCases[] = {
    {"IsIndexGetSendsValueAlone", "<FORM><INPUT NAME=ISINDEX></FORM>",
     [](vpara* f) { Fill(f, "ISINDEX", "two words"); }, nullptr, false, "/dir/page.html",
     "two+words"},
    {"IsIndexPostSendsPair", "<FORM METHOD=post><INPUT NAME=ISINDEX></FORM>",
     [](vpara* f) { Fill(f, "ISINDEX", "two words"); }, nullptr, true, "/dir/page.html",
     "ISINDEX=two+words"},
    {"IsIndexBesideOtherFieldKeepsName", "<FORM><INPUT NAME=ISINDEX><INPUT TYPE=checkbox NAME=c CHECKED></FORM>",
     [](vpara* f) { Fill(f, "ISINDEX", "q"); }, nullptr, false, "/dir/page.html",
     "ISINDEX=q&c=on"},
    {"ImageInputPointAfterOtherFields",
     "<FORM ACTION=\"/cgi/go\"><INPUT NAME=t VALUE=v><INPUT TYPE=image NAME=W WIDTH=40 HEIGHT=30>"
     "<INPUT TYPE=hidden NAME=h VALUE=k></FORM>",
     nullptr, "@5,7", false, "/cgi/go", "t=v&h=k&W.x=5&W.y=7"},
    {"IsmapImageInFormSendsPointUnnamed",
     "<FORM ACTION=\"/cgi/map\"><INPUT NAME=t VALUE=v><P>Map: <IMG SRC=m.gif ISMAP WIDTH=40 HEIGHT=30></FORM>",
     nullptr, "@3,4", false, "/cgi/map", "t=v&x=3&y=4"},
    {"SubmitPairLastWithDefaultValue",
     "<FORM ACTION=go METHOD=POST><INPUT TYPE=submit NAME=s><INPUT NAME=t VALUE=v></FORM>", nullptr, "s", true,
     "/dir/go", "t=v&s=submit"},
    {"SubmitPairWithItsValue", "<FORM ACTION=go><INPUT NAME=t VALUE=v><INPUT TYPE=submit NAME=s VALUE=\"Go on\">"
                               "<INPUT TYPE=submit VALUE=Unnamed></FORM>",
     nullptr, "s", false, "/dir/go", "t=v&s=Go+on"},
    {"SelectMultipleRowsInOrderValueOrText",
     "<FORM ACTION=go><SELECT NAME=s MULTIPLE><OPTION VALUE=1>One<OPTION>Two<OPTION>Three</SELECT></FORM>",
     [](vpara* f) {
       // Row 0 has a VALUE and sends 1; row 1, selected by the next call, has none and sends its
       // text, Two.
       Fill(f, "s", "0");
       Fill(f, "s", "1");
     },
     nullptr, false, "/dir/go", "s=1&s=Two"},
    {"DropDownSendsFirstRowUntouched", "<FORM ACTION=go><SELECT NAME=s><OPTION>A<OPTION>B</SELECT></FORM>", nullptr,
     nullptr, false, "/dir/go", "s=A"},
    {"TextAreaTwoLines", "<FORM ACTION=go><TEXTAREA NAME=a></TEXTAREA></FORM>", [](vpara* f) { Fill(f, "a", "a\nb"); },
     nullptr, false, "/dir/go", "a=a%0Ab"},
    {"EmptyTextAreaEmptyValue", "<FORM ACTION=go><TEXTAREA NAME=a></TEXTAREA></FORM>", nullptr, nullptr, false,
     "/dir/go", "a="},
    {"CheckboxOnOrNothing",
     "<FORM ACTION=go><INPUT TYPE=checkbox NAME=a><INPUT TYPE=checkbox NAME=b CHECKED>"
     "<INPUT TYPE=checkbox NAME=c VALUE=yes CHECKED></FORM>",
     nullptr, nullptr, false, "/dir/go", "b=on&c=yes"},
    {"RadioGroupSendsCheckedOne",
     "<FORM ACTION=go><INPUT TYPE=radio NAME=r VALUE=x CHECKED><INPUT TYPE=radio NAME=r VALUE=y></FORM>",
     [](vpara* f) { Fill(f, "r", "y"); }, nullptr, false, "/dir/go", "r=y"},
    {"EscapeSetAndHighBytes", "<FORM ACTION=go><INPUT NAME=\"n m\"></FORM>",
     [](vpara* f) { Fill(f, "n m", "a+b&c%d=e?f#g;h:i/j k~\xE9<>"); }, nullptr, false, "/dir/go",
     "n+m=a%2Bb%26c%25d%3De%3Ff%23g%3Bh%3Ai%2Fj+k~%E9<>"},
    {"FieldWithoutNameSendsEmptyName", "<FORM ACTION=go><INPUT VALUE=v><INPUT TYPE=password NAME=p VALUE=s></FORM>",
     nullptr, nullptr, false, "/dir/go", "=v&p=s"},
    {"RangeSendsPosition", "<FORM ACTION=go><INPUT TYPE=range NAME=g MIN=10 MAX=20></FORM>", nullptr, nullptr, false,
     "/dir/go", "g=15"},
    {"ActionFragmentDropped", "<FORM ACTION=\"go#part\"><INPUT NAME=t VALUE=v></FORM>", nullptr, nullptr, false,
     "/dir/go", "t=v"},
};

class FormSubmitTest : public FormWireTest, public ::testing::WithParamInterface<SubmitCase> {};

TEST_P(FormSubmitTest, ServerGetsPairsInOrder) {
  const SubmitCase& c = GetParam();
  // The page's address is on the peer, so relative actions lead back to it.
  View* v = Show(c.html, (peer->base() + "/dir/page.html").c_str());
  // One peer serves the whole run and its log keeps growing, so the test counts what it adds
  // rather than what is there.
  const size_t before = Recorded_().size();
  vpara* form = FirstForm(v->vparaRoot);
  ASSERT_NE(form, nullptr);
  if (c.fill) c.fill(form);
  if (!c.press) {
    FormSubmit(form, nullptr, 0, 0, v, nullptr);
  } else if (c.press[0] == '@') {
    int dx = 0, dy = 0;
    ASSERT_EQ(std::sscanf(c.press, "@%d,%d", &dx, &dy), 2);
    InlineObject* image = ClickableImage(v->vparaRoot);
    ASSERT_NE(image, nullptr);
    // Turns a point inside the picture into a window position: the object's place, plus the blank
    // border beside the picture, plus the point, less the scroll. For "@5,7" the server must get
    // back exactly 5 and 7.
    const int wx = image->x + image->hspace + dx - v->scrollX, wy = image->y + image->vspace + dy - v->scrollY;
    // A result of 1 says the click was taken as a submission.
    ASSERT_EQ(FormClickImage(v, wx, wy), 1);
  } else {
    InlineObject* button = Field(form, c.press);
    ASSERT_NE(button, nullptr);
    // The button pressed as the user presses it.
    Press(v, button);
  }
  // The hook runs the request to its end before returning, so the log can be read straight away.
  // Exactly one also rules out a press that submits twice.
  ASSERT_EQ(sentCount, 1);
  const std::vector<Recorded> got = Recorded_();
  ASSERT_EQ(got.size(), before + 1);
  const Recorded& r = got.back();
  if (c.post) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, c.action);
    EXPECT_EQ(r.body, c.query);
    EXPECT_EQ(r.type, "application/x-www-form-urlencoded");
  } else {
    EXPECT_EQ(r.method, "GET");
    // The whole path is compared, so a stray pair or a second question mark would fail.
    EXPECT_EQ(r.path, std::string(c.action) + "?" + c.query);
  }
  // The view keeps what it sent.
  ASSERT_NE(v->pendingSubmit, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormSubmitTest, ::testing::ValuesIn(kSubmitCases),
                         [](const ::testing::TestParamInfo<SubmitCase>& i) { return std::string(i.param.label); });

// The first image is in a form but has no ISMAP; the second has ISMAP but stands outside the form.
// Neither alone makes a click a submission.
TEST_F(FormsTest, ClickOnOtherImagesSendsNothing) {
  View* v = Show(
      "<FORM ACTION=go><INPUT NAME=t><P><IMG SRC=a.gif WIDTH=40 HEIGHT=30></FORM>"
      "<P><IMG SRC=b.gif ISMAP WIDTH=40 HEIGHT=30>");
  int images = 0;
  std::vector<vpara*> stack{v->vparaRoot};
  while (!stack.empty()) {
    vpara* vp = stack.back();
    stack.pop_back();
    for (; vp; vp = vp->next) {
      for (int i = 0; i < vp->objectCount; ++i) {
        InlineObject& o = vp->objects[i];
        if (o.kind != kObjImage) continue;
        ++images;
        // Two pixels inside the picture, so the 0 comes from the kind of image and not from a
        // click that missed it.
        EXPECT_EQ(FormClickImage(v, o.x + o.hspace + 2 - v->scrollX, o.y + o.vspace + 2 - v->scrollY), 0);
      }
      if (vp->firstChild) stack.push_back(vp->firstChild);
    }
  }
  // Shows that the walk met both images; without this the test could pass having clicked nothing.
  EXPECT_EQ(images, 2);
  EXPECT_TRUE(SentForms().empty());
}

TEST_F(FormsTest, GetQueryIsActionQuestionMarkPairs) {
  View* v = Show("<FORM><INPUT NAME=ISINDEX></FORM>", "http://example.test/find?old=1");
  vpara* form = FirstForm(v->vparaRoot);
  Fill(form, "ISINDEX", "a b");
  // Builds the pairs into pendingSubmit without sending them, which lets the address be examined
  // without a server.
  FormBuildSubmission(form, nullptr, 0, 0, v);
  ASSERT_NE(v->pendingSubmit, nullptr);
  // The page's own query gives way to the form's.
  EXPECT_STREQ(formdata_to_query(v->pendingSubmit), "http://example.test/find?a+b");
  EXPECT_EQ(v->pendingFormId, -1);
}

TEST_F(FormsTest, EnterInOnlyTextFieldSubmitsElseMovesOn) {
  View* v = Show("<FORM ACTION=one><INPUT NAME=q></FORM><FORM ACTION=two><INPUT NAME=a><INPUT NAME=b></FORM>");
  vpara* one = FirstForm(v->vparaRoot);
  ASSERT_NE(one, nullptr);
  InlineObject* q = Field(one, "q");
  xvt_test_type(q->nativeControl, "hi");
  // The form has a single text field, so Enter submits it.
  xvt_test_key(q->nativeControl, XvtTestKey::Enter);
  ASSERT_EQ(SentForms().size(), 1u);
  EXPECT_EQ(SentForms()[0].query, "q=hi");
  vpara* two = nullptr;
  // The second form is found among the later siblings of the first, by the tag of its paragraph.
  for (vpara* vp = one->next; vp && !two; vp = vp->next)
    if (vp->para && vp->para->code == TAG_FORM) two = vp;
  ASSERT_NE(two, nullptr);
  InlineObject* a = Field(two, "a");
  InlineObject* b = Field(two, "b");
  // With two text fields Enter moves the focus to the next and the number of sent forms stays at
  // one.
  xvt_test_key(a->nativeControl, XvtTestKey::Enter);
  EXPECT_EQ(SentForms().size(), 1u);
  EXPECT_EQ(xvt_scr_get_focus_vobj(), b->nativeControl);
  // Tab from the last goes round to the first.
  xvt_test_key(b->nativeControl, XvtTestKey::Tab);
  EXPECT_EQ(xvt_scr_get_focus_vobj(), a->nativeControl);
  // The view's current form follows the focus into the second form.
  EXPECT_EQ(v->currentForm, two);
}

struct LimitCase {
  const char* label;
  const char* field;
  int how;  // 0 typed, 1 pasted by the program's Paste, 2 by the field's own paste key
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.label; }
class FormLimitTest : public FormsTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(FormLimitTest, MaxLengthCutsBackAndBeeps) {
  const LimitCase& c = GetParam();
  View* v = Show(std::string("<FORM>") + c.field + "</FORM>");
  InlineObject* t = Field(FirstForm(v->vparaRoot), "t");
  ASSERT_NE(t, nullptr);
  // Checks first that the attribute was read, so a later failure points to the limit and not to
  // the parsing.
  EXPECT_EQ(t->maxLength, 3);
  const int beeps = xvt_test_beep_count();
  if (c.how == 1) {
    // Selects the whole text, so the replacement stands in for everything the field held.
    xvt_ctl_set_text_sel(t->nativeControl, 0, -1);
    xvt_ctl_replace_text_sel(t->nativeControl, "abcdef");
    // The program's own paste changes the text from outside the field, so the form code is told of
    // it by this call and applies the limit then.
    FormFieldChangedByPaste(v, t->nativeControl);
  } else if (c.how == 2) {
    xvt_test_clipboard_set_system("text/plain", "abcdef");
    xvt_test_char(t->nativeControl, 'v', XVT_TEST_CONTROL);  // Ctrl+V, which the field takes itself
  } else {
    xvt_test_type(t->nativeControl, "abcdef");
  }
  EXPECT_EQ(Text(t), "abc");
  // Only an increase is asked for: six typed characters can pass the limit several times, a paste
  // does so once.
  EXPECT_GT(xvt_test_beep_count(), beeps);
}

const LimitCase kLimitCases[] = {
    {"TypedText", "<INPUT NAME=t MAXLENGTH=3>", 0},
    {"TypedPassword", "<INPUT TYPE=password NAME=t MAXLENGTH=3>", 0},
    {"PastedText", "<INPUT NAME=t MAXLENGTH=3>", 1},
    {"PastedByKey", "<INPUT NAME=t MAXLENGTH=3>", 2},
};
INSTANTIATE_TEST_SUITE_P(Cases, FormLimitTest, ::testing::ValuesIn(kLimitCases),
                         [](const ::testing::TestParamInfo<LimitCase>& i) { return std::string(i.param.label); });

TEST_F(FormsTest, ClicksTickCheckboxAndRadioGroup) {
  View* v = Show(
      "<FORM><INPUT TYPE=checkbox NAME=c><INPUT TYPE=radio NAME=r VALUE=1 CHECKED><INPUT TYPE=radio NAME=r VALUE=2>"
      "<INPUT TYPE=radio NAME=other VALUE=3 CHECKED></FORM>");
  vpara* form = FirstForm(v->vparaRoot);
  ASSERT_EQ(form->objectCount, 4);
  InlineObject* c = &form->objects[0];
  // The two buttons share the name r, so they are taken by position; the count checked above makes
  // these indices valid.
  InlineObject* r1 = &form->objects[1];
  InlineObject* r2 = &form->objects[2];
  InlineObject* other = &form->objects[3];
  Press(v, c);
  EXPECT_TRUE(xvt_ctl_is_checked(c->nativeControl));
  Press(v, c);
  EXPECT_FALSE(xvt_ctl_is_checked(c->nativeControl));
  // Pressing the second button must also clear the first, which was checked by default.
  Press(v, r2);
  EXPECT_TRUE(xvt_ctl_is_checked(r2->nativeControl));
  EXPECT_FALSE(xvt_ctl_is_checked(r1->nativeControl));
  // Another group is not touched.
  EXPECT_TRUE(xvt_ctl_is_checked(other->nativeControl));
}

TEST_F(FormsTest, ResetRestoresDefaultsAndSendsNothing) {
  View* v = Show(
      "<FORM ACTION=go><INPUT NAME=t VALUE=start><INPUT TYPE=checkbox NAME=c CHECKED>"
      "<INPUT TYPE=radio NAME=r VALUE=1 CHECKED><INPUT TYPE=radio NAME=r VALUE=2>"
      "<P><SELECT NAME=s><OPTION>A<OPTION SELECTED>B</SELECT><SELECT NAME=m MULTIPLE><OPTION>x<OPTION>y</SELECT>"
      "<TEXTAREA NAME=a>first\nsecond</TEXTAREA><INPUT NAME=w SIZE=\"10,2\" VALUE=wide>"
      "<INPUT TYPE=reset NAME=z></FORM>");
  vpara* form = FirstForm(v->vparaRoot);
  ASSERT_NE(form, nullptr);
  FormBuildSubmission(form, nullptr, 0, 0, v);
  const std::string defaults = PairsOf(v->pendingSubmit);
  // The reset button sends no pair, nor does the MULTIPLE list with no row selected, so neither z
  // nor m appears.
  EXPECT_EQ(defaults, "t=start&c=on&r=1&s=B&a=first%0Asecond&w=wide");
  Fill(form, "t", "changed");
  Fill(form, "c", "0");
  Fill(form, "r", "2");
  // Changes the control of each field that has a default, and the next lines give the empty list m
  // a selected row as well.
  xvt_list_set_sel(Field(form, "s")->nativeControl, 0, true);
  Fill(form, "m", "1");
  Fill(form, "a", "other");
  Fill(form, "w", "x");
  FormBuildSubmission(form, nullptr, 0, 0, v);
  // Proves the changes reached the pairs; otherwise the final comparison would hold even if Reset
  // did nothing.
  EXPECT_NE(PairsOf(v->pendingSubmit), defaults);
  Press(v, Field(form, "z"));
  EXPECT_TRUE(SentForms().empty());
  FormBuildSubmission(form, nullptr, 0, 0, v);
  // Equal pairs also show that m is empty again, since a row left selected would add m=y.
  EXPECT_EQ(PairsOf(v->pendingSubmit), defaults);
}

TEST_F(FormsTest, StashedValuesComeBackIntoTheFormAsText) {
  const char* html =
      "<FORM ACTION=go><INPUT NAME=t><INPUT TYPE=checkbox NAME=c CHECKED><INPUT TYPE=radio NAME=r VALUE=1 CHECKED>"
      "<INPUT TYPE=radio NAME=r VALUE=2><SELECT NAME=s><OPTION VALUE=a>A<OPTION>B</SELECT>"
      "<TEXTAREA NAME=a></TEXTAREA></FORM>";
  View* v = Show(html);
  vpara* form = FirstForm(v->vparaRoot);
  // Holds a tag and an entity on purpose: if the value came back as HTML, the tag would vanish and
  // the entity turn into an ampersand.
  Fill(form, "t", "<B>typed</B> &amp;");
  Fill(form, "c", "0");
  Fill(form, "r", "2");
  xvt_list_set_sel(Field(form, "s")->nativeControl, 1, true);
  Fill(form, "a", "l1\nl2");
  // Filling the fields gives none of them the focus, so the test names the current form itself
  // before stashing.
  v->currentForm = form;
  FormStashValues(v);
  ASSERT_NE(v->pendingSubmit, nullptr);
  const std::string filled = PairsOf(v->pendingSubmit);
  // The cleared check box leaves no pair at all. Restoring must therefore untick a box that is
  // CHECKED by default although the stash never mentions it.
  EXPECT_EQ(filled, "t=<B>typed<%2FB>+%26amp%3B&r=2&s=B&a=l1%0Al2");
  // The page is laid out afresh (its fields back at their defaults) and
  // shown again: the values come back.
  ViewFreeLayout(v);
  ViewRelayout(v);
  // The new layout starts at the defaults, so what appears after activation can only come from the
  // stash.
  EXPECT_EQ(Text(Field(FirstForm(v->vparaRoot), "t")), "");
  FormViewActivated(v);
  EXPECT_EQ(v->currentForm, nullptr);
  // The earlier pointer went with the freed layout, so the form is looked up again.
  form = FirstForm(v->vparaRoot);
  EXPECT_EQ(Text(Field(form, "t")), "<B>typed</B> &amp;");
  EXPECT_EQ(Text(Field(form, "a")), "l1\nl2");
  // Field returns the first r; its partner is the next element of the form's array.
  EXPECT_TRUE(xvt_ctl_is_checked(Field(form, "r")[1].nativeControl));
  FormBuildSubmission(form, nullptr, 0, 0, v);
  EXPECT_EQ(PairsOf(v->pendingSubmit), filled);
}

TEST_F(FormsTest, RemotePageFormNeverGoesToLocalFile) {
  View* v = Show("<FORM ACTION=\"file:///etc/passwd\"><INPUT NAME=t VALUE=v></FORM>");
  // The answer is queued first, because the box opens and is answered while FormSubmit runs.
  xvt_test_push_answer(1);
  FormSubmit(FirstForm(v->vparaRoot), nullptr, 0, 0, v, nullptr);
  EXPECT_TRUE(SentForms().empty());
  // The refusal is not silent: exactly one box was shown.
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
}

}  // namespace

namespace {

// A text area that wraps sends each line it shows as a line of its own; one
// that does not wrap sends its paragraphs as they are.
TEST_F(FormsTest, WrappingTextAreaSendsShownLines) {
  View* v = Show(
      "<FORM ACTION=go><TEXTAREA NAME=w COLS=8 ROWS=3 WRAP=physical></TEXTAREA>"
      "<TEXTAREA NAME=n COLS=8 ROWS=3></TEXTAREA></FORM>");
  vpara* form = FirstForm(v->vparaRoot);
  // The first paragraph has 30 characters and the areas are 8 columns wide, so it cannot fit on
  // one line.
  const char* text = "alpha beta gamma delta epsilon\nzeta";
  Fill(form, "w", text);
  Fill(form, "n", text);
  FormBuildSubmission(form, nullptr, 0, 0, v);
  const std::string pairs = PairsOf(v->pendingSubmit);
  // Splits the pairs at the second field, so the breaks counted below are those of the wrapping
  // area alone.
  const std::string wrapped = pairs.substr(0, pairs.find("&n="));
  EXPECT_EQ(pairs.substr(pairs.find("&n=")), "&n=alpha+beta+gamma+delta+epsilon%0Azeta");
  size_t breaks = 0;
  for (size_t at = wrapped.find("%0A"); at != std::string::npos; at = wrapped.find("%0A", at + 1)) ++breaks;
  // Thirty characters at 8 to a line need at least 4 lines, so 3 breaks, and the typed line break
  // adds another. The exact number depends on where words fall, so only a minimum is asked for.
  EXPECT_GE(breaks, 3u) << wrapped;
  // The text after the typed line break must survive the wrapping too.
  EXPECT_NE(wrapped.find("zeta"), std::string::npos);
}

}  // namespace
