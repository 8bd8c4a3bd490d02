#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "browser/SortKeys.h"

namespace {

using browser::SortKeyRow;

BROWSERITEM Item(const char* name, int kind, uint32_t size = 0) {
  BROWSERITEM item;
  InitBrowserItem(&item);
  std::strncpy(item.szName, name, sizeof item.szName - 1);
  item.nKind = kind;
  item.nSizeLow = size;
  return item;
}

std::vector<std::string> Names(const std::vector<BROWSERITEM>& items, const SortKeyRow& row, bool ascending) {
  const auto order = browser::SortedOrder(static_cast<int32_t>(items.size()), row, ascending, [&](int32_t i) {
    browser::SortOperand operand;
    operand.item = &items[static_cast<size_t>(i)];
    operand.folder = items[static_cast<size_t>(i)].nKind == BI_KIND_FOLDER;
    return operand;
  });
  std::vector<std::string> names;
  for (int32_t i : order) names.emplace_back(items[static_cast<size_t>(i)].szName);
  return names;
}

// A key that is not the program's: shorter names first.
int ByNameLength(const browser::SortOperand& a, const browser::SortOperand& b) {
  const size_t la = std::strlen(a.item->szName), lb = std::strlen(b.item->szName);
  return la < lb ? -1 : (lb < la ? 1 : 0);
}

}  // namespace

// Everything that looks a key up finds a new row: its menu command, its
// report column, its comparison; nothing else needs to change.
TEST(SortKeyTable, NewKeyIsOneRow) {
  std::vector<SortKeyRow> table(browser::SortKeyTable().begin(), browser::SortKeyTable().end());
  table.push_back({SORT_KEY_COUNT, 10299, "Name &Length", 15, browser::SortInput::None, ByNameLength});

  const SortKeyRow* row = browser::SortKeyOfMenuCommand(10299, table);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->key, SORT_KEY_COUNT);
  EXPECT_EQ(browser::SortKeyOfColumn(15, table), row);
  EXPECT_EQ(browser::FindSortKey(SORT_KEY_COUNT, table), row);
  // The program's own table does not have it.
  EXPECT_EQ(browser::SortKeyOfMenuCommand(10299), nullptr);
  EXPECT_EQ(browser::FindSortKey(SORT_KEY_COUNT), nullptr);

  // "..", then folders, then files, each by the key and then by name; the
  // other way round turns the whole order.
  const std::vector<BROWSERITEM> items = {Item("ccc.jpg", BI_KIND_IMAGE), Item("zz", BI_KIND_FOLDER),
                                          Item("b.jpg", BI_KIND_IMAGE),  Item("..", BI_KIND_FOLDER),
                                          Item("a.jpg", BI_KIND_IMAGE),  Item("yyy", BI_KIND_FOLDER)};
  EXPECT_EQ(Names(items, *row, true),
            (std::vector<std::string>{"..", "zz", "yyy", "a.jpg", "b.jpg", "ccc.jpg"}));
  EXPECT_EQ(Names(items, *row, false),
            (std::vector<std::string>{"ccc.jpg", "b.jpg", "a.jpg", "yyy", "zz", ".."}));
}

TEST(SortKeyTable, ProgramKeysAndTheirLookups) {
  struct Case {
    int key;
    UINT command;
    int column;
  };
  // Keys and commands are stored and bound to the menu; columns are stored
  // in the report view's order.
  const Case cases[] = {{SORT_NAME, 10205, 0},         {SORT_EXTENSION, 10206, 2}, {SORT_SIZE, 10207, 1},
                        {SORT_MODIFIED, 10208, 3},     {SORT_NATURAL, 10209, -1},  {SORT_SECONDS, 10210, 11},
                        {SORT_DIMENSIONS, 10211, 5},   {SORT_RANK, 10212, -1},     {SORT_TAKEN, 0, -1},
                        {SORT_DESCRIPTION, 0, 4},      {8, 0, 6},                  {12, 0, 10},
                        {SORT_TIME_OF_DAY, 0, 12},     {SORT_MAKER, 0, 13},        {SORT_MODEL, 0, 14}};
  for (const Case& c : cases) {
    const SortKeyRow* row = browser::FindSortKey(c.key);
    ASSERT_NE(row, nullptr) << c.key;
    EXPECT_EQ(row->command, c.command) << c.key;
    EXPECT_EQ(row->column, c.column) << c.key;
    if (c.command) {
      EXPECT_EQ(browser::SortKeyOfMenuCommand(c.command), row) << c.key;
    }
    if (c.column >= 0) {
      EXPECT_EQ(browser::SortKeyOfColumn(c.column), row) << c.key;
    }
  }
  EXPECT_EQ(browser::SortKeyTable().size(), static_cast<size_t>(SORT_KEY_COUNT));
  for (int unknown : {-1, static_cast<int>(SORT_KEY_COUNT)}) EXPECT_EQ(browser::FindSortKey(unknown), nullptr);
  EXPECT_EQ(browser::SortKeyOfMenuCommand(0), nullptr);
  EXPECT_EQ(browser::SortKeyOfColumn(-1), nullptr);
  EXPECT_EQ(browser::SortKeyOfColumn(15), nullptr);
}

