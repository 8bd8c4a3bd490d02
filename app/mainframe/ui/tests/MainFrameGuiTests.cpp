// The main window made in this process from the program's resource library:
// its panes with their classes and numbers, the bars, the layout applied at
// creation and written back at close, the pane toggles, the status bar's
// modes and texts, the path bar, the frame's keys and the hand-over block.
#include <gtest/gtest.h>

#include <filesystem>

#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/menu.h>

#include "FrameGuiFixture.h"
#include "platform/ui/ToolkitIds.h"
#include "appcore/FileKinds.h"
#include "appcore/SizeText.h"
#include "appdialogs/ThemedButton.h"
#include "mainframeui/BarsDlg.h"
#include "mainframeui/DibClipboard.h"
#include "mainframeui/MainFrame.h"
#include "mainframeui/PathBar.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/Messages.h"
#include "platform/uiframe/DocTemplate.h"
#include "settings/SettingsStore.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "mainframe/HandOverBlock.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace {

// Adds nothing to the fixture. It gives these tests a suite name of their own, and the unnamed
// namespace keeps the class local to this source. Make and CloseFrame are inherited, and each test
// closes the frame it makes.
class MainFrameTest : public mainframetest::FrameGuiTest {};

}  // namespace

TEST_F(MainFrameTest, PanesAndBarsWithTheirClassesAndNumbers) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetTitle(), "Kavlo Vimbra");
  // The search starts at the frame and goes down through its children, so windows outside this
  // frame are not looked at. The name is streamed into the message because a failure inside the
  // loop would not tell which window was not found.
  for (const char* name : {"CUpperFrame", "CLeftFrame", "CRightFrame", "CTabContainer", "CPreviewPane",
                           "CFileView", "CPathBar", "CBrowserList", "CFolderTree", "COrderPane", "Viewer",
                           "CMainStatusBar", "BrowserToolBar", "ViewerToolBar"}) {
    EXPECT_NE(wxWindow::FindWindowByName(name, f), nullptr) << name;
  }
  EXPECT_NE(vmbuitest::FindChildById(f, kIdPathCombo), nullptr);
  EXPECT_EQ(f->GetViewerView()->GetId(), kIdViewerView);
  // The viewer's window already exists while the browser is showing, but hidden. The toolbars
  // follow the same split: the browser's is visible here and the viewer's is not.
  EXPECT_FALSE(f->GetViewerView()->IsShown());
  EXPECT_EQ(f->GetStatusBar()->GetDlgCtrlID(), kIdMainStatusBar);
  EXPECT_EQ(f->GetBrowserToolBar()->GetDlgCtrlID(), kIdBrowserToolBar);
  EXPECT_TRUE(f->IsControlBarVisible(kIdBrowserToolBar));
  EXPECT_FALSE(f->IsControlBarVisible(kIdViewerToolBar));
  ASSERT_NE(f->GetMenuBar(), nullptr);
  EXPECT_EQ(f->GetMenuBar()->GetMenuCount(), 7u);
  EXPECT_NE(f->GetMenuBar()->FindItem(10202), nullptr);
  // Defaults: tab container and preview shown, the slideshow tray hidden.
  EXPECT_TRUE(f->GetTabContainer()->IsShownOnScreen());
  EXPECT_TRUE(f->GetPreviewPane()->IsShownOnScreen());
  EXPECT_FALSE(f->GetOrderPane()->IsShown());
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "main_frame_in_process").empty());
  CloseFrame(f);
}

TEST_F(MainFrameTest, LayoutIsAppliedAtCreationAndWrittenAtClose) {
  // The values have to be in the store before Make, because the frame takes its layout from there
  // while it is being created. The same store object is read again after the close to see what was
  // written back.
  CSettingsStore store;
  store.WriteInt("Layout", "ShowPreview", 0);
  // A set bit in ToolState means the bar is shown. 4095 is the twelve low bits all set, so this
  // hides the browser's status bar alone and leaves the other eleven bits as they are.
  store.WriteInt("Layout", "ToolState", 4095 & ~kBarBrowserStatus);
  store.WriteInt("Layout", "AdressBar", 0);
  // The four numbers are left, top, right and bottom, not a width and height: 820 - 20 = 800 and
  // 630 - 30 = 600, the size expected below.
  store.WriteString("Layout", "FrameRect", "20,30,820,630");
  store.WriteInt("Layout", "Maximized", 0);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->GetPreviewPane()->IsShownOnScreen());
  EXPECT_TRUE(f->GetTabContainer()->IsShownOnScreen());
  EXPECT_FALSE(f->GetStatusBar()->IsShown());
  EXPECT_FALSE(f->IsAddressBarShown());
  EXPECT_EQ(f->GetBarFlags(), 4095 & ~kBarBrowserStatus);
  EXPECT_EQ(f->GetSize(), wxSize(800, 600));
  // Showing the preview again and the status bar, then closing, keeps that.
  f->RouteCommand(frame_cmd::kTogglePreview);
  EXPECT_TRUE(f->GetPreviewPane()->IsShownOnScreen());
  f->RouteCommand(11609);
  EXPECT_TRUE(f->GetStatusBar()->IsShown());
  CloseFrame(f);
  // The default of -1 tells a missing value from a stored 0. The preview and the status bar were
  // switched on again, so they read 1 and 4095; the address bar was left alone and stays 0, and
  // the frame's rectangle comes back unchanged.
  EXPECT_EQ(store.GetInt("Layout", "ShowPreview", -1), 1);
  EXPECT_EQ(store.GetInt("Layout", "ToolState", -1), 4095);
  EXPECT_EQ(store.GetInt("Layout", "AdressBar", -1), 0);
  EXPECT_EQ(store.GetString("Layout", "FrameRect"), "20,30,820,630");
}

