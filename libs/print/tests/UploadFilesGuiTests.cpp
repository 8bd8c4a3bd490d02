// The web upload from the user's side: pictures through the upload
// library (with a scripted server), the status dialog, the options sheet.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "Albumsend/Transport.h"
#include "platform/AddressPassword.h"
#include "platform/ResourceLibrary.h"
#include "platform/MessageBoxCodes.h"
#include "print/UploadDialogs.h"
#include "print/UploadFiles.h"
#include "print/UploadLibrary.h"
#include "print/UploadOptionsSheet.h"
#include "platform/Passwords.h"
#include "print/UploadSettings.h"
#include "print/UploadStatusDlg.h"
#include "settings/SettingsStore.h"
#include "UploadTestSupport.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace {

using namespace uploadtest;

class UploadTest : public UploadFixture {
 protected:
  // The stored server, no answer about unencrypted logins kept; `password`
  // replaces the account's.
  void PlainServer(const std::string& address, const char* password = nullptr) {
    CSettingsStore store;
    store.SetProductKey(upload::kProductKey);
    store.WriteString(upload::kClearLoginSection, nullptr, nullptr);
    UPLOADSETTINGS s;
    s.Load();
    if (password) s.passwords = {password};
    s.server = address;
    s.Save();
  }

};

TEST_F(UploadTest, PicturesGoIntoTheAlbumAndItsPageOpensWithoutAClick) {
  Account("secret", 0, 0);
  UploadFiles(frame_, files_);
  EXPECT_EQ(log_.sent, (std::vector<std::string>{"a.jpg", "b.jpg"}));
  EXPECT_EQ(log_.album, "Trip");
  EXPECT_EQ(Opened(), "https://albums.example/ann/Trip");
  EXPECT_TRUE(frame_->IsEnabled());
  // The identifier made at the first load was kept.
  CSettingsStore store;
  store.SetProductKey(upload::kProductKey);
  EXPECT_EQ(store.GetString(upload::kSection, "GUID").size(), 32u);
  EXPECT_EQ(store.GetString(upload::kSection, "Pwd0"), "");
}

TEST_F(UploadTest, OnlyWebAddressesOfAlbumsAreOpened) {
  Account("secret", 0, 0);
  log_.address = "file:///etc/";
  UploadFiles(frame_, files_);
  EXPECT_EQ(log_.sent.size(), 2u);
  EXPECT_TRUE(NothingOpened());
}

TEST_F(UploadTest, AWrongPasswordEndsTheUploadWithNothingSent) {
  Account("wrong", 1, 1);
  UploadFiles(frame_, files_);
  EXPECT_TRUE(log_.sent.empty());
  EXPECT_TRUE(frame_->IsEnabled());
}

TEST_F(UploadTest, AFileThatCannotBeReadIsReportedAndTheRestIsSent) {
  Account("secret", 0, 0);
  vmbuitest::MessageBoxRecorder boxes;
  std::vector<std::string> files = {files_[0], (dir_ / "gone.jpg").string(), files_[1]};
  UploadFiles(frame_, files);
  EXPECT_EQ(log_.sent, (std::vector<std::string>{"a.jpg", "b.jpg"}));
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find("gone.jpg"), std::string::npos);
}

// Waits at the end for the user: the dialog is shot, then closed.
TEST_F(UploadTest, TheStatusDialogWaitsAtTheEndAndShowsTheAlbum) {
  Account("secret", 1, 0);
  bool shot = false;
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* w : wxTopLevelWindows) {
      auto* dlg = dynamic_cast<CUploadStatusDlg*>(w);
      if (!dlg || dlg->AlbumAddress().empty() || !dlg->IsShown() || dlg->IsDone()) continue;
      watch.Stop();
      shot = !vmbuitest::SaveScreenshot(dlg, "upload-status-ended").empty();
      EXPECT_TRUE(vmbuitest::FindChildById(dlg, CUploadStatusDlg::kOpen)->IsShown());
      EXPECT_FALSE(vmbuitest::FindChildById(dlg, CUploadStatusDlg::kStop)->IsShown());
      wxWindow* close = vmbuitest::FindChildById(dlg, CUploadStatusDlg::kClose);
      wxCommandEvent click(wxEVT_BUTTON, close->GetId());
      click.SetEventObject(close);
      close->GetEventHandler()->ProcessEvent(click);
      return;
    }
  });
  watch.Start(20);
  UploadFiles(frame_, files_);
  EXPECT_TRUE(shot);
  EXPECT_EQ(log_.sent.size(), 2u);
  EXPECT_TRUE(NothingOpened());
}

