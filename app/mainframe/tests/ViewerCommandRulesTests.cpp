// Which of the viewer's commands on the shown file are offered.

#include <gtest/gtest.h>

#include "mainframe/ViewerCommandRules.h"

using viewerrules::ShownFile;

TEST(ViewerCommandRules, EditingTurningAndHandingOver) {
  // The five flags are positional. As the rows below use them, they stand for something shown,
  // read-only, a still picture, a shortcut and one page of several, so reordering ShownFile's
  // members would change what each row tests.
  const ShownFile picture{true, false, true, false, false};
  struct Case {
    const char* what;
    ShownFile f;
    bool ready, writable;
    // Editing depends on the file's flags alone, turning also needs `ready` and `writable`, and
    // handing over needs just something shown: the read-only row loses the first two but keeps the
    // third.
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

TEST(ViewerCommandRules, LayoutOptionsLeaveOutProjectFiles) {
  const ShownFile picture{true, false, true, false, false};
  struct Case {
    const char* what;
    ShownFile f;
    // The excluded extensions are given in mixed case and once without the dot (".KFO", ".Kpx",
    // "tpl"), so the rule has to accept each spelling.
    const char* ext;
    bool offered;
  } cases[] = {
      {"jpeg", picture, ".jpg", true},      {"no extension", picture, "", true},
      {"editor object", picture, ".KFO", false}, {"template", picture, "tpl", false},
      {"tpx", picture, ".tpx", false},      {"kpx", picture, ".Kpx", false},
      {"video", {true, false, false, false, false}, ".mp4", false},
      {"shortcut", {true, false, true, true, false}, ".jpg", false},
      {"nothing shown", {}, ".jpg", false},
  };
  for (const Case& c : cases) EXPECT_EQ(viewerrules::CanSetLayoutOptions(c.f, c.ext), c.offered) << c.what;
}

TEST(ViewerCommandRules, OpenDialogResultIntoPaths) {
  using V = std::vector<std::string>;
  struct Case {
    const char* what;
    // Built with an explicit length, because a plain literal would stop at its first zero byte.
    // The last row's 12 bytes end right after "b.j", so that unfinished name is dropped, while
    // "/p" and "a.jpg" still join into "/p/a.jpg".
    std::string buffer;
    V paths;
  } cases[] = {
      {"one file", std::string("/p/a.jpg\0\0", 10), V{"/p/a.jpg"}},
      {"folder and names", std::string("/p\0a.jpg\0b c.png\0\0", 19), V{"/p/a.jpg", "/p/b c.png"}},
      {"folder with its slash", std::string("/\0a.jpg\0\0", 9), V{"/a.jpg"}},
      {"empty", std::string(4, '\0'), V{}},
      {"a name the buffer does not end", std::string("/p\0a.jpg\0b.j", 12), V{"/p/a.jpg"}},
  };
  for (const Case& c : cases) EXPECT_EQ(viewerrules::OpenedPaths(c.buffer.data(), c.buffer.size()), c.paths) << c.what;
  // A null buffer gives no paths even when the size claims 10 bytes.
  EXPECT_TRUE(viewerrules::OpenedPaths(nullptr, 10).empty());
}
