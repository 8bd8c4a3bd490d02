/*
 * Runs kbFindFile against the real wxDirDialog, with a modal hook supplying the button press, once
 * for cancel and once for confirm.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <wx/dirdlg.h>
#include <wx/modalhook.h>

#include "K32BROWS/k32Brows.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/UiTest.h"

namespace {

// Answers the desktop's folder dialog where its modal loop would run.
class FolderDialogAnswer : public wxModalDialogHook {
 public:
  explicit FolderDialogAnswer(int answer) : answer_(answer) { Register(); }
  int Enter(wxDialog* dialog) override {
    auto* dirDialog = dynamic_cast<wxDirDialog*>(dialog);
    // wxID_NONE lets any other dialog run as usual; the value returned below instead keeps the
    // modal loop from starting and becomes ShowModal's result.
    if (!dirDialog) return wxID_NONE;
    EXPECT_TRUE(vmbuitest::SettleFileChooser(*dirDialog));
    return answer_;
  }
 private:
  int answer_;
};

}  // namespace

using K32BROWSGui = vmbuitest::UiTest;

TEST_F(K32BROWSGui, DesktopFolderDialog) {
  const auto dir = vmbtest::MakeScratchDir("start");
  HGLOBAL block = nullptr;
  {
    // The block limits the hook's life: its base class unregisters it on destruction, so this
    // cancel cannot answer the next dialog.
    FolderDialogAnswer answer(wxID_CANCEL);
    EXPECT_EQ(kbFindFile(nullptr, nullptr, nullptr, dir.c_str(), KB_MODE_FOLDER, &block, 0, 1), 0);
  }
  EXPECT_EQ(block, nullptr);
  {
    // Confirmed as it opened: the folder it started on.
    FolderDialogAnswer answer(wxID_OK);
    ASSERT_EQ(kbFindFile(nullptr, nullptr, nullptr, dir.c_str(), KB_MODE_FOLDER, &block, 0, 1), 1);
  }
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(block)), dir.string());
  std::free(block);
}
