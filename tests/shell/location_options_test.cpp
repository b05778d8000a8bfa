// The chooser's options dialogs on the offscreen toolkit: the rows each
// lists, what OK stores and Cancel leaves, the extension fixer on the
// chooser's path field, the image format guess and the controls that follow
// the image format, and the dialogs asked without a chooser.
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "document/page.h"
#include "document/services.h"
#include "miniweb/miniweb.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/testing/xvt_test.h"
#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_dlg.h"
#include "shell/location_chooser.h"
#include "shell/location_options.h"
#include "shell/pagewin.h"
#include "shell/save_cmds.h"
#include "shell_harness.h"
#include "transfer/input_filter.h"

namespace {

// The same number means different controls in different dialogs: 4 is the chooser's Cancel button
// but the format list of most options dialogs, so an id is only usable with the dialog it belongs
// to.
enum : short { kOk = 1, kCancel = 2, kOptions = 6, kPath = 9, kChooserCancel = 4 };

// The toolkit's modal hook takes a plain function, so lambdas with captures go through this
// variable. They capture locals of a running test, which is why it must be emptied before the next
// one starts.
std::function<void(XvtWindow)> script;
void RunScript(XvtWindow dlg) {
  if (script) script(dlg);
}

XvtWindow Ctl(XvtWindow dlg, short id) { return xvt_win_get_ctl(dlg, id); }

std::string Title(XvtWindow w) {
  char buf[1000] = {};
  xvt_vobj_get_title(w, buf, sizeof buf);
  return buf;
}

// A row that cannot be read is kept as an empty string, so positions in the result still match the
// list's row numbers.
std::vector<std::string> Rows(XvtWindow list) {
  std::vector<std::string> out;
  char buf[1000];
  for (int i = 0, n = xvt_list_count_all(list); i < n; ++i)
    out.push_back(xvt_list_get_elt(list, i, buf, sizeof buf) ? buf : "");
  return out;
}

// Only fills the callback argument: the choosers opened with it in these tests are all closed with
// Cancel.
int Choose(void*, const char*, LocationRequest*) { return 1; }

MiniWebDoc shortWeb{};
// Takes the place of the service that finds the MiniWeb a URL lies in. A path with "/short/" in it
// belongs to shortWeb; any other gets null, meaning no MiniWeb.
MiniWebDoc* ShortWebHolding(const char* url) {
  return std::string(url).find("/short/") != std::string::npos ? &shortWeb : nullptr;
}

// Pages and images number their formats separately, so the image flag decides what a number means:
// format 1 turns "/d/page.html" into "/d/page.txt" but "/d/pic.gif" into "/d/pic.jpeg". An
// extension that already suits the format is kept unless the web wants short names: ".jpg" stays
// for JPEG, while ".jpeg" becomes ".jpg" there.
TEST(LocationOptions, ANamesExtensionFollowsTheFormat) {
  struct Case {
    std::string name;
    int format;
    bool image, shortNames;
    std::string fixed;
  };
  const Case cases[] = {
      {"/d/page.html", 2, false, false, "/d/page.txt"},
      {"/d/page.html", 1, false, false, "/d/page.txt"},
      {"/d/page.txt", 0, false, false, "/d/page.html"},
      {"/d/page.txt", 0, false, true, "/d/page.htm"},
      {"/d/page.html", 0, false, true, "/d/page.htm"},   // ".html" is too long to stay in a short-named web
      {"/d/page.htm", 0, false, false, "/d/page.htm"},    // a short page extension stays
      {"/d/page.html", 0, false, false, "/d/page.html"},
      {"/d/a.b.html", 3, false, false, "/d/a.java"},      // from the first dot of the last component
      {"/d.x/page", 4, false, false, "/d.x/page.rtf"},    // a dot in a folder is no extension
      {"/d/page.html", 7, false, false, "/d/page.html"},  // a filter's format keeps the name
      {"/d/", 2, false, false, "/d/"},
      {"/d/pic.gif", 1, true, false, "/d/pic.jpeg"},
      {"/d/pic.gif", 1, true, true, "/d/pic.jpg"},
      {"/d/pic.jpg", 1, true, false, "/d/pic.jpg"},
      {"/d/pic.jpeg", 1, true, true, "/d/pic.jpg"},
      {"/d/pic", 0, true, false, "/d/pic.gif"},
      {"/d/pic.jpg", 2, true, false, "/d/pic.png"},
      {"/d/pic.jpg", 3, true, false, "/d/pic.bmp"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LocationNameForFormat(c.name, c.format, c.image, c.shortNames), c.fixed)
        << c.name << " " << c.format << (c.image ? " image" : "");
}

// A known image extension decides first; without one the image's colours do, JPEG for true colour
// and GIF otherwise. "/d/p.html" has an extension, but not an image's, so with true colour it
// still gives JPEG.
TEST(LocationOptions, AnImageFormatIsGuessedFromTheNameOrTheImage) {
  struct Case {
    const char* path;
    bool trueColour;
    int32_t format;
    bool progressive;
  };
  const Case cases[] = {
      {"/d/p.jpg", false, kImageJpeg, false}, {"/d/p.png", true, kImagePng, true},
      {"/d/p.gif", true, kImageGif, true},    {"/d/p.bmp", false, kImageBmp, false},
      {"/d/p", true, kImageJpeg, false},      {"/d/p", false, kImageGif, true},
      {"/d/p.html", true, kImageJpeg, false},
  };
  for (const Case& c : cases) {
    LocationRequest r;
    // -1 stands for a format not chosen yet; the guess replaces only that.
    r.format = -1;
    r.trueColour = c.trueColour;
    // The flag starts as the opposite of what is expected, so a guess that left it alone would
    // fail in each case.
    r.flags = c.progressive ? 0 : kLocProgressive;
    EXPECT_EQ(ImageSaveFormatGuess(&r, c.path), c.format) << c.path;
    EXPECT_EQ((r.flags & kLocProgressive) != 0, c.progressive) << c.path;
  }
  // A chosen format stays.
  LocationRequest r;
  r.format = kImagePng;
  EXPECT_EQ(ImageSaveFormatGuess(&r, "/d/p.jpg"), kImagePng);
}

// Drives a chooser and the options dialogs opened from it through one modal script. Tests set
// inOptions for the options dialogs and hand RunChooser the steps for the chooser itself.
class OptionsRun : public ShellRun {
 protected:
  void SetUp() override {
    ShellRun::SetUp();
    LocationChooserReset();
    xvt_dlg_set_modal_script(RunScript);
    dir = userDir + "/site";
    mkdir(dir.c_str(), 0755);
    Start({});
    // Taken after Start, so TearDown puts back whatever service the running shell had.
    saved = DocServicesGet().miniWebContaining;
  }
  // Runs even when an ASSERT ended the test early, so the replaced service, the script with its
  // dead captures and the filter table do not reach the next test.
  void TearDown() override {
    DocServicesGet().miniWebContaining = saved;
    xvt_dlg_set_modal_script(nullptr);
    script = nullptr;
    LocationChooserReset();
    InputFilterTableSet({});
    ShellRun::TearDown();
  }
  // Runs a modal chooser of `kind` on `start`; `inChooser` runs in it, and
  // `inOptions` in every options dialog its Options button opens.
  void RunChooser(int32_t kind, const std::string& start, const std::function<void(XvtWindow)>& inChooser,
                  void* owner = nullptr) {
    // The script is entered again while it runs: inChooser clicks Options, which opens a second
    // modal dialog and calls the same lambda for it. Only a chooser has a LocationRequest, so a
    // null request marks an options dialog and sends it to inOptions.
    script = [&, inChooser](XvtWindow d) {
      if (LocationDlgRequest(d)) {
        chooser = d;
        request = LocationDlgRequest(d);
        inChooser(d);
        // Cancel ends the modal chooser, and with it LocationDlgOpen, without accepting the path.
        // Results therefore have to be copied out inside inChooser.
        xvt_test_ctl_click(Ctl(d, kChooserCancel));
        return;
      }
      if (inOptions) inOptions(d);
    };
    char path[1000];
    snprintf(path, sizeof path, "%s", start.c_str());
    LocationDlgOpen(owner, 553, path, sizeof path, kind, Choose, nullptr);
  }
  // Returns once the script has closed the options dialog, so the path field and the request can
  // be read straight after it. Works only inside inChooser, where chooser is set.
  void Options() { xvt_test_ctl_click(Ctl(chooser, kOptions)); }
  std::string dir;
  XvtWindow chooser = NULL_WIN;
  // The open chooser's request, set by the script before inChooser runs; not to be used after the
  // chooser has closed.
  LocationRequest* request = nullptr;
  std::function<void(XvtWindow)> inOptions;
  MiniWebDoc* (*saved)(const char*) = nullptr;
};

TEST_F(OptionsRun, SaveAsOptionsChooseTheFormatAndFixTheTypedName) {
  // Adds a sixth row, "Word", after the five built-in ones, which gives it row and format 5.
  SaveAsFiltersSet({{"Word", "toword"}});
  struct Step {
    int row;        // -1: Cancel
    bool toggleLinks;
    std::string path;
    int format;
  };
  // All steps run in one chooser, so each starts from the path and format the step before left:
  // page.html, page.txt, page.html, page.rtf, and then page.rtf twice more.
  const Step steps[] = {
      {2, false, "/page.txt", 2},    // Text: the ".html" becomes ".txt"
      {0, true, "/page.html", 0},    // HTML again
      {4, false, "/page.rtf", 4},
      {-1, true, "/page.rtf", 4},    // Cancel stores nothing, links included
      {5, false, "/page.rtf", 5},    // a filter's row keeps the name
  };
  std::vector<std::string> rows;
  std::vector<bool> imageShown;
  std::vector<std::string> paths;
  std::vector<int> formats;
  std::vector<bool> linksFull;
  // Each options dialog: pick the row (Cancel after picking Text without
  // linebreaks), maybe toggle a check box.
  size_t step = 0;
  // Called once for each options dialog; step moves on with each call and so keeps pace with the
  // loop in the chooser below.
  inOptions = [&](XvtWindow o) {
    const Step& s = steps[step++];
    if (rows.empty()) rows = Rows(Ctl(o, 4));
    if (s.row >= 0) xvt_test_ctl_click_row(Ctl(o, 4), s.row);
    else xvt_test_ctl_click_row(Ctl(o, 4), 1);
    // Read after the row click and before OK, as the visible controls depend on the row selected
    // at that moment.
    imageShown.push_back(xvt_vobj_is_visible(Ctl(o, 5)) && xvt_vobj_is_visible(Ctl(o, 8)));
    if (s.toggleLinks) xvt_test_ctl_click(Ctl(o, 8));
    xvt_test_ctl_click(Ctl(o, s.row >= 0 ? kOk : kCancel));
  };
  RunChooser(kLocSaveAs, dir + "/page.html", [&](XvtWindow d) {
    for (size_t i = 0; i < std::size(steps); ++i) {
      Options();
      // Cutting off the folder leaves "/page.txt" and the like, the form the steps are written in.
      paths.push_back(Title(Ctl(d, kPath)).substr(dir.size()));
      formats.push_back(request->format);
      linksFull.push_back(request->flags & kLocFullUrls);
    }
  });
  EXPECT_EQ(rows, (std::vector<std::string>{"HTML", "Text without linebreaks", "Text", "Java", "Rich Text Format",
                                            "Word"}));
  ASSERT_EQ(paths.size(), std::size(steps));
  const bool startLinks = true;  // a page Save As starts with full URLs
  bool links = startLinks;
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(paths[i], steps[i].path) << i;
    EXPECT_EQ(formats[i], steps[i].format) << i;
    // Works out the expected links setting alongside: it starts on, goes off at step 1, and the
    // toggle in step 3 does not count because that dialog is cancelled.
    if (steps[i].row >= 0 && steps[i].toggleLinks) links = !links;
    EXPECT_EQ(linksFull[i], links) << i;
    // The image and link controls show only while HTML is selected.
    EXPECT_EQ(imageShown[i], steps[i].row == 0) << i;
  }
  SaveAsFiltersSet({});
}

TEST_F(OptionsRun, HtmlInAShortNamedMiniWebGivesHtm) {
  // From here the extension fixer sees the test's own MiniWeb; TearDown restores the real lookup.
  DocServicesGet().miniWebContaining = ShortWebHolding;
  shortWeb.nameType = 0;
  inOptions = [&](XvtWindow o) {
    xvt_test_ctl_click_row(Ctl(o, 4), 0);
    xvt_test_ctl_click(Ctl(o, kOk));
  };
  std::vector<std::string> paths;
  // The start folders have to exist: a Save As chooser that cannot list its folder moves to the
  // working directory, and the path would no longer begin with dir.
  mkdir((dir + "/short").c_str(), 0755);
  mkdir((dir + "/long").c_str(), 0755);
  for (const std::string start : {"/short/page.txt", "/long/page.txt"}) {
    RunChooser(kLocSaveAs, dir + start, [&](XvtWindow d) {
      Options();
      paths.push_back(Title(Ctl(d, kPath)).substr(dir.size()));
    });
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"/short/page.htm", "/long/page.html"}));
  // An import keeps its name: the fixer leaves kinds 2 and 11 alone.
  RunChooser(kLocImport, dir + "/long/page.txt", [&](XvtWindow d) {
    Options();
    paths.push_back(Title(Ctl(d, kPath)).substr(dir.size()));
  });
  EXPECT_EQ(paths.back(), "/long/page.txt");
}

