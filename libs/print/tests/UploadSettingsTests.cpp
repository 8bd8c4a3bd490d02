// The upload's settings record, its limits and where passwords are kept.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/AddressPassword.h"
#include "platform/AtomicFile.h"
#include "platform/KnownFolders.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Passwords.h"
#include "print/UploadSettings.h"
#include "settings/SettingsStore.h"
#include "testing/FileSizeLimit.h"
#include "testing/TestEnvironment.h"

namespace {

CSettingsStore Store() {
  CSettingsStore store;
  store.SetProductKey(upload::kProductKey);
  return store;
}

class UploadSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No session bus: the keyring cannot answer.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", vmbtest::MakeScratchDir("runtime").c_str(), 1);
    platform::secrets::ResetPasswordStoreForTests();
    Store().WriteString(upload::kSection, nullptr, nullptr);
  }
};

TEST_F(UploadSettingsTest, AFreshRecordHasItsDefaultsAndANewIdentifierThatIsKept) {
  Store().WriteInt(upload::kSection, "CurSel", 3);  // no accounts: ignored
  UPLOADSETTINGS s;
  ASSERT_TRUE(s.Load());
  EXPECT_EQ(s.userCount, 0);
  EXPECT_EQ(s.currentUser, -1);
  EXPECT_EQ(s.sizeMode, 1);
  EXPECT_EQ(s.width, 600);
  EXPECT_EQ(s.fileSize, 100);
  EXPECT_TRUE(s.showMessages);
  EXPECT_TRUE(s.showAlbumDialog);
  EXPECT_EQ(s.server, "");
  ASSERT_EQ(s.installationId.size(), 32u);
  EXPECT_EQ(s.installationId.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  s.Save();
  UPLOADSETTINGS again;
  again.Load();
  EXPECT_EQ(again.installationId, s.installationId);

  // Assignment keeps the target's identifier.
  UPLOADSETTINGS other;
  other.installationId = "OTHER";
  other.width = 1234;
  again = other;
  EXPECT_EQ(again.width, 1234);
  EXPECT_EQ(again.installationId, s.installationId);
}

TEST_F(UploadSettingsTest, PasswordsNeverStayInTheSettings) {
  ASSERT_FALSE(platform::secrets::KeyringAvailable());
  // An account written by an older version with its password in the clear.
  const CSettingsStore store = Store();
  store.WriteInt(upload::kSection, "UserCount", 2);
  store.WriteInt(upload::kSection, "CurSel", 1);
  store.WriteString(upload::kSection, "UserName0", "ann");
  store.WriteString(upload::kSection, "UserName1", "bob");
  store.WriteString(upload::kSection, "Pwd1", "hunter2");
  UPLOADSETTINGS s;
  ASSERT_TRUE(s.Load());
  EXPECT_EQ(s.CurrentUserName(), "bob");
  EXPECT_EQ(s.CurrentPassword(), "hunter2");
  EXPECT_EQ(store.GetString(upload::kSection, "Pwd1"), "");

  s.passwords[0] = "annspw";
  s.Save();
  EXPECT_EQ(store.GetString(upload::kSection, "Pwd0"), "");
  // The run keeps them in memory.
  UPLOADSETTINGS again;
  again.Load();
  EXPECT_EQ(again.passwords, (std::vector<std::string>{"annspw", "hunter2"}));
  // A new run without a keyring has to ask again.
  platform::secrets::ResetPasswordStoreForTests();
  UPLOADSETTINGS later;
  later.Load();
  EXPECT_EQ(later.passwords, (std::vector<std::string>{"", ""}));
}

// A password written into the server's address is kept as an account's is:
// the settings hold the address without it, the run keeps it, and one left
// there by an older version moves out.
TEST_F(UploadSettingsTest, APasswordInTheAddressNeverStaysInTheSettings) {
  ASSERT_FALSE(platform::secrets::KeyringAvailable());
  const CSettingsStore store = Store();
  UPLOADSETTINGS s;
  s.Load();
  s.server = "http://bob:s3cr%40t@albums.example:8080/bob/";
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(store.GetString(upload::kSection, "Server"), "http://bob@albums.example:8080/bob/");
  UPLOADSETTINGS again;
  again.Load();
  EXPECT_EQ(again.server, "http://bob:s3cr%40t@albums.example:8080/bob/");

  store.WriteString(upload::kSection, "Server", "ftp://ann:old@files.example/pub");
  platform::secrets::ResetPasswordStoreForTests();
  UPLOADSETTINGS older;
  older.Load();
  EXPECT_EQ(older.server, "ftp://ann:old@files.example/pub");
  EXPECT_EQ(store.GetString(upload::kSection, "Server"), "ftp://ann@files.example/pub");

  // Taken out of the address, the password is gone from the keyring too.
  older.server = "ftp://ann@files.example/pub";
  older.Save();
  UPLOADSETTINGS later;
  later.Load();
  EXPECT_EQ(later.server, "ftp://ann@files.example/pub");
}

TEST(AddressPassword, IsFoundTakenOutAndPutBack) {
  struct Case {
    const char* address;
    const char* password;
    const char* without;
  };
  const Case cases[] = {
      {"http://bob:secret@host/", "secret", "http://bob@host/"},
      {"ftp://bob:a:b@host:21/pub?x=1@2", "a:b", "ftp://bob@host:21/pub?x=1@2"},
      {"https://bob:p@ss@host", "p@ss", "https://bob@host"},
      {"http://bob@host/", "", "http://bob@host/"},
      {"http://host/a:b@c", "", "http://host/a:b@c"},
      {"bob:secret@host", "", "bob:secret@host"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(platform::secrets::PasswordInAddress(c.address), c.password);
    EXPECT_EQ(platform::secrets::AddressWithoutPassword(c.address), c.without);
    if (*c.password)
      EXPECT_EQ(platform::secrets::AddressWithPassword(c.without, c.password), c.address);
  }
  EXPECT_EQ(platform::secrets::AddressWithPassword("http://host/", "pw"), "http://host/");
  EXPECT_EQ(platform::secrets::AddressWithPassword("http://bob@host/", ""), "http://bob@host/");
}

TEST_F(UploadSettingsTest, TheServerComesFromTheListInTheSettingsFolder) {
  std::error_code ec;
  ASSERT_TRUE(platform::MakeProgramSettingsFolder(ec));
  vmbtest::WriteFile(platform::ProgramSettingsFolder() / "website.ini",
                     "[WebSite]\nCount=2\nServer0=Home\nAddress0=https://dav.example/ann/\n"
                     "Server1=Club\nAddress1=ftp://club.example/\n");
  // A list lying in the temporary folder is never read.
  vmbtest::WriteFile(platform::TempFolder() / "website.ini", "[WebSite]\nCount=1\nAddress0=http://evil/\n");
  const auto servers = upload::ReadServerList();
  ASSERT_EQ(servers.size(), 2u);
  EXPECT_EQ(servers[1].name, "Club");
  UPLOADSETTINGS s;
  s.Load();
  EXPECT_EQ(s.server, "https://dav.example/ann/");
  Store().WriteString(upload::kSection, "Server", "ftp://own.example/");
  s.Load();
  EXPECT_EQ(s.server, "ftp://own.example/");
}

// A private session bus with a keyring of its own: passwords outlive the run
// in the keyring and never reach the settings.
TEST_F(UploadSettingsTest, WithAKeyringPasswordsAreKeptThere) {
  if (!std::filesystem::exists("/usr/bin/gnome-keyring-daemon") || !std::filesystem::exists("/usr/bin/dbus-daemon"))
    GTEST_SKIP() << "no keyring daemon to test with";
  const auto run = vmbtest::MakeScratchDir("keyring-run");
  std::filesystem::permissions(run, std::filesystem::perms::owner_all);
  const std::string bus = "unix:path=" + (run / "bus").string();
  const std::string pidFile = (run / "dbus.pid").string();
  ASSERT_EQ(std::system(("dbus-daemon --session --fork --address=" + bus + " --print-pid=1 > " + pidFile).c_str()), 0);
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  // The keyring starts unlocked with a password of the test's; it says where its
  // control socket is once it is ready.
  const std::string ready = (run / "keyring.out").string();
  const std::string keyringPid = (run / "keyring.pid").string();
  ASSERT_EQ(std::system(("printf 'vmb-test' | gnome-keyring-daemon --unlock --components=secrets --foreground >/dev/null"
                         " 2>&1 & echo $! > " + keyringPid)
                            .c_str()),
            0);
  const std::string owned =
      "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
      "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true";
  for (int i = 0; i < 100 && std::system(owned.c_str()) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  platform::secrets::ResetPasswordStoreForTests();
  const bool available = platform::secrets::KeyringAvailable();
  if (available) {
    UPLOADSETTINGS s;
    s.Load();
    s.userCount = 1;
    s.userNames = {"ann"};
    s.passwords = {"in the keyring"};
    s.Save();
    EXPECT_EQ(Store().GetString(upload::kSection, "Pwd0"), "");
    platform::secrets::ResetPasswordStoreForTests();  // a new run
    UPLOADSETTINGS later;
    later.Load();
    EXPECT_EQ(later.passwords, (std::vector<std::string>{"in the keyring"}));
    platform::secrets::ForgetPassword("ann");
    EXPECT_FALSE(platform::secrets::LookupPassword("ann").has_value());
  }
  std::system(("kill $(cat " + keyringPid + ") $(cat " + pidFile + ") 2>/dev/null").c_str());
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_TRUE(available) << "the private keyring did not answer";
}

TEST(UploadLimits, FollowTheSizeModeSpeedAndCustomLimits) {
  struct Case {
    int sizeMode, speed;
    BOOL useMaxWidth, useMaxSize;
    int width, fileSize;
    int bytes, pixels;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 100000, 9999},
      {0, 1, 1, 1, 50, 5, 200000, 9999},
      {0, 2, 0, 0, 0, 0, 400000, 9999},
      {0, 7, 0, 0, 0, 0, -5, -5},  // an unknown speed leaves both open
      {1, 0, 1, 1, 50, 5, 2000000, -1},
      {2, 1, 0, 0, 800, 300, 200000, 9999},
      {2, 1, 1, 1, 800, 300, 300000, 800},
      {2, 9, 1, 0, 800, 300, -5, 800},
      {2, 0, 0, 1, 0, 5000000, INT_MAX, 9999},  // never overflows
  };
  for (const auto& c : cases) {
    UPLOADSETTINGS s;
    s.sizeMode = c.sizeMode;
    s.speed = c.speed;
    s.useMaxWidth = c.useMaxWidth;
    s.useMaxSize = c.useMaxSize;
    s.width = c.width;
    s.fileSize = c.fileSize;
    int bytes = -5, pixels = -5;
    GetUploadLimits(s, &bytes, &pixels);
    EXPECT_EQ(bytes, c.bytes) << c.sizeMode << "/" << c.speed;
    EXPECT_EQ(pixels, c.pixels) << c.sizeMode << "/" << c.speed;
  }
}

}  // namespace

// A full disk: every key is still tried, and the save says it failed.
TEST_F(UploadSettingsTest, SaveTellsOfAFailedWrite) {
  UPLOADSETTINGS s;
  ASSERT_TRUE(s.Load());
  s.width = 777;
  EXPECT_TRUE(s.Save());
  s.width = 888;
  bool saved = true;
  {
    const vmbtest::FileSizeLimit fullDisk(0);
    saved = s.Save();
  }
  EXPECT_FALSE(saved);
}

namespace {

// A password that would cross the network unencrypted is asked about once
// per server; a Yes is kept for that server, a No is not.
TEST_F(UploadSettingsTest, AnUnencryptedLoginIsAskedAboutOncePerServer) {
  Store().WriteString(upload::kClearLoginSection, nullptr, nullptr);
  struct Case {
    const char* server;
    const char* user;
    const char* password;
    bool asks;
  };
  const Case cases[] = {
      {"http://albums.example/ann/", "ann", "secret", true},
      {"FTP://ann@Files.Example:2121/pub", "ann", "secret", true},
      {"https://albums.example/ann/", "ann", "secret", false},
      {"ftps://files.example/", "ann", "secret", false},
      {"http://albums.example/", "ann", "", false},  // no password to see
      {"http://albums.example/", "", "secret", false},  // no login at all
      // A password written into the address is sent as well.
      {"http://bob:pw@pics.example/bob/", "", "", true},
      {"ftp://bob:pw@store.example/", "ann", "", true},
      {"https://bob:pw@secure.example/", "", "", false},
      {"http://bob@plain.example/", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    std::vector<std::string> asked;
    auto answer = [&](int button) {
      return [&asked, button](const std::string& server) {
        asked.push_back(server);
        return button;
      };
    };
    EXPECT_EQ(upload::ConfirmClearLogin(c.server, c.user, c.password, answer(IDNO)), !c.asks);
    EXPECT_EQ(upload::ConfirmClearLogin(c.server, c.user, c.password, answer(IDYES)), true);
    EXPECT_EQ(upload::ConfirmClearLogin(c.server, c.user, c.password, answer(IDNO)), true);
    EXPECT_EQ(asked.size(), c.asks ? 2u : 0u);
  }
  // The server is its scheme, host and port, without the user or the path.
  EXPECT_EQ(upload::ServerOfAddress("FTP://ann@Files.Example:2121/pub"), "ftp://files.example:2121");
  EXPECT_TRUE(upload::IsClearLoginAccepted("http://ALBUMS.example/bob/"));
  EXPECT_FALSE(upload::IsClearLoginAccepted("http://other.example/"));
  EXPECT_FALSE(upload::IsClearLoginAccepted("ftp://files.example/"));  // another port
}

}  // namespace