TEST_F(MainFrameTest, TogglesFollowThePaneTables) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  // The tab container and the preview share the left column. Hiding one leaves the other on
  // screen; the column itself goes only when both are off, and the file view stays visible
  // throughout.
  f->RouteCommand(frame_cmd::kToggleTabContainer);
  EXPECT_FALSE(f->GetTabContainer()->IsShownOnScreen());
  EXPECT_TRUE(f->GetPreviewPane()->IsShownOnScreen());
  f->RouteCommand(frame_cmd::kTogglePreview);  // the whole left column goes
  EXPECT_FALSE(f->GetUpperFrame()->GetLeftFrame()->IsShownOnScreen());
  EXPECT_TRUE(f->GetFileView()->IsShownOnScreen());
  f->RouteCommand(frame_cmd::kToggleTabContainer);  // it comes back with the tab container alone
  EXPECT_TRUE(f->GetTabContainer()->IsShownOnScreen());
  EXPECT_FALSE(f->GetPreviewPane()->IsShownOnScreen());
  f->RouteCommand(frame_cmd::kSlideshowTray);
  EXPECT_TRUE(f->GetOrderPane()->IsShownOnScreen());
  // The setting changes with the toggle itself, while the window is still open, and not only when
  // the layout is written at close.
  EXPECT_EQ(f->LayoutSettings().ShowSlideShow, 1);
  CloseFrame(f);
}

TEST_F(MainFrameTest, StatusBarModesAndTexts) {
  const fs::path folder = vmbtest::MakeScratchDir("pics");
  // The contents are only x's, so these files can count as media by their names alone. 1024 bytes
  // each makes the sums easy to follow: one file gives kb1, both together give kb2.
  vmbtest::WriteFile(folder / "a.jpg", std::string(1024, 'x'));
  vmbtest::WriteFile(folder / "b.jpg", std::string(1024, 'x'));
  fs::create_directory(folder / "sub");
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  CMainStatusBar* bar = f->GetStatusBar();
  EXPECT_EQ(bar->GetDisplayMode(), 1);
  EXPECT_EQ(bar->GetFieldsCount(), 4);
  // ".." is not counted; folders add no size.
  const std::string kb1 = appcore::FormatByteSize(1024), kb2 = appcore::FormatByteSize(2048);
  // Three objects are a.jpg, b.jpg and the folder sub. The size is 2 * 1024 = 2048 bytes, and
  // since the folder adds nothing, the total and the media part show the same text.
  EXPECT_EQ(bar->GetMessageText(), "3 object(s), " + kb2 + " (2 media file(s), " + kb2 + ")");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // amount behind the prefix depends on the disk the test runs on.
  EXPECT_EQ(bar->GetPaneText(1).rfind("Free space: ", 0), 0u);
  EXPECT_EQ(bar->GetPaneText(3), "100 %");
  ASSERT_TRUE(f->GetFileView()->SelectItem("a.jpg"));
  f->UpdateStatusTexts();
  EXPECT_EQ(bar->GetPaneText(1), "Image,  " + kb1 + ", a.jpg");
  EXPECT_EQ(bar->GetMessageText(), "1 object(s) selected, " + kb1 + " (1 media file(s), " + kb1 + ")");
  // SendMessage returns after the frame has handled the message, so the pane's text can be checked
  // on the next line without running pending events.
  f->SendMessage(WM_VMB_LOADERPROGRESS, 0, 42);
  EXPECT_EQ(bar->GetPaneText(3), "42 %");
  bar->SetDisplayMode(2);
  EXPECT_EQ(bar->GetFieldsCount(), 7);
  // The viewer's button sits at the bar's right end, with a hand over it.
  vmbuitest::PumpPending();
  ASSERT_NE(bar->GetButton(), nullptr);
  EXPECT_TRUE(bar->GetButton()->IsShown());
  EXPECT_EQ(bar->GetButton()->GetId(), kIdStatusButton);
  // A wxRect's right edge is its last pixel inside, x + width - 1. A button flush with the end of
  // a bar 800 pixels wide therefore has its right edge at 799.
  EXPECT_EQ(bar->GetButton()->GetRect().GetRight(), bar->GetClientSize().x - 1);
  bar->SetDisplayMode(2);  // the same mode again changes nothing
  EXPECT_EQ(bar->GetFieldsCount(), 7);
  bar->SetPrefetchDone(FALSE);
  EXPECT_EQ(bar->GetPrefetchState(), 0);
  bar->SetDisplayMode(1);
  EXPECT_FALSE(bar->GetButton()->IsShown());
  bar->SetPrefetchDone(TRUE);  // only in the viewer's mode
  EXPECT_EQ(bar->GetPrefetchState(), 0);
  CloseFrame(f);
}

