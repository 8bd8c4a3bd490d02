// The viewer's list as it is built from the browser: the whole folder from
// the focused picture, or the selected pictures only.
#include <gtest/gtest.h>

#include "Inview/Inview.h"
#include "viewer/ViewerFileList.h"
#include "viewer/ViewerRules.h"

namespace {

// The selected flag comes before the target here, but the aggregate takes name, target, image,
// selected. Both flags are bool, so swapping them would still compile.
ViewerSourceItem Item(const char* name, bool image, bool selected = false, const char* target = "") {
  return ViewerSourceItem{name, target, image, selected};
}

}  // namespace

// One selected item is not treated as a choice: the whole folder is loaded. From two selected
// items on, only those count, and if none is a picture the load fails instead of falling back to
// the folder.
TEST(ViewerListLoad, FolderOrSelectionAndTheStartFile) {
  struct Case {
    const char* what;
    std::vector<ViewerSourceItem> items;
    // Indexes the items as given, including folders and other files, or -1 for no focus.
    int focus;
    bool ok;
    std::vector<std::string> paths;
    // Indexes the filtered paths: in the first case focus 3 becomes 1, since ".." and b.txt drop
    // out. It is 0 when the focused item was filtered away, and -1 when the load fails.
    int current;
  };
  const std::vector<Case> cases = {
      {"whole folder from the focused picture",
       {Item("..", false), Item("a.jpg", true), Item("b.txt", false), Item("c.png", true, true)},
       3, true, {"/f/a.jpg", "/f/c.png"}, 1},
      {"focus on a non-picture starts at the first",
       {Item("a.jpg", true), Item("b.txt", false, true), Item("c.png", true)}, 1, true, {"/f/a.jpg", "/f/c.png"}, 0},
      {"several selected: only the selected pictures",
       {Item("a.jpg", true, true), Item("b.jpg", true), Item("c.jpg", true, true), Item("d.txt", false, true)},
       1, true, {"/f/a.jpg", "/f/c.jpg"}, 0},
      {"several selected, none a picture", {Item("a.jpg", true), Item("b.txt", false, true), Item("c", false, true)},
       0, false, {}, -1},
      {"no picture in the folder", {Item("..", false), Item("b.txt", false, true)}, 1, false, {}, -1},
      {"editor objects are left out", {Item("x.KFO", true), Item("y.jpg", true, true)}, 1, true, {"/f/y.jpg"}, 0},
      {"a shortcut shows its target",
       {Item("a.jpg", true), Item("link", true, true, "/elsewhere/t.jpg")}, 1, true, {"/f/a.jpg", "/elsewhere/t.jpg"}, 1},
      {"names differing by case are two files",
       {Item("A.jpg", true), Item("a.jpg", true, true)}, 1, true, {"/f/A.jpg", "/f/a.jpg"}, 1},
      {"no focus", {Item("a.jpg", true), Item("b.jpg", true)}, -1, true, {"/f/a.jpg", "/f/b.jpg"}, 0},
  };
  for (const Case& c : cases) {
    ViewerListLoad out;
    EXPECT_EQ(LoadViewerFileList(c.items, c.focus, "/f/", &out), c.ok) << c.what;
    EXPECT_EQ(out.paths, c.paths) << c.what;
    EXPECT_EQ(out.current, c.current) << c.what;
  }
  ViewerListLoad out;
  // The folder has no trailing slash here, unlike in the table, and must still join with exactly
  // one.
  ASSERT_TRUE(LoadViewerFileList({Item("a.jpg", true, true), Item("b.jpg", true, true)}, 1, "/f", &out));
  EXPECT_TRUE(out.fromSelection);
  EXPECT_EQ(out.paths.front(), "/f/a.jpg");
}

TEST(ViewerZoomStep, ActualFitAndZoomedPictures) {
  INVIEWSTATE s{};
  s.nZoomMode = viewer::kZoomModeActual;
  EXPECT_EQ(viewer::ZoomStep(s), 1);
  s.nZoomMode = viewer::kZoomModeReduced;
  s.bFit = 1;
  s.fScale = 2.5f;
  // A fitted picture takes its step from the scale: 2.5 gives 2, and 0.3, about 1/3.33, gives -3.
  EXPECT_EQ(viewer::ZoomStep(s), 2);
  s.fScale = 0.3f;
  EXPECT_EQ(viewer::ZoomStep(s), -3);
  s.fScale = 0;  // no scale yet: no further reduction, and no division by zero
  EXPECT_EQ(viewer::ZoomStep(s), -viewer::kMaxZoomStep);
  // Without fit the factor decides and the scale, still 0, is ignored. The factor holds only the
  // size, and the mode gives the sign.
  s.bFit = 0;
  s.nZoomFactor = 4;
  EXPECT_EQ(viewer::ZoomStep(s), -4);
  s.nZoomMode = viewer::kZoomModeEnlarged;
  EXPECT_EQ(viewer::ZoomStep(s), 4);
}
