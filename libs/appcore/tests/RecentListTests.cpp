/*
 * Checks the recent list through a real settings store and through plain menu vectors. Storing,
 * loading, adding and saving all meet in CRecentList, whose index 0 is the newest entry. The menu
 * tests hand UpdateMenu a vector, a position and a first command id, then read back the rewritten
 * items.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appcore/RecentList.h"
#include "settings/SettingsStore.h"

using namespace appcore;

namespace {

void Store(const char* section, int i, const char* text) {
  CSettingsStore().WriteString(section, CRecentList::ItemName(i).c_str(), text);
}

}  // namespace

// Indexes above 9 go on with letters, so 10 is a and 19 is j.
TEST(AppCoreRecentList, ValueNames) {
  EXPECT_EQ(CRecentList::ItemName(0), "Item_0");
  EXPECT_EQ(CRecentList::ItemName(9), "Item_9");
  EXPECT_EQ(CRecentList::ItemName(10), "Item_a");
  EXPECT_EQ(CRecentList::ItemName(19), "Item_j");
}

TEST(AppCoreRecentList, LoadSkipsEmptyEntriesAndKeepsStoredOrder) {
  // The empty slot 0 takes no place: slot 1 loads as index 0 and slot 2 as index 1.
  Store(kRecentPathSection, 0, "");
  Store(kRecentPathSection, 1, "/pics/one");
  Store(kRecentPathSection, 2, "/pics/two");
  CRecentList list;
  list.SetShownCount(20);
  list.Add("/old");  // emptied by loading
  list.Load(kRecentPathSection);
  EXPECT_EQ(list[0], "/pics/one");
  EXPECT_EQ(list[1], "/pics/two");
  EXPECT_EQ(list[2], "");
  EXPECT_EQ(list.GetCount(), 2);
}

TEST(AppCoreRecentList, ShownCountLimitsLoadingButSaveWritesAll) {
  for (int i = 0; i < 5; ++i) Store(kRecentKesSection, i, ("/s/" + std::to_string(i) + ".kes").c_str());
  // Slot 19 lies beyond the five entries above, so it shows that Save also clears slots it never
  // loaded.
  Store(kRecentKesSection, 19, "/s/last.kes");
  CRecentList list;
  list.SetShownCount(3);
  list.Load(kRecentKesSection);
  EXPECT_EQ(list[0], "/s/0.kes");
  EXPECT_EQ(list[2], "/s/2.kes");
  EXPECT_EQ(list[3], "");
  list.Save(kRecentKesSection);
  CSettingsStore store;
  EXPECT_EQ(store.GetString(kRecentKesSection, "Item_2", "?"), "/s/2.kes");
  // Entries beyond the loaded ones are written as empty texts.
  EXPECT_EQ(store.GetString(kRecentKesSection, "Item_3", "?"), "");
  EXPECT_EQ(store.GetString(kRecentKesSection, "Item_j", "?"), "");
}

TEST(AppCoreRecentList, AddMovesDuplicatesAndDropsTheOldest) {
  CRecentList list;
  // 21 paths are one more than the list holds, so /p0 drops out and /p1 is last.
  for (int i = 0; i < 21; ++i) list.Add(("/p" + std::to_string(i)).c_str());
  EXPECT_EQ(list[0], "/p20");
  EXPECT_EQ(list[19], "/p1");
  list.Add("/p10");
  EXPECT_EQ(list[0], "/p10");
  EXPECT_EQ(list[1], "/p20");
  // Moving /p10 to the front closes its old gap, so the last entry stays.
  EXPECT_EQ(list[19], "/p1");
  list.Remove(0);
  EXPECT_EQ(list[0], "/p20");
  EXPECT_EQ(list[19], "");
}

TEST(AppCoreRecentList, MenuNumbersEntriesAndDoublesAmpersands) {
  constexpr UINT kFirst = 4000;
  CRecentList list;
  list.SetShownCount(20);
  // Added from 11 down to 0, so /f0 ends up newest of these.
  for (int i = 11; i >= 0; --i) list.Add(("/f" + std::to_string(i)).c_str());
  list.Add("/Tom & Jerry");
  std::vector<RecentMenuItem> menu = {{100, "Open", true}, {kFirst, "Recent Folders", true}, {200, "Exit", true}};
  RecentMenuUI ui{&menu, 1, kFirst};
  list.UpdateMenu(ui, 20);
  // Thirteen entries replace the single placeholder between Open and Exit: 1 + 13 + 1 = 15.
  ASSERT_EQ(menu.size(), 2u + 13u);
  EXPECT_EQ(menu[1].text, "&1 /Tom && Jerry");
  EXPECT_EQ(menu[1].id, kFirst);
  EXPECT_EQ(menu[10].text, "&0 /f8");   // the tenth entry
  EXPECT_EQ(menu[11].text, "&1 /f9");   // the eleventh is numbered 1 again
  EXPECT_EQ(menu[13].id, kFirst + 12);
  EXPECT_EQ(menu.back().text, "Exit");
  EXPECT_EQ(ui.lastIndex, 13u);
  EXPECT_EQ(ui.count, menu.size());

  // Rebuilding with a limit replaces the old items.
  RecentMenuUI again{&menu, 1, kFirst};
  list.UpdateMenu(again, 2);
  // The thirteen items shrink to two: 1 + 2 + 1 = 4.
  ASSERT_EQ(menu.size(), 4u);
  EXPECT_EQ(menu[2].text, "&2 /f0");
}

TEST(AppCoreRecentList, EmptyListShowsDisabledPlaceholder) {
  CRecentList list;
  std::vector<RecentMenuItem> menu = {{4000, "(no recent files)", true}};
  RecentMenuUI ui{&menu, 0, 4000};
  // This first update picks up the placeholder's text, which the last part relies on.
  list.UpdateMenu(ui, 20);
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].text, "(no recent files)");
  EXPECT_FALSE(menu[0].enabled);
  // Filled and emptied again, the remembered text comes back.
  list.Add("/a");
  list.UpdateMenu(ui, 20);
  EXPECT_EQ(menu[0].text, "&1 /a");
  list.Remove(0);
  RecentMenuUI ui2{&menu, 0, 4000};
  list.UpdateMenu(ui2, 20);
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].text, "(no recent files)");
  EXPECT_FALSE(ui2.enabled);
}
