// The browse session without a display: the selection read through the
// list's source (names without "..", paths of every kind in list order),
// nothing selected without a model, the events told in order and only on a
// change, a listener taken away while the others are told, the command
// bracket's busy count on every way out, the requests, the shown model's
// facts and items, and the panes' sources (neutral without a model or a
// source).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <tuple>
#include <string>
#include <vector>

#include "browser/FolderModel.h"
#include "mainframe/BrowseSession.h"

namespace {

BROWSERITEM Item(const char* name, int kind, DWORD flags = 0) {
  BROWSERITEM item;
  InitBrowserItem(&item);
  std::snprintf(item.szName, sizeof(item.szName), "%s", name);
  item.nKind = kind;
  item.dwFlags = flags;
  return item;
}

class BrowseSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_.SetFolderPath("/pics/");
    for (const auto& [name, kind, flags] : std::vector<std::tuple<const char*, int, DWORD>>{
             {"..", BI_KIND_FOLDER, 0},
             {"a.jpg", BI_KIND_IMAGE, 0},
             {"clip.avi", BI_KIND_VIDEO, 0},
             {"link.lnk", BI_KIND_IMAGE, BI_FLAG_SHORTCUT},
             {"", BI_KIND_IMAGE, 0}})
      model_.AddItem(Item(name, kind, flags));
    session_.SetListSource({[this] { return shown_; }, [this] { return selected_; }, [this] { return focus_; },
                                 [this](int32_t i) {
                                   const BROWSERITEM* item = model_.GetItemAt(i);
                                   return item ? std::string(item->szName) : std::string();
                                 }});
  }
  CFolderModel model_;
  CBrowseSession session_;
  CFolderModel* shown_ = nullptr;  // the list's model
  std::vector<int32_t> selected_;
  int32_t focus_ = -1;
};

TEST_F(BrowseSessionTest, SelectionIsReadFromTheListOnlyWhileAModelIsShown) {
  selected_ = {3, 0, 1, 4, 2};
  focus_ = 2;
  EXPECT_TRUE(session_.SelectedIndexes().empty());
  EXPECT_TRUE(session_.SelectedNames().empty());
  EXPECT_TRUE(session_.SelectedPaths().empty());
  EXPECT_EQ(session_.FocusIndex(), -1);

  shown_ = &model_;
  EXPECT_EQ(session_.Model(), &model_);
  EXPECT_EQ(session_.SelectedIndexes(), selected_);
  EXPECT_EQ(session_.FocusIndex(), 2);
  // The parent entry and a nameless item are no names to work on.
  EXPECT_EQ(session_.SelectedNames(), (std::vector<std::string>{"link.lnk", "a.jpg", "clip.avi"}));
  // Paths: every kind and the shortcut, in list order, under the model's folder.
  EXPECT_EQ(session_.SelectedPaths(),
            (std::vector<std::string>{"/pics/link.lnk", "/pics/..", "/pics/a.jpg", "/pics/", "/pics/clip.avi"}));

  // Indexes the model does not hold are left out of paths and names.
  selected_ = {1, 99, -1};
  EXPECT_EQ(session_.SelectedNames(), (std::vector<std::string>{"a.jpg"}));
  EXPECT_EQ(session_.SelectedPaths(), (std::vector<std::string>{"/pics/a.jpg"}));

  CBrowseSession bare;  // no source set
  EXPECT_EQ(bare.Model(), nullptr);
  EXPECT_TRUE(bare.SelectedIndexes().empty());
  EXPECT_TRUE(bare.SelectedNames().empty());
  EXPECT_EQ(bare.FocusIndex(), -1);
}