TEST_F(MainFrameTest, PathBarHistoryAndBrowsing) {
  const fs::path a = vmbtest::MakeScratchDir("a"), b = vmbtest::MakeScratchDir("b");
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  CPathBar* bar = f->GetFileView()->GetPathBar();
  // The recorder has to exist before the path that fails is entered, as it counts the message
  // boxes shown from here on. The two good paths must add none, so the count of 1 below belongs to
  // the missing folder.
  vmbuitest::MessageBoxRecorder boxes;
  // The spaces in front are dropped and the current folder gets a slash at its end. The next path
  // is typed with its slash already there and must not get a second one.
  EXPECT_TRUE(bar->EnterTypedPath("  " + a.string()));
  EXPECT_EQ(f->GetCurrentFolder(), a.string() + "/");
  EXPECT_TRUE(bar->EnterTypedPath(b.string() + "/"));
  // The newest entry stands first. The path that fails next is reported and refused without
  // entering the history, which is why its size is still 2 afterwards.
  EXPECT_EQ(bar->History().Entries().front(), b.string() + "/");
  EXPECT_FALSE(bar->EnterTypedPath((a / "missing").string()));
  EXPECT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(bar->History().Entries().size(), 2u);
  CloseFrame(f);
  // The history outlives the window.
  EXPECT_EQ(CSettingsStore().GetInt("BarSetting", "SearchContent", 0), 2);
}

TEST_F(MainFrameTest, HandedOverLinesAndRefreshRequests) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  std::vector<std::string> queued;
  // The frame's hook for queueing a command line is replaced, so that handed-over lines are
  // collected here instead of being acted on. The lambda holds queued by reference, so the vector
  // must outlive the frame's use of the hook.
  f->m_queueCommandLine = [&](std::string s) { queued.push_back(std::move(s)); };
  const std::vector<uint8_t> block = handover::MakeHandOverBlock("\"/Home/U/Pic.JPG\"");
  platform::ui::SendCopyData(f->GetSafeHwnd(), nullptr, 0, block);
  const std::vector<uint8_t> empty = handover::MakeHandOverBlock("");
  platform::ui::SendCopyData(f->GetSafeHwnd(), nullptr, 0, empty);
  // Two blocks were sent and one line arrives: the block with an empty line queues nothing. The
  // other keeps its quotes and its capital letters exactly as they were sent.
  EXPECT_EQ(queued, std::vector<std::string>{"\"/Home/U/Pic.JPG\""});
  CloseFrame(f);
}

