/*
 * Checks how a toolbar's buttons are loaded from settings, edited and written back, and that the
 * icon table matches the button tables. A stored layout is a list of positions in the full button
 * table, so removing a button must not renumber what is saved. Loading also fills the style values
 * returned by ToolbarStyleValues, which all layout objects share. Tests that load a layout clear
 * the stored settings first, since the store outlives each test.
 */
#include <gtest/gtest.h>

#include <set>

#include "mainframe/ToolbarIcons.h"
#include "mainframe/ToolbarLayout.h"
#include "settings/SettingsStore.h"

namespace {

// Both the user's and the machine-wide values have to go, because a load can fall back from the
// first to the second.
void ClearToolbarSettings() {
  CSettingsStore store;
  for (BOOL machine : {FALSE, TRUE}) {
    store.WriteString("LongToolbar", nullptr, nullptr, nullptr, machine);
    store.WriteString("ShortToolbar", nullptr, nullptr, nullptr, machine);
    store.WriteString("ToolbarButton", nullptr, nullptr, nullptr, machine);
  }
}

}  // namespace

// The parser appends, so the 7 already in the vector stays, and -1 is kept as a value because it
// marks a separator.
TEST(ToolbarLayout, ParseIntListSkipsEmptyPieces) {
  std::vector<int> v{7};
  ParseIntList("1;;2;-1;;3;", v);
  EXPECT_EQ(v, (std::vector<int>{7, 1, 2, -1, 3}));
}

TEST(ToolbarLayout, StoredNumberingAfterRemovals) {
  CToolbarLayout t;
  t.m_buttons = {10, 11, 12, 13, 14, 15};  // 6 entries as loaded
  // Remove stored positions 1 and 3 (reduced positions 1, then 2).
  t.RecordRemovedIndex(1);
  t.m_buttons.erase(t.m_buttons.begin() + 1);
  // The index refers to the list as already shortened: reduced 2 is now button 13, which was
  // stored at 3. Each index must therefore be recorded before its own erase and after the earlier
  // ones.
  t.RecordRemovedIndex(2);
  t.m_buttons.erase(t.m_buttons.begin() + 2);
  ASSERT_EQ(t.m_removed, (std::vector<int>{1, 3}));
  struct {
    // Going back skips the removed positions 1 and 3, so reduced 2 (button 14) is stored 4. Only
    // four buttons remain, so 4 and 5 give -1.
    int reduced, stored;
  } const cases[] = {{0, 0}, {1, 2}, {2, 4}, {3, 5}, {4, -1}, {5, -1}};
  for (const auto& c : cases) EXPECT_EQ(t.ToStoredIndex(c.reduced), c.stored) << c.reduced;
}

TEST(ToolbarLayout, DefaultsWhenNothingIsStored) {
  ClearToolbarSettings();
  CToolbarLayout t;
  t.LoadBrowser(1024);
  EXPECT_EQ(t.m_buttons.size(), 79u);
  EXPECT_EQ(t.m_layout.size(), 30u);
  EXPECT_EQ(t.m_layout[0], 10201u);
  EXPECT_EQ(t.m_labels[5], 23106u);
  EXPECT_EQ(ToolbarStyleValues().largeButtons, 1);
  EXPECT_EQ(ToolbarStyleValues().textButtons, 0);
  CToolbarLayout v;
  v.LoadViewer(1024);
  EXPECT_EQ(v.m_buttons.size(), 41u);
  EXPECT_EQ(v.m_layout.size(), 24u);
}

TEST(ToolbarLayout, HiddenCommandKeepsTheOtherPositions) {
  ClearToolbarSettings();
  CSettingsStore store;
  // 10260 sits at 72, 10093 at 73, 10094 at 78; 99 is outside the table.
  store.WriteString("LongToolbar", "Browser", "72;73;-1;78;99");
  CToolbarLayout t;
  t.LoadBrowser(1024);
  EXPECT_EQ(t.m_layout, (std::vector<UINT>{10260, 10093, 0, 10094, 0}));
  t.RemoveButton(10260);
  EXPECT_EQ(t.m_buttons.size(), 78u);
  EXPECT_EQ(t.m_layout, (std::vector<UINT>{10093, 0, 10094, 0}));
  // 10093 now sits at 72 in the shortened table but is still written as 73, its stored position.
  // Both zeros are written as -1, so the unknown 99 comes back as a separator.
  EXPECT_EQ(t.LayoutText(), "73;-1;78;-1");
  t.PersistBrowser();
  EXPECT_EQ(store.GetString("LongToolbar", "Browser"), "73;-1;78;-1");
  EXPECT_EQ(store.GetString("ToolbarButton", "Button Style"), "Set");
}

TEST(ToolbarLayout, DesktopWidthClassesKeepTheirOwnLayouts) {
  ClearToolbarSettings();
  CSettingsStore store;
  store.WriteString("LongToolbar", "Browser", "1;2");
  store.WriteString("ShortToolbar", "Browser", "5", nullptr, TRUE);  // installer's narrow default
  CToolbarLayout wide, narrow;
  wide.LoadBrowser(1024);
  narrow.LoadBrowser(800);
  EXPECT_EQ(wide.m_layout, (std::vector<UINT>{10201, 10434}));
  EXPECT_EQ(narrow.m_layout, (std::vector<UINT>{10003}));
  // An empty layout is stored as an empty text and loads as the default.
  narrow.m_layout.clear();
  narrow.PersistBrowser();
  // The fallback "x" tells an empty stored text from a missing one, which would return "x".
  EXPECT_EQ(store.GetString("ShortToolbar", "Browser", "x"), "");
  CToolbarLayout again;
  again.LoadBrowser(640);
  EXPECT_EQ(again.m_layout, (std::vector<UINT>{10003}));
}

// The user's 0 is ignored until "Button Style" holds "Set", the mark PersistBrowser writes; after
// that it wins over the machine-wide 1.
TEST(ToolbarLayout, StyleFromTheUserOnlyOnceSet) {
  ClearToolbarSettings();
  CSettingsStore store;
  store.WriteInt("ToolbarButton", "Text Button", 1, nullptr, TRUE);
  store.WriteInt("ToolbarButton", "Text Button", 0);
  CToolbarLayout t;
  t.LoadBrowser(1024);
  EXPECT_EQ(ToolbarStyleValues().textButtons, 1);  // machine-wide: the user never saved a style
  store.WriteString("ToolbarButton", "Button Style", "Set");
  t.LoadBrowser(1024);
  EXPECT_EQ(ToolbarStyleValues().textButtons, 0);
}

TEST(ToolbarIcons, EveryToolbarCommandHasOneRowAndEveryRowAButton) {
  std::set<UINT> commands;
  for (auto table : {BrowserToolbarTable(), ViewerToolbarTable()}) {
    for (UINT id : table) {
      commands.insert(id);
      const std::optional<ToolbarIconRow> row = FindToolbarIcon(id);
      // This must be an ASSERT: the lines below dereference the row, which is empty when the
      // lookup fails.
      ASSERT_TRUE(row) << id;
      EXPECT_EQ(row->command, id);
      // The label drawn in place of a missing icon fits a button.
      EXPECT_FALSE(row->badge.empty()) << id;
      EXPECT_LE(row->badge.size(), 4u) << id;
    }
  }
  // No row outlives its button.
  for (const ToolbarIconRow& row : ToolbarIconTable()) EXPECT_TRUE(commands.count(row.command)) << row.command;
  // 0 stands for a separator in a layout, so it must not find an icon.
  EXPECT_FALSE(FindToolbarIcon(0));
  EXPECT_FALSE(FindToolbarIcon(99999));
}