TEST_F(BrowseSessionTest, ModelFactsAndItemsComeFromTheShownModelOnly) {
  // No model shown: nothing is found, nothing may be written, no item is
  // handed to a step, and the watch and refresh calls do nothing.
  EXPECT_EQ(session_.ModelFolder(), "");
  EXPECT_EQ(session_.SourceType(), -1);
  EXPECT_FALSE(session_.IsReadOnly());
  EXPECT_FALSE(session_.IsOnline());
  EXPECT_EQ(session_.ItemCount(), 0);
  EXPECT_EQ(session_.Item(1).index, -1);
  EXPECT_EQ(session_.FindItem("a.jpg"), -1);
  EXPECT_EQ(session_.ItemPath(1), "");
  EXPECT_TRUE(session_.Items({0, 1}).empty());
  EXPECT_TRUE(session_.AllItems().empty());
  session_.RefreshItem("a.jpg");
  session_.EnableWatch(false);

  shown_ = &model_;
  EXPECT_EQ(session_.ModelFolder(), "/pics/");
  EXPECT_EQ(session_.ItemCount(), 5);
  // Names match exactly; an empty name is no item even though one is listed.
  for (const auto& [name, index] : std::vector<std::pair<std::string, int32_t>>{
           {"clip.avi", 2}, {"CLIP.AVI", -1}, {"", -1}, {"..", 0}})
    EXPECT_EQ(session_.FindItem(name), index) << name;
  EXPECT_EQ(session_.Item(3).name, model_.GetItemAt(3)->szName);
  EXPECT_EQ(session_.Item(5).index, -1);
  // A shortcut stands for its target; one without a target is itself.
  EXPECT_EQ(session_.ItemPath(1), "/pics/a.jpg");
  EXPECT_EQ(session_.ItemPath(3), "/pics/link.lnk");
  model_.GetItemAt(3)->szTarget = "/elsewhere/b.jpg";
  EXPECT_EQ(session_.ItemPath(3), "/elsewhere/b.jpg");
  EXPECT_EQ(session_.Item(3).path, "/elsewhere/b.jpg");
  EXPECT_EQ(session_.ItemPath(-1), "");
  // The items' facts as values: those outside are left out, in the order asked.
  const std::vector<CBrowseSession::ItemFacts> some = session_.Items({2, 9, 1});
  ASSERT_EQ(some.size(), 2u);
  EXPECT_EQ(some[0].name, "clip.avi");
  EXPECT_EQ(some[0].kind, BI_KIND_VIDEO);
  EXPECT_EQ(some[0].path, "/pics/clip.avi");
  EXPECT_EQ(some[1].index, 1);
  EXPECT_EQ(session_.AllItems().size(), 5u);
  // In list order, the first of a name listed twice (a search's results).
  model_.AddItem(Item("clip.avi", BI_KIND_VIDEO));
  EXPECT_EQ(session_.FindFirstItem("clip.avi"), 2);
  EXPECT_EQ(session_.FindFirstItem("none.jpg"), -1);
}

TEST_F(BrowseSessionTest, ListenersHearEachChangeInTheOrderTheyCame) {
  std::vector<std::string> heard;
  session_.OnFolderChanged([&](const std::string& f) { heard.push_back("1 folder " + f + " " + session_.Folder()); });
  session_.OnFolderChanged([&](const std::string& f) { heard.push_back("2 folder " + f); });
  session_.OnSelectionChanged([&] { heard.push_back("selection"); });
  session_.OnItemsChanged([&] { heard.push_back("items"); });
  session_.OnLetGoOfFiles([&] { heard.push_back("let go"); });
  using Part = CBrowseSession::StatusPart;
  const CBrowseSession::ListenerId status = session_.OnStatus([&](Part part, const std::string& text, bool now) {
    const char* name = part == Part::Message ? "message" : part == Part::Passing ? "passing" : "progress";
    heard.push_back(std::string(name) + " '" + text + "'" + (now ? " now" : ""));
  });
  session_.OnViewerModeChanged([&](bool v) {
    heard.push_back(std::string("viewer ") + (v ? "in" : "out") + (session_.IsViewerMode() == v ? "" : " stale"));
  });

  session_.SetFolder("/pics/");
  EXPECT_TRUE(heard.empty());  // told when the frame is done
  session_.FolderShown();
  session_.FolderShown();  // the same folder shown again is told again
  session_.SelectionChanged();
  session_.ItemsChanged();
  session_.LetGoOfFiles();
  session_.ShowStatus(Part::Message, "Turning a.jpg");
  session_.ShowStatus(Part::Progress, "40%", true);
  session_.ShowStatus(Part::Passing, "");
  session_.SetViewerMode(false);  // no change
  session_.SetViewerMode(true);
  session_.SetViewerMode(true);
  session_.SetViewerMode(false);
  EXPECT_EQ(heard, (std::vector<std::string>{"1 folder /pics/ /pics/", "2 folder /pics/", "1 folder /pics/ /pics/",
                                             "2 folder /pics/", "selection", "items", "let go",
                                             "message 'Turning a.jpg'", "progress '40%' now", "passing ''",
                                             "viewer in", "viewer out"}));

  session_.SetFolder("");
  EXPECT_EQ(session_.Folder(), "");
  session_.RemoveListener(status);
  session_.ShowStatus(Part::Message, "gone");
  EXPECT_EQ(heard.size(), 12u);
}