TEST_F(MainFrameTest, AlternateModesWhileRunningAndAtTheNextStart) {
  const fs::path folder = vmbtest::MakeScratchDir("alt");
  vmbtest::WriteFile(folder / "a.jpg", std::string(100, 'x'));
  CSettingsStore store;
  // A fixed rectangle that is not maximized gives the columns a known 1000 by 700 window to share,
  // and leaves room for the widening to 1100 further down.
  store.WriteString("Layout", "FrameRect", "0,0,1000,700");
  store.WriteInt("Layout", "Maximized", 0);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->OpenPath((folder / "a.jpg").string()));
  CUpperFrame* upper = f->GetUpperFrame();

  // Three columns: the preview sits between the tree and the file view.
  f->RouteCommand(frame_cmd::kLayoutMode1);
  vmbuitest::PumpPending();
  EXPECT_EQ(upper->GetMode(), 1);
  EXPECT_EQ(f->LayoutSettings().AlternateMode, 1);
  ASSERT_NE(f->GetPreviewPane(), nullptr);
  EXPECT_TRUE(f->GetPreviewPane()->IsShownOnScreen());
  EXPECT_EQ(upper->GetLeftFrame()->GetPreview(), nullptr) << "the left frame holds the placeholder";
  EXPECT_TRUE(f->GetTabContainer()->IsShownOnScreen());
  int w0, w1, w2;
  upper->GetColumnWidths(w0, w1, w2);
  EXPECT_GT(w1, 20);
  EXPECT_GT(w2, 20);
  // The panes have different parents, so their own positions cannot be compared. Screen
  // coordinates put them on one scale: tab container, then preview, then file view from left to
  // right.
  const int preview = f->GetPreviewPane()->GetScreenRect().x;
  EXPECT_GT(preview, f->GetTabContainer()->GetScreenRect().GetRight());
  EXPECT_LT(preview, f->GetFileView()->GetScreenRect().x);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "main_frame_three_columns").empty());

  // Widening the window moves only the right frame's right edge: the
  // column sizes are kept as they are then shown.
  f->SetSize(1100, 700);
  vmbuitest::PumpPending();
  upper->GetColumnWidths(w0, w1, w2);
  // The stored widths must match what is on screen straight after the resize, so a later change of
  // mode or a close has current numbers to keep.
  EXPECT_EQ(f->LayoutSettings().AlternateMode1_FileViewWidth, w2);
  EXPECT_EQ(f->LayoutSettings().AlternateMode1_PreviewWidth, w1);

  // Leaving keeps the column widths; coming back shows them again.
  upper->SetColumnWidths(-1, 250, -1);
  // Only the preview's width is asked for, as 250. The widths are read back and the real ones
  // remembered, since the split may settle on other values and the file view's width matters below
  // too.
  upper->GetColumnWidths(w0, w1, w2);
  const int keptPreview = w1, keptFileView = w2;
  f->RouteCommand(frame_cmd::kLayoutMode0);
  vmbuitest::PumpPending();
  EXPECT_EQ(upper->GetMode(), 0);
  EXPECT_EQ(f->LayoutSettings().AlternateMode1_PreviewWidth, keptPreview);
  EXPECT_EQ(f->LayoutSettings().AlternateMode1_FileViewWidth, keptFileView);
  ASSERT_NE(upper->GetLeftFrame()->GetPreview(), nullptr);
  EXPECT_TRUE(f->GetPreviewPane()->IsShownOnScreen());
  // Going back to mode 0 gives the preview window a place inside the left frame again, with one
  // window between the two. Checking the parents shows that it really moved and is not merely
  // drawn there.
  EXPECT_EQ(f->GetPreviewPane()->GetParent()->GetParent(), upper->GetLeftFrame());
  f->RouteCommand(frame_cmd::kLayoutMode1);
  vmbuitest::PumpPending();
  upper->GetColumnWidths(w0, w1, w2);
  // Two pixels of tolerance allow for rounding when the columns are laid out again from the stored
  // widths.
  EXPECT_NEAR(w1, keptPreview, 2);
  EXPECT_NEAR(w2, keptFileView, 2);

  // Preview above the file view, with the tab container hidden first: the
  // mode shows it again.
  f->RouteCommand(frame_cmd::kToggleTabContainer);
  f->RouteCommand(frame_cmd::kLayoutMode2);
  vmbuitest::PumpPending();
  EXPECT_EQ(upper->GetMode(), 2);
  EXPECT_TRUE(f->GetTabContainer()->IsShownOnScreen());
  ASSERT_NE(f->GetPreviewPane(), nullptr);
  EXPECT_TRUE(f->GetPreviewPane()->IsShownOnScreen());
  EXPECT_LT(f->GetPreviewPane()->GetScreenRect().GetBottom(), f->GetFileView()->GetScreenRect().y);
  EXPECT_EQ(f->LayoutSettings().ShowTabContainer, 1);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "main_frame_preview_above_files").empty());
  int h0, h1;
  // The heights have to be read before CloseFrame, while the window still exists. h1 is the lower
  // row, the file view's, and is the value compared with the store and with the next window.
  upper->GetRightFrame()->GetRowHeights(h0, h1);
  CloseFrame(f);
  EXPECT_EQ(store.GetInt("Layout", "AlternateMode", -1), 2);
  EXPECT_EQ(store.GetInt("Layout", "AlternateMode2_FileViewHeight", -1), h1);

  // The next start comes up in mode 2 with the file view's height.
  f = Make();
  ASSERT_NE(f, nullptr);
  vmbuitest::PumpPending();
  EXPECT_EQ(f->GetUpperFrame()->GetMode(), 2);
  ASSERT_NE(f->GetPreviewPane(), nullptr);
  EXPECT_TRUE(f->GetPreviewPane()->IsShownOnScreen());
  int g0, g1;
  f->GetUpperFrame()->GetRightFrame()->GetRowHeights(g0, g1);
  EXPECT_NEAR(g1, h1, 2);
  // Switching the preview off in mode 2 hides the row above the file view.
  f->RouteCommand(frame_cmd::kTogglePreview);
  EXPECT_FALSE(f->GetPreviewPane()->IsShownOnScreen());
  EXPECT_TRUE(f->GetFileView()->IsShownOnScreen());
  CloseFrame(f);
}

