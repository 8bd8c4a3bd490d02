/*
 * Upload settings are kept in three places, and this code joins them: plain values in the settings
 * store, passwords in the keyring, and the list of known servers in a profile file. Load builds
 * the in-memory settings from these and moves any password it finds in clear text to the keyring;
 * Save splits them up again, so the two must agree on key names. Before an upload,
 * ConfirmClearLogin decides whether a password may travel unencrypted, and remembers consent per
 * server. GetUploadSettings hands out the one shared object, and GetUploadLimits turns its size
 * choices into limits for bytes and pixels.
 */
#include "print/UploadSettings.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <new>
#include <random>

#include "platform/AddressPassword.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Profile.h"
#include "platform/Passwords.h"
#include "settings/SettingsStore.h"

namespace upload {

std::vector<ServerEntry> ReadServerList() {
  std::vector<ServerEntry> servers;
  const int count = static_cast<int>(GetPrivateProfileInt(kServerSection, "Count", 0, kServerList));
  // A negative count reads nothing, and the cap of 1000 bounds the loop whatever the file says. A
  // numbered entry missing from the file is still added, with empty strings, so positions in the
  // list match the numbers in the file.
  for (int i = 0; i < count && i < 1000; ++i) {
    char name[280] = "", address[280] = "";
    char key[32];
    std::snprintf(key, sizeof key, "Server%d", i);
    GetPrivateProfileString(kServerSection, key, "", name, sizeof name, kServerList);
    std::snprintf(key, sizeof key, "Address%d", i);
    GetPrivateProfileString(kServerSection, key, "", address, sizeof address, kServerList);
    servers.push_back({name, address});
  }
  return servers;
}

}  // namespace upload

namespace {

CSettingsStore Store() {
  CSettingsStore store;
  // The product key has to be set before the first read or write, so the settings code below
  // obtains its store here instead of building one itself.
  store.SetProductKey(upload::kProductKey);
  return store;
}

}  // namespace

namespace upload {

// Reduces an address to lower-case scheme, host and port, the form under which consent is stored.
// After the scheme, "u:p@Host:80/a" becomes "host:80". An address without "://" gives an empty
// string, which callers must treat as no server.
std::string ServerOfAddress(const std::string& address) {
  const size_t colon = address.find("://");
  if (colon == std::string::npos) return {};
  std::string scheme = address.substr(0, colon);
  std::string host = address.substr(colon + 3);
  // The path, query and fragment go first; otherwise an '@' inside them would be taken for the end
  // of the login part.
  host = host.substr(0, host.find_first_of("/?#"));
  // Searching from the right removes the whole login part even when the password itself holds an
  // '@'.
  if (const size_t at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  };
  return lower(scheme) + "://" + lower(host);
}

bool SendsPasswordInClear(const std::string& server, const std::string& password) {
  if (password.empty()) return false;
  const std::string where = ServerOfAddress(server);
  return where.rfind("http://", 0) == 0 || where.rfind("ftp://", 0) == 0;
}

bool IsClearLoginAccepted(const std::string& server) {
  const std::string key = ServerOfAddress(server);
  // The empty key is tested before the store is asked. Only the value 1 counts as consent, and it
  // holds for this scheme, host and port alone: another port on the same host is asked about
  // again.
  return !key.empty() && Store().GetInt(kClearLoginSection, key.c_str(), 0) == 1;
}

bool AcceptClearLogin(const std::string& server) {
  const std::string key = ServerOfAddress(server);
  return !key.empty() && Store().WriteInt(kClearLoginSection, key.c_str(), 1) != FALSE;
}

bool ConfirmClearLogin(const std::string& server, const std::string& user, const std::string& password,
                       const std::function<int(const std::string& server)>& ask) {
  // Without a user name the library sends no account password; a password
  // written into the address goes either way.
  const bool inClear = (!user.empty() && SendsPasswordInClear(server, password)) ||
                       SendsPasswordInClear(server, platform::secrets::PasswordInAddress(server));
  // The question is skipped when no password would travel in clear text or when this server was
  // accepted earlier.
  if (!inClear || IsClearLoginAccepted(server)) return true;
  // Without a callback there is nobody to ask, which counts as a refusal. The callback receives
  // the reduced address, so a password written into it is not shown.
  if (!ask || ask(ServerOfAddress(server)) != IDYES) return false;
  // The result is not used: a failed write does not stop this login, which the user has just
  // allowed.
  AcceptClearLogin(server);
  return true;
}

}  // namespace upload

namespace {

// The keyring's name for the password written into an upload address.
std::string AddressKey(const std::string& addressWithoutPassword) {
  // The prefix keeps these entries apart from account passwords, which are filed under the bare
  // user name. Load and Save must both pass the address without its password, or they would look
  // at different entries.
  return "upload address " + addressWithoutPassword;
}

// Builds the numbered setting names, for example "UserName" and 0 give "UserName0". The buffer has
// room for the names used here with any int.
std::string Key(const char* name, int i) {
  char key[32];
  std::snprintf(key, sizeof key, "%s%d", name, i);
  return key;
}

// 32 hexadecimal digits of a random identifier (version 4 layout).
std::string NewInstallationId() {
  std::random_device rd;
  unsigned char b[16];
  for (auto& x : b) x = static_cast<unsigned char>(rd());
  // The upper half of byte 6 becomes 4, the version, and the top two bits of byte 8 become 10, the
  // variant: 0xAB turns into 0x4B, and 0xFF into 0xBF. The other bits stay random.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  std::string id;
  char hex[3];
  for (unsigned char x : b) {
    std::snprintf(hex, sizeof hex, "%02X", x);
    id += hex;
  }
  return id;
}

}  // namespace