TEST_F(BrowseSessionTest, AListenerTakenAwayIsNotToldEvenWhenItGoesDuringATelling) {
  std::vector<int> heard;
  CBrowseSession::ListenerId second = 0;
  const CBrowseSession::ListenerId first = session_.OnSelectionChanged([&] {
    heard.push_back(1);
    session_.RemoveListener(second);  // the next one goes before its turn
    session_.OnSelectionChanged([&] { heard.push_back(3); });  // told from the next change on
  });
  second = session_.OnSelectionChanged([&] { heard.push_back(2); });
  session_.SelectionChanged();
  EXPECT_EQ(heard, (std::vector<int>{1}));

  session_.RemoveListener(first);
  session_.RemoveListener(12345);  // unknown: nothing happens
  session_.SelectionChanged();
  EXPECT_EQ(heard, (std::vector<int>{1, 3}));
}

TEST_F(BrowseSessionTest, CommandBracketHoldsTheBusyCountOnEveryWayOut) {
  std::vector<std::string> calls;
  CBusyBracket::Hooks hooks;
  hooks.pauseLoader = [&] { calls.push_back("pause"); };
  hooks.wakeLoader = [&] { calls.push_back("wake"); };
  session_.Busy().SetHooks(std::move(hooks));
  shown_ = &model_;

  EXPECT_THROW(
      {
        CBrowseSession::CommandBracket outer(session_);
        EXPECT_EQ(session_.Busy().Count(), 1);
        {
          CBrowseSession::CommandBracket inner(session_);
          EXPECT_EQ(session_.Busy().Count(), 2);
        }
        EXPECT_EQ(session_.Busy().Count(), 1);
        throw std::runtime_error("the command failed");
      },
      std::runtime_error);
  EXPECT_EQ(session_.Busy().Count(), 0);
  EXPECT_TRUE(session_.Busy().IsIdle());
  // The loader paused once for the outer bracket and woke once when it closed.
  EXPECT_EQ(calls, (std::vector<std::string>{"pause", "wake"}));

  // Without a model the bracket still holds the busy count.
  shown_ = nullptr;
  {
    CBrowseSession::CommandBracket bracket(session_);
    EXPECT_EQ(session_.Busy().Count(), 1);
  }
  EXPECT_EQ(session_.Busy().Count(), 0);
}

TEST(BrowseSession, RequestsGoToTheFrameAndDoNothingWithoutIt) {
  CBrowseSession session;
  EXPECT_FALSE(session.RequestBrowse("/pics/"));
  session.RequestRefresh();  // no handler: nothing happens

  int refreshes = 0;
  std::vector<std::string> browsed;
  session.SetRequests({[&] { ++refreshes; },
                       [&](const std::string& f) {
                         browsed.push_back(f);
                         return f != "/gone/";
                       }});
  session.RequestRefresh();
  EXPECT_TRUE(session.RequestBrowse("/pics/"));
  EXPECT_FALSE(session.RequestBrowse("/gone/"));
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(browsed, (std::vector<std::string>{"/pics/", "/gone/"}));

  EXPECT_EQ(session.UndoState(), 0);
}