namespace {
// Ticks or clears a check box of a dialog as a click does.
void Tick(wxWindow* dlg, int id, bool on) {
  auto* box = vmbuitest::FindControl<wxCheckBox>(dlg, id);
  ASSERT_NE(box, nullptr) << id;
  box->SetValue(on);
  wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
  e.SetEventObject(box);
  e.SetInt(on ? 1 : 0);
  box->GetEventHandler()->ProcessEvent(e);
}
// A box that does not exist counts as clear, so only an expectation of true also proves that the
// box is there.
bool Ticked(wxWindow* dlg, int id) {
  auto* box = vmbuitest::FindControl<wxCheckBox>(dlg, id);
  return box && box->GetValue();
}
}  // namespace

TEST_F(MainFrameTest, BarsDialogAppliesEveryClickAtOnce) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  // A modeless dialog deletes itself when destroyed.
  auto* dlg = new CBarsDlg(f, f);
  ASSERT_TRUE(dlg->Create(CBarsDlg::kTemplate, f));
  for (int id : {521, 522, 523, 524, 526}) EXPECT_TRUE(Ticked(dlg, id)) << id;
  EXPECT_FALSE(Ticked(dlg, CBarsDlg::kTextButtons));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(dlg, "bars_dialog").empty());

  Tick(dlg, CBarsDlg::kBrowserStatus, false);
  EXPECT_FALSE(f->GetStatusBar()->IsShown());
  EXPECT_EQ(f->GetBarFlags(), 4095 & ~kBarBrowserStatus);
  Tick(dlg, CBarsDlg::kViewerToolBar, false);  // the viewer's bar is not the browser's
  EXPECT_TRUE(f->IsControlBarVisible(kIdBrowserToolBar));
  EXPECT_EQ(f->GetBarFlags() & kBarViewerToolBar, 0);
  Tick(dlg, CBarsDlg::kAddressBar, false);
  EXPECT_FALSE(f->IsAddressBarShown());
  Tick(dlg, CBarsDlg::kTextButtons, true);
  EXPECT_TRUE(f->GetBrowserToolBar()->HasFlag(wxAUI_TB_TEXT));
  const int up = f->GetBrowserToolBar()->CommandToIndex(10003);
  // This has to stop the test, because the index is used for the lookup on the next line and a
  // command without a tool gives a negative one.
  ASSERT_GE(up, 0);
  EXPECT_EQ(f->GetBrowserToolBar()->FindToolByIndex(up)->GetLabel(), "Up One Level");
  // The text button setting is in the store at once, while the dialog and the frame are both still
  // open. ToolState is checked only after the close.
  EXPECT_EQ(CSettingsStore().GetInt("ToolbarButton", "Text Button", -1), 1);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "main_frame_text_buttons").empty());
  // The dialog was created with the frame as its parent and works on it with every click, so it
  // goes before the frame is closed.
  dlg->Destroy();
  CloseFrame(f);
  // Two bits are missing, one for each bar cleared in the dialog. The address bar was hidden as
  // well, but it has no part in ToolState, so its click leaves no trace in this number.
  EXPECT_EQ(CSettingsStore().GetInt("Layout", "ToolState", -1), 4095 & ~(kBarBrowserStatus | kBarViewerToolBar));
}