// In the image list the row number equals the format value, so one constant serves both for the
// row to click and the format to expect.
TEST_F(OptionsRun, ImageOptionsFollowTheImageAndTheFormat) {
  struct Case {
    bool trueColour;
    std::string start;
    int row;          // the row clicked, -1 none
    const char* quality;  // typed into the field, nullptr none
    int selected;     // the row shown first
    bool ditherOn, qualityOn, progressiveOn;  // enabled after the click
    std::string path;
    int32_t format, storedQuality;
    bool progressive;
  };
  // Clicking another format leaves the progressive setting from the guess alone: "/pic.jpg" starts
  // with it off and stays off as GIF, "/pic.gif" starts with it on and stays on as JPEG. Dithering
  // is enabled only for a true-colour image going to GIF, quality only for JPEG, and 75 is stored
  // when no quality is typed.
  const Case cases[] = {
      {true, "/pic", -1, "85", kImageJpeg, false, true, true, "/pic.jpeg", kImageJpeg, 85, false},
      {false, "/pic", -1, nullptr, kImageGif, false, false, true, "/pic.gif", kImageGif, 75, true},
      {true, "/pic.jpg", kImageGif, nullptr, kImageJpeg, true, false, true, "/pic.gif", kImageGif, 75, false},
      {true, "/pic.png", kImageBmp, nullptr, kImagePng, false, false, false, "/pic.bmp", kImageBmp, 75, false},
      {true, "/pic.gif", kImageJpeg, "9x", kImageGif, false, true, true, "/pic.jpeg", kImageJpeg, 9, true},
  };
  for (const Case& c : cases) {
    // The -2 here and for format below is no row and no format, so the checks fail if the options
    // dialog never opened.
    int selected = -2;
    bool dither = false, quality = false, progressive = false;
    int beeps = 0;
    inOptions = [&](XvtWindow o) {
      selected = xvt_list_get_sel_index(Ctl(o, 4));
      if (c.row >= 0) xvt_test_ctl_click_row(Ctl(o, 4), c.row);
      if (c.quality) {
        // The beep count keeps running across cases, so only the difference belongs to this
        // typing. For "9x" the 9 is taken and the x refused with a beep, which leaves quality 9.
        const int before = xvt_test_beep_count();
        xvt_vobj_set_title(Ctl(o, 8), "");
        xvt_test_ctl_type(Ctl(o, 8), c.quality);
        beeps = xvt_test_beep_count() - before;
      }
      dither = xvt_vobj_is_enabled(Ctl(o, 9));
      quality = xvt_vobj_is_enabled(Ctl(o, 8));
      progressive = xvt_vobj_is_enabled(Ctl(o, 6));
      xvt_test_ctl_click(Ctl(o, kOk));
    };
    // Passed as the chooser's owner, from which the request learns whether the image is true
    // colour. It lives until RunChooser returns, as the chooser needs.
    ImageSaveOwner image;
    image.trueColour = c.trueColour;
    std::string path;
    int32_t format = -2, storedQuality = 0;
    bool prog = false;
    RunChooser(kLocImageSaveAs, dir + c.start, [&](XvtWindow d) {
      Options();
      path = Title(Ctl(d, kPath)).substr(dir.size());
      format = request->format;
      storedQuality = request->quality;
      prog = request->flags & kLocProgressive;
    }, &image);
    EXPECT_EQ(selected, c.selected) << c.start;
    EXPECT_EQ(dither, c.ditherOn) << c.start;
    EXPECT_EQ(quality, c.qualityOn) << c.start;
    EXPECT_EQ(progressive, c.progressiveOn) << c.start;
    EXPECT_EQ(path, c.path) << c.start;
    EXPECT_EQ(format, c.format) << c.start;
    EXPECT_EQ(storedQuality, c.storedQuality) << c.start;
    EXPECT_EQ(prog, c.progressive) << c.start;
    if (c.quality && std::string(c.quality).find('x') != std::string::npos) {
      EXPECT_GE(beeps, 1) << c.start;
    }
  }
}