TEST_F(UploadTest, FilesThatDidNotArriveAreListedAndSentAgainAlone) {
  Account("secret", 0, 0);
  log_.failOnce = {"a.jpg"};
  std::vector<std::string> listed;
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* w : wxTopLevelWindows) {
      auto* dlg = dynamic_cast<CFailedFilesDlg*>(w);
      if (!dlg || !dlg->IsShown()) continue;
      watch.Stop();
      auto* list = vmbuitest::FindControl<wxListBox>(dlg, CFailedFilesDlg::kList);
      for (unsigned i = 0; list && i < list->GetCount(); ++i) listed.emplace_back(list->GetString(i).utf8_str());
      vmbuitest::SaveScreenshot(dlg, "upload-failed-files");
      wxWindow* ok = vmbuitest::FindChildById(dlg, IDOK);
      wxCommandEvent click(wxEVT_BUTTON, ok->GetId());
      click.SetEventObject(ok);
      ok->GetEventHandler()->ProcessEvent(click);
      return;
    }
  });
  watch.Start(20);
  UploadFiles(frame_, files_);
  EXPECT_EQ(listed, (std::vector<std::string>{"a.jpg"}));
  EXPECT_EQ(log_.sent, (std::vector<std::string>{"a.jpg", "b.jpg", "a.jpg"}));
  EXPECT_EQ(Opened(), "https://albums.example/ann/Trip");
}

TEST_F(UploadTest, TheAlbumChoiceOffersTheServersAlbumsAndIsRemembered) {
  Account("secret", 0, 1);
  std::vector<std::string> offered;
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* w : wxTopLevelWindows) {
      auto* dlg = dynamic_cast<CAlbumChoiceDlg*>(w);
      if (!dlg || !dlg->IsShown()) continue;
      watch.Stop();
      auto* albums = vmbuitest::FindControl<wxComboBox>(dlg, CAlbumChoiceDlg::kAlbums);
      for (unsigned i = 0; albums && i < albums->GetCount(); ++i) offered.emplace_back(albums->GetString(i).utf8_str());
      std::string why;
      EXPECT_TRUE(vmbuitest::DialogScript::SetControl(dlg, CAlbumChoiceDlg::kExisting, "1", &why)) << why;
      EXPECT_TRUE(vmbuitest::DialogScript::SetControl(dlg, CAlbumChoiceDlg::kDontAsk, "1", &why)) << why;
      EXPECT_FALSE(vmbuitest::FindChildById(dlg, CAlbumChoiceDlg::kNewName)->IsEnabled());
      vmbuitest::SaveScreenshot(dlg, "upload-album-choice");
      wxWindow* ok = vmbuitest::FindChildById(dlg, IDOK);
      wxCommandEvent click(wxEVT_BUTTON, ok->GetId());
      click.SetEventObject(ok);
      ok->GetEventHandler()->ProcessEvent(click);
      return;
    }
  });
  watch.Start(20);
  UploadFiles(frame_, files_);
  EXPECT_EQ(offered, (std::vector<std::string>{"Garden"}));
  EXPECT_EQ(log_.album, "Garden");
  UPLOADSETTINGS s;
  s.Load();
  EXPECT_EQ(s.albumMode, 2);
  EXPECT_EQ(s.albumName, "Garden");
  EXPECT_FALSE(s.showAlbumDialog);
}

TEST_F(UploadTest, APictureAboveTheUsersLimitsIsSentAfterTheWarning) {
  Account("secret", 1, 0);
  UPLOADSETTINGS s;
  s.Load();
  s.sizeMode = 2;
  s.useMaxSize = TRUE;
  s.fileSize = 1;  // 1000 bytes: less than any copy of noise shrinks to
  s.Save();
  vmbtest::Picture noise{160, 120, 3, std::vector<uint8_t>(160 * 120 * 3)};
  std::mt19937 random(7);
  for (auto& b : noise.pixels) b = static_cast<uint8_t>(random());
  for (const auto& f : files_) vmbtest::WritePicture(f, noise, vmbtest::PictureFormat::Jpeg);
  int warnings = 0;
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* w : wxTopLevelWindows) {
      if (auto* status = dynamic_cast<CUploadStatusDlg*>(w); status && !status->AlbumAddress().empty()) {
        watch.Stop();
        wxWindow* close = vmbuitest::FindChildById(status, CUploadStatusDlg::kClose);
        wxCommandEvent click(wxEVT_BUTTON, close->GetId());
        click.SetEventObject(close);
        close->GetEventHandler()->ProcessEvent(click);
        return;
      }
      auto* dlg = dynamic_cast<CUploadLimitDlg*>(w);
      if (!dlg || !dlg->IsShown() || dlg->GetResult() != 0) continue;
      ++warnings;
      std::string why;
      EXPECT_TRUE(vmbuitest::DialogScript::SetControl(dlg, CUploadLimitDlg::kDontShow, "1", &why)) << why;
      if (warnings == 1) vmbuitest::SaveScreenshot(dlg, "upload-over-limit");
      wxWindow* ok = vmbuitest::FindChildById(dlg, IDOK);
      wxCommandEvent click(wxEVT_BUTTON, ok->GetId());
      click.SetEventObject(ok);
      ok->GetEventHandler()->ProcessEvent(click);
      return;
    }
  });
  watch.Start(20);
  UploadFiles(frame_, files_);
  // Turned off at the first warning: the second picture goes without one.
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(log_.sent.size(), 2u);
  s.Load();
  EXPECT_FALSE(s.showMessages);
}