TEST_F(MainFrameTest, PictureCommandsFollowTheSelection) {
  const fs::path folder = vmbtest::MakeScratchDir("sel");
  vmbtest::WriteFile(folder / "a.jpg", "x");
  vmbtest::WriteFile(folder / "notes.txt", "x");
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  // Asks for a command's state by sending an update request through the frame's command routing
  // and returning what the handlers left in the CCmdUI. Each call asks afresh, so the same lambda
  // serves before and after the selection changes.
  auto enabled = [f](UINT id) {
    CCmdUI ui(id);
    f->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui);
    return ui.m_bEnabled;
  };
  EXPECT_FALSE(enabled(10050)) << "no folder";
  EXPECT_FALSE(enabled(10610));
  ASSERT_TRUE(f->OpenPath((folder / "a.jpg").string()));
  f->SendMessage(WM_VMB_SELCHANGED, 0, 0);
  EXPECT_TRUE(enabled(10050));
  EXPECT_TRUE(enabled(10053));
  EXPECT_TRUE(enabled(10610));
  f->GetFileView()->SelectItem("notes.txt");
  f->SendMessage(WM_VMB_SELCHANGED, 0, 0);
  EXPECT_FALSE(enabled(10051));
  // The auto-enhance entries take their prompts from the auto-enhancer.
  std::string text;
  EXPECT_TRUE(f->GetMessageString(10451, text));
  EXPECT_EQ(text, "Sets black and white points from the picture's own tones.");
  EXPECT_TRUE(f->GetMessageString(frame_cmd::kLayoutMode1, text));
  EXPECT_EQ(text, "Show the preview in a column of its own");

  // A command group comes after the frame's own map and hears of selection changes.
  struct Group : CFrameCommands {
    explicit Group(CMainFrame& frame) : CFrameCommands(frame) {
      OnCommand(39990, [this] { ++runs; });
      OnUpdateCommandUI(39990, [](CCmdUI* ui) { ui->SetCheck(1); });
    }
    void OnSelectionChanged() override { ++selections; }
    int runs = 0, selections = 0;
  };
  // The frame takes ownership of the group through the unique_ptr. The reference that comes back
  // is cast to the local type to reach its counters, and they are read before CloseFrame because
  // the group belongs to the frame.
  auto& group = static_cast<Group&>(f->AddCommands(std::make_unique<Group>(*f)));
  EXPECT_TRUE(f->RouteCommand(39990));
  EXPECT_EQ(group.runs, 1);
  CCmdUI checked(39990);
  EXPECT_TRUE(f->OnCmdMsg(39990, CN_UPDATE_COMMAND_UI, &checked));
  EXPECT_EQ(checked.m_nCheck, 1);
  f->SendMessage(WM_VMB_SELCHANGED, 0, 0);
  // Two selection messages were sent earlier in this test, but the group had not been added then.
  // It counts only the one sent after it joined.
  EXPECT_EQ(group.selections, 1);
  CloseFrame(f);
}

TEST_F(MainFrameTest, SoundLengthsAndMenuPictures) {
  // Half a second of 8 kHz mono 16-bit sound.
  const fs::path folder = vmbtest::MakeScratchDir("snd");
  std::string wav = "RIFF";
  // WAV numbers are stored lowest byte first, whatever the machine's own order. The data length
  // 8000 is 0x1F40 and goes out as 40 1F 00 00.
  auto le32 = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto le16 = [](std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
  };
  // 4000 samples at 8000 a second last 0.50 s, the length expected in the status bar. At two bytes
  // a sample that makes 8000 bytes of data.
  const uint32_t samples = 4000, data = samples * 2;
  // The RIFF length leaves out the first eight bytes of the file. The header is 44 bytes, so 36 +
  // 8000 = 8036 is written here while the whole file has 8044.
  le32(wav, 36 + data);
  wav += "WAVEfmt ";
  le32(wav, 16);
  // From here the format block says: plain PCM, one channel, 8000 samples a second, 16000 bytes a
  // second (8000 * 2), two bytes a sample frame and 16 bits a sample. The numbers must agree with
  // each other for the length to come out right.
  le16(wav, 1);
  le16(wav, 1);
  le32(wav, 8000);
  le32(wav, 16000);
  le16(wav, 2);
  le16(wav, 16);
  wav += "data";
  le32(wav, data);
  wav += std::string(data, '\0');
  vmbtest::WriteFile(folder / "s.wav", wav);
  vmbtest::WriteFile(folder / "broken.wav", "not a sound");
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->OpenPath((folder / "s.wav").string()));
  f->UpdateStatusTexts();
  const std::string size = appcore::FormatByteSize(static_cast<int64_t>(wav.size()));
  EXPECT_EQ(f->GetStatusBar()->GetPaneText(1), "Audio, 0.50 s, " + size + ", s.wav");
  // A sound the video library cannot read shows its size and name.
  ASSERT_TRUE(f->GetFileView()->SelectItem("broken.wav"));
  f->UpdateStatusTexts();
  // The 11 is the length of "not a sound". Neither the kind nor a length in seconds is expected in
  // front of the size here, unlike the readable file above.
  EXPECT_EQ(f->GetStatusBar()->GetPaneText(1), appcore::FormatByteSize(11) + ", broken.wav");

  // Commands show their pictures in the menus; check items keep their marks.
  wxMenuBar* menus = f->GetMenuBar();
  ASSERT_NE(menus, nullptr);
  for (UINT id : {10003u, 57665u, 10017u, 10251u, 10252u, 10253u}) {
    // The menu items are looked up by the toolkit's id, so the command numbers are converted
    // first. The assertion guards the use of the item on the next line.
    const wxMenuItem* item = menus->FindItem(platform::ui::ToolkitId(id));
    ASSERT_NE(item, nullptr) << id;
    EXPECT_TRUE(item->GetBitmap().IsOk()) << id;
  }
  EXPECT_FALSE(menus->FindItem(10202)->GetBitmap().IsOk());
  CloseFrame(f);
}

