// Publishing a finished album on the web album server from the user's side:
// the files through the upload library (with a scripted server), the album
// choice and the upload dialog from the album library's resources, the
// drop-target program offered without an account, and the question before
// a password goes unencrypted.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <wx/timer.h>
#include <wx/toplevel.h>

#include "UploadTestSupport.h"
#include "albumgen/AlbumPublish.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Registry.h"
#include "vmbuitest/DialogScript.h"

namespace fs = std::filesystem;

namespace {

using namespace uploadtest;

// Clicks button `id` of `dlg`.
void Click(wxWindow* dlg, int id) {
  wxWindow* button = vmbuitest::FindChildById(dlg, id);
  ASSERT_NE(button, nullptr);
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

// A finished album (two pictures and its start page) beside a main window,
// the upload library's server scripted, the album library's resources open.
class AlbumPublishTest : public UploadFixture {
 protected:
  void SetUp() override {
    UploadFixture::SetUp();
    if (HasFatalFailure()) return;
    album_ = files_;
    vmbtest::WriteFile(dir_ / "index.html", "<html></html>");
    album_.push_back((dir_ / "index.html").string());
    albumLib_ = LoadResourceLibrary("Albumgen_Res");
    ASSERT_NE(albumLib_, nullptr);
    albumpublish::ResetAlbumRequests();
  }
  void TearDown() override {
    FreeResourceLibrary(albumLib_);
    UploadFixture::TearDown();
  }

  HINSTANCE albumLib_ = nullptr;
  std::vector<std::string> album_;
};

// A finished web album: its pictures and start page go as they are, the
// start page last. The first album request of a load asks even when the
// user said not to; the progress dialog waits at the end for OK, which
// shows the album.
TEST_F(AlbumPublishTest, AlbumGoesToTheChosenAlbumWithItsStartPageLast) {
  Account("secret", 0, 0);
  int choices = 0;
  bool okBeforeEnd = true, shot = false;
  std::string status;
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* w : wxTopLevelWindows) {
      if (!w->IsShown()) continue;
      if (auto* choice = dynamic_cast<CAlbumServerChoiceDlg*>(w)) {
        ++choices;
        EXPECT_FALSE(vmbuitest::FindChildById(choice, CAlbumServerChoiceDlg::kAlbums)->IsEnabled());
        vmbuitest::SaveScreenshot(choice, "album-publish-choice");
        Click(choice, IDOK);  // the stored new album "Trip"
        return;
      }
      auto* dlg = dynamic_cast<CAlbumUploadDlg*>(w);
      if (!dlg) continue;
      if (dlg->AlbumAddress().empty()) {
        okBeforeEnd = okBeforeEnd && !vmbuitest::FindChildById(dlg, IDOK)->IsEnabled();
        continue;
      }
      watch.Stop();
      shot = !vmbuitest::SaveScreenshot(dlg, "album-publish-ended").empty();
      status = dlg->GetDlgItemText(CAlbumUploadDlg::kStatus);
      EXPECT_FALSE(vmbuitest::FindChildById(dlg, CAlbumUploadDlg::kProgress)->IsShown());
      Click(dlg, IDOK);
      return;
    }
  });
  watch.Start(20);
  EXPECT_EQ(PublishAlbumFiles(frame_, album_, albumLib_), albumpublish::PublishResult::Ran);
  EXPECT_EQ(log_.sent, (std::vector<std::string>{"a.jpg", "b.jpg", "index.html"}));
  EXPECT_EQ(log_.album, "Trip");
  EXPECT_EQ(choices, 1);
  EXPECT_TRUE(okBeforeEnd);
  EXPECT_TRUE(shot);
  EXPECT_EQ(status, platform::LoadResourceString(albumLib_, albumpublish::kTextSent));
  EXPECT_EQ(Opened(), "https://albums.example/ann/Trip");

  // Later requests of the same load follow the stored choice without asking.
  log_.sent.clear();
  fs::remove(vmbtest::TempDir() / "opened.txt");
  watch.Start(20);
  EXPECT_EQ(PublishAlbumFiles(frame_, album_, albumLib_), albumpublish::PublishResult::Ran);
  EXPECT_EQ(choices, 1);
  EXPECT_EQ(log_.sent.size(), 3u);

  SetUploadLibraryName("/nowhere/libAlbumsend.so");
  EXPECT_EQ(PublishAlbumFiles(frame_, album_, albumLib_), albumpublish::PublishResult::NoLibrary);
  SetUploadLibraryName(ALBUMSEND_PATH);
}

