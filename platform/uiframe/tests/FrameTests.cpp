// Frames, views and documents made by the single-document template from the
// test-only resource library TestRes: menus and accelerators by number,
// command routing frame -> view -> document -> application, update handlers,
// toolbar, status bar, control bars and splitters.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "platform/ResourceLibrary.h"
#include "platform/ui/Messages.h"
#include "platform/uiframe/DocTemplate.h"
#include "platform/uiframe/SplitterWnd.h"
#include "platform/uiframe/StatusBar.h"
#include "platform/uiframe/ToolBar.h"
#include "platform/uiframe/View.h"
#include "TestResFixture.h"
#include "vmbuitest/UiTest.h"

namespace {

constexpr UINT kFrameId = 128;
// Each command is answered at a different level: kOpen by the view, kDelete by the document,
// kMedia by the frame. None of the three handles kUnhandled, so it shows what happens when the
// route runs to its end.
constexpr UINT kOpen = 10251, kDelete = 10610, kMedia = 10260, kUnhandled = 10300;
constexpr UINT kStatusBarId = 59393, kToolBarId = 59398;

// Document, view and frame append to one shared log, so the order of entries shows who answered
// which command. They hold it by reference, so it has to outlive them.
struct Log {
  std::vector<std::string> entries;
};

class TestDoc : public CDocument {
 public:
  explicit TestDoc(Log& log) {
    OnCommand(kDelete, [&log] { log.entries.push_back("doc:delete"); });
    // This changes only how the command is shown. The routing test still gets "doc:delete" when it
    // sends kDelete directly, while the menu item and button are greyed.
    OnUpdateCommandUI(kDelete, [](CCmdUI* ui) { ui->Enable(FALSE); });
  }
};

class TestView : public CView {
 public:
  explicit TestView(Log& log) : log_(log) {
    OnCommand(kOpen, [this] { log_.entries.push_back("view:open"); });
    // The view supplies the state of kMedia although the frame carries the command out, so update
    // handlers and command handlers are looked up separately. media_ is read afresh at each
    // update, which lets a test change it and update again.
    OnUpdateCommandUI(kMedia, [this](CCmdUI* ui) {
      ui->SetCheck(media_);
      ui->SetText(media_ ? "Media on" : "Media off");
    });
  }
  void OnInitialUpdate() override { log_.entries.push_back("view:initial"); }
  int media_ = 0;

 private:
  Log& log_;
};

class TestFrame : public CFrameWnd {
 public:
  explicit TestFrame(Log& log) : log_(log) {
    OnCommand(kMedia, [this] { log_.entries.push_back("frame:media"); });
  }
  // Returns 0 on success and -1 to report that a bar could not be made. The bars are kept as raw
  // pointers for the tests and are never deleted here, since they are made with the frame as their
  // parent.
  int OnCreate(CCreateContext*) override {
    status_ = new CStatusBar;
    if (!status_->Create(this, kStatusBarId)) return -1;
    // The position in this array is the pane index: 10251 is found at index 2, and pane 0 is where
    // SetMessageText writes.
    const UINT panes[] = {0, 1, 10251};
    status_->SetIndicators(panes);
    toolbar_ = new CToolBar;
    if (!toolbar_->Create(this, kToolBarId) ||
        !toolbar_->LoadBitmap(GetResourceHandle(), 130, SIZE{16, 16}))
      return -1;
    // The separator takes up an index too, so the bar counts four entries: kOpen 0, separator 1,
    // kDelete 2, kMedia 3.
    const UINT buttons[] = {kOpen, ID_SEPARATOR, kDelete, kMedia};
    toolbar_->SetButtons(buttons, {}, GetResourceHandle());
    // Has to follow SetButtons, because the index (here 3) is looked up among the buttons already
    // set. The check box style is what lets SetCheck show as a toggled button.
    toolbar_->SetButtonStyle(toolbar_->CommandToIndex(kMedia), TBBS_CHECKBOX);
    AddControlBar(kToolBarId, toolbar_, CBRS_ALIGN_TOP);
    return 0;
  }
  // Builds a splitter inside a splitter: outer_ has two rows, with inner_ above and "bottom"
  // below, and inner_ has two columns, with the view left and "right" beside it. Each pane is
  // created with its own splitter as parent before SetPanes places it.
  BOOL OnCreateClient(CCreateContext* context) override {
    outer_ = new CSplitterWnd;
    if (!outer_->CreateStatic(this, 2, 1)) return FALSE;
    inner_ = new CSplitterWnd;
    if (!inner_->CreateStatic(outer_, 1, 2)) return FALSE;
    CView* left = CreateView(context, inner_);
    auto* right = new wxTextCtrl(inner_, wxID_ANY, "right");
    auto* bottom = new wxTextCtrl(outer_, wxID_ANY, "bottom");
    if (!left) return FALSE;
    inner_->SetPanes(left, right, 100);
    outer_->SetPanes(inner_, bottom, 150);
    // The outer splitter is handed over as the client window, and through it the nested panes.
    SetClientWindow(outer_);
    return TRUE;
  }
  CStatusBar* status_ = nullptr;
  CToolBar* toolbar_ = nullptr;
  CSplitterWnd* outer_ = nullptr;
  CSplitterWnd* inner_ = nullptr;

