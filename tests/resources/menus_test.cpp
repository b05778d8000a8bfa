// Menu bars: every command number of the dispatch tables, the item texts,
// sub-menus by number, the greyed and ticked items, and the accelerators.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "resources/res.h"

namespace {

// Checks the resource menu bars as plain data, without opening a window. Each test fetches its
// bars through getBar, whose smart pointer gives them back with xvt_res_free_menu, and walks the
// item tree with findItem or collectCommands. The expected commands, texts and keys stand in
// tables that the tests loop over, while two tests check general rules on all bars that
// ResMenuBarIds lists. Pointers from findItem lead into the bar, so the bar must outlive them.
struct BarDeleter {
  void operator()(XvtMenuBar* b) const { xvt_res_free_menu(b); }
};
using BarPtr = std::unique_ptr<XvtMenuBar, BarDeleter>;

// An unknown number gives an empty pointer, for which the deleter is not run.
BarPtr getBar(long id) { return BarPtr(xvt_res_get_menu(id)); }

// Searches depth first and returns the first match, at any level. Items that open a sub-menu are
// found by their tag as well as plain commands; a separator's tag is never matched. Returns null
// when nothing fits.
const XvtMenuItem* findItem(const std::vector<XvtMenuItem>& items, short tag) {
  for (const XvtMenuItem& it : items) {
    if (!it.separator && it.tag == tag) return &it;
    if (const XvtMenuItem* f = findItem(it.children, tag)) return f;
  }
  return nullptr;
}

// Collects only items without children, since an item with children opens a sub-menu and is not
// itself a command. The multiset keeps repeated tags, which lets the caller notice a command that
// occurs twice.
void collectCommands(const std::vector<XvtMenuItem>& items, std::multiset<int>& out) {
  for (const XvtMenuItem& it : items) {
    if (it.separator) continue;
    if (it.children.empty()) out.insert(it.tag);
    else collectCommands(it.children, out);
  }
}

// Both ends are included: range(1059, 1070) gives twelve numbers. It is empty if from is greater
// than to.
std::vector<int> range(int from, int to) {
  std::vector<int> v;
  for (int k = from; k <= to; ++k) v.push_back(k);
  return v;
}

// Puts the parts one after another, so that single numbers and ranges can be mixed in one list.
std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

struct BarCase {
  long id;
  std::vector<int> commands;  // every command the window's dispatcher switches on
};

// A function and not a constant table, because range and join build the lists at run time.
std::vector<BarCase> barCases() {
  return {
      {1000, join({{1308, 1307, 1309, 1004, 1006, 1415}, range(1008, 1017), {1019, 1020, 1024, 1026, 1028},
                   range(1030, 1037), {1039, 1040, 32452, 1043, 1045, 1046, 1047, 1048, 1050, 1487, 1052}})},
      {1053, join({{1308, 1307, 1056, 1004}, range(1059, 1070),
                   {1071, 1073, 1074, 1076, 1077, 1078, 1080, 1081, 1085, 32026, 1088, 32027, 32028, 32029, 1093,
                    1094, 1096, 1097, 1099, 1100, 1102, 1104, 1105, 1107, 1108, 1484, 1110, 1111, 1113, 1115, 1117,
                    1118, 1121, 1122, 1123, 1124, 1125, 1127, 1128, 1130, 1131},
                   range(1133, 1140), {1142, 1143, 1145, 1146}, range(1148, 1163), range(1166, 1171),
                   {1173, 1174, 1175, 1177}, range(1179, 1183),
                   {1186, 1187, 1188, 1190, 1191, 1192, 1193, 1195, 1197, 1198, 1489, 1505, 1200, 1202}, range(1204, 1208),
                   {1210, 1211, 1483, 1523, 1213, 1214}, range(1217, 1220), range(1222, 1224),
                   {1226, 1228, 1230, 1231, 1232, 1233, 1235, 1237, 1238, 1240, 1241, 1488}, range(1243, 1252),
                   {1254, 1255, 1256, 1258, 1259, 1261, 1262, 1263, 32452, 1266, 1268, 1269, 1270, 1271, 1273, 1485,
                    1275}})},
      {1276, join({{1308, 1307, 1313, 1278, 1004}, range(1283, 1294),
                   {1071, 1073, 1298, 1300, 1301, 1302, 1304, 1081, 1306, 1477, 32027, 32028, 32029, 1315, 1096, 1097,
                    1099, 1100, 1322, 1324, 1325, 1326, 1327, 1329, 1331, 1332},
                   range(1334, 1338), {1340, 1341, 1342, 1344, 1346, 1228, 1349, 1351, 1353}, range(1355, 1363),
                   {1365, 1367, 1368, 32452, 1371}, range(1373, 1376), {1378, 1486, 1380}})},
      {1381, {1383, 1490, 1073, 1071, 1388, 1081, 1391, 1393, 32026, 1088, 32027, 32028, 32029, 1401, 1094, 1099,
              1100, 1492}},
      {1406, {1408}},
      {1413, join({{1308, 1307, 1482, 1004, 1071, 1073, 32026, 1521, 1077, 1078, 1085, 32027, 32028, 32029, 1432,
                    1433, 1094, 1255, 1391, 1254, 1509, 1088, 1514, 1081, 1117, 1518, 1436, 1438, 1439, 1440},
                   range(1442, 1445), {1447, 1490, 1233, 1235}, range(1454, 1461),
                   {1261, 1262, 32452, 1266, 1268, 1269, 1471, 1271}})},
  };
}

// The check runs one way: each listed command must be in the bar, but an item that is in the bar
// and not in the list is not reported.
TEST(ResMenus, EveryDispatchedCommandIsAnItemOfItsBarOnce) {
  for (const BarCase& c : barCases()) {
    BarPtr bar = getBar(c.id);
    ASSERT_TRUE(bar) << "menu bar " << c.id;
    EXPECT_EQ(bar->id, c.id);
    std::multiset<int> have;
    collectCommands(bar->menus, have);
    // A count of 0 means the command is missing, 2 that two items send it. EXPECT carries on, so
    // one run names every such command.
    for (int cmd : c.commands) EXPECT_EQ(have.count(cmd), 1u) << "menu bar " << c.id << " command " << cmd;
  }
}

struct TextCase {
  long bar;
  short tag;
  const char* text;
};

// The texts are compared whole, with the & before the menu letter and the key hint, which follows
// a tab in some items and blanks in others. A tag alone does not fix the text: 1117 is "E&xit
// Format" in bar 1053 and "&Animate" in bar 1413, so each case names its bar.
const TextCase kTexts[] = {
    {1053, 1308, "&New Page\tCtrl+N"},
    {1053, 1307, "New &MiniWeb\tShift+Ctrl+N"},
    {1053, 1071, "&Close\tCtrl+Q"},
    {1053, 1096, "Copy &URL of Page\tShift+Ctrl+C"},
    {1053, 1105, "Forced Line &Break\tShift+Return"},
    {1053, 1117, "E&xit Format\tCtrl+M"},
    {1053, 1125, "Fi&xed Pitch\tShift+Ctrl+J"},
    {1053, 1148, "Black"},
    {1053, 1163, "Silver"},
    {1053, 1166, "Hdg &1\tCtrl+1"},
    {1053, 1171, "Hdg &6\tCtrl+6"},
    {1053, 1193, "Show &Border"},
    {1053, 1220, "B&aseline"},
    {1053, 1248, "Sa&ve As Filters..."},
    {1053, 1255, "&Forward     Ctrl+F"},
    {1053, 1256, "&Stop   Shift+Ctrl+S"},
    {1053, 1275, "&About Dunmarq..."},
    {1053, 1484, "E-mail Link..."},
    {1000, 1033, "Ext&ensions/MIME..."},
    {1000, 1050, "S&how Tool Tips..."},
    {1276, 1096, "Copy &URL of MiniWeb\tShift+Ctrl+C"},
    {1276, 1331, "Clean Up\tCtrl+W"},
    {1276, 1340, "Zoom &In\tCtrl+E"},
    {1276, 1360, "Sa&ve As Filters..."},
    {1276, 1365, "&Stop   Shift+Ctrl+S"},
    {1381, 1073, "&Save As..."},
    {1381, 1094, "Select &All\tCtrl+A"},
    {1381, 1492, "Goto Line..."},
    {1406, 1408, "E&xit"},
    {1413, 1073, "&Save Map\tCtrl+S"},
    {1413, 32026, "Save &Image As...\tCtrl+Z"},
    {1413, 1521, "Save &Frame As...\tShift+Ctrl+Z"},
    {1413, 1391, "&Remove Frame\tCtrl+K"},
    {1413, 1117, "&Animate\tCtrl+M"},
};

TEST(ResMenus, ItemTextsAreThoseOfTheDispatchTables) {
  for (const TextCase& c : kTexts) {
    BarPtr bar = getBar(c.bar);
    ASSERT_TRUE(bar);
    const XvtMenuItem* it = findItem(bar->menus, c.tag);
    ASSERT_NE(it, nullptr) << c.bar << "/" << c.tag;
    EXPECT_EQ(it->text, c.text) << c.bar << "/" << c.tag;
  }
}

TEST(ResMenus, SubMenusCarryTheirNumbers) {
  BarPtr bar = getBar(1053);
  ASSERT_TRUE(bar);
  // These are the tags of items that open sub-menus. collectCommands leaves them out, so they are
  // checked here.
  for (short tag : {1101, 1116, 1201, 1203, 1216, 1221}) {
    const XvtMenuItem* it = findItem(bar->menus, tag);
    ASSERT_NE(it, nullptr) << tag;
    EXPECT_FALSE(it->children.empty()) << tag;
  }
  // The Alter sub-menu holds the row and column items that are enabled with it.
  const XvtMenuItem* alter = findItem(bar->menus, 1203);
  // The search starts at the children of 1203, so the same tag elsewhere in the bar would not
  // satisfy it.
  for (short tag : {1204, 1205, 1206, 1207}) EXPECT_NE(findItem(alter->children, tag), nullptr) << tag;
}

TEST(ResMenus, GreyedAndTickedItemsAsTheResourceHasThem) {
  BarPtr page = getBar(1053);
  EXPECT_FALSE(findItem(page->menus, 1248)->enabled);
  EXPECT_TRUE(findItem(page->menus, 1485)->checked);
  EXPECT_TRUE(findItem(page->menus, 1273)->enabled);
  EXPECT_FALSE(findItem(page->menus, 1273)->checked);
  BarPtr map = getBar(1413);
  for (short tag : {32027, 32028, 32029}) EXPECT_FALSE(findItem(map->menus, tag)->enabled) << tag;
}

TEST(ResMenus, TaskWindowSecondRecentEntryIs1415) {
  BarPtr bar = getBar(1000);
  const XvtMenuItem* first = findItem(bar->menus, 1006);
  ASSERT_NE(first, nullptr);
  // find the sub-menu that holds 1006 and check the order of its entries
  std::vector<short> order;
  // Looks two levels down, at the entries of each top menu, for the one whose children hold 1006,
  // and copies the tags of those children in order. A separator among them would be copied too and
  // would change the count.
  for (const XvtMenuItem& menu : bar->menus)
    for (const XvtMenuItem& sub : menu.children)
      if (findItem(sub.children, 1006))
        for (const XvtMenuItem& it : sub.children) order.push_back(it.tag);
  // Twelve entries: 1006, then 1415, then the ten from 1008 to 1017, which puts 1017 at index 11.
  ASSERT_EQ(order.size(), 12u);
  EXPECT_EQ(order[0], 1006);
  EXPECT_EQ(order[1], 1415);
  EXPECT_EQ(order[2], 1008);
  EXPECT_EQ(order[11], 1017);
}

// The key is a capital letter or a named key such as XVT_ACCEL_KEY_RETURN; mods must match
// exactly, not just be contained.
struct AccelCase {
  long bar;
  short key;
  uint8_t mods;
  short tag;
};

// Several keys appear with and without Shift to show that these are separate commands: in bar 1053
// Control+S is 1073, and with Shift it is 1256. The F and S hints there are written with blanks or
// a tab and must both yield keys.
const AccelCase kAccels[] = {
    {1000, 'N', XVT_MOD_CONTROL, 1308},
    {1000, 'O', XVT_MOD_CONTROL, 1004},
    {1053, 'N', XVT_MOD_CONTROL | XVT_MOD_SHIFT, 1307},
    {1053, XVT_ACCEL_KEY_RETURN, XVT_MOD_SHIFT, 1105},
    {1053, 'F', XVT_MOD_CONTROL, 1255},
    {1053, 'S', XVT_MOD_CONTROL | XVT_MOD_SHIFT, 1256},
    {1053, 'S', XVT_MOD_CONTROL, 1073},
    {1053, '3', XVT_MOD_CONTROL, 1168},
    {1053, 'F', XVT_MOD_CONTROL | XVT_MOD_SHIFT, 1099},
    {1053, 'M', XVT_MOD_CONTROL, 1117},
    {1276, 'E', XVT_MOD_CONTROL, 1340},
    {1276, 'E', XVT_MOD_CONTROL | XVT_MOD_SHIFT, 1228},
    {1276, 'S', XVT_MOD_CONTROL | XVT_MOD_SHIFT, 1365},
    {1381, 'Q', XVT_MOD_CONTROL, 1071},
    {1413, 'F', XVT_MOD_CONTROL, 1255},
    {1413, 'Z', XVT_MOD_CONTROL, 32026},
    {1413, 'Z', XVT_MOD_CONTROL | XVT_MOD_SHIFT, 1521},
};

TEST(ResMenus, AcceleratorsComeFromTheItemHints) {
  for (const AccelCase& c : kAccels) {
    BarPtr bar = getBar(c.bar);
    int found = 0;
    for (const XvtAccel& a : bar->accels)
      if (a.key == c.key && a.modifiers == c.mods) {
        ++found;
        EXPECT_EQ(a.tag, c.tag) << c.bar << " key " << c.key;
      }
    // Exactly one entry may match. With 0 the hint gave no key; with 2 the same key was entered
    // twice, even if both entries carry the right tag.
    EXPECT_EQ(found, 1) << c.bar << " key " << c.key << " mods " << int(c.mods);
  }
}

TEST(ResMenus, NoKeySendsTwoCommandsAndEveryAcceleratorHasItsItem) {
  for (long id : ResMenuBarIds()) {
    BarPtr bar = getBar(id);
    std::set<std::pair<int, int>> keys;
    for (const XvtAccel& a : bar->accels) {
      // The pair of key and modifiers is what must be unique. The insert reports false when the
      // pair was already there, so a second command on the same key fails here.
      EXPECT_TRUE(keys.insert({a.key, a.modifiers}).second) << id << " key " << a.key;
      // An accelerator whose tag has no item would send a command that the user cannot find in the
      // menus.
      EXPECT_NE(findItem(bar->menus, a.tag), nullptr) << id << " command " << a.tag;
    }
  }
}

// Alt and a menu's letter opens that menu: two menus of one bar may not
// share their letter, or the second could never be reached so.
TEST(ResMenus, TheMenusOfABarHaveLettersOfTheirOwn) {
  for (long id : ResMenuBarIds()) {
    BarPtr bar = getBar(id);
    std::set<char> letters;
    // Only the top menus are compared; items inside different menus may share a letter.
    for (const XvtMenuItem& m : bar->menus) {
      const size_t amp = m.text.find('&');
      // A title without &, or with & as its last character, has no letter and is passed over.
      if (amp == std::string::npos || amp + 1 >= m.text.size()) continue;
      // Lower case makes "&File" and a menu marked with a small f clash. The cast to unsigned char
      // is needed because tolower is undefined for negative char values.
      const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(m.text[amp + 1])));
      EXPECT_TRUE(letters.insert(letter).second) << "bar " << id << ": " << m.text;
    }
  }
}

// Null, and not an empty bar, is what the assertions on getBar's result rely on.
TEST(ResMenus, UnknownBarIsNull) { EXPECT_EQ(xvt_res_get_menu(999), nullptr); }

}  // namespace
