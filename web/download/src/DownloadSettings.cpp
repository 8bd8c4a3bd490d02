/*
 * Holds the user's download choices between runs and keeps the passwords apart from them. Load
 * fills the fields from the settings store, with defaults for absent values, and Save writes them
 * back under the same names. Passwords are kept in the keyring under an account made from the user
 * name, while the store gets a value without a password; a password found in the store is still
 * accepted on loading. AddRecent maintains the list of addresses, newest first.
 */
#include "download/DownloadSettings.h"

#include <filesystem>

#include "download/Base64Coder.h"
#include "download/DownloadUrl.h"
#include "platform/Passwords.h"
#include "platform/Volumes.h"
#include "settings/SettingsStore.h"

namespace download {
namespace {

constexpr char kPasswordPrefix[] = "VmbDl";
// Five letters and the final zero. DecodeStoredPassword cuts off five characters by number, so a
// prefix of another length must not compile without a change there.
static_assert(sizeof kPasswordPrefix == 6);

// The different beginnings keep the web and proxy passwords of the same user name from overwriting
// each other.
std::string WebAccount(const std::string& user) { return "download-web:" + user; }
std::string ProxyAccount(const std::string& user) { return "download-proxy:" + user; }

// A password in the store takes precedence. A stored value with nothing after the prefix decodes
// to an empty string and so leads on to the keyring.
std::string ReadPassword(const CSettingsStore& store, const char* key, const std::string& account) {
  const std::string stored = DecodeStoredPassword(store.GetString(kSettingsSection, key, ""));
  if (!stored.empty()) return stored;
  return KeptPassword(account);
}

}  // namespace

std::string EncodeStoredPassword(const std::string& password) {
  return CBase64Coder::EncodeText(std::string(kPasswordPrefix) + password);
}

// Drops the first five characters without comparing them to the prefix. A text of five characters
// or fewer holds no password and gives an empty string.
std::string DecodeStoredPassword(const std::string& stored) {
  if (stored.empty()) return {};
  const std::string plain = CBase64Coder::DecodeText(stored);
  // A text reader stops at the first zero byte.
  const std::string text = plain.substr(0, plain.find('\0'));
  return text.size() > 5 ? text.substr(5) : std::string();
}

bool KeepPassword(const std::string& account, const std::string& password) {
  return platform::secrets::StorePassword(account, password);
}

// A password that is not in the keyring comes back as an empty string, so callers cannot tell it
// from an empty one.
std::string KeptPassword(const std::string& account) {
  return platform::secrets::LookupPassword(account).value_or(std::string());
}

void DownloadSettings::Load(const std::string& productKey) {
  CSettingsStore store;
  store.SetProductKey(productKey.c_str());
  const char* s = kSettingsSection;
  depth = store.GetInt(s, "Level", 2);
  address = store.GetString(s, "Address", kDefaultAddress);
  recent.clear();
  // Reading stops at the first gap: with URL0 and URL2 stored but no URL1, one address is loaded.
  for (int i = 0; i < kRecentAddresses; ++i) {
    const std::string value = store.GetString(s, ("URL" + std::to_string(i)).c_str(), "");
    if (value.empty()) break;
    recent.push_back(value);
  }
  audio = store.GetInt(s, "bDownloadAudio", 1) != 0;
  video = store.GetInt(s, "bDownloadVideo", 1) != 0;
  images = store.GetInt(s, "bDownloadImage", 1) != 0;
  gif = store.GetInt(s, "bDownloadGif", 1) != 0;
  jpeg = store.GetInt(s, "bDownloadJPEG", 1) != 0;
  otherPictures = store.GetInt(s, "bDownloadOther", 1) != 0;
  std::error_code ec;
  folder = std::filesystem::current_path(ec).string();
  sizeRule = store.GetInt(s, "sizeLimited", 0);
  sizeKB = store.GetInt(s, "fileSize", 100);
  fileCheck = store.GetInt(s, "nFileCheck", 0);
  location = store.GetInt(s, "nFileLocation", 0);
  maxFileMB = store.GetInt(s, "maxFileMB", kDefaultMaxFileMB);
  // Zero and negative limits from the store are replaced by the default.
  if (maxFileMB < 1) maxFileMB = kDefaultMaxFileMB;
  // The user name has to be read before the password, because it is part of the keyring account.
  // The proxy pair below depends on the same order.
  webUser = store.GetString(s, "WebUsername", "");
  webPassword = ReadPassword(store, "WebPassword", WebAccount(webUser));
  proxyUser = store.GetString(s, "ProxyUsername", "");
  proxyPassword = ReadPassword(store, "ProxyPassword", ProxyAccount(proxyUser));
  proxyPort = store.GetString(s, "ProxyPort", "");
  proxyAddress = store.GetString(s, "ProxyAddress", "");
}

void DownloadSettings::Save(const std::string& productKey) const {
  CSettingsStore store;
  store.SetProductKey(productKey.c_str());
  const char* s = kSettingsSection;
  store.WriteInt(s, "Level", depth);
  store.WriteString(s, "Address", address.c_str());
  // Writes the addresses under consecutive numbers from URL0 and stops at an empty one, as Load
  // does.
  for (size_t i = 0; i < recent.size() && i < kRecentAddresses; ++i) {
    if (recent[i].empty()) break;
    store.WriteString(s, ("URL" + std::to_string(i)).c_str(), recent[i].c_str());
  }
  store.WriteInt(s, "bDownloadAudio", audio);
  store.WriteInt(s, "bDownloadImage", images);
  store.WriteInt(s, "bDownloadVideo", video);
  store.WriteInt(s, "bDownloadGif", gif);
  store.WriteInt(s, "bDownloadJPEG", jpeg);
  store.WriteInt(s, "bDownloadOther", otherPictures);
  store.WriteString(s, "DownloadFolder", folder.c_str());
  store.WriteInt(s, "sizeLimited", sizeRule);
  store.WriteInt(s, "fileSize", sizeKB);
  store.WriteInt(s, "nFileCheck", fileCheck);
  store.WriteInt(s, "nFileLocation", location);
  // The stored values hold the prefix only; the passwords go to the keyring.
  KeepPassword(WebAccount(webUser), webPassword);
  store.WriteString(s, "WebPassword", EncodeStoredPassword("").c_str());
  store.WriteString(s, "WebUsername", webUser.c_str());
  KeepPassword(ProxyAccount(proxyUser), proxyPassword);
  store.WriteString(s, "ProxyPassword", EncodeStoredPassword("").c_str());
  store.WriteString(s, "ProxyUsername", proxyUser.c_str());
  store.WriteString(s, "ProxyPort", proxyPort.c_str());
  store.WriteString(s, "ProxyAddress", proxyAddress.c_str());
  store.WriteInt(s, "maxFileMB", maxFileMB);
}

// Puts an address at the front, in the spelling just entered. An equal entry in other letter case
// is removed first; doing this before the trim means that re-entering an address of a full list
// pushes no other one out.
void DownloadSettings::AddRecent(const std::string& entered) {
  for (auto it = recent.begin(); it != recent.end(); ++it) {
    if (EqualNoCase(*it, entered)) {
      recent.erase(it);
      break;
    }
  }
  // Makes room for one, so the list never exceeds kRecentAddresses after the insertion.
  if (recent.size() >= static_cast<size_t>(kRecentAddresses)) recent.resize(kRecentAddresses - 1);
  recent.insert(recent.begin(), entered);
}

// Accepts an absolute path unless it lies on a mounted CD-ROM drive. A path for which no mount is
// found is accepted.
bool DownloadFolderPlaceAllowed(const std::string& folder, const std::vector<platform::MountEntry>& mounts,
                                const std::string& sysfsRoot) {
  if (folder.empty() || folder.front() != '/') return false;
  const platform::MountEntry* mount = platform::FindMountFor(mounts, folder);
  return !mount || platform::DriveTypeOf(*mount, sysfsRoot) != DRIVE_CDROM;
}

}  // namespace download