// Cancelling the album choice ends the upload with nothing sent.
TEST_F(AlbumPublishTest, CancelledAlbumChoiceSendsNothing) {
  Account("secret", 0, 1);
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* choice = dynamic_cast<CAlbumServerChoiceDlg*>(w); choice && choice->IsShown()) {
        watch.Stop();
        Click(choice, IDCANCEL);
        return;
      }
  });
  watch.Start(20);
  EXPECT_EQ(PublishAlbumFiles(frame_, album_, albumLib_), albumpublish::PublishResult::Ran);
  EXPECT_TRUE(log_.sent.empty());
  EXPECT_TRUE(NothingOpened());
}

// Without an account, an installed drop-target program is offered and
// started in place of the upload; without one the upload dialog opens
// with an empty account (and the server refuses it).
TEST_F(AlbumPublishTest, WithoutAnAccountTheDropTargetProgramIsOffered) {
  UPLOADSETTINGS s;
  s.Load();
  s.server = "https://albums.example/ann/";
  s.Save();
  const fs::path folder = vmbtest::MakeScratchDir("drop target");
  const fs::path started = vmbtest::TempDir() / "drop-target-started";
  fs::remove(started);
  vmbtest::WriteFile(folder / albumpublish::kDropTargetProgram, "#!/bin/sh\ntouch \"" + started.string() + "\"\n");
  chmod((folder / albumpublish::kDropTargetProgram).c_str(), 0755);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, albumpublish::kDropTargetKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS);
  const std::string path = folder.string();
  RegSetValueEx(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                static_cast<DWORD>(path.size() + 1));
  RegCloseKey(key);

  vmbuitest::MessageBoxRecorder boxes;
  boxes.QueueAnswer(IDOK);
  EXPECT_EQ(PublishAlbumFiles(frame_, album_, albumLib_), albumpublish::PublishResult::DropTargetShown);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Texts()[0], platform::LoadResourceString(albumLib_, albumpublish::kTextStartDropTarget));
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return fs::exists(started); }, "the drop-target program started"));
  EXPECT_TRUE(log_.sent.empty());

  // Gone from its folder: the upload goes ahead and the server says no.
  fs::remove(folder / albumpublish::kDropTargetProgram);
  boxes.Clear();
  std::string status;
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* dlg = dynamic_cast<CAlbumUploadDlg*>(w); dlg && dlg->IsShown()) {
        status = dlg->GetDlgItemText(CAlbumUploadDlg::kStatus);
        if (status != platform::LoadResourceString(albumLib_, albumpublish::kTextFailed)) return;
        watch.Stop();
        Click(dlg, IDCANCEL);
        return;
      }
  });
  watch.Start(20);
  EXPECT_EQ(PublishAlbumFiles(frame_, album_, albumLib_), albumpublish::PublishResult::Ran);
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_TRUE(log_.sent.empty());
}

// Publishing an album to an FTP server asks first too, in the album's words;
// No sends nothing.
TEST_F(AlbumPublishTest, APasswordSentUnencryptedIsToldOfFirst) {
  Account("secret", 0, 0);
  UPLOADSETTINGS s;
  s.Load();
  s.server = "ftp://files.example/ann/";
  s.Save();
  vmbuitest::MessageBoxRecorder boxes;
  boxes.QueueAnswer(IDNO);
  // The upload's dialogs must not open; when they do, they are cancelled.
  bool dialogs = false;
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* w : wxTopLevelWindows) {
      if (!w->IsShown()) continue;
      if (dynamic_cast<CAlbumServerChoiceDlg*>(w) || dynamic_cast<CAlbumUploadDlg*>(w)) {
        dialogs = true;
        Click(w, IDCANCEL);
        return;
      }
    }
  });
  watch.Start(20);
  EXPECT_EQ(PublishAlbumFiles(frame_, album_, albumLib_), albumpublish::PublishResult::Ran);
  watch.Stop();
  EXPECT_FALSE(dialogs);
  EXPECT_TRUE(log_.sent.empty());
  ASSERT_EQ(boxes.Count(), 1u);
  const std::string format = platform::LoadResourceString(albumLib_, albumpublish::kTextClearLogin);
  ASSERT_NE(format.find("%s"), std::string::npos);
  EXPECT_EQ(boxes.Texts()[0], format.substr(0, format.find("%s")) + "ftp://files.example" +
                                  format.substr(format.find("%s") + 2));
}

}  // namespace
