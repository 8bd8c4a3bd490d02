#pragma once
// The main window made in this process from the program's resource library,
// as every gui test of the main window needs it: a display of its own, the
// resource library loaded and current, the extension lists built, and the
// frame made through a single-document template the way the program makes
// it. Tests that need more override SetUp, TearDown, RestoreHooks or Make and
// call these. (The test program is compiled as one unit, so the definitions
// stay here.)
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/string.h>
#include <wx/uiaction.h>

#include "appcore/FileKinds.h"
#include "browserui/BrowserList.h"
#include "mainframeui/MainFrame.h"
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

// The sample maker's folder, written once for the whole process outside
// the cases' private worlds (drawing and encoding its pictures, sounds, clip
// and archives in a second process costs about 0.75 s of processor time in a
// sanitized build, and their bytes are the same on every run); taken away
// when the process ends.
struct SampleFolder {
  std::filesystem::path dir;   // the folder the maker wrote
  std::filesystem::file_time_type madeAt;  // the clock when it was written
  ~SampleFolder() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir.parent_path(), ec);
  }
};

inline SampleFolder& ProcessSampleFolder() {
  static SampleFolder folder;
  return folder;
}

// Copies the sample folder to `target` (made), writing it first where this
// process has not yet. The copies' times keep the maker's order and spacing,
// moved to now, as if the maker had just written them there.
inline void CopySampleFolder(const std::filesystem::path& target) {
  namespace fs = std::filesystem;
  SampleFolder& master = ProcessSampleFolder();
  if (master.dir.empty()) {
    // The process's real temporary folder, not the case's world (emptied
    // after each case).
    const char* base = std::getenv("VMB_TEST_BASE_TMP");
    std::string templ = ((base && *base ? fs::path(base) : fs::temp_directory_path()) / "vmb-samples-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr) << "cannot make " << templ;
    const fs::path dir = fs::path(templ) / "VMB Samples";
    const vmbuitest::ProgramResult made = vmbuitest::RunProgramPumping(VMB_MAKE_SAMPLES, {dir.string()});
    if (!made.finished || made.exitCode != 0) {
      std::error_code ec;
      fs::remove_all(templ, ec);
      FAIL() << "the sample maker failed: " << made.output;
    }
    master.dir = dir;
    master.madeAt = fs::file_time_type::clock::now();
  }
  std::error_code ec;
  fs::copy(master.dir, target, fs::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << "cannot copy the samples to " << target << ": " << ec.message();
  // Children before their folders, so that setting a file's time leaves its
  // folder's alone.
  const auto shift = fs::file_time_type::clock::now() - master.madeAt;
  std::vector<fs::path> names;
  for (const auto& entry : fs::recursive_directory_iterator(master.dir)) names.push_back(entry.path());
  names.push_back(master.dir);
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    const fs::path copy = target / fs::relative(*it, master.dir);
    fs::last_write_time(copy, fs::last_write_time(*it) + shift, ec);
    ASSERT_FALSE(ec) << "cannot set the time of " << copy << ": " << ec.message();
  }
}

// Holds the program's resource library for the whole test program, so that
// what each case reads of its dialogs and menus is parsed once, not again for
// every frame. Each case still loads it and makes it the default as before;
// it is let go before the toolkit is cleaned up at the end.
class KeptProgramResources : public ::testing::Environment {
 public:
  void SetUp() override { lib_ = LoadResourceLibrary("Vmb_Res"); }
  void TearDown() override {
    if (lib_) FreeResourceLibrary(lib_);
    lib_ = nullptr;
  }

 private:
  HINSTANCE lib_ = nullptr;
};
inline ::testing::Environment* const g_keptProgramResources =
    ::testing::AddGlobalTestEnvironment(new KeptProgramResources);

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

  // The frame made, shown and active, its first events handled: the window
  // manager has mapped it and given it the focus, so its panes have their
  // places before a case switches them.
  CMainFrame* Make() {
    CMainFrame* f = OpenFrame();
    if (!f) return nullptr;
    f->ActivateFrame(true);
    EXPECT_TRUE(vmbuitest::BringToFront(f, "the frame shown"));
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
  // The folder is a fresh copy of the one the sample maker wrote for this
  // process (see SampleFolder), so a case may change or delete its files.
  void MakeSamples() {
    samples_ = vmbtest::MakeScratchDir("samples") / "VMB Samples";
    ASSERT_NO_FATAL_FAILURE(CopySampleFolder(samples_));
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