// Copies the user's choices but not installationId, so the target keeps its own identifier. A
// dialog can therefore edit a copy and assign it back without touching the identifier.
UPLOADSETTINGS& UPLOADSETTINGS::operator=(const UPLOADSETTINGS& other) {
  if (this == &other) return *this;
  server = other.server;
  serverIndex = other.serverIndex;
  userCount = other.userCount;
  currentUser = other.currentUser;
  userNames = other.userNames;
  passwords = other.passwords;
  sizeMode = other.sizeMode;
  speed = other.speed;
  useMaxWidth = other.useMaxWidth;
  useMaxSize = other.useMaxSize;
  width = other.width;
  fileSize = other.fileSize;
  showMessages = other.showMessages;
  showAlbumDialog = other.showAlbumDialog;
  albumMode = other.albumMode;
  albumName = other.albumName;
  return *this;
}

// Reads everything and also writes, since passwords found in clear text are moved on the way.
// Returns FALSE only when memory for the user lists ran out; the remaining settings are loaded
// even then.
BOOL UPLOADSETTINGS::Load() {
  const CSettingsStore store = Store();
  using namespace upload;
  userCount = store.GetInt(kSection, "UserCount", 0);
  currentUser = store.GetInt(kSection, "CurSel", -1);
  BOOL sized = TRUE;
  try {
    // A negative count must become 0 before the cast to size_t, which would turn it into a huge
    // number.
    if (userCount < 0) userCount = 0;
    userNames.assign(static_cast<size_t>(userCount), {});
    passwords.assign(static_cast<size_t>(userCount), {});
  } catch (const std::bad_alloc&) {
    // The count and both lists are reset together, because the loop below indexes the lists by
    // userCount.
    userCount = 0;
    userNames.clear();
    passwords.clear();
    sized = FALSE;
  }
  for (int i = 0; i < userCount; ++i) {
    userNames[static_cast<size_t>(i)] = store.GetString(kSection, Key("UserName", i).c_str());
    // A password left in the settings in the clear moves to the keyring.
    const std::string clear = store.GetString(kSection, Key("Pwd", i).c_str());
    if (!clear.empty()) {
      passwords[static_cast<size_t>(i)] = clear;
      platform::secrets::StorePassword(userNames[static_cast<size_t>(i)], clear);
      store.WriteString(kSection, Key("Pwd", i).c_str(), "");
    } else {
      passwords[static_cast<size_t>(i)] = platform::secrets::LookupPassword(userNames[static_cast<size_t>(i)]).value_or("");
    }
  }
  sizeMode = store.GetInt(kSection, "Costomize", 1);
  useMaxWidth = store.GetInt(kSection, "MaxWidth", 0);
  useMaxSize = store.GetInt(kSection, "MaxSize", 0);
  width = store.GetInt(kSection, "Width", 600);
  fileSize = store.GetInt(kSection, "FileSize", 100);
  showMessages = store.GetInt(kSection, "ShowMsg", 1);
  showAlbumDialog = store.GetInt(kSection, "ShowAlbumMsg", 1);
  speed = store.GetInt(kSection, "Speed", 0);
  albumMode = store.GetInt(kSection, "AlbumMode", 0);
  albumName = store.GetString(kSection, "AlbumName");
  installationId = store.GetString(kSection, "GUID");
  // A new identifier exists only in memory until Save writes it.
  if (installationId.empty()) installationId = NewInstallationId();
  server = store.GetString(kSection, "Server");
  if (const std::string clear = platform::secrets::PasswordInAddress(server); !clear.empty()) {
    // An address stored with its password by an older version: the
    // password moves to the keyring.
    server = platform::secrets::AddressWithoutPassword(server);
    platform::secrets::StorePassword(AddressKey(server), clear);
    store.WriteString(kSection, "Server", server.c_str());
  }
  // In memory the address carries its password again, whether it was moved just now or on an
  // earlier run. Save does the reverse.
  server = platform::secrets::AddressWithPassword(
      server, platform::secrets::LookupPassword(AddressKey(server)).value_or(""));
  serverIndex = store.GetInt(kSection, "ServerIdx", 0);
  // Only without a stored address does the first server of the list step in.
  if (server.empty()) {
    const auto servers = ReadServerList();
    if (!servers.empty()) server = servers.front().address;
  }
  // With no users there is nothing to select, whatever index was stored.
  if (userCount == 0) currentUser = -1;
  return sized;
}

