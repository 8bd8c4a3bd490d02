#pragma once
// What the upload's gui tests share, here and in the web album's: the upload
// library's server scripted in memory, a stand-in for the desktop's address
// opener that writes down what it was asked to open, and a fixture with the
// program's resources, a few pictures, a main window and ann's account.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "Albumsend/Transport.h"
#include "platform/AddressPassword.h"
#include "platform/Passwords.h"
#include "platform/ResourceLibrary.h"
#include "print/UploadLibrary.h"
#include "print/UploadSettings.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/UiTest.h"

namespace uploadtest {

namespace fs = std::filesystem;

struct ServerLog {
  std::vector<std::string> sent;
  std::set<std::string> failOnce;  // files whose first sending fails
  std::string album;
  std::string address = "https://albums.example/ann/";
};

class ScriptedServer : public albumsend::Transport {
 public:
  explicit ScriptedServer(ServerLog* log) : log_(log) {}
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
    const std::string name = fs::path(path).filename().string();
    log_->sent.push_back(name);
    return log_->failOnce.erase(name) == 0;
  }

 private:
  ServerLog* log_;
};

// Writes the address it was asked to open into $OPENED_URL.
inline void StandInOpener() {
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
inline std::string Opened() {
  const fs::path f = vmbtest::TempDir() / "opened.txt";
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return fs::exists(f); }, "the album's address opened"));
  return fs::exists(f) ? vmbtest::ReadFile(f) : std::string();
}

// Whether an address was opened after all, given a moment to show up.
inline bool NothingOpened() {
  const fs::path f = vmbtest::TempDir() / "opened.txt";
  (void)vmbuitest::PumpUntil([&] { return fs::exists(f); }, "an address opened", std::chrono::seconds(2));
  return !fs::exists(f);
}

// The program's resources, the server scripted, the opener stood in, two
// pictures (`files_`) in `dir_` and a main window (`frame_`). The upload
// library is found at ALBUMSEND_PATH.
class UploadFixture : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    lib_ = LoadResourceLibrary("Vmb_Res");
    ASSERT_NE(lib_, nullptr);
    AfxSetResourceHandle(lib_);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    platform::secrets::ResetPasswordStoreForTests();
    SetUploadLibraryName(ALBUMSEND_PATH);
    albumsend::SetTransportFactory([this] { return std::make_unique<ScriptedServer>(&log_); });
    StandInOpener();
    fs::remove(vmbtest::TempDir() / "opened.txt");
    dir_ = vmbtest::MakeScratchDir("pictures");
    for (const char* name : {"a.jpg", "b.jpg"})
      files_.push_back(
          vmbtest::WritePicture(dir_ / name, vmbtest::MakeGradient(64, 48), vmbtest::PictureFormat::Jpeg).string());
    frame_ = new wxFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(600, 400));
    frame_->Show();
  }
  void TearDown() override {
    albumsend::SetTransportFactory(nullptr);
    UiTest::TearDown();
    AfxSetResourceHandle(nullptr);
    FreeResourceLibrary(lib_);
  }
  // Stored settings for an account of ann's; `password` kept for the run.
  static void Account(const char* password, int showMessages, int showAlbumDialog) {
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
  ServerLog log_;
  fs::path dir_;
  std::vector<std::string> files_;
  wxFrame* frame_ = nullptr;
};

}  // namespace uploadtest
