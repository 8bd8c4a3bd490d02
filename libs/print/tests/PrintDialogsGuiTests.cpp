// The page setup and the layouts' options dialogs played as a user would:
// what they show on opening, what they store, and that they end in a
// preview of the chosen pictures.
#include <gtest/gtest.h>
#include <wx/print.h>

#include "print/PageSetup.h"
#include "print/PrintDialogs.h"
#include "print/PrintOptions.h"
#include "platform/ResourceLibrary.h"
#include "settings/SettingsStore.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

using vmbuitest::DialogScript;

namespace {

// Writes count small PNGs, p0.png upwards, into a scratch directory and returns their paths in
// index order. The index is also passed to the gradient.
std::vector<std::string> Pictures(int count) {
  const auto dir = vmbtest::MakeScratchDir("pictures");
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i)
    files.push_back(vmbtest::WritePicture(dir / ("p" + std::to_string(i) + ".png"),
                                          vmbtest::MakeGradient(60, 40, 3, i),
                                          vmbtest::PictureFormat::Png)
                        .string());
  return files;
}

// Closes the preview windows left open.
int ClosePreviews() {
  int count = 0;
  for (wxWindow* w : wxTopLevelWindows)
    if (dynamic_cast<wxPreviewFrame*>(w)) {
      // wxWidgets puts off deleting a top-level window after Destroy, so the list being walked
      // keeps its entries during the loop. The pumping below comes after the loop for that reason.
      w->Destroy();
      ++count;
    }
  vmbuitest::PumpPending();
  return count;
}

// Keeps the resource library loaded and set as the current resource handle for the length of each
// test, so the dialogs find their templates and texts.
class PrintDialogsTest : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    lib_ = LoadResourceLibrary("Vmb_Res");
    ASSERT_NE(lib_, nullptr);
    AfxSetResourceHandle(lib_);
  }
  void TearDown() override {
    UiTest::TearDown();
    // The handle is reset before the library is freed, so it never refers to an unloaded module.
    AfxSetResourceHandle(nullptr);
    FreeResourceLibrary(lib_);
  }
  // Starts null because gtest still calls TearDown when the ASSERT in SetUp fails.
  HINSTANCE lib_ = nullptr;
};

TEST_F(PrintDialogsTest, PageSetupStoresMarginsAndInsertsMacrosAtTheEditLastUsed) {
  DialogScript script;
  std::string footer;
  // The chain only queues steps; Run plays them against the dialog its function opens. 541 is the
  // left margin, 522 switches the footer on, 546 is the footer text and 671 the macro list. Entry
  // 3 is selected twice, but only the selection made with m_lastTextFocus at 2 may add "&n" to the
  // footer.
  script.Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "print-page-setup").empty()); })
      .Set(541, "0.75")
      .Check(522, BST_CHECKED)
      .Set(546, "Page ")
      .Do([](wxDialog* d) { static_cast<CPageSetupDlg*>(d)->m_lastTextFocus = 0; })
      .Select(671, 3)  // a margin had the focus: nothing is inserted
      .Do([](wxDialog* d) { static_cast<CPageSetupDlg*>(d)->m_lastTextFocus = 2; })
      .Select(671, 3)
      .Read(546, &footer)
      .Press(IDOK);
  // The returned IDOK is fixed; the outcome is judged by what ReadPageSetup finds stored
  // afterwards.
  script.Run([] {
    RunPageSetup(nullptr);
    return INT_PTR{IDOK};
  });
  // The streamed part runs only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(footer, "Page &n");
  const PAGESETUP s = ReadPageSetup();
  // 0.75 is exact in binary, so comparing for equality is sound here.
  EXPECT_EQ(s.left, 0.75);
  EXPECT_TRUE(s.enableFooter);
  EXPECT_EQ(s.footer, "Page &n");
}

// 23 pictures on 3 x 4 = 12 cells need two pages; on 9 x 3 = 27 cells they need one. Field 602
// must follow the edits while the dialog is still open.
TEST_F(PrintDialogsTest, ContactSheetOptionsCountPagesAsTheGridChanges) {
  const auto files = Pictures(23);
  CSettingsStore store;
  store.WriteInt("Print\\Thumbnail", "Thumbnail Across", 3);
  store.WriteInt("Print\\Thumbnail", "Thumbnail Down", 4);
  std::string before, after;
  DialogScript script;
  script.Read(602, &before)
      .Set(541, "9")
      .Set(542, "3")
      .Read(602, &after)
      .Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "print-contact-sheet-options").empty()); })
      .Press(581);
  script.Run([&] { return INT_PTR{RunPrintLayoutOptions(nullptr, PrintLayoutKind::kThumbnail, files) ? IDOK : IDCANCEL}; });
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(before, "2");
  EXPECT_EQ(after, "1");
  EXPECT_EQ(LoadThumbOptions().across, 9);
  EXPECT_EQ(ClosePreviews(), 1);

  // Across 0 is refused and the dialog stays open until cancelled.
  DialogScript refuse;
  // Button 581 must leave the dialog open, since the following step still needs it to press
  // Cancel.
  refuse.Set(541, "0").Press(581).Press(IDCANCEL);
  {
    vmbuitest::MessageBoxRecorder boxes;
    refuse.Run([&] { return INT_PTR{RunPrintLayoutOptions(nullptr, PrintLayoutKind::kThumbnail, files) ? IDOK : IDCANCEL}; });
  }
  // The refused 0 has neither opened a preview nor replaced the 9 stored by the first run.
  EXPECT_EQ(ClosePreviews(), 0);
  EXPECT_EQ(LoadThumbOptions().across, 9);
}