TEST_F(OptionsRun, FileFormatOfOpenListsTheInputFilters) {
  InputFilterTableSet({{"Word Document", "fromword"}});
  struct Step {
    int row;
    int32_t format;
  };
  // The stored format is not the row number: Text in row 2 is stored as 3, the first filter in row
  // 3 as 16, HTML in row 1 as 1.
  const Step steps[] = {{2, 3}, {3, 16}, {1, 1}};
  std::vector<std::string> rows;
  std::vector<int> shown;
  size_t step = 0;
  inOptions = [&](XvtWindow o) {
    rows = Rows(Ctl(o, 4));
    shown.push_back(xvt_list_get_sel_index(Ctl(o, 4)));
    xvt_test_ctl_click_row(Ctl(o, 4), steps[step++].row);
    xvt_test_ctl_click(Ctl(o, kOk));
  };
  char path[1000];
  snprintf(path, sizeof path, "%s/", dir.c_str());
  // The Open chooser is modeless: the call returns 1 with the dialog still up, so RunChooser does
  // not fit and the test clicks from outside. Only the options dialogs reach the script.
  ASSERT_EQ(LocationDlgOpen(nullptr, 361, path, sizeof path, kLocOpen, Choose, nullptr), 1);
  XvtWindow d = LocationDlgOf(kLocOpen);
  ASSERT_NE(d, NULL_WIN);
  LocationRequest* r = LocationDlgRequest(d);
  script = [&](XvtWindow o) { inOptions(o); };
  std::vector<int32_t> formats;
  for (size_t i = 0; i < std::size(steps); ++i) {
    xvt_test_ctl_click(Ctl(d, kOptions));
    xvt_test_step();
    formats.push_back(r->format);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"Default", "HTML", "Text", "Word Document"}));
  EXPECT_EQ(formats, (std::vector<int32_t>{3, 16, 1}));
  // Each dialog shows the stored format's row: 0 first, Text's 3 as row 2,
  // the filter's 16 as row 3.
  EXPECT_EQ(shown, (std::vector<int>{0, 2, 3}));
  // No script closes a modeless chooser, so the test does it and steps once to let the click take
  // effect.
  xvt_test_ctl_click(Ctl(d, kChooserCancel));
  xvt_test_step();
}