TEST_F(MainFrameTest, PictureOnTheClipboardIsRenderedWhenPasted) {
  const fs::path folder = vmbtest::MakeScratchDir("clip");
  const auto png = vmbtest::WritePicture(folder / "p.png", vmbtest::MakeGradient(9, 4), vmbtest::PictureFormat::Png);
  ASSERT_TRUE(PutPictureOnClipboard(png.string()));
  ASSERT_TRUE(wxTheClipboard->Open());
  wxCustomDataObject got(wxDataFormat("image/bmp"));
  const bool read = wxTheClipboard->GetData(got);
  // The clipboard is closed before the result is checked. An assertion that failed earlier would
  // leave the test with the clipboard still open.
  wxTheClipboard->Close();
  ASSERT_TRUE(read);
  // A BMP begins with a 14-byte file header and a 40-byte info header, 54 bytes together, so more
  // than that means pixels follow. It also makes the fixed offsets read below valid.
  ASSERT_GT(got.GetSize(), 54u);
  const auto* bytes = static_cast<const uint8_t*>(got.GetData());
  EXPECT_EQ(bytes[0], 'B');
  // Width and height are four-byte numbers stored lowest byte first, at offsets 18 and 22. For a
  // picture of 9 by 4 the first byte of each already holds the whole value.
  EXPECT_EQ(bytes[18], 9);  // width
  EXPECT_EQ(bytes[22], 4);  // height
}

TEST_F(MainFrameTest, ThreeColumnsComeBackWithTheirWidthsAtStart) {
  CSettingsStore store;
  store.WriteString("Layout", "FrameRect", "0,0,1000,700");
  store.WriteInt("Layout", "Maximized", 0);
  store.WriteInt("Layout", "AlternateMode", 1);
  store.WriteInt("Layout", "AlternateMode1_PreviewWidth", 300);
  store.WriteInt("Layout", "AlternateMode1_FileViewWidth", 400);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  vmbuitest::PumpPending();
  ASSERT_EQ(f->GetUpperFrame()->GetMode(), 1);
  int w0, w1, w2;
  f->GetUpperFrame()->GetColumnWidths(w0, w1, w2);
  // The file view gets its stored 400 of the 1000 pixels, within two. The tree and the preview
  // share the rest, so the preview is only required to be clearly open and not to have exactly its
  // stored 300.
  EXPECT_NEAR(w2, 400, 2);
  EXPECT_GT(w1, 100);
  CloseFrame(f);
  EXPECT_NEAR(store.GetInt("Layout", "AlternateMode1_FileViewWidth", -1), 400, 2);
}

TEST_F(MainFrameTest, FolderTreeAndListFollowEachOther) {
  const fs::path top = vmbtest::HomeDir() / "Albums";
  fs::create_directories(top / "Spring");
  fs::create_directories(top / "Summer");
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  CDirTree* tree = f->GetTabContainer()->GetTree();
  // Reads the selection anew on each call instead of keeping an item. The tree's paths have no
  // slash at the end, while the frame's current folder has one, which is why the two expectations
  // below differ.
  auto selectedPath = [tree] { return tree->Model().GetItemPath(tree->GetSelectedTreeItem()); };
  // Browsing from the path bar's side selects the folder in the tree.
  ASSERT_TRUE(f->BrowseFolder((top / "Spring").string()));
  EXPECT_EQ(selectedPath(), (top / "Spring").string());
  EXPECT_EQ(f->GetCurrentFolder(), (top / "Spring").string() + "/");
  // Choosing a folder in the tree browses the list to it.
  tree->SelectItem(tree->Model().FindItem((top / "Summer").string(), true));
  // The choice in the tree reaches the list through events, so they have to run before the folder
  // is checked.
  vmbuitest::PumpPending();
  EXPECT_EQ(f->GetCurrentFolder(), (top / "Summer").string() + "/");
  EXPECT_EQ(f->GetFileView()->GetFolder(), (top / "Summer").string() + "/");
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "main_frame_tree_and_list").empty());
  // Rename goes to the tree only while the left pane has the focus.
  f->GetFileView()->GetList()->SetFocus();
  vmbuitest::PumpPending();
  f->RouteCommand(tree_cmd::kRename);
  EXPECT_EQ(tree->GetEditControl(), nullptr);
  tree->SetFocus();
  vmbuitest::PumpPending();
  f->RouteCommand(tree_cmd::kRename);
  vmbuitest::PumpPending();
  ASSERT_NE(tree->GetEditControl(), nullptr);
  // The true discards the edit. The folder keeps its name, as the check for Summer on the disk
  // confirms, and no edit control is left open when the frame closes.
  tree->EndEditLabel(tree->GetSelection(), true);
  vmbuitest::PumpPending();
  EXPECT_TRUE(fs::is_directory(top / "Summer"));
  CloseFrame(f);
}