// The View menu of the program's resources shows every sort command of the
// table under the table's label.
TEST(SortKeyTable, MenuHasEveryCommandWithItsLabel) {
  std::ifstream file(VMB_MAIN_MENUS_XRC);
  ASSERT_TRUE(file) << VMB_MAIN_MENUS_XRC;
  std::stringstream text;
  text << file.rdbuf();
  const std::string menus = text.str();
  for (const SortKeyRow& row : browser::SortKeyTable()) {
    if (!row.command) continue;
    std::string label;
    for (const char* c = row.label; *c; ++c) label += *c == '&' ? std::string("&amp;") : std::string(1, *c);
    const std::string item = "name=\"" + std::to_string(row.command) + "\"><label>" + label + "</label>";
    EXPECT_NE(menus.find(item), std::string::npos) << item;
  }
}

TEST(ItemNames, CompareWithoutCaseThenExactly) {
  // Sign of the comparison of a with b: letters without case, other
  // characters by code point, a prefix first, names equal but for case by
  // their bytes; names that go from ASCII into other scripts part way.
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"a.jpg", "B.jpg", -1},       {"B.jpg", "a.jpg", 1},           {"img", "IMG2", -1},
      {"IMG2", "img", 1},           {"A.jpg", "a.jpg", -1},          {"a.jpg", "a.jpg", 0},
      {"_x", "a", -1},              {"[x", "a", -1},                 {"Zeta", "[x", 1},
      {"caf\xC3\xA9", "CAF\xC3\x89", 1}, {"caf\xC3\xA9", "cafe", 1},  {"caf\xC3\x89s", "caf\xC3\xA9t", -1},
      {"\xD0\x94", "\xD0\xB4x", -1}, {"photo\xC3\xA9", "PHOTOZ", 1},  {"", "a", -1},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    const int r = browser::CompareItemNames(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
}

// The sort reads names through their first 16 bytes, folded once: it must
// give the order the whole names give, whichever byte they differ at, in
// or past those 16 bytes, in ASCII or not, by case alone or not at all.
TEST(ItemNames, SortByNameKeepsTheOrderOfWholeNames) {
  const std::vector<std::string> names = {
      "IMG_000010.JPG", "img_000009.jpg", "IMG_000009.JPG", "IMG_00001.JPG",   "IMG_0000100.JPG",
      "IMG_000010.JPG", "abcdefghijklmnoP", "ABCDEFGHIJKLMNOp", "abcdefghijklmnop1", "abcdefghijklmnoq",
      "abcdefghijklmno", "abcdefghijklmnop_long name 2.jpg", "abcdefghijklmnop_long name 10.jpg",
      "abcdefghijklmnoZ", "abcdefghijklmno[", "abcdefg\xC3\xA9", "ABCDEFG\xC3\x89", "abcdefgz",
      "abcdefghijklmno\xC3\xA9", "abcdefghijklmnoz", "abcdefghijklmnop\xC3\xA9", "abcdefghijklmnopz",
      "\xD0\x94.jpg", "\xD0\xB4.jpg", "d.jpg", "_d.jpg", "", "a", "A", "photo\xC3\xA9", "PHOTOZ",
  };
  std::vector<BROWSERITEM> items;
  for (const std::string& name : names) items.push_back(Item(name.c_str(), BI_KIND_IMAGE));
  // Each pair the keys tell apart is told as the whole names are.
  for (const std::string& a : names) {
    for (const std::string& b : names) {
      const int byKeys = browser::CompareNameSortKeys(browser::MakeNameSortKey(a.c_str()), browser::MakeNameSortKey(b.c_str()));
      if (byKeys == 0) continue;
      const int whole = browser::CompareItemNames(a.c_str(), b.c_str());
      EXPECT_EQ(byKeys, (whole > 0) - (whole < 0)) << a << " / " << b;
    }
  }
  for (const bool ascending : {true, false}) {
    std::vector<std::string> expected = names;
    std::stable_sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
      const int r = browser::CompareItemNames(a.c_str(), b.c_str());
      return ascending ? r < 0 : r > 0;
    });
    EXPECT_EQ(Names(items, *browser::FindSortKey(SORT_NAME), ascending), expected) << ascending;
  }
}
