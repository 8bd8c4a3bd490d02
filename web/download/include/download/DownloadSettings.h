#pragma once
// The downloader's settings, kept in the settings section
// "Internet Download\Settings" of the product key.
//
// The two passwords never reach the settings in the clear: the stored value
// is the encoded prefix alone, and the password itself is kept in the
// desktop keyring (in memory for the run where no keyring answers). A
// stored value that still holds a password (written by an older version) is
// read, and moves to the keyring at the next save.

#include <string>
#include <vector>

#include "platform/MountTable.h"

namespace download {

constexpr char kSettingsSection[] = "Internet Download\\Settings";
constexpr char kDefaultAddress[] = "http://www.kavlo.com/";
constexpr int kRecentAddresses = 5;
constexpr int kMaxDepth = 10;
constexpr int kDefaultMaxFileMB = 2048;

struct DownloadSettings {
  std::string address = kDefaultAddress;
  int depth = 2;
  std::string folder;
  std::vector<std::string> recent;
  bool images = true;
  bool audio = true;
  bool video = true;
  bool jpeg = true;
  bool gif = true;
  bool otherPictures = true;
  int fileCheck = 0;   // 0 every file, 1 only when the server's copy is not older, 2 skip existing
  int sizeRule = 0;    // 0 none, 1 smaller skipped, 2 larger skipped
  int sizeKB = 100;
  int location = 0;    // 0 any server, 1 start server, 2 start server and folder
  // The largest file a run writes, in MB ("maxFileMB"); a file that goes on
  // past it is stopped there and not saved.
  int maxFileMB = kDefaultMaxFileMB;
  std::string webUser;
  std::string webPassword;
  std::string proxyUser;
  std::string proxyPassword;
  std::string proxyAddress;
  std::string proxyPort;

  // Reads every value under `productKey` (missing ones keep their default);
  // the folder is the process's current folder.
  void Load(const std::string& productKey);
  void Save(const std::string& productKey) const;

  // The recent-address list after `address` was entered: moved or put at
  // the top (case ignored), the oldest dropped past five.
  void AddRecent(const std::string& address);
};

// The stored form of a password: the prefix and the password, encoded.
std::string EncodeStoredPassword(const std::string& password);
// The password in a stored value: decoded, its first five characters dropped.
std::string DecodeStoredPassword(const std::string& stored);

// The password keeper behind the settings (the desktop keyring). `account`
// names "web" or "proxy" and the user.
bool KeepPassword(const std::string& account, const std::string& password);

// Whether the downloads may be kept in `folder`, by where it lies: an
// absolute folder, not on an optical disc (its mount an ISO 9660 or UDF file
// system, or an optical drive). A folder on a network mount is taken, as a
// network share is. `mounts` is the process's mount table.
bool DownloadFolderPlaceAllowed(const std::string& folder, const std::vector<platform::MountEntry>& mounts,
                                const std::string& sysfsRoot = "/sys");
std::string KeptPassword(const std::string& account);

}  // namespace download