// The slideshow tray under the browser: the browser's selection reaches it,
// files dropped on it become slides, and hiding it with unsaved slides asks
// first (Cancel keeps it shown).
TEST_F(MainFrameTest, SlideshowTrayTakesFilesAndAsksBeforeHiding) {
  const fs::path folder = vmbtest::MakeScratchDir("show");
  const std::string a =
      vmbtest::WritePicture(folder / "a.png", vmbtest::MakeGradient(90, 60, 3, 1), vmbtest::PictureFormat::Png).string();
  const std::string b =
      vmbtest::WritePicture(folder / "b.png", vmbtest::MakeGradient(60, 90, 3, 2), vmbtest::PictureFormat::Png).string();
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  f->GetFileView()->GetList()->SelectAll();
  f->RouteCommand(frame_cmd::kSlideshowTray);
  COrderPane* pane = f->GetOrderPane();
  ASSERT_TRUE(pane->IsShownOnScreen());
  EXPECT_EQ(pane->BrowserSelection(), (std::vector<std::string>{a, b}));

  // The point lies 40 pixels below the pane's band, so the drop lands in the area under it. The
  // same height serves for the second drop further down.
  const int y = pane->BandHeight() + 40;
  // A drop is played in the order a real drag has: enter with the kind of data, move over the
  // point, then drop. The move must be accepted before the drop is tried.
  pane->OnDragEnter(slideshow::kDropFiles);
  ASSERT_NE(pane->OnDragOver(20, y, wxDragCopy), wxDragNone);
  // The files are handed over directly and in the opposite order to the browser's selection, so
  // the slides come from the drop and not from what is selected in the list.
  const std::vector<std::string> files = {b, a};
  ASSERT_TRUE(pane->OnDrop(wxDragCopy, 20, y, &files));
  ASSERT_EQ(pane->Model().GetSlideCount(), 2);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "main_frame_slideshow_tray").empty());

  vmbuitest::MessageBoxRecorder boxes;
  // The answer has to be waiting before the command runs, because the question is asked inside it.
  // Cancel leaves the tray and its slides alone; No, queued next, lets it hide without keeping
  // them.
  boxes.QueueAnswer(IDCANCEL);
  f->RouteCommand(frame_cmd::kSlideshowTray);
  EXPECT_EQ(boxes.Count(), 1u);
  EXPECT_TRUE(pane->IsShownOnScreen());
  boxes.QueueAnswer(IDNO);
  f->RouteCommand(frame_cmd::kSlideshowTray);
  EXPECT_FALSE(pane->IsShownOnScreen());
  EXPECT_EQ(pane->Model().GetSlideCount(), 0);  // hiding the tray starts a new show

  // The tray's own close button asks the same question and hides the tray.
  f->RouteCommand(frame_cmd::kSlideshowTray);
  // The pane is the same window as before, hidden and shown again, so the pointer taken at the
  // start still holds. It comes back empty and needs new slides, or there would be nothing unsaved
  // to ask about.
  ASSERT_TRUE(pane->IsShownOnScreen());
  pane->OnDragEnter(slideshow::kDropFiles);
  ASSERT_NE(pane->OnDragOver(20, y, wxDragCopy), wxDragNone);
  ASSERT_TRUE(pane->OnDrop(wxDragCopy, 20, y, &files));
  boxes.QueueAnswer(IDNO);
  EXPECT_TRUE(pane->Execute(COrderPane::kCmdClosePane));
  vmbuitest::PumpPending();
  EXPECT_FALSE(pane->IsShownOnScreen());
  EXPECT_EQ(pane->Model().GetSlideCount(), 0);
  CloseFrame(f);
}