TEST_F(PrintDialogsTest, CardAndSheetOptionsOpenOnTheirStoredChoices) {
  const auto files = Pictures(2);
  // -1 is no control id, so a script step that never ran cannot pass for a real choice.
  int crop = -1, rotate = -1, style = -1;
  DialogScript card;
  card.Do([&](wxDialog* d) {
        auto* dlg = static_cast<CCardOptionsDlg*>(d);
        crop = dlg->GetCheckedRadioButton(501, 502);
        rotate = dlg->GetCheckedRadioButton(503, 504);
        style = dlg->GetCheckedRadioButton(505, 506);
        EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "print-card-options").empty());
      })
      .Set(505, "1")
      .Press(581);
  card.Run([&] { return INT_PTR{RunPrintLayoutOptions(nullptr, PrintLayoutKind::kCard, files) ? IDOK : IDCANCEL}; });
  EXPECT_TRUE(card.Errors().empty()) << card.Errors().front();
  EXPECT_EQ(crop, 502);
  EXPECT_EQ(rotate, 504);
  EXPECT_EQ(style, 506);
  // The stored style is the button's place in its pair: 505 was chosen, so 0 is stored, where the
  // dialog had opened on 506.
  EXPECT_EQ(LoadCardOptions().style, 0);

  // The preview's close button goes back to the options.
  wxPreviewFrame* preview = nullptr;
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* f = dynamic_cast<wxPreviewFrame*>(w)) preview = f;
  ASSERT_NE(preview, nullptr);
  bool reopened = false;
  DialogScript again;
  again.Do([&](wxDialog* d) { reopened = d->GetId() == CCardOptionsDlg::kTemplate || dynamic_cast<CCardOptionsDlg*>(d); })
      .Press(IDCANCEL);
  // The close button is pressed inside the scripted run because the options dialog reopens from
  // there and the script has to answer it. The wait ends when the script's first step sets
  // reopened.
  again.Run([&] {
    wxCommandEvent press(wxEVT_BUTTON, wxID_PREVIEW_CLOSE);
    preview->GetControlBar()->ProcessWindowEvent(press);
    vmbuitest::PumpUntil([&] { return reopened; }, "the card options again");
    return INT_PTR{IDCANCEL};
  });
  EXPECT_TRUE(reopened);
  // Closing removed the old preview, and cancelling the reopened options made no new one.
  EXPECT_EQ(ClosePreviews(), 0);

  // The photo sheet: an unknown stored arrangement shows the first; the
  // picture of the fourth arrangement chooses it as its radio button would.
  CSettingsStore().WriteInt("Print\\Special Layout", "Special Style", 9);
  int arrangement = -1, picked = -1;
  DialogScript sheet;
  sheet.Do([&](wxDialog* d) {
         arrangement = static_cast<CSpecialOptionsDlg*>(d)->GetCheckedRadioButton(501, 506);
         EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "print-photo-sheet-options").empty());
       })
      .Press(724)
      .Do([&](wxDialog* d) { picked = static_cast<CSpecialOptionsDlg*>(d)->GetCheckedRadioButton(501, 506); })
      .Press(581);
  sheet.Run([&] { return INT_PTR{RunPrintLayoutOptions(nullptr, PrintLayoutKind::kSpecial, files) ? IDOK : IDCANCEL}; });
  EXPECT_TRUE(sheet.Errors().empty()) << sheet.Errors().front();
  // The stored 9 lies outside the six arrangements, so the first button, 501, is checked. Pressing
  // picture 724 moves the choice to 504, which is stored as 504 - 501 = 3.
  EXPECT_EQ(arrangement, 501);
  EXPECT_EQ(picked, 504);
  EXPECT_EQ(LoadSpecialOptions().style, 3);
  EXPECT_EQ(ClosePreviews(), 1);
}

TEST_F(PrintDialogsTest, PictureOptionsStoreWhatWasChosen) {
  const auto files = Pictures(3);
  // The nine position buttons 721 to 729 stand for 0 to 8, so 12 is out of range. The dialog opens
  // on 721, and 0 is what gets stored.
  CSettingsStore().WriteInt("Print\\Image", "Print Position", 12);
  int position = -1;
  // Starts true so that the check below fails if the script never looked at field 542.
  bool separationEnabled = true;
  DialogScript script;
  script.Do([&](wxDialog* d) {
          position = static_cast<CImageOptionsDlg*>(d)->GetCheckedRadioButton(721, 729);
          separationEnabled = d->FindWindow(542)->IsEnabled();
        })
      .Set(733, "1")
      .Select(671, 1)
      .Set(541, "Summer")
      .Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "print-picture-options").empty()); })
      .Press(581);
  script.Run([&] { return INT_PTR{RunPrintLayoutOptions(nullptr, PrintLayoutKind::kImage, files) ? IDOK : IDCANCEL}; });
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(position, 721);
  EXPECT_FALSE(separationEnabled);
  const ImageLayoutOptions o = LoadImageOptions();
  // Button 733 and entry 1 of list 671 together give four pictures a page and two copies.
  EXPECT_EQ(o.perPage, 4);
  EXPECT_EQ(o.copies, 2);
  EXPECT_EQ(o.position, 0);
  EXPECT_EQ(o.title, "Summer");
  EXPECT_EQ(ClosePreviews(), 1);
}

}  // namespace
