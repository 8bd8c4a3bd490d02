// The open dialog as the program sees it: the desktop's file chooser is
// answered through wx's modal dialog hook in place of the user. (The chooser
// hands back a path only once a user has picked one in it, so the packing of
// chosen paths is tested on its own in the unit tests.)

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>

#include <filesystem>
#include <string>

#include "k32File/k32File.h"
#include "platform/LastError.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace {

// Cancels every file dialog, noting how it was set up.
class Answer : public wxModalDialogHook {
 public:
  Answer() { Register(); }
  ~Answer() override { Unregister(); }
  std::string startFolder;
  bool multiple = false;
  std::string wildcard;

 protected:
  int Enter(wxDialog* dialog) override {
    auto* f = dynamic_cast<wxFileDialog*>(dialog);
    if (!f) return wxID_NONE;
    startFolder = f->GetDirectory().utf8_string();
    multiple = f->HasFlag(wxFD_MULTIPLE);
    wildcard = f->GetWildcard().utf8_string();
    EXPECT_TRUE(vmbuitest::SettleFileChooser(*f));
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}
};

}  // namespace

TEST(K32FileOpenDialogGui, CancelLeavesTheBuffer) {
  const fs::path dir = vmbtest::MakeScratchDir();
  char buf[MAX_PATH] = "unchanged";
  Answer answer;
  EXPECT_FALSE(k32FileShowOpenDlg(nullptr, dir.c_str(), 0, buf, MAX_PATH, 0));
  EXPECT_STREQ(buf, "unchanged");
  EXPECT_EQ(answer.startFolder, dir.string());
  EXPECT_FALSE(answer.multiple);
  EXPECT_NE(answer.wildcard.find("*.jpg"), std::string::npos);
  EXPECT_FALSE(k32FileShowOpenDlg(nullptr, dir.c_str(), KFOPEN_MULTISELECT, buf, MAX_PATH, 0));
  EXPECT_TRUE(answer.multiple);
  EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
}
