// The batch resize and convert options on a display: the options the
// dialog writes back, what it enables, and the custom shape dialog.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <wx/choice.h>

#include "metadata/BatchOptions.h"
#include "metadataui/BatchConvertDlg.h"
#include "metadataui/CustomAspectDlg.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using vmbuitest::DialogScript;
using namespace metadata;

namespace {

// Runs each test with the resources loaded and message boxes recorded instead of waiting for a
// user. TearDown releases the recorder before the base class cleans up, the reverse of SetUp.
class BatchConvertGui : public vmbuitest::ResourceUiTest {
 protected:
  void SetUp() override {
    ResourceUiTest::SetUp();
    platform::ui::SetApplicationName("Photo Studio");
    boxes_ = std::make_unique<vmbuitest::MessageBoxRecorder>();
  }
  void TearDown() override {
    boxes_.reset();
    ResourceUiTest::TearDown();
  }
  std::unique_ptr<vmbuitest::MessageBoxRecorder> boxes_;
};

// The cast holds because the dialogs scripted here derive from CDialog. The control must exist, as
// the pointer is used unchecked.
bool BatchEnabled(wxDialog* d, int id) { return static_cast<CDialog*>(d)->GetDlgItem(id)->IsEnabled(); }

}  // namespace

TEST_F(BatchConvertGui, ChoosesOptionsAndWritesThemBack) {
  const fs::path dir = vmbtest::MakeScratchDir("photos");
  BATCHOPTIONS options;
  CBatchConvertDlg dlg(options, dir.string());
  int optionsShown = 0;
  // Takes the place of the real options window, and checks which format and colour mode the dialog
  // passes on.
  dlg.m_showSaveOptions = [&](HWND, int format, int mode) {
    ++optionsShown;
    EXPECT_EQ(format, 1);
    EXPECT_EQ(mode, 2);
  };
  std::string colours;
  // The steps are only collected here. They run in order inside script.Run, while DoModal keeps
  // the dialog open.
  DialogScript script;
  script
      .Do([](wxDialog* d) {
        // Nothing would change yet; sizes and custom fields wait for their switch.
        EXPECT_FALSE(BatchEnabled(d, IDOK));
        EXPECT_FALSE(BatchEnabled(d, 541));
        EXPECT_FALSE(BatchEnabled(d, 542));
        EXPECT_FALSE(BatchEnabled(d, 543));
        EXPECT_FALSE(BatchEnabled(d, 583));
        EXPECT_FALSE(BatchEnabled(d, 581));
      })
      .Select(671, 1)  // JPEG: grey and true colour, true colour chosen
      .Read(672, &colours)
      .Do([](wxDialog* d) {
        EXPECT_TRUE(BatchEnabled(d, IDOK));
        EXPECT_TRUE(BatchEnabled(d, 581));
        EXPECT_EQ(static_cast<wxChoice*>(static_cast<CDialog*>(d)->GetDlgItem(672))->GetCount(), 2u);
      })
      .Press(581)
      .Check(521, BST_CHECKED)
      .Check(502, BST_CHECKED)
      .Set(541, "50")
      .Select(673, 5)  // custom resolution
      .Set(543, "150")
      .Select(674, 2)  // 1:1
      .Check(723, BST_CHECKED)  // top right
      .Check(522, BST_CHECKED)
      .Do([](wxDialog* d) {
        // Button 502 chose a size in percent, so its field 541 is on and the pixel field 542 stays
        // off. Field 543 is on because the custom resolution was selected.
        EXPECT_TRUE(BatchEnabled(d, 541));
        EXPECT_FALSE(BatchEnabled(d, 542));
        EXPECT_TRUE(BatchEnabled(d, 543));
        EXPECT_TRUE(BatchEnabled(d, 544));
        EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "batch-convert").empty());
      })
      .Press(IDOK);
  ASSERT_EQ(script.Run([&] { return dlg.DoModal(); }), IDOK);
  EXPECT_TRUE(script.Errors().empty()) << ::testing::PrintToString(script.Errors());
  // Control 581 was pressed once, so a second call would mean that another step opened the options
  // too.
  EXPECT_EQ(optionsShown, 1);
  EXPECT_EQ(colours, "True colour (24 bits)");
  EXPECT_EQ(options.format, 1);
  EXPECT_EQ(options.colourMode, 2);
  EXPECT_TRUE(options.resize);
  EXPECT_TRUE(options.sizeIsPercent);
  EXPECT_EQ(options.sizeValue, 50);
  EXPECT_EQ(options.resolutionChoice, kCustomEntry);
  EXPECT_EQ(options.resolution, 150);
  // Entry 2 of the shape list is stored as choice 1, and 1:1 gives a ratio of 1.
  EXPECT_EQ(options.aspectChoice, 1);
  EXPECT_FLOAT_EQ(options.aspectRatio, 1.0f);
  // Button 723, the top right one, is stored as anchor 2.
  EXPECT_EQ(options.anchor, 2);
  EXPECT_TRUE(options.stripExif);
  EXPECT_EQ(options.destMode, kDestFolder);
  // The folder was passed without a trailing slash and comes back with one.
  EXPECT_EQ(options.destFolder, dir.string() + "/");

  // Shown again, the choices stand; a pixel size out of range keeps it open.
  CBatchConvertDlg again(options, dir.string());
  DialogScript second;
  second.Do([](wxDialog* d) { EXPECT_TRUE(BatchEnabled(d, IDOK)); })
      .Check(501, BST_CHECKED)
      .Set(542, "6000")
      .Press(IDOK)
      .Do([](wxDialog* d) { EXPECT_TRUE(d->IsShown()); })
      .Set(542, "800")
      .Press(IDOK);
  ASSERT_EQ(second.Run([&] { return again.DoModal(); }), IDOK);
  EXPECT_TRUE(second.Errors().empty()) << ::testing::PrintToString(second.Errors());
  EXPECT_EQ(boxes_->Count(), 1u);  // the range message
  EXPECT_FALSE(options.sizeIsPercent);
  EXPECT_EQ(options.sizeValue, 800);
  EXPECT_EQ(options.format, 1);
}

TEST_F(BatchConvertGui, CustomShapeIsNormalisedOrRefused) {
  CCustomAspectDlg dlg("4:3");
  DialogScript script;
  std::string shown;
  // The first OK is refused because of the doubled colon and the dialog stays open, so the script
  // can type a second shape and press OK again.
  script.Read(541, &shown).Set(541, "4::3").Press(IDOK).Set(541, "16x9").Press(IDOK);
  ASSERT_EQ(script.Run([&] { return dlg.DoModal(); }), IDOK);
  EXPECT_TRUE(script.Errors().empty()) << ::testing::PrintToString(script.Errors());
  EXPECT_EQ(shown, "4:3");
  // Only the refusal shows a box, and it quotes the text that was typed.
  ASSERT_EQ(boxes_->Count(), 1u);
  EXPECT_NE(boxes_->Texts()[0].find("4::3"), std::string::npos) << boxes_->Texts()[0];
  EXPECT_EQ(dlg.m_strText, "16x9");
  // The ratio is the second number over the first: "16x9" gives 9 / 16 = 0.5625. The text itself
  // is kept as typed.
  EXPECT_FLOAT_EQ(dlg.m_fRatio, 9.0f / 16.0f);
}
