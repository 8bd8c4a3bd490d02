/*
 * Pins down how commands are routed by number, how update results are cached, and which strings
 * count as integers in a dialog field. Each test builds its own objects and needs no window. The
 * cache test is one sequence in which every step relies on the entries left by the earlier ones.
 */
#include <gtest/gtest.h>

#include "platform/uiframe/CmdTarget.h"
#include "platform/uiframe/CmdUICache.h"
#include "platform/uiframe/DialogControls.h"

TEST(CmdTarget, RunsCommandsAndUpdateHandlersByNumber) {
  CCmdTarget t;
  std::vector<UINT> ran;
  t.OnCommand(100, [&] { ran.push_back(100); });
  // Both ends belong to the range: 209 is answered below, and 210 is not.
  t.OnCommandRange(200, 209, [&](UINT id) { ran.push_back(id); });
  t.OnUpdateCommandUI(100, [](CCmdUI* ui) {
    ui->Enable(FALSE);
    ui->SetCheck(1);
    ui->SetText("Renamed");
  });
  EXPECT_TRUE(t.OnCmdMsg(100, CN_COMMAND, nullptr));
  EXPECT_TRUE(t.OnCmdMsg(205, CN_COMMAND, nullptr));
  EXPECT_FALSE(t.OnCmdMsg(210, CN_COMMAND, nullptr));
  EXPECT_EQ(ran, (std::vector<UINT>{100, 205}));
  // Asking whether a handler exists does not run it.
  EXPECT_TRUE(t.OnCmdMsg(209, CN_QUERY_COMMAND, nullptr));
  EXPECT_EQ(ran.size(), 2u);

  CCmdUI ui(100);
  EXPECT_TRUE(t.DoUpdate(ui, TRUE));
  EXPECT_TRUE(ui.m_bEnableChanged);
  EXPECT_FALSE(ui.m_bEnabled);
  EXPECT_EQ(ui.m_nCheck, 1);
  EXPECT_EQ(ui.m_strText, "Renamed");

  // No update handler: enabled when a command handler exists, otherwise
  // disabled (auto-disable) or left alone.
  CCmdUI handled(205), orphan(300), untouched(300);
  // The answer tells only whether an update handler ran, so it is false here although the command
  // ends up enabled.
  EXPECT_FALSE(t.DoUpdate(handled, TRUE));
  EXPECT_TRUE(handled.m_bEnabled);
  EXPECT_FALSE(t.DoUpdate(orphan, TRUE));
  EXPECT_TRUE(orphan.m_bEnableChanged);
  EXPECT_FALSE(orphan.m_bEnabled);
  // Without auto-disable an unhandled command keeps its state, and the change flag stays clear.
  EXPECT_FALSE(t.DoUpdate(untouched, FALSE));
  EXPECT_FALSE(untouched.m_bEnableChanged);
}

TEST(CmdTarget, LaterRegistrationWins) {
  CCmdTarget t;
  int which = 0;
  t.OnCommandRange(1, 10, [&](UINT) { which = 1; });
  t.OnCommand(5, [&] { which = 2; });
  // Command 5 matches both registrations and goes to the later one; 6 matches only the range.
  t.OnCmdMsg(5, CN_COMMAND, nullptr);
  EXPECT_EQ(which, 2);
  t.OnCmdMsg(6, CN_COMMAND, nullptr);
  EXPECT_EQ(which, 1);
}

TEST(CmdUICache, RecomputesOnlyDirtyEntries) {
  CCmdUICache cache;
  int entry = -1;
  CCmdUI first(10050);
  // True means that the caller has to compute the state; the entry's index comes back through the
  // pointer.
  EXPECT_TRUE(cache.Lookup(&first, &entry));  // new entries are dirty
  EXPECT_EQ(entry, 0);
  cache.SetEnabled(entry, FALSE);
  CCmdUI second(10050);
  // Now clean, so the stored state is copied into the CCmdUI instead.
  EXPECT_FALSE(cache.Lookup(&second, &entry));
  EXPECT_TRUE(second.m_bEnableChanged);
  EXPECT_FALSE(second.m_bEnabled);
  EXPECT_EQ(cache.SetAllDirty(TRUE), 1);
  CCmdUI third(10050);
  EXPECT_TRUE(cache.Lookup(&third, &entry));
  // A dirty entry hands out nothing, although FALSE is still stored from before.
  EXPECT_FALSE(third.m_bEnableChanged);

  // Out-of-range indexes change nothing; a stale remembered index that
  // names another command finds the right entry instead.
  EXPECT_EQ(cache.SetEnabled(7, FALSE), 7);
  EXPECT_EQ(cache.SetDirty(-3, TRUE), -3);
  CCmdUI other(10610);
  int stale = 0;  // entry 0 belongs to 10050
  EXPECT_TRUE(cache.Lookup(&other, &stale));
  EXPECT_EQ(stale, 1);
  int wild = 99;
  CCmdUI again(10610);
  // Nothing was stored for 10610 since its first lookup, so the lookup itself must have cleared
  // the dirty mark.
  EXPECT_FALSE(cache.Lookup(&again, &wild));
  EXPECT_EQ(wild, 1);
  EXPECT_TRUE(again.m_bEnabled);
  EXPECT_EQ(cache.GetCount(), 2);
}

TEST(DialogControls, ParsesIntegersLikeGetDlgItemInt) {
  struct Case {
    const char* text;
    bool isSigned;
    bool ok;
    long long value;
  } cases[] = {{"12", true, true, 12},           {"  -7 ", true, true, -7},
               {"+3", false, true, 3},           {"-1", false, false, 0},
               {"", true, false, 0},             {"12a", true, false, 0},
               {"1 2", true, false, 0},          {"-", true, false, 0},
               {"2147483647", true, true, 2147483647LL},
               {"2147483648", true, false, 0},   {"-2147483648", true, true, -2147483648LL},
               {"4294967295", false, true, 4294967295LL},
               {"4294967296", false, false, 0},  {"99999999999999999999999", true, false, 0}};
  for (const Case& c : cases) {
    long long v = 0;
    EXPECT_EQ(platform::ParseDlgInt(c.text, c.isSigned, v), c.ok) << c.text;
    // After a refusal only the answer counts, so the value is not compared.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}