// File > Open fetches the chosen page as the File Format says: Default by
// its type (an HTML page is laid out), Text shows its source as text, HTML
// reads a text file as a page.
TEST_F(OptionsRun, OpenFetchesAsTheChosenFileFormat) {
  struct Case {
    const char* name;
    const char* text;
    int row;  // of the File Format list; -1: not opened
    bool plain;
  } cases[] = {
      {"a.html", "<TITLE>A</TITLE><P>one</P>", -1, false},
      {"b.html", "<TITLE>B</TITLE><P>two</P>", 2, true},
      {"c.txt", "<TITLE>C</TITLE><P>three</P>", 1, false},
      {"d.txt", "<TITLE>D</TITLE><P>four</P>", 0, true},
  };
  // Row -1 leaves the options dialog unopened and row 0 picks Default in it; both go by the file's
  // type, so a.html is laid out and d.txt stays plain text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    ASSERT_TRUE(xvt_fsys_write_file_atomic(path.c_str(), c.text, std::strlen(c.text)));
    CmdOpenFile();
    XvtWindow d = LocationDlgOf(kLocOpen);
    ASSERT_NE(d, NULL_WIN);
    if (c.row >= 0) {
      script = [&](XvtWindow o) {
        xvt_test_ctl_click_row(Ctl(o, 4), c.row);
        xvt_test_ctl_click(Ctl(o, kOk));
      };
      xvt_test_ctl_click(Ctl(d, kOptions));
      xvt_test_step();
    }
    xvt_vobj_set_title(Ctl(d, kPath), "");
    xvt_test_ctl_type(Ctl(d, kPath), path.c_str());
    xvt_test_step();
    xvt_test_ctl_click(Ctl(d, 3));  // Open
    xvt_test_step();
    EXPECT_EQ(LocationDlgOf(kLocOpen), NULL_WIN);
    DocInfo* doc = nullptr;
    // The page may land in any window, so all are searched for its URL. A document still loading
    // is passed over, since the plain-text flag is checked right after the wait.
    ASSERT_TRUE(TickUntil([&] {
      for (PageWindow* pw : PageWindows())
        if (pw->view && pw->view->doc && pw->view->doc->url && path == pw->view->doc->url &&
            !(pw->view->doc->flags & kDocLoading))
          doc = pw->view->doc;
      return doc != nullptr;
    }));
    EXPECT_EQ((doc->flags2 & kDoc2PlainText) != 0, c.plain);
  }
}