TEST(BrowseSession, PaneSourcesAreReadWhenAskedAndNeutralWithoutThem) {
  CBrowseSession session;
  EXPECT_FALSE(session.IsListFocused());
  EXPECT_FALSE(session.IsTreeFocused());
  EXPECT_EQ(session.TreeContextPath(), "");
  session.ForgetTreeContext();  // no tree: nothing happens
  EXPECT_EQ(session.PreviewPath(), "");
  EXPECT_FALSE(session.IsPreviewShowing());
  EXPECT_EQ(session.ViewerPath(), "");

  bool listFocus = false;
  std::string context = "/pics/2024/";
  std::string previewed = "/pics/a.jpg";
  session.SetListSource({.focused = [&] { return listFocus; }});
  session.SetTreeSource({[&] { return !listFocus; }, [&] { return context; }, [&] { context.clear(); }});
  session.SetPreviewSource({[&] { return previewed; }, [] { return false; }});
  session.SetViewerSource([] { return std::string("/pics/b.jpg"); });
  EXPECT_FALSE(session.IsListFocused());
  EXPECT_TRUE(session.IsTreeFocused());
  listFocus = true;  // read when asked, not when set
  EXPECT_TRUE(session.IsListFocused());
  EXPECT_FALSE(session.IsTreeFocused());
  EXPECT_EQ(session.TreeContextPath(), "/pics/2024/");
  session.ForgetTreeContext();
  EXPECT_EQ(session.TreeContextPath(), "");
  // A file held but not shown (the pane hidden) is still the preview's.
  EXPECT_EQ(session.PreviewPath(), "/pics/a.jpg");
  EXPECT_FALSE(session.IsPreviewShowing());
  EXPECT_EQ(session.ViewerPath(), "/pics/b.jpg");
}

// The panes' facts the groups read (is a pane made or shown, the list's
// cells, what the left pane's choice allows): each from its own source,
// read when asked, and false or zero without one.
TEST(BrowseSession, PaneFactsComeFromTheirOwnSourceOnly) {
  using Size = CBrowseSession::CellSize;
  struct Panes {
    bool listMade = false, treeMade = false, treeShown = false, canDelete = false, canRename = false;
    Size cell;
    int frame = 0;
  } p;
  CBrowseSession session;
  auto facts = [&] {
    return std::make_tuple(session.HasList(), session.ThumbSize(), session.FrameStyle(), session.HasLeftPane(),
                           session.IsLeftPaneShown(), session.CanDeleteInLeftPane(), session.CanRenameInLeftPane());
  };
  const auto neutral = std::make_tuple(false, Size{}, 0, false, false, false, false);
  EXPECT_EQ(facts(), neutral) << "no sources";
  CBrowseSession::ListSource list;
  list.made = [&] { return p.listMade; };
  list.thumbSize = [&] { return p.cell; };
  list.frameStyle = [&] { return p.frame; };
  session.SetListSource(std::move(list));
  CBrowseSession::TreeSource tree;
  tree.made = [&] { return p.treeMade; };
  tree.shown = [&] { return p.treeShown; };
  tree.canDelete = [&] { return p.canDelete; };
  tree.canRename = [&] { return p.canRename; };
  session.SetTreeSource(std::move(tree));
  EXPECT_EQ(facts(), neutral) << "sources that say no";
  const struct {
    Panes panes;
    decltype(neutral) expected;
  } cases[] = {
      {{.listMade = true, .cell = {120, 90}, .frame = 2}, {true, Size{120, 90}, 2, false, false, false, false}},
      {{.treeMade = true, .canDelete = true}, {false, Size{}, 0, true, false, true, false}},
      {{.treeMade = true, .treeShown = true, .canRename = true}, {false, Size{}, 0, true, true, false, true}},
  };
  for (const auto& c : cases) {
    p = c.panes;  // read when asked, not when set
    EXPECT_EQ(facts(), c.expected);
  }
}

}  // namespace
