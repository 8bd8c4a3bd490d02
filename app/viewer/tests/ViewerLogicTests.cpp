/*
 * Checks the decisions behind the viewer and the preview panel without opening a window. File
 * lists are built in memory and stepped, grown and shrunk, with the current index followed through
 * each change. Hand-filled browser items go through the choice of panel, the path to show and the
 * test for an unchanged item. The end-of-list answers are written to a preferences object and read
 * back from it, so the order of those calls matters.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "appcore/FileKinds.h"
#include "appcore/Preferences.h"
#include "browser/BrowserItem.h"
#include "viewer/EndOfList.h"
#include "viewer/PreviewPanelKind.h"
#include "viewer/ViewerFileList.h"

namespace {

// The index is set after the files are appended, so that it refers to an existing entry; an empty
// list is given -1.
CViewerFileList ListOf(int count, int current, bool wrap) {
  CViewerFileList list;
  for (int i = 0; i < count; ++i) list.Append("f" + std::to_string(i));
  list.SetCurrentIndex(current);
  list.SetWrap(wrap);
  return list;
}

}  // namespace

TEST(ViewerFileList, SteppingTable) {
  struct Case {
    int count, current;
    bool wrap, forceWrap;
    int back, forward;
    bool hasPrevious, hasNext;
  } cases[] = {
      {5, 0, false, false, 0, 1, false, true},  // the start does not move back
      {5, 4, false, false, 3, 4, true, false},  // nor the end forward
      {5, 4, false, true, 3, 0, true, false},   // next with wrap for one step
      {5, 0, false, true, 4, 1, false, true},
      {5, 0, true, false, 4, 1, false, true},
      {5, 4, true, false, 3, 0, true, false},
      {5, 2, true, false, 1, 3, true, true},
      {1, 0, false, false, 0, 0, false, false},  // one picture never moves
      {1, 0, true, false, 0, 0, false, false},
      {0, -1, true, true, -1, -1, false, false},
      {0, -1, false, false, -1, -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " files at " << c.current << " wrap " << c.wrap
                                      << " forced " << c.forceWrap);
    // Each direction gets its own list, because a step changes the current index and a second step
    // would start from the wrong file.
    CViewerFileList back = ListOf(c.count, c.current, c.wrap);
    EXPECT_EQ(back.StepBack(c.forceWrap), c.back);
    CViewerFileList forward = ListOf(c.count, c.current, c.wrap);
    EXPECT_EQ(forward.StepForward(c.forceWrap), c.forward);
    EXPECT_EQ(back.CurrentIndex(), c.back);
    // These two follow only the list's own wrap setting. At 4 of 5 with a forced wrap, StepForward
    // goes to 0 although HasNext is false.
    const CViewerFileList at = ListOf(c.count, c.current, c.wrap);
    EXPECT_EQ(at.HasPrevious(), c.hasPrevious);
    EXPECT_EQ(at.HasNext(), c.hasNext);
  }
}

TEST(ViewerFileList, InsertingAndRemovingKeepTheCurrentPathInPlace) {
  CViewerFileList list;
  EXPECT_EQ(list.InsertListAtCurrent({}), -1);
  EXPECT_EQ(list.InsertAtCurrent("a"), 0);
  EXPECT_EQ(*list.Current(), "a");
  EXPECT_EQ(list.InsertAtCurrent("b"), 0);  // before the current one, and shown
  EXPECT_EQ(*list.Current(), "b");
  list.StepForward();
  // The list is "b", "a" with "a" current at 1. The new files go in at that index in their given
  // order, and the first becomes current: b, x, y, a.
  EXPECT_EQ(list.InsertListAtCurrent({"x", "y"}), 1);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.At(0) + list.At(1) + list.At(2) + list.At(3), "bxya");
  list.SetLast();
  // Removing the last entry leaves no follower to move to, so the current index falls back to the
  // new last one, "y".
  list.RemoveCurrent();
  EXPECT_EQ(*list.Current(), "y");
  list.Clear();
  // Removing from an empty list must do nothing, and the list must still accept files afterwards.
  list.RemoveCurrent();
  EXPECT_EQ(list.Current(), nullptr);
  EXPECT_EQ(list.CurrentIndex(), -1);
  EXPECT_EQ(list.InsertListAtCurrent({"p", "q"}), 0);
  EXPECT_EQ(*list.Current(), "p");
}

// The kind alone does not settle the panel. The editor-object flag takes an image out of the image
// panel, the slideshow flag lifts an item of kind other, and sound and video also need a player
// that accepts the path.
TEST(PreviewPanelKind, KindTable) {
  struct Case {
    int32_t kind;
    DWORD flags;
    const char* path;
    int panel;
  } cases[] = {
      {BI_KIND_IMAGE, 0, "/p/a.jpg", kPanelImage},
      {BI_KIND_IMAGE, appcore::FILEKIND_F_EDITOR_OBJECT, "/p/a.kfo", kPanelOtherFile},
      {BI_KIND_IMAGE, BI_FLAG_DOCUMENT, "/p/a.pdf", kPanelImage},
      {BI_KIND_FOLDER, 0, "/p/sub", kPanelOtherFile},
      {BI_KIND_SHELL, 0, "/p/x", kPanelOtherFile},
      {BI_KIND_OTHER, BI_FLAG_SLIDESHOW, "/p/show.kes", kPanelSlideshow},
      {BI_KIND_OTHER, 0, "/p/notes.txt", kPanelOtherFile},
      {BI_KIND_AUDIO, 0, "/p/a.wav", kPanelAudio},
      {BI_KIND_VIDEO, 0, "/p/a.avi", kPanelVideo},
      {BI_KIND_VIDEO, 0, "/p/a.xyz", kPanelOtherFile},  // the player does not know it
      {BI_KIND_AUDIO, 0, "/p/a.xyz", kPanelOtherFile},
  };
  // A fixed answer for two extensions keeps the table independent of what a real player supports.
  const PlaysFileFn plays = [](const std::string& path) { return path.ends_with(".wav") || path.ends_with(".avi"); };
  for (const Case& c : cases) {
    BROWSERITEM item{};
    item.nKind = c.kind;
    item.dwFlags = c.flags;
    EXPECT_EQ(PickPanelKind(&item, c.path, plays), c.panel) << c.path;
  }
  EXPECT_EQ(PickPanelKind(nullptr, "", plays), kPanelOtherFile);
}

TEST(EndOfList, ChoicesAnswersAndTheSharedAskFlag) {
  appcore::CPreferences prefs;
  prefs.ConfirmWhenEndOfFolder = 1;  // what a first load gives
  EXPECT_TRUE(viewer::AskAtEnd(prefs));
  EXPECT_EQ(viewer::PreselectedChoice(viewer::StoredChoice(prefs, true)), 0);  // wrap around first
  // A stored number outside the four choices preselects 3, the choice to stay.
  EXPECT_EQ(viewer::PreselectedChoice(7), 3);
  EXPECT_EQ(viewer::ActionOfChoice(0), viewer::EndAction::kWrapAround);
  EXPECT_EQ(viewer::ActionOfChoice(2), viewer::EndAction::kNeighbourFolder);
  EXPECT_EQ(viewer::ActionOfChoice(3), viewer::EndAction::kStay);
  EXPECT_EQ(viewer::ActionOfChoice(-1), viewer::EndAction::kNothing);
  EXPECT_EQ(viewer::ChoiceBitmap(true, 3), 190);
  EXPECT_EQ(viewer::ChoiceBitmap(false, 0), 182);

  // The last argument is the do-not-ask-again answer, and both calls in this test return it as
  // passed.
  EXPECT_TRUE(viewer::StoreAnswer(prefs, true, 1, true));
  EXPECT_FALSE(viewer::AskAtEnd(prefs));  // shared by both ends
  EXPECT_EQ(viewer::ActionOfChoice(viewer::StoredChoice(prefs, true)), viewer::EndAction::kClose);
  EXPECT_EQ(viewer::StoredChoice(prefs, false), 0);  // the start keeps its own choice
  // An answer without the tick turns asking on again for both ends, even though it was given at
  // the start of the list.
  EXPECT_FALSE(viewer::StoreAnswer(prefs, false, 2, false));
  EXPECT_TRUE(viewer::AskAtEnd(prefs));
  EXPECT_EQ(viewer::StoredChoice(prefs, false), 2);
}

TEST(PreviewPanelKind, ClearingPathsAndUnchangedItems) {
  BROWSERITEM item{};
  std::strcpy(item.szName, "a.jpg");
  item.nKind = BI_KIND_IMAGE;
  EXPECT_FALSE(PreviewClears(&item, true));
  // With the second argument false, even an ordinary picture clears the preview.
  EXPECT_TRUE(PreviewClears(&item, false));
  EXPECT_TRUE(PreviewClears(nullptr, true));
  BROWSERITEM up = item;
  std::strcpy(up.szName, "..");
  EXPECT_TRUE(PreviewClears(&up, true));
  BROWSERITEM shell = item;
  shell.nKind = BI_KIND_SHELL;
  EXPECT_TRUE(PreviewClears(&shell, true));

  EXPECT_EQ(PreviewItemPath(item, "/p"), "/p/a.jpg");
  EXPECT_EQ(PreviewItemPath(item, "/p/"), "/p/a.jpg");
  BROWSERITEM link = item;
  link.dwFlags = BI_FLAG_SHORTCUT;
  link.szTarget = "/elsewhere/b.jpg";
  // A shortcut's target is used as it stands; the folder is not put in front of it.
  EXPECT_EQ(PreviewItemPath(link, "/p"), "/elsewhere/b.jpg");

  BROWSERITEM again = item;
  EXPECT_TRUE(SameShownItem(item, "/p/a.jpg", again, "/p/a.jpg"));
  EXPECT_FALSE(SameShownItem(item, "/p/a.jpg", again, "/p/A.jpg"));  // paths compare exactly
  again.ftModified.dwLowDateTime = 1;
  EXPECT_FALSE(SameShownItem(item, "/p/a.jpg", again, "/p/a.jpg"));
  // Starts from an equal copy again, so that the thumbnail is the only difference.
  again = item;
  again.thumb = BrowserThumb::FromStored(500);  // a new thumbnail, since dropped from memory
  EXPECT_FALSE(SameShownItem(item, "/p/a.jpg", again, "/p/a.jpg"));
  BROWSERITEM linkAgain = link;
  linkAgain.ftModified.dwLowDateTime = 9;  // only the target's time counts for a shortcut
  EXPECT_TRUE(SameShownItem(link, "/elsewhere/b.jpg", linkAgain, "/elsewhere/b.jpg"));
  linkAgain.ftTargetModified.dwLowDateTime = 9;
  EXPECT_FALSE(SameShownItem(link, "/elsewhere/b.jpg", linkAgain, "/elsewhere/b.jpg"));
}
