// Layout of browsed form fields: the control each tag makes, the box it
// takes in its line, the form it belongs to, parking out of sight, and the
// picture a printed view shows.
#include <string>

#include "forms_fixture.h"
#include "platform/toolkit/xvt_image.h"
#include "platform/toolkit/xvt_wdef.h"
#include "view/scroll.h"

namespace {

// One row of the table below. The test wraps the field in a form and compares the single object
// made from it with the kind, control type, size and text given here. The sizes are functions
// because the font and scroll bar metrics are read from FormControlMetrics while the test runs,
// not when the table is built.
struct LayoutCase {
  const char* label;
  const char* field;  // inside <FORM>...</FORM>
  InlineObjectKind kind;
  short controlType;  // W_NONE: no control
  // The box (controls' own size; the object adds 3 pixels all round).
  int (*width)(const FormMetrics&);
  int (*height)(const FormMetrics&);
  // Null skips the text check; an empty string demands that the control be empty.
  const char* text;  // what an edit field or text area holds
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw bytes
// of the struct when a case fails.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.label; }

// Edit fields are measured in the system font, text areas in Courier. With a courierN of 8 and a
// scroll bar of 16, SIZE="40,5" asks for 40 * 8 + 12 + 16 = 348 pixels. A list takes the length of
// its longest row plus 3: "Twelve" gives 6 + 3 characters.
const LayoutCase kLayoutCases[] = {
    {"SizeTwoNumbersMakesTextArea", "<INPUT NAME=t SIZE=\"40,5\" VALUE=q>", kObjTextArea, WC_TEXTEDIT,
     [](const FormMetrics& m) { return 40 * m.courierN + 12 + m.scrollBarWidth; },
     [](const FormMetrics& m) { return 5 * m.courierLine + 10 + m.scrollBarWidth; }, "q"},
    {"SizeFortyCharacters", "<INPUT NAME=t SIZE=40 VALUE=abc>", kObjText, WC_EDIT,
     [](const FormMetrics& m) { return 40 * m.systemN + 16; }, [](const FormMetrics& m) { return m.controlHeight; },
     "abc"},
    {"NoSizeTwentyCharacters", "<INPUT NAME=t>", kObjText, WC_EDIT,
     [](const FormMetrics& m) { return 20 * m.systemN + 16; }, [](const FormMetrics& m) { return m.controlHeight; },
     ""},
    {"PasswordSizeTwoNumbersStaysField", "<INPUT TYPE=password NAME=p SIZE=\"7,3\">", kObjPassword, WC_EDIT,
     [](const FormMetrics& m) { return 7 * m.systemN + 16; }, [](const FormMetrics& m) { return m.controlHeight; },
     ""},
    {"OneRowSelectIsDropDown", "<SELECT NAME=s><OPTION>One<OPTION>Twelve</SELECT>", kObjSelect, WC_LISTBUTTON,
     [](const FormMetrics& m) { return (6 + 3) * m.systemN + m.scrollBarWidth + 20; },
     [](const FormMetrics& m) { return m.controlHeight; }, nullptr},
    {"SizeThreeMultipleIsThreeRowList", "<SELECT NAME=s SIZE=3 MULTIPLE><OPTION>a<OPTION>b<OPTION>c</SELECT>",
     kObjSelect, WC_LBOX, [](const FormMetrics& m) { return (1 + 3) * m.systemN + m.scrollBarWidth + 20; },
     [](const FormMetrics& m) { return 3 * m.listRowHeight + m.listFrame; }, nullptr},
    {"TextAreaDefaultsEighteenByOne", "<TEXTAREA NAME=a>hi</TEXTAREA>", kObjTextArea, WC_TEXTEDIT,
     [](const FormMetrics& m) { return 18 * m.courierN + 12 + m.scrollBarWidth; },
     [](const FormMetrics& m) { return 1 * m.courierLine + 10 + m.scrollBarWidth; }, "hi"},
    {"TextAreaColsBelowFourBecomeFour", "<TEXTAREA NAME=a COLS=2 ROWS=0></TEXTAREA>", kObjTextArea, WC_TEXTEDIT,
     [](const FormMetrics& m) { return 4 * m.courierN + 12 + m.scrollBarWidth; },
     [](const FormMetrics& m) { return 1 * m.courierLine + 10 + m.scrollBarWidth; }, ""},
    {"SubmitWithoutValueSaysSubmit", "<INPUT TYPE=submit>", kObjSubmit, WC_PUSHBUTTON,
     [](const FormMetrics& m) { return 10 + 6 * m.systemN; }, [](const FormMetrics& m) { return m.controlHeight; },
     "Submit"},
    {"ResetLabelFromValue", "<INPUT TYPE=reset VALUE=\"Clear it\">", kObjReset, WC_PUSHBUTTON,
     [](const FormMetrics& m) { return 10 + 8 * m.systemN; }, [](const FormMetrics& m) { return m.controlHeight; },
     "Clear it"},
    {"CheckboxSquare", "<INPUT TYPE=checkbox NAME=c>", kObjCheckbox, WC_CHECKBOX,
     [](const FormMetrics& m) { return m.checkboxSize; }, [](const FormMetrics& m) { return m.checkboxSize; },
     nullptr},
    {"RadioSquare", "<INPUT TYPE=RADIO NAME=r>", kObjRadio, WC_RADIOBUTTON,
     [](const FormMetrics& m) { return m.radioSize; }, [](const FormMetrics& m) { return m.radioSize; }, nullptr},
    {"RangeIsScrollBar", "<INPUT TYPE=range NAME=g MIN=0 MAX=10>", kObjRange, WC_HSCROLL,
     [](const FormMetrics&) { return 120; }, [](const FormMetrics& m) { return m.scrollBarWidth; }, nullptr},
};

// FormsTest already brings the GoogleTest base class, so only the parameter interface is mixed in;
// TestWithParam would add a second one.
class FormLayoutTest : public FormsTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(FormLayoutTest, FieldMakesItsControlAndBox) {
  const LayoutCase& c = GetParam();
  View* v = Show(std::string("<FORM>") + c.field + "</FORM>");
  vpara* form = FirstForm(v->vparaRoot);
  ASSERT_NE(form, nullptr);
  // Stops the test here if the tag made no object or several, since the rest reads objects[0] as
  // the field under test.
  ASSERT_EQ(form->objectCount, 1);
  InlineObject& o = form->objects[0];
  const FormMetrics& m = FormControlMetrics();
  EXPECT_EQ(o.kind, c.kind);
  // Fatal, because the checks that follow ask the toolkit about this window.
  ASSERT_NE(o.nativeControl, NULL_WIN);
  EXPECT_EQ(xvt_vobj_get_type(o.nativeControl), c.controlType);
  // Three pixels on each of two sides make 6, so the range bar of 120 gives an object 126 wide.
  EXPECT_EQ(o.width, c.width(m) + 6);
  EXPECT_EQ(o.height, c.height(m) + 6);
  // A lower bound is enough here; ControlIdsGrowAndAreNotReused checks the exact numbers.
  EXPECT_GE(o.controlId, 1000);
  if (c.text) {
    EXPECT_EQ(Text(&o), c.text);
  }
  // The control stands where the layout put the object.
  XvtRect r{};
  xvt_vobj_get_outer_rect(o.nativeControl, &r);
  // The object's x and y are page positions and the control's rectangle is in window coordinates.
  // The margin is added and the scroll position taken away to get from one to the other.
  EXPECT_EQ(r.left, o.x + 3 - v->scrollX);
  EXPECT_EQ(r.top, o.y + 3 - v->scrollY);
  EXPECT_EQ(r.right - r.left, c.width(m));
}

// The label becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FormLayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.label); });

TEST_F(FormsTest, FieldOutsideFormTakesNoRoom) {
  View* v = Show("<P>a<INPUT NAME=t SIZE=40>b</P>");
  // A field on its own does not bring a form into being.
  EXPECT_EQ(FirstForm(v->vparaRoot), nullptr);
  std::vector<vpara*> stack{v->vparaRoot};
  int objects = 0;
  for (vpara* vp = v->vparaRoot; vp; vp = vp->next) objects += vp->objectCount;
  EXPECT_EQ(objects, 0);
}

// The four tags sit in a paragraph, a block quote, a table cell and the form itself, yet their
// objects all land in the form's one array, in document order. The hidden field counts as an
// object too.
TEST_F(FormsTest, FieldsBelowFormLandInFormVparaAndAreFoundFromTheirOwn) {
  View* v = Show(
      "<FORM ACTION=go><P>one <INPUT NAME=a></P><BLOCKQUOTE><P>two <INPUT NAME=b></P></BLOCKQUOTE>"
      "<TABLE><TR><TD>three <SELECT NAME=c><OPTION>x</SELECT></TD></TR></TABLE>"
      "<INPUT TYPE=hidden NAME=d VALUE=e></FORM>");
  vpara* form = FirstForm(v->vparaRoot);
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->objectCount, 4);
  const char* names[] = {"a", "b", "c", "d"};
  for (int i = 0; i < 4; ++i) {
    InlineObject& o = form->objects[i];
    EXPECT_STREQ(o.name, names[i]);
    // From the vpara of the paragraph that holds its tag.
    std::vector<vpara*> stack{v->vparaRoot};
    vpara* own = nullptr;
    // Walks the tree with an explicit stack: each chain of siblings is followed through next, and
    // first children are put aside for later turns.
    while (!stack.empty() && !own) {
      vpara* vp = stack.back();
      stack.pop_back();
      for (; vp; vp = vp->next) {
        if (vp->para == o.para) own = vp;
        if (vp->firstChild) stack.push_back(vp->firstChild);
      }
    }
    ASSERT_NE(own, nullptr) << names[i];
    // Compares addresses: the lookup must return the very object in the form's array, not an equal
    // one. The offset counts within the text of the paragraph holding the tag, so it means
    // something only together with that paragraph's vpara.
    EXPECT_EQ(FormFindControlAt(own, o.offset), &o) << names[i];
    // Another vpara's offset finds nothing.
    if (own != form) {
      // Skipped when the tag stands directly in the form, where both vparas are the same and the
      // lookup rightly succeeds.
      EXPECT_EQ(FormFindControlAt(form, o.offset), nullptr) << names[i];
    }
  }
}

// The object's page position and the scroll position go in; the control's expected place in the
// window comes out. Page positions have 32 bits while the expected window coordinates are short.
struct ParkCase {
  const char* label;
  int32_t y, x, scrollY, scrollX;
  short top, left;
};
void PrintTo(const ParkCase& c, std::ostream* os) { *os << c.label; }

class FormParkTest : public FormsTest, public ::testing::WithParamInterface<ParkCase> {};

TEST_P(FormParkTest, ControlPlacedOrParked) {
  const ParkCase& c = GetParam();
  View* v = Show("<FORM><INPUT NAME=t></FORM>");
  InlineObject* o = Field(FirstForm(v->vparaRoot), "t");
  ASSERT_NE(o, nullptr);
  // The position from the layout is overwritten, so the expected numbers do not depend on font
  // sizes.
  o->y = c.y;
  o->x = c.x;
  FormControlPlace(v, o, c.scrollY, c.scrollX);
  XvtRect r{};
  xvt_vobj_get_outer_rect(o->nativeControl, &r);
  EXPECT_EQ(r.top, c.top);
  EXPECT_EQ(r.left, c.left);
  // Parking moves the control and leaves its height as it was.
  EXPECT_EQ(r.bottom - r.top, o->height - 6);
}

// Each axis is worked out as position + 3 - scroll. ScrolledBy gives 500 + 3 - 450 = 53 and 40 + 3
// - 10 = 33. A top of 19997 + 3 = 20000 is too far down and one of 0 + 3 - 20000 = -19997 too far
// up, so both become -16000. The axes are judged apart: the other coordinate keeps its ordinary
// value.
const ParkCase kParkCases[] = {
    {"InWindow", 100, 40, 0, 0, 103, 43},
    {"ScrolledBy", 500, 40, 450, 10, 53, 33},
    {"TopOf20000Parked", 19997, 40, 0, 0, -16000, 43},
    {"AboveMinus16000Parked", 0, 40, 20000, 0, -16000, 43},
    {"LeftBeyondParked", 100, 17000, 0, 0, 103, -16000},
};
INSTANTIATE_TEST_SUITE_P(Cases, FormParkTest, ::testing::ValuesIn(kParkCases),
                         [](const ::testing::TestParamInfo<ParkCase>& i) { return std::string(i.param.label); });

TEST_F(FormsTest, ScrollingMovesControlsWithThePage) {
  std::string html = "<FORM><P>line</P><P>line</P><P>line</P><P>line</P><P>line</P><P><INPUT NAME=t></P>";
  // These lines make the page tall enough to be scrolled by 100 pixels.
  for (int i = 0; i < 60; ++i) html += "<P>line</P>";
  html += "</FORM>";
  View* v = Show(html);
  InlineObject* o = Field(FirstForm(v->vparaRoot), "t");
  ASSERT_NE(o, nullptr);
  XvtRect before{}, after{};
  xvt_vobj_get_outer_rect(o->nativeControl, &before);
  // Keeps the control's top above zero after the scroll, away from the parking range.
  ASSERT_GT(before.top, 100);
  ViewScrollVertical(v, 100);
  // Makes sure the scroll was not cut short, or the difference below would mean nothing.
  ASSERT_EQ(v->scrollY, 100);
  xvt_vobj_get_outer_rect(o->nativeControl, &after);
  EXPECT_EQ(after.top, before.top - 100);
}

TEST_F(FormsTest, OptionRowsTextValuesAndSelection) {
  std::string html = "<FORM><SELECT NAME=s MULTIPLE><OPTION VALUE=1>  One\n two <OPTION SELECTED>Two</SELECT></FORM>";
  View* v = Show(html);
  InlineObject* o = Field(FirstForm(v->vparaRoot), "s");
  ASSERT_NE(o, nullptr);
  bool hasValues = false;
  const char* item = o->para->text + o->offset;
  // The rows are read from the paragraph's text, from the SELECT's offset to the end. One row with
  // a VALUE is enough to set hasValues, as the second row has none.
  const std::vector<FormOption> rows = FormOptionList(item, o->para->text + o->para->length, &hasValues);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(hasValues);
  // Blanks at both ends go and the line break becomes a space, but the run of two blanks inside
  // stays.
  EXPECT_EQ(rows[0].text, "One  two");
  EXPECT_EQ(rows[0].value, "1");
  EXPECT_FALSE(rows[0].selected);
  EXPECT_EQ(rows[1].text, "Two");
  EXPECT_FALSE(rows[1].hasValue);
  EXPECT_TRUE(rows[1].selected);
  // The native list must agree with the SELECTED flags parsed above.
  EXPECT_FALSE(xvt_list_is_sel(o->nativeControl, 0));
  EXPECT_TRUE(xvt_list_is_sel(o->nativeControl, 1));
}

TEST_F(FormsTest, ControlIdsGrowAndAreNotReused) {
  View* v = Show("<FORM><INPUT NAME=a><INPUT NAME=b></FORM>");
  vpara* form = FirstForm(v->vparaRoot);
  ASSERT_EQ(form->objectCount, 2);
  // The exact numbers hold only while no control was numbered before this page's.
  EXPECT_EQ(form->objects[0].controlId, 1000);
  EXPECT_EQ(form->objects[1].controlId, 1001);
  ViewFreeLayout(v);
  ViewRelayout(v);
  form = FirstForm(v->vparaRoot);
  ASSERT_EQ(form->objectCount, 2);
  // The second layout goes on counting instead of starting again at 1000, so a number kept from a
  // freed control cannot match a new one.
  EXPECT_GE(form->objects[0].controlId, 1002);
}

TEST_F(FormsTest, PrintedViewDrawsPictureOfLiveControl) {
  View* v = Show("<FORM><INPUT TYPE=checkbox NAME=c CHECKED><INPUT NAME=t VALUE=hello></FORM>");
  InlineObject* live = Field(FirstForm(v->vparaRoot), "t");
  ASSERT_NE(live, nullptr);
  // A second view of the page laid out as a printed page at twice the scale.
  View* p = ViewNew(nullptr);
  // Both views share one document, which lets the printed layout find the live controls of the
  // same fields.
  p->doc = v->doc;
  p->topState = new TopWindowState();
  XvtWindow pix = xvtk_pmap_create(NULL_WIN, 1, 1200, 800, 0);
  page_render::UsePane(p, pix, 1200, 800);
  p->printScaleX = p->printScaleY = 2;
  // Set together with the scale before the layout runs, since the layout decides between a live
  // control and a picture.
  p->layoutFlags |= kLayoutPrintMode;
  ViewRelayout(p);
  vpara* form = FirstForm(p->vparaRoot);
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->objectCount, 2);
  for (int i = 0; i < 2; ++i) {
    InlineObject& o = form->objects[i];
    EXPECT_EQ(o.kind, kObjPicture);
    EXPECT_EQ(o.nativeControl, NULL_WIN);
    ASSERT_NE(o.controlPicture, nullptr);
    short w = 0, h = 0;
    xvt_image_get_dimensions(o.controlPicture, &w, &h);
    InlineObject* src = &FirstForm(v->vparaRoot)->objects[i];
    EXPECT_EQ(w, 2 * (src->width - 6));
    EXPECT_EQ(h, 2 * (src->height - 6));
    // The picture is scaled but the margin is not: a live object 19 wide holds a control of 13,
    // giving a picture of 26 and an object of 32.
    EXPECT_EQ(o.width, 2 * (src->width - 6) + 6);
  }
  // The kind is now a picture, so shownKind keeps what the field was.
  EXPECT_EQ(form->objects[0].shownKind, kObjCheckbox);
  EXPECT_STREQ(form->objects[0].value, "on");
  ViewFreeLayout(p);
  // The document still belongs to the first view, so it is detached before this view is freed, and
  // only after the layout made from it is gone.
  p->doc = nullptr;
  delete p->topState;
  ViewFree(p);
  xvt_vobj_destroy(pix);
}

}  // namespace