TEST_F(OptionsRun, OptionsAskedWithoutAChooser) {
  // Save options: only HTML, mode Relative, links relative, applets full.
  std::vector<std::string> rows;
  // Each starts as the opposite of what is expected, so a script that never ran would fail the
  // checks.
  bool relative = false, links = true, applets = false;
  script = [&](XvtWindow o) {
    rows = Rows(Ctl(o, 4));
    relative = xvt_ctl_is_checked(Ctl(o, 6));
    links = xvt_ctl_is_checked(Ctl(o, 8));
    applets = xvt_ctl_is_checked(Ctl(o, 11));
    xvt_test_ctl_click(Ctl(o, 7));   // All
    xvt_test_ctl_click(Ctl(o, 8));   // links to full URLs
    xvt_test_ctl_click(Ctl(o, kOk));
  };
  bool linksFull = false, appletsFull = false;
  // The script runs inside this call. On OK the return value is the mode chosen, here 2 for All;
  // on Cancel it is -1. The two bools receive the link and applet settings.
  EXPECT_EQ(SaveOptionsAsk(&linksFull, &appletsFull), 2);
  EXPECT_EQ(rows, std::vector<std::string>{"HTML"});
  EXPECT_TRUE(relative);
  EXPECT_FALSE(links);
  EXPECT_TRUE(applets);
  EXPECT_TRUE(linksFull);
  EXPECT_TRUE(appletsFull);
  script = [&](XvtWindow o) { xvt_test_ctl_click(Ctl(o, kCancel)); };
  EXPECT_EQ(SaveOptionsAsk(&linksFull, &appletsFull), -1);
  // MiniWeb save options: links relative, sub-webs saved.
  bool subWebs = false;
  // The boxes are read before they are clicked, so links and subWebs hold the dialog's starting
  // state and the return value reflects the change.
  script = [&](XvtWindow o) {
    links = xvt_ctl_is_checked(Ctl(o, 3));
    subWebs = xvt_ctl_is_checked(Ctl(o, 4));
    xvt_test_ctl_click(Ctl(o, 4));
    xvt_test_ctl_click(Ctl(o, kOk));
  };
  // Returns 0 because the script cleared the sub-webs box. linksFull is still true from the Save
  // options above, so finding it false shows that this call wrote it.
  EXPECT_EQ(MiniWebSaveOptionsAsk(&linksFull), 0);
  EXPECT_FALSE(links);
  EXPECT_TRUE(subWebs);
  EXPECT_FALSE(linksFull);
  script = [&](XvtWindow o) { xvt_test_ctl_click(Ctl(o, kCancel)); };
  EXPECT_EQ(MiniWebSaveOptionsAsk(&linksFull), -1);
  // Webize options: directories on, sub-webs off.
  bool dirs = false;
  script = [&](XvtWindow o) {
    dirs = xvt_ctl_is_checked(Ctl(o, 3));
    subWebs = xvt_ctl_is_checked(Ctl(o, 4));
    xvt_test_ctl_click(Ctl(o, 3));
    xvt_test_ctl_click(Ctl(o, 4));
    xvt_test_ctl_click(Ctl(o, kOk));
  };
  // Both boxes are clicked once, from on and off to off and on. The variables start with the
  // values the dialog starts with, so they change only if OK stores the clicks.
  bool gotDirs = true, gotSubs = false;
  EXPECT_EQ(WebizeOptionsAsk(&gotDirs, &gotSubs), 1);
  EXPECT_TRUE(dirs);
  EXPECT_FALSE(subWebs);
  EXPECT_FALSE(gotDirs);
  EXPECT_TRUE(gotSubs);
}

}  // namespace
