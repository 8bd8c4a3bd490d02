// Which of the viewer's commands on the shown file are offered.

#include <gtest/gtest.h>

#include "mainframe/ViewerCommandRules.h"

using viewerrules::ShownFile;

TEST(ViewerCommandRules, EditingTurningAndHandingOver) {
  const ShownFile picture{true, false, true, false, false};
  struct Case {
    const char* what;
    ShownFile f;
    bool ready, writable;
    bool edit, turn, hand;
  } cases[] = {
      {"picture", picture, true, true, true, true, true},
      {"not ready", picture, false, true, true, false, true},
      {"format not writable", picture, true, false, true, false, true},
      {"read-only", {true, true, true, false, false}, true, true, false, false, true},
      {"video", {true, false, false, false, false}, true, true, false, false, true},
      {"shortcut", {true, false, true, true, false}, true, true, false, false, true},
      {"page of several", {true, false, true, false, true}, true, true, false, false, true},
      {"nothing shown", {}, true, true, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(viewerrules::CanEdit(c.f), c.edit) << c.what;
    EXPECT_EQ(viewerrules::CanTurn(c.f, c.ready, c.writable), c.turn) << c.what;
    EXPECT_EQ(viewerrules::CanHandOver(c.f), c.hand) << c.what;
  }
}
