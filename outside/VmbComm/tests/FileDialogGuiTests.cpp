/*
 * Drives the real wxWidgets save dialog through kGetSaveFileName, with a modal hook giving the
 * answer. The same record is used for a cancelled dialog and then for a confirmed one, which shows
 * that cancelling leaves the file buffer empty and usable.
 */
#include <gtest/gtest.h>

#include <functional>

#include <wx/filedlg.h>
#include <wx/modalhook.h>

#include "VmbComm/FileDialogs.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/UiTest.h"

namespace {

// Answers the next modal file dialog in place of the user (wxWidgets calls
// the hook where the dialog would run its modal loop).
class FileDialogAnswer : public wxModalDialogHook {
 public:
  explicit FileDialogAnswer(std::function<int(wxFileDialog&)> act) : act_(std::move(act)) { Register(); }
  int Enter(wxDialog* dialog) override {
    auto* fileDialog = dynamic_cast<wxFileDialog*>(dialog);
    // wxID_NONE lets a dialog of another kind run as usual.
    if (!fileDialog) return wxID_NONE;
    const int answer = act_(*fileDialog);
    EXPECT_TRUE(vmbuitest::SettleFileChooser(*fileDialog));
    return answer;
  }

 private:
  std::function<int(wxFileDialog&)> act_;
};

}  // namespace

using VmbCommGui = vmbuitest::UiTest;

TEST_F(VmbCommGui, DesktopDialogCancelledAndConfirmed) {
  const auto dir = vmbtest::MakeScratchDir("out");
  char file[260] = "";
  OPENFILENAME ofn{};
  ofn.lpstrFilter = "Slide shows\0*.kes\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = dir.c_str();
  ofn.lpstrDefExt = "kes";
  ofn.Flags = 0x826;
  {
    // The block ends the hook's life, and with it its registration, before the next answer is set
    // up.
    FileDialogAnswer answer([](wxFileDialog&) { return static_cast<int>(wxID_CANCEL); });
    EXPECT_EQ(kGetSaveFileName(&ofn), 0);
  }
  EXPECT_STREQ(file, "");
  {
    FileDialogAnswer answer([&](wxFileDialog& d) {
      EXPECT_EQ(d.GetDirectory().utf8_string(), dir.string());
      EXPECT_EQ(d.GetWildcard().utf8_string(), "Slide shows|*.kes;*.KES");  // matched without case
      EXPECT_TRUE(d.HasFlag(wxFD_SAVE) && d.HasFlag(wxFD_OVERWRITE_PROMPT));
      // Given without an extension, so the ".kes" expected at the end must come from lpstrDefExt.
      d.SetPath((dir / "show").string());
      return static_cast<int>(wxID_OK);
    });
    ASSERT_EQ(kGetSaveFileName(&ofn), 1);
  }
  EXPECT_EQ(std::string(file), (dir / "show.kes").string());
}
