// Publishing a finished album on the web album server from the user's side:
// the files through the upload library (with a scripted server), the album
// choice and the upload dialog from the album library's resources, the
// drop-target program offered without an account, and the question before
// a password goes unencrypted.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "Albumsend/Transport.h"
#include "albumgen/AlbumPublish.h"
#include "platform/AddressPassword.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Passwords.h"
#include "platform/Registry.h"
#include "platform/ResourceLibrary.h"
#include "print/UploadLibrary.h"
#include "print/UploadSettings.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace {

struct PublishLog {
  std::vector<std::string> sent;
  std::string album;
  std::string address = "https://albums.example/ann/";
};

class ScriptedAlbumServer : public albumsend::Transport {
 public:
  explicit ScriptedAlbumServer(PublishLog* log) : log_(log) {}
  albumsend::LoginResult Login(const std::string& server, const std::string& user,
                               const std::string& password) override {
    const bool known = password == "secret" || platform::secrets::PasswordInAddress(server) == "secret";
    return user == "ann" && known ? albumsend::LoginResult::Ok : albumsend::LoginResult::Refused;
  }
  std::vector<std::string> Albums() override { return {"Garden"}; }
  bool OpenAlbum(const std::string& name, std::string& address) override {
    log_->album = name;
    address = log_->address + name;
    return true;
  }
  bool Send(const std::string& path, const std::string&, const std::function<bool(int64_t, int64_t)>& progress) override {
    progress(1, 1);
    log_->sent.push_back(fs::path(path).filename().string());
    return true;
  }

 private:
  PublishLog* log_;
};

// Writes the address it was asked to open into $OPENED_URL.
void StandInAlbumOpener() {
  const fs::path bin = vmbtest::MakeScratchDir("bin");
  // Written whole, then named: a reader never sees it half written.
  vmbtest::WriteFile(bin / "xdg-open",
                     "#!/bin/sh\nprintf '%s' \"$1\" > \"$OPENED_URL.part\" && mv \"$OPENED_URL.part\" \"$OPENED_URL\"\n");
  chmod((bin / "xdg-open").c_str(), 0755);
  setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
  setenv("OPENED_URL", (vmbtest::TempDir() / "opened.txt").c_str(), 1);
}

// The address the stand-in opener was asked for: waits for it, as the
// desktop's opener starts when the machine lets it.
std::string Opened() {
  const fs::path f = vmbtest::TempDir() / "opened.txt";
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return fs::exists(f); }, "the album's address opened"));
  return fs::exists(f) ? vmbtest::ReadFile(f) : std::string();
}

// Whether an address was opened after all, given a moment to show up.
bool NothingOpened() {
  const fs::path f = vmbtest::TempDir() / "opened.txt";
  (void)vmbuitest::PumpUntil([&] { return fs::exists(f); }, "an address opened", std::chrono::seconds(2));
  return !fs::exists(f);
}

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
class AlbumPublishTest : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    lib_ = LoadResourceLibrary("Vmb_Res");
    ASSERT_NE(lib_, nullptr);
    AfxSetResourceHandle(lib_);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    platform::secrets::ResetPasswordStoreForTests();
    SetUploadLibraryName(ALBUMSEND_PATH);
    albumsend::SetTransportFactory([this] { return std::make_unique<ScriptedAlbumServer>(&log_); });
    StandInAlbumOpener();
    fs::remove(vmbtest::TempDir() / "opened.txt");
    dir_ = vmbtest::MakeScratchDir("pictures");
    for (const char* name : {"a.jpg", "b.jpg"})
      album_.push_back(
          vmbtest::WritePicture(dir_ / name, vmbtest::MakeGradient(64, 48), vmbtest::PictureFormat::Jpeg).string());
    vmbtest::WriteFile(dir_ / "index.html", "<html></html>");
    album_.push_back((dir_ / "index.html").string());
    frame_ = new wxFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(600, 400));
    frame_->Show();
    albumLib_ = LoadResourceLibrary("Albumgen_Res");
    ASSERT_NE(albumLib_, nullptr);
    albumpublish::ResetAlbumRequests();
  }
  void TearDown() override {
    FreeResourceLibrary(albumLib_);
    albumsend::SetTransportFactory(nullptr);
    UiTest::TearDown();
    AfxSetResourceHandle(nullptr);
    FreeResourceLibrary(lib_);
  }
  // Stored settings for an account of ann's; `password` kept for the run.
  void Account(const char* password, int showMessages, int showAlbumDialog) {
    UPLOADSETTINGS s;
    s.Load();
    s.userCount = 1;
    s.userNames = {"ann"};
    s.passwords = {password};
    s.currentUser = 0;
    s.server = "https://albums.example/ann/";
    s.sizeMode = 1;
    s.showMessages = showMessages;
    s.showAlbumDialog = showAlbumDialog;
    s.albumMode = 1;
    s.albumName = "Trip";
    s.Save();
  }

  HINSTANCE lib_ = nullptr;
  HINSTANCE albumLib_ = nullptr;
  PublishLog log_;
  fs::path dir_;
  std::vector<std::string> album_;
  wxFrame* frame_ = nullptr;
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