 private:
  Log& log_;
};

class FrameFixture : public TestResFixture {
 protected:
  void SetUp() override {
    TestResFixture::SetUp();
    // The factories store the frame and view they make, so the tests can reach them by their own
    // types. They run while the document is opened, so frame_ and view_ are still null until then.
    tmpl_ = std::make_unique<CSingleDocTemplate>(
        kFrameId, [this] { return std::make_unique<TestDoc>(log_); },
        [this] { return frame_ = new TestFrame(log_); },
        [this] { return view_ = new TestView(log_); }, lib_);
    doc_ = tmpl_->OpenDocumentFile(nullptr);
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use doc_ without
    // checking it.
    ASSERT_NE(doc_, nullptr);
  }
  // The order matters. The application target goes first, because the routing test registers a
  // local object that no longer exists by now. The template goes next and pending events are
  // pumped, before the base class frees the resource library.
  void TearDown() override {
    platform::SetAppCmdTarget(nullptr);
    tmpl_.reset();
    vmbuitest::PumpPending();
    TestResFixture::TearDown();
  }
  Log log_;
  std::unique_ptr<CSingleDocTemplate> tmpl_;
  CDocument* doc_ = nullptr;
  TestFrame* frame_ = nullptr;
  TestView* view_ = nullptr;
};

}  // namespace

TEST_F(FrameFixture, TemplateMakesDocumentFrameAndViewFromTheResourceNumber) {
  EXPECT_EQ(tmpl_->GetFrame(), frame_);
  EXPECT_EQ(frame_->GetTitle(), "Test Frame");
  EXPECT_EQ(frame_->GetActiveView(), view_);
  EXPECT_EQ(view_->GetDocument(), doc_);
  EXPECT_EQ(frame_->GetActiveDocument(), doc_);
  // Compared before the second open below, so it covers exactly one initial update from SetUp.
  EXPECT_EQ(log_.entries, (std::vector<std::string>{"view:initial"}));
  wxMenuBar* bar = frame_->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->FindItem(kOpen), nullptr);
  EXPECT_EQ(bar->FindItem(kOpen)->GetHelp(), "Open a picture");
  EXPECT_EQ(frame_->GetAccelerators().size(), 3u);
  // A new document reuses the frame and view.
  EXPECT_EQ(tmpl_->OpenDocumentFile(nullptr), doc_);
  EXPECT_EQ(tmpl_->GetFrame(), frame_);
}