bool UPLOADSETTINGS::Save() {
  const CSettingsStore store = Store();
  using namespace upload;
  // Every key is written even after a failure, and any failure is told.
  bool ok = true;
  // The write stands to the left of && on purpose: with "ok" first, one failure would
  // short-circuit and skip all later writes.
  ok = (store.WriteInt(kSection, "UserCount", userCount) != FALSE) && ok;
  ok = (store.WriteInt(kSection, "CurSel", currentUser) != FALSE) && ok;
  // The second condition protects the access to userNames should userCount be larger than the
  // list.
  for (int i = 0; i < userCount && static_cast<size_t>(i) < userNames.size(); ++i) {
    ok = (store.WriteString(kSection, Key("UserName", i).c_str(), userNames[static_cast<size_t>(i)].c_str()) != FALSE) && ok;
    // The password goes to the keyring; the settings keep an empty value.
    if (static_cast<size_t>(i) < passwords.size())
      platform::secrets::StorePassword(userNames[static_cast<size_t>(i)], passwords[static_cast<size_t>(i)]);
    ok = (store.WriteString(kSection, Key("Pwd", i).c_str(), "") != FALSE) && ok;
  }
  ok = (store.WriteInt(kSection, "Costomize", sizeMode) != FALSE) && ok;
  ok = (store.WriteInt(kSection, "MaxWidth", useMaxWidth) != FALSE) && ok;
  ok = (store.WriteInt(kSection, "MaxSize", useMaxSize) != FALSE) && ok;
  ok = (store.WriteInt(kSection, "Width", width) != FALSE) && ok;
  ok = (store.WriteInt(kSection, "FileSize", fileSize) != FALSE) && ok;
  ok = (store.WriteInt(kSection, "ShowMsg", showMessages) != FALSE) && ok;
  ok = (store.WriteInt(kSection, "ShowAlbumMsg", showAlbumDialog) != FALSE) && ok;
  ok = (store.WriteInt(kSection, "Speed", speed) != FALSE) && ok;
  ok = (store.WriteInt(kSection, "AlbumMode", albumMode) != FALSE) && ok;
  ok = (store.WriteString(kSection, "AlbumName", albumName.c_str()) != FALSE) && ok;
  ok = (store.WriteString(kSection, "GUID", installationId.c_str()) != FALSE) && ok;
  // A password written into the address goes to the keyring as well.
  const std::string stored = platform::secrets::AddressWithoutPassword(server);
  const std::string addressPassword = platform::secrets::PasswordInAddress(server);
  // When the address no longer holds a password, the old entry has to go, or the next Load would
  // put it back into the address.
  if (!addressPassword.empty()) platform::secrets::StorePassword(AddressKey(stored), addressPassword);
  else platform::secrets::ForgetPassword(AddressKey(stored));
  ok = (store.WriteString(kSection, "Server", stored.c_str()) != FALSE) && ok;
  ok = (store.WriteInt(kSection, "ServerIdx", serverIndex) != FALSE) && ok;
  return ok;
}

// An index outside the list, such as -1 for no selection, gives an empty name. ConfirmClearLogin
// reads that as no account password being sent.
std::string UPLOADSETTINGS::CurrentUserName() const {
  if (currentUser < 0 || static_cast<size_t>(currentUser) >= userNames.size()) return {};
  return userNames[static_cast<size_t>(currentUser)];
}

std::string UPLOADSETTINGS::CurrentPassword() const {
  if (currentUser < 0 || static_cast<size_t>(currentUser) >= passwords.size()) return {};
  return passwords[static_cast<size_t>(currentUser)];
}

UPLOADSETTINGS& GetUploadSettings() {
  // Created on the first call and shared from then on, so a change made through one reference is
  // seen by all other users of it.
  static UPLOADSETTINGS settings;
  return settings;
}

// The limits are written only where the settings determine them. An unknown size mode, or mode 0
// with a speed outside 0 to 2, leaves both values as the caller set them, so the caller must
// initialise them.
void GetUploadLimits(const UPLOADSETTINGS& s, int* byteLimit, int* pixelLimit) {
  auto bySpeed = [&](int* bytes) {
    switch (s.speed) {
      case 0: *bytes = 100000; break;
      case 1: *bytes = 200000; break;
      case 2: *bytes = 400000; break;
      default: break;
    }
  };
  switch (s.sizeMode) {
    case 0:
      if (s.speed >= 0 && s.speed <= 2) {
        bySpeed(byteLimit);
        *pixelLimit = upload::kNoPixelLimit;
      }
      break;
    case 1:
      *byteLimit = static_cast<int>(upload::kLargestFile);
      *pixelLimit = upload::kKeepPixels;
      break;
    case 2:
      if (s.useMaxSize) {
        // A stored size far out of range must not overflow the limit.
        *byteLimit = static_cast<int>(std::clamp<int64_t>(int64_t{s.fileSize} * 1000, 0, INT_MAX));
      } else {
        // A speed outside 0 to 2 leaves the caller's byte limit, though the pixel limit below is
        // still set.
        bySpeed(byteLimit);
      }
      *pixelLimit = s.useMaxWidth ? s.width : upload::kNoPixelLimit;
      break;
    default:
      break;
  }
}
