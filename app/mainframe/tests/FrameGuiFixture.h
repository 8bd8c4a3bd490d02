#pragma once
// The main window made in this process from the program's resource library,
// as every gui test of the main window needs it: a display of its own, the
// resource library loaded and current, the extension lists built, and the
// frame made through a single-document template the way the program makes
// it. Tests that need more override SetUp, TearDown, RestoreHooks or Make and
// call these. (The test program is compiled as one unit, so the definitions
// stay here.)
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/string.h>

#include "appcore/FileKinds.h"
#include "browserui/BrowserList.h"
#include "mainframe/MainFrame.h"
#include "platform/ResourceLibrary.h"
#include "platform/uiframe/DocTemplate.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/UiTest.h"

namespace mainframetest {

// Any failed check of the toolkit fails the test (menu items and windows
// numbered beyond what it accepts among them).
inline void FailOnToolkitChecks(const wxString& file, int line, const wxString& func, const wxString& cond,
                                const wxString& msg) {
  ADD_FAILURE() << "wx check failed: " << cond.utf8_string() << " " << msg.utf8_string() << " in "
                << func.utf8_string() << " " << file.utf8_string() << ":" << line;
}

class FrameGuiTest : public vmbuitest::ResourceUiTest {
 protected:
  void SetUp() override {
    ResourceUiTest::SetUp();
    wxSetAssertHandler(FailOnToolkitChecks);
    appcore::BuildImageExtensionList();
    if (mediaLists_) appcore::InitMediaExtensionLists(1);
  }

  // Lets the frame go (with the template), then what the test lent to
  // process-wide hooks, the display and the resource library, in that order.
  void TearDown() override {
    tmpl_.reset();
    vmbuitest::PumpPending();
    RestoreHooks();
    ResourceUiTest::TearDown();
  }

  // Puts back what a test lent to process-wide hooks; runs once the frame
  // is gone and before the display goes.
  virtual void RestoreHooks() {}

  // The frame made from the template, not shown yet; null when that failed.
  CMainFrame* OpenFrame() {
    tmpl_ = std::make_unique<CSingleDocTemplate>(
        1, [] { return std::make_unique<CDocument>(); }, [] { return new CMainFrame; }, [] { return new CView; },
        ResourceHandle());
    if (!tmpl_->OpenDocumentFile(nullptr, FALSE)) return nullptr;
    return g_pMainFrame;
  }

  // The frame made, shown and active, its first events handled.
  CMainFrame* Make() {
    CMainFrame* f = OpenFrame();
    if (!f) return nullptr;
    f->ActivateFrame(true);
    vmbuitest::PumpPending();
    return f;
  }

  // Closes the frame as the user does; a closed top-level window is deleted
  // at the next idle time.
  void CloseFrame(CMainFrame* f) {
    f->Close(true);
    EXPECT_TRUE(vmbuitest::PumpUntil(
        [] {
          wxTheApp->ProcessIdle();
          return g_pMainFrame == nullptr;
        },
        "frame gone"));
  }

  // Makes the sample folder in a scratch folder; samples_ holds its path.
  void MakeSamples() {
    samples_ = vmbtest::MakeScratchDir("samples") / "VMB Samples";
    const vmbuitest::ProgramResult made = vmbuitest::RunProgramPumping(VMB_MAKE_SAMPLES, {samples_.string()});
    ASSERT_TRUE(made.finished && made.exitCode == 0) << made.output;
  }

  // The state the frame's routing gives a command, as a menu asks for it; a
  // command without an update handler fails the test.
  static CCmdUI Update(CMainFrame* f, UINT id) {
    CCmdUI ui(id);
    EXPECT_TRUE(f->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui)) << "no update handler for " << id;
    return ui;
  }
  static bool Enabled(CMainFrame* f, UINT id) {
    const CCmdUI ui = Update(f, id);
    return ui.m_bEnableChanged && ui.m_bEnabled;
  }

  // Selects the named items of the list alone, the first focused, with the
  // list focused, and lets the frame hear of it.
  static void Select(CMainFrame* f, const std::vector<std::string>& names) {
    CBrowserList* list = f->GetFileView()->GetList();
    list->SetFocus();
    vmbuitest::PumpPending();
    list->DeselectAll();
    list->RestoreSelection(names, names.empty() ? std::string() : names.front());
    f->SendMessage(WM_VMB_SELCHANGED, 0, 0);
  }

  // Whether SetUp builds the media extension lists beside the image list.
  bool mediaLists_ = true;
  std::unique_ptr<CSingleDocTemplate> tmpl_;
  std::filesystem::path samples_;
};

}  // namespace mainframetest