TEST_F(FrameFixture, CommandsRouteViewDocumentFrameApplication) {
  // A local target, registered by address; TearDown unregisters it.
  CCmdTarget app;
  app.OnCommand(kUnhandled, [&] { log_.entries.push_back("app:unhandled"); });
  platform::SetAppCmdTarget(&app);
  // Drops the "view:initial" entry left by SetUp, so that the comparison sees routed commands
  // alone.
  log_.entries.clear();
  // A menu click reaches the frame as a menu event.
  for (UINT id : {kOpen, kDelete, kMedia, kUnhandled}) {
    wxCommandEvent click(wxEVT_MENU, static_cast<int>(id));
    click.SetEventObject(frame_->GetMenuBar()->GetMenu(0));
    // ProcessEvent handles the event before returning, so the log is complete when the loop ends.
    frame_->GetEventHandler()->ProcessEvent(click);
  }
  EXPECT_EQ(log_.entries, (std::vector<std::string>{"view:open", "doc:delete", "frame:media",
                                                    "app:unhandled"}));
  // WM_COMMAND sent to the frame's handle takes the same route.
  log_.entries.clear();
  SendMessage(frame_->GetSafeHwnd(), WM_COMMAND, kOpen, 0);
  SendMessage(view_->GetSafeHwnd(), WM_COMMAND, kDelete, 0);  // a view passes on to its document
  EXPECT_EQ(log_.entries, (std::vector<std::string>{"view:open", "doc:delete"}));
  // Without an active view the document is not reached.
  frame_->SetActiveView(nullptr);
  // The document is reached through the active view, and neither the frame nor the application
  // target handles kDelete, so the route ends without a taker. The frame's own kMedia handler
  // needs no view.
  EXPECT_FALSE(frame_->RouteCommand(kDelete));
  EXPECT_TRUE(frame_->RouteCommand(kMedia));
}

TEST_F(FrameFixture, UpdateHandlersEnableCheckAndRenameMenuItemsAndButtons) {
  view_->media_ = 1;
  frame_->DoMenuUpdates();
  wxMenuBar* bar = frame_->GetMenuBar();
  EXPECT_TRUE(bar->IsEnabled(kOpen));       // handled, no update handler
  EXPECT_FALSE(bar->IsEnabled(kDelete));    // the document's update handler
  EXPECT_TRUE(bar->IsChecked(kMedia));      // the view's update handler
  EXPECT_EQ(bar->GetLabel(kMedia), "Media on");
  EXPECT_FALSE(bar->IsEnabled(kUnhandled));  // no handler anywhere
  // With automatic enabling off, an item without a handler keeps the state it was given. It is
  // enabled by hand first because the update above greyed it.
  frame_->m_bAutoMenuEnable = FALSE;
  bar->Enable(kUnhandled, true);
  frame_->DoMenuUpdates();
  EXPECT_TRUE(bar->IsEnabled(kUnhandled));

  CToolBar* tb = frame_->toolbar_;
  EXPECT_EQ(tb->GetCount(), 4);
  EXPECT_EQ(tb->GetItemID(1), ID_SEPARATOR);
  EXPECT_EQ(tb->CommandToIndex(kDelete), 2);
  EXPECT_EQ(tb->GetButtonStyle(3), TBBS_CHECKBOX);
  // The toolbar has its own update pass, which asks the same handlers as the menu: SetCheck(1)
  // from the view shows up here as a toggled button.
  frame_->UpdateControlBarsUI();
  EXPECT_TRUE(tb->GetToolEnabled(kOpen));
  EXPECT_FALSE(tb->GetToolEnabled(kDelete));
  EXPECT_TRUE(tb->GetToolToggled(kMedia));
  view_->media_ = 0;
  frame_->UpdateControlBarsUI();
  EXPECT_FALSE(tb->GetToolToggled(kMedia));
  EXPECT_EQ(tb->GetToolShortHelp(kOpen), "Open");
  // Clicking a toolbar button routes like a menu item.
  log_.entries.clear();
  wxCommandEvent click(wxEVT_TOOL, static_cast<int>(kOpen));
  click.SetEventObject(tb);
  tb->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(log_.entries, (std::vector<std::string>{"view:open"}));
}

