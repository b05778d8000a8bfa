// The string table holds the numbered texts exactly as the program shows them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "resources/res.h"

namespace {

// Checks the string table through its two ways in: ResStringText, which hands out the text with
// its length, and xvt_res_get_str, which copies it into the caller's buffer. A table of sample ids
// and texts is compared exactly, and the other tests cover cutting to the buffer size, unknown
// ids, unusable buffers and the order of the id list. The tests share no state, so each can run
// alone.
struct StringCase {
  long id;
  const char* text;
};

// A sample across the table: messages with printf precisions, texts with
// double blanks, "~" mnemonics, a tab, the status texts, labels, style names.
const StringCase kStrings[] = {
    {1, "Security for %s"},
    {11, "Cancel"},
    {21, "done: "},
    {23, "Save %.130s as..."},
    {25, "NewName"},
    {29, "This file %.130s already exists, save anyway?"},
    {35, "Is this a text file?"},
    {39, "You do not have write access to %.130s, try again?"},
    {43, "HTTP 204 No Response"},
    {45, "*save results*"},
    {47, "Saved"},
    {49, "Save failed"},
    {51, "Don't Save"},
    {57, "Delete"},
    {67, "Insert inlined images along with the page?"},
    {69, "Loading MiniWeb..."},
    {83, "Cannot open MiniWeb"},
    {101, "Wrap / Find"},
    {103, "Search: "},
    {105, "Not Found: "},
    {107, "There is already a field with that name in the form."},
    {117, "There is an illegal digit in Display Size field."},
    {123, "There is an illegal digit in Column field."},
    {137, "Found %.40s.  Searching for more links..."},
    {151, "Too many changes made to page; link can not be found."},
    {153, "Loading %s ..."},
    {161, "Cannot reload file: %s"},
    {189, "The icon name must refer to an image file on your local system."},
    {195, "No write access to preferences."},
    {199, "Normal"},
    {221, "BoldItalicDash"},
    {227, "Hdg 1"},
    {237, "Hdg 6"},
    {239, "Lineprinter Listing"},
    {249, "Link Cached Anchor"},
    {273, "Cannot open %.100s for reading a style."},
    {275, "%.60s does not contain a style."},
    {299, "red"},
    {303, "blue"},
    {327, "Follow Link..."},
    {335, "This is temporarily locked."},
    {337, "This is not a normal page."},
    {349, "This page is temporarily locked, you may not change it now."},
    {359, "%.100s has been modified, save it?"},
    {369, "This is not set up for the current printer."},
    {371, "Aborted"},
    {375, "Do you want all list entries, in the list after the selection, moved from the list?"},
    {377, "The entire selection must be within one list item,  heading, or paragraph."},
    {385, "The selection includes a link; inserting an anchor will destroy it. Proceed?"},
    {395, "Warning: This operation cannot be undone.  Proceed anyway?"},
    {401, "Para Breaks"},
    {403, "Text file format?"},
    {411, "Insert Image"},
    {417, "File to link to..."},
    {419, "File %.100s already exists, save anyway?"},
    {423, "%.80s is already open, specify a different name."},
    {431, "Text without linebreaks"},
    {447, "This is not a valid image file."},
    {457, "%.80s features, not supported by %s, have been ignored."},
    {471, "This selection is too big, try only the last paragraph."},
    {477, "MiniWeb"},
    {521, "This title already exists, (%.100s)."},
    {527, "Enter a number between 0 and 255 into each Name Server field."},
    {537, "This form already has a field with this name (%.20s,%.20s).  Change it?"},
    {539, "This form already has a field with this name (%.30s).  Change it?"},
    {557, "%.130s is not a valid name, replace it with"},
    {559, "The MiniWeb %.130s is empty. Delete it?"},
    {567, "Ope~n"},
    {569, "Anchor"},
    {575, "Describe Page"},
    {581, "Save As"},
    {585, "Cannot Delete %.100s."},
    {587, "Cannot"},
    {591, "Location"},
    {595, "This page has not been saved to a user defined name. Please save it."},
    {599, "Remove For~mat"},
    {607, "Remove Paragraph For~mat"},
    {609, "E~xit Heading Format"},
    {615, "E~xit Paragraph Format"},
    {617, "Nothing is selected. Select the first element?"},
    {619, "Too many items selected. Deselect all but the first?"},
    {621, "History"},
    {623, "Hotlist"},
    {627, "Show ~Border"},
    {629, "Hide ~Border"},
    {631, "Created"},
    {637, "Headings cannot be put inside a preformatted paragraph, or address."},
    {639, "Lists may not be put inside a heading, preformatted paragraph or quote."},
    {645, "Please select a server on which to describe this MiniWeb."},
    {651, "Server Administration"},
    {661, "Directory:"},
    {663, "Can't create directory %.100s"},
    {669, "OK"},
    {671, "E~xit Format\tCtrl+M"},
    {679, "Co~py"},
    {681, "To"},
    {683, "Strikethrough"},
    {693, "Changebars"},
    {695, "Choose Icon File"},
    {699, "Division"},
    {701, "Insert Java Class"},
};

// The texts are compared byte for byte, so double blanks, tabs, "~" marks and printf fields in the
// table must stay as they are. Ids that are not in the sample are not checked here.
TEST(ResStrings, EveryQuotedTextIsThereExactly) {
  for (const StringCase& c : kStrings) {
    size_t len = 0;
    const char* text = ResStringText(c.id, &len);
    // A missing id ends the test at once, because the next line builds a string from the pointer.
    // A text that merely differs is reported and the loop goes on.
    ASSERT_NE(text, nullptr) << "string " << c.id;
    // Building the string from pointer and length checks the length as well: one that is too long
    // or too short makes the comparison fail even if the characters before the terminator are
    // right.
    EXPECT_EQ(std::string(text, len), c.text) << "string " << c.id;
  }
}

TEST(ResStrings, BusyStripFrameWidthReadsAsANumber) {
  char buf[16];
  ASSERT_NE(xvt_res_get_str(703, buf, sizeof buf), nullptr);
  short width = 0;
  // The number is stored as text in the table, so it has to be parsed. sscanf returns 1 only if a
  // number could be read, and until then width stays 0.
  ASSERT_EQ(std::sscanf(buf, "%hd", &width), 1);
  EXPECT_GT(width, 0);
}

TEST(ResStrings, CopyIsCutToTheBufferAndAlwaysTerminated) {
  char buf[41];
  // The filler makes it visible which bytes the copy has touched.
  std::memset(buf, 'x', sizeof buf);
  // The size counts the terminator: 11 bytes hold the ten characters "Do you wan" and a zero in
  // buf[10], so buf[11] must still hold the filler.
  ASSERT_EQ(xvt_res_get_str(375, buf, 11), buf);
  EXPECT_STREQ(buf, "Do you wan");
  EXPECT_EQ(buf[11], 'x');  // nothing written past the size given

  // A size of 1 leaves room for the terminator alone. That still counts as success and returns the
  // buffer, unlike a size of 0.
  ASSERT_EQ(xvt_res_get_str(11, buf, 1), buf);
  EXPECT_STREQ(buf, "");
}

TEST(ResStrings, UnknownIdsAndBadBuffersGiveNull) {
  char buf[8] = "junk";
  // For an unknown id the buffer is emptied as well, so a caller that ignores the null result does
  // not show what was in it before.
  EXPECT_EQ(xvt_res_get_str(2, buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "");
  // Id 11 exists, as the test above shows, so here the null can only come from the zero size, and
  // on the next line from the null buffer.
  EXPECT_EQ(xvt_res_get_str(11, buf, 0), nullptr);
  EXPECT_EQ(xvt_res_get_str(11, nullptr, 8), nullptr);
  EXPECT_EQ(ResStringText(-1), nullptr);
}

TEST(ResStrings, IdsAreListedInOrder) {
  std::vector<long> ids = ResStringIds();
  // Without this check an empty list would pass, as the loop below would have nothing to compare.
  ASSERT_FALSE(ids.empty());
  // Strictly smaller, so an id that is listed twice fails as well as one out of order.
  for (size_t k = 1; k < ids.size(); ++k) EXPECT_LT(ids[k - 1], ids[k]);
}

}  // namespace