// A plain http server would see the password as it is: the user is told
// before the first upload there and may stop; a Yes holds for that server.
TEST_F(UploadTest, APasswordSentUnencryptedIsToldOfOncePerServer) {
  Account("secret", 0, 0);
  PlainServer("http://albums.example/ann/");
  vmbuitest::MessageBoxRecorder boxes;
  boxes.QueueAnswer(IDNO);
  UploadFiles(frame_, files_);
  EXPECT_TRUE(log_.sent.empty());
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("http://albums.example"), std::string::npos) << boxes.Texts()[0];
  EXPECT_NE(boxes.Boxes()[0].type & MB_YESNO, 0u);
  EXPECT_TRUE(frame_->IsEnabled());

  boxes.Clear();
  boxes.QueueAnswer(IDYES);
  UploadFiles(frame_, files_);
  EXPECT_EQ(log_.sent.size(), 2u);
  EXPECT_EQ(boxes.Count(), 1u);

  boxes.Clear();
  log_.sent.clear();
  UploadFiles(frame_, files_);
  EXPECT_EQ(log_.sent.size(), 2u);
  EXPECT_EQ(boxes.Count(), 0u);
}

// A password written into a plain http address is sent as it is too: the
// same question comes first, and after a Yes the album's page opens at its
// address without the password.
TEST_F(UploadTest, APasswordInAPlainAddressIsToldOfAndNotHandedOn) {
  Account("secret", 0, 0);
  PlainServer("http://ann:secret@albums.example/ann/", "");  // only the address carries a password
  CSettingsStore store;
  store.SetProductKey(upload::kProductKey);
  EXPECT_EQ(store.GetString(upload::kSection, "Server"), "http://ann@albums.example/ann/");
  log_.address = "http://ann:secret@albums.example/ann/";
  vmbuitest::MessageBoxRecorder boxes;
  boxes.QueueAnswer(IDNO);
  UploadFiles(frame_, files_);
  EXPECT_TRUE(log_.sent.empty());
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("http://albums.example"), std::string::npos) << boxes.Texts()[0];
  EXPECT_EQ(boxes.Texts()[0].find("secret"), std::string::npos) << boxes.Texts()[0];

  boxes.Clear();
  boxes.QueueAnswer(IDYES);
  UploadFiles(frame_, files_);
  EXPECT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(log_.sent.size(), 2u);
  EXPECT_EQ(Opened(), "http://ann@albums.example/ann/Trip");
}

TEST(UploadTimeLeft, ComesInSecondsMinutesOrHours) {
  EXPECT_EQ(upload::RemainingTimeText(30000, 25), "About 1 min 30 s left");
  EXPECT_EQ(upload::RemainingTimeText(1000, 50), "About 1 seconds left");
  EXPECT_EQ(upload::RemainingTimeText(3600000, 50), "About 1 h 0 min 0 s left");
  EXPECT_EQ(upload::RemainingTimeText(5000, 0), "Estimating the time left...");
}

TEST_F(UploadTest, TheOptionsSheetAddsATypedAccountAndRefusesAnEmptySizeLimit) {
  UPLOADSETTINGS s;
  s.Load();
  vmbuitest::DialogScript script;
  script.Set(CAccountPage::kUsers, "carol").Set(CAccountPage::kPassword, "pw").Do([](wxDialog* d) {
    vmbuitest::SaveScreenshot(d, "upload-options-accounts");
  }).Press(IDOK);
  EXPECT_EQ(script.Run([&] { return EditUploadOptions(frame_, s) ? IDOK : IDCANCEL; }), IDOK);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(s.userNames, (std::vector<std::string>{"carol"}));
  EXPECT_EQ(s.passwords, (std::vector<std::string>{"pw"}));
  EXPECT_EQ(s.currentUser, 0);

  // Original size with a size limit left on from before and no size: refused.
  s.sizeMode = 1;
  s.useMaxSize = TRUE;
  s.fileSize = 0;
  s.Save();
  vmbuitest::MessageBoxRecorder boxes;
  CUploadOptionsSheet sheet(upload::kTextOptionsCaption, frame_, 1);
  sheet.m_settings = s;
  vmbuitest::DialogScript refuse;
  refuse.Do([](wxDialog* d) { vmbuitest::SaveScreenshot(d, "upload-options-sizes"); }).Press(IDOK).Press(IDCANCEL);
  EXPECT_EQ(refuse.Run([&] { return sheet.DoModal(); }), IDCANCEL);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find("between 1 and 2000"), std::string::npos);
}

}  // namespace