TEST_F(FrameFixture, StatusBarControlBarsAndSplitters) {
  CStatusBar* status = frame_->status_;
  EXPECT_EQ(status->GetCount(), 3);
  EXPECT_EQ(status->CommandToIndex(10251), 2);
  EXPECT_TRUE(status->SetPaneText(1, "42 %"));
  EXPECT_EQ(status->GetPaneText(1), "42 %");
  // Three panes give the indexes 0 to 2, so 7 is refused.
  EXPECT_FALSE(status->SetPaneText(7, "x"));
  frame_->SetMessageText("Ready");
  EXPECT_EQ(status->GetPaneText(0), "Ready");

  EXPECT_TRUE(frame_->IsControlBarVisible(kToolBarId));
  frame_->ShowControlBar(kToolBarId, FALSE);
  EXPECT_FALSE(frame_->IsControlBarVisible(kToolBarId));
  EXPECT_FALSE(frame_->toolbar_->IsShown());
  frame_->ShowControlBar(kToolBarId, TRUE);
  EXPECT_TRUE(frame_->toolbar_->IsShown());
  // A number that was never added counts as not visible.
  EXPECT_FALSE(frame_->IsControlBarVisible(4242));
  frame_->DockControlBar(kToolBarId, CBRS_ALIGN_LEFT);
  EXPECT_EQ(frame_->GetAuiManager().GetPane(frame_->toolbar_).dock_direction, wxAUI_DOCK_LEFT);
  // The refused control is still a child of the frame, so wxWidgets deletes it along with the
  // frame.
  EXPECT_FALSE(frame_->AddControlBar(kToolBarId, new wxTextCtrl(frame_, wxID_ANY)));  // number taken

  CSplitterWnd* outer = frame_->outer_;
  CSplitterWnd* inner = frame_->inner_;
  EXPECT_EQ(outer->GetPane(0, 0), inner);
  EXPECT_EQ(inner->GetPane(0, 0), view_);
  // GetPane takes row, then column. The inner splitter has a single row, so row 1 lies outside it
  // and gives null.
  EXPECT_EQ(inner->GetPane(1, 0), nullptr);
  // ShowPane takes a running index, here 1 for "bottom". Hiding it ends the split, but GetPane
  // still returns the window, now hidden.
  EXPECT_TRUE(outer->ShowPane(1, FALSE));
  EXPECT_FALSE(outer->IsSplit());
  EXPECT_FALSE(outer->GetPane(1, 0)->IsShown());
  EXPECT_FALSE(outer->ShowPane(0, FALSE));  // the last shown pane stays
  // The inner splitter still shows "right", so its pane 0 may be hidden, unlike pane 0 of the
  // outer one just above.
  EXPECT_TRUE(inner->ShowPane(0, FALSE));
  EXPECT_FALSE(view_->IsShown());
  EXPECT_TRUE(inner->ShowPane(0, TRUE));
  EXPECT_TRUE(outer->ShowPane(1, TRUE));
  EXPECT_TRUE(outer->IsSplit());
  EXPECT_TRUE(inner->IsSplit());
  EXPECT_TRUE(view_->IsShown());
}

TEST_F(FrameFixture, ClosingTheFrameDropsTheDocument) {
  // Destroying a top-level window is deferred in wxWidgets, hence the pumping and idle processing
  // before the checks. From here frame_ must not be used; the template is asked instead.
  frame_->Close(true);
  vmbuitest::PumpPending();
  wxTheApp->ProcessIdle();  // deletes the destroyed frame
  EXPECT_EQ(tmpl_->GetFrame(), nullptr);
  EXPECT_EQ(tmpl_->GetDocument(), nullptr);
}

TEST_F(FrameFixture, AFrameWithoutMenuOrAcceleratorsIsStillMade) {
  auto* bare = new CFrameWnd;
  // No document template is involved: the frame is loaded directly under a number for which no
  // menu, accelerators or title are found, and loading still succeeds.
  ASSERT_TRUE(bare->LoadFrame(999, nullptr, nullptr, lib_));
  EXPECT_EQ(bare->GetMenuBar(), nullptr);
  EXPECT_TRUE(bare->GetAccelerators().empty());
  EXPECT_EQ(bare->GetTitle(), "");
  EXPECT_EQ(bare->GetActiveView(), nullptr);
  EXPECT_FALSE(bare->RouteCommand(kOpen));
  // Made by hand outside the fixture's template, so the test has to destroy it itself.
  bare->Destroy();
}
