/*
 * Answers where the program's folders and files lie, which system version callers may assume, and
 * which program opens a file. The data, root and favourites folders come from the common library's
 * sample folder, or from beside the program when that call fails. Read-only data is looked up
 * under the platform's program data folder, and the OEM profile readers build on that path. The
 * data and root folders are kept in two caches, each guarded by its own mutex. The association
 * code uses the version test as its gate before it touches the registry.
 */
#include "appcore/KnownPaths.h"

#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>

#include "FixedText.h"
#include "appcore/FileKinds.h"
#include "k32Comm/SystemInfo.h"
#include "platform/InstallLayout.h"
#include "platform/KnownFolders.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

namespace appcore {
namespace {

constexpr char kDataFolderName[] = "Kavlo.dat";
constexpr char kOemFileName[] = "oem.dat";

// The entry of `folder` whose name equals `name` without letter case (the
// program's own files are looked up so); `name` itself when there is none.
std::string FindOwnName(const std::string& folder, const char* name) {
  // The exact spelling is tried first, which spares the scan and wins over a sibling that differs
  // only in case.
  if (fs::exists(fs::path(folder) / name)) return name;
  std::error_code ec;
  // With the error_code forms a folder that cannot be read simply ends the loop, and the caller
  // gets `name` back.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (platform::EqualsNoCase(entry, name)) return entry;
  }
  return name;
}

// The sample sub-folder `name` of the common library (ended by a separator).
bool SampleFolder(const char* name, int flag, std::string& out) {
  char buffer[MAX_PATH];
  // `out` is left as it was when the library call fails; a successful call with an empty text also
  // counts as no folder.
  if (!k32GetAppSampleFolder(buffer, sizeof buffer, flag, name)) return false;
  out = buffer;
  return !out.empty();
}

// Results worked out once per flag value. The user's data folder of the
// moment is part of the key, so another user environment in the same
// process is never answered from the old one.
struct FolderCache {
  // Held while the value is computed as well, so two threads do not work out the same entry twice.
  // The compute function must therefore not call Get on the same cache.
  std::mutex mutex;
  struct Entry {
    bool done = false;
    std::string key;
    std::string value;
  } entries[2];

  template <typename Compute>
  std::string Get(int flag, Compute compute) {
    // The line feed keeps the two folders apart in the key, so a change in either one forces a new
    // computation.
    const std::string key = platform::LocalAppDataFolder().string() + '\n' + GetProgramFolder();
    std::lock_guard<std::mutex> lock(mutex);
    // All nonzero flags share the second entry, although `compute` receives the flag as given.
    Entry& e = entries[flag ? 1 : 0];
    if (!e.done || e.key != key) {
      // The key is set after the value: if `compute` throws, the entry still carries its old key
      // and the next call tries again.
      e.value = compute(flag);
      e.key = key;
      e.done = true;
    }
    return e.value;
  }
};

// The two caches are separate because the same flag and key stand for different folders in each.
FolderCache& DataFolderCache() {
  static FolderCache cache;
  return cache;
}
FolderCache& RootFolderCache() {
  static FolderCache cache;
  return cache;
}

// Reads a text value, with a null `valueName` meaning the key's default value. A missing key or
// value, a type other than text, or more than 255 bytes all give an empty string. REG_EXPAND_SZ
// texts come back with their variables unexpanded.
std::string QueryText(HKEY root, const std::string& subKey, const char* valueName) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  char data[256] = {};
  // One byte is held back because the registry may return a string without its closing zero, which
  // is then added at `size`.
  DWORD size = sizeof data - 1;
  DWORD type = 0;
  const LONG rc = RegQueryValueEx(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  data[std::min<DWORD>(size, sizeof data - 1)] = '\0';
  return data;
}

}  // namespace

// --- System version ---------------------------------------------------------

OSVERSIONINFOA GetVersionRecord() {
  OSVERSIONINFOA record{};
  record.dwOSVersionInfoSize = sizeof record;
  // k32GetOsVersion answers the newest code the program knows; the record
  // says the same: the newest NT family version.
  if (k32GetOsVersion() >= K32_OS_NEWEST) {
    record.dwMajorVersion = 10;
    record.dwMinorVersion = 0;
    record.dwBuildNumber = 19045;
    record.dwPlatformId = VER_PLATFORM_WIN32_NT;
  }
  return record;
}

int IsVersionRecordAtLeast(const OSVERSIONINFOA& r, DWORD major9x, DWORD minor9x, DWORD majorNt,
                           DWORD minorNt, int servicePack) {
  if (r.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
    return (r.dwMajorVersion > major9x || (r.dwMajorVersion == major9x && r.dwMinorVersion >= minor9x)) ? 1 : 0;
  if (r.dwPlatformId != VER_PLATFORM_WIN32_NT) return 0;
  if (r.dwMajorVersion > majorNt) return 1;
  if (r.dwMajorVersion < majorNt) return 0;
  if (r.dwMinorVersion > minorNt) return 1;
  if (r.dwMinorVersion < minorNt) return 0;
  // One byte longer than the field, so a pack text that fills the field completely still ends in a
  // zero for sscanf.
  char text[sizeof r.szCSDVersion + 1] = {};
  std::memcpy(text, r.szCSDVersion, sizeof r.szCSDVersion);
  int pack = 0;
  if (std::sscanf(text, "Service Pack %d", &pack) != 1) pack = 0;
  return pack >= servicePack ? 1 : 0;
}

int IsWindowsVersionAtLeast(DWORD major9x, DWORD minor9x, DWORD majorNt, DWORD minorNt, int servicePack) {
  return IsVersionRecordAtLeast(GetVersionRecord(), major9x, minor9x, majorNt, minorNt, servicePack);
}

// --- Shell folders ----------------------------------------------------------

int GetShellFolderPath(HWND, int folder, HANDLE, DWORD, char* path) {
  // Answers 0 for success and 1 for failure. `path` must have room for MAX_PATH bytes, since that
  // is the limit given to the copy.
  if (!path) return 1;
  fs::path found;
  // The low byte holds the folder number; the higher bits are flags such as CSIDL_FLAG_CREATE,
  // tested further down.
  switch (folder & 0xFF) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: found = platform::DesktopFolder(); break;
    case CSIDL_PERSONAL: found = platform::DocumentsFolder(); break;
    case CSIDL_MYPICTURES: found = platform::PicturesFolder(); break;
    case CSIDL_APPDATA: found = platform::AppDataFolder(); break;
    case CSIDL_LOCAL_APPDATA: found = platform::LocalAppDataFolder(); break;
    case CSIDL_PROFILE: found = platform::HomeFolder(); break;
    case CSIDL_FAVORITES: {
      char buffer[MAX_PATH];
      GetFavoritesFolder(buffer, sizeof buffer);
      found = buffer;
      break;
    }
    default: return 1;
  }
  if (found.empty()) return 1;
  if (folder & CSIDL_FLAG_CREATE) {
    std::error_code ec;
    // A folder that already exists is no error here.
    fs::create_directories(found, ec);
    if (ec) return 1;
  }
  return platform::CopyPathToBuffer(platform::RemoveTrailingSeparator(found.string()),
                                    std::span<char>(path, MAX_PATH))
             ? 0
             : 1;
}

// --- The program's folders and files ---------------------------------------

std::string GetProgramFolder() {
  // The closing separator is part of the contract: callers append a name directly.
  return platform::AddTrailingSeparator(platform::ProgramFolder().string());
}

void GetFavoritesFolder(char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  std::string folder;
  if (SampleFolder("Favorite", 0, folder))
    folder = platform::RemoveTrailingSeparator(folder);
  else
    folder = GetProgramFolder() + "Favorite";
  // Both branches arrive here without a closing separator, unlike the data and root folders.
  detail::CopyToFixed(folder, buffer, size);
}

// The returned reference is `out` itself, so the call can stand inside an expression as long as
// `out` lives.
const std::string& GetDataFolder(std::string& out, int flag) {
  out = DataFolderCache().Get(flag, [](int f) {
    std::string folder;
    if (SampleFolder(kDataFolderName, f, folder)) return folder;
    return GetProgramFolder() + kDataFolderName + platform::kPathSeparator;
  });
  return out;
}

// The root is the parent of the data folder. With '/' as separator, "/x/Kavlo.dat/" loses its last
// character, the last separator is then found at index 2, and resizing to 3 leaves "/x/".
const std::string& GetAppRootFolder(std::string& out, int flag) {
  out = RootFolderCache().Get(flag, [](int f) {
    std::string folder;
    if (!SampleFolder(kDataFolderName, f, folder)) return GetProgramFolder();
    folder = platform::RemoveTrailingSeparator(folder);
    const size_t cut = folder.rfind(platform::kPathSeparator);
    if (cut != std::string::npos) folder.resize(cut + 1);
    return platform::AddTrailingSeparator(folder);
  });
  return out;
}

int GetProgramDataFolder(char* buffer, size_t size) {
  // Buffers shorter than MAX_PATH are refused at once, even if the path at hand would fit.
  if (!buffer || size < MAX_PATH) return 0;
  // Read-only data: beside the program in a build tree, under share/ once
  // installed.
  const std::string program = platform::AddTrailingSeparator(platform::ProgramDataFolder().string());
  const std::string folder = program + FindOwnName(program, kDataFolderName) + platform::kPathSeparator;
  return platform::CopyPathToBuffer(folder, std::span<char>(buffer, size)) ? 1 : 0;
}

int GetOemDataFilePath(std::string& out) {
  char folder[MAX_PATH];
  if (!GetProgramDataFolder(folder, sizeof folder)) return 0;
  // Success means only that the path could be built: FindOwnName returns the plain name when the
  // file is absent.
  out = std::string(folder) + FindOwnName(folder, kOemFileName);
  return 1;
}

std::string GetOemDataString(const char* section, const char* key, const char* defaultText) {
  const char* fallback = defaultText ? defaultText : "";
  std::string file;
  if (!GetOemDataFilePath(file)) return fallback;
  // Texts are cut to MAX_PATH - 1 characters.
  char value[MAX_PATH] = {};
  GetPrivateProfileString(section, key, fallback, value, sizeof value, file.c_str());
  return value;
}

int GetOemDataInt(const char* section, const char* key, int defaultValue) {
  std::string file;
  if (!GetOemDataFilePath(file)) return defaultValue;
  return static_cast<int>(GetPrivateProfileInt(section, key, defaultValue, file.c_str()));
}

int GetProgramFilePath(const char* name, std::string& out) {
  out = platform::JoinPath(platform::RemoveTrailingSeparator(GetProgramFolder()), name ? name : "");
  return 1;
}

// --- Associations -----------------------------------------------------------

void SyncExplorerProgIds(const char* progId, const char* list) {
  if (!progId || !list) return;
  if (!IsWindowsVersionAtLeast(4, 90, 5, 0, 0)) return;
  static constexpr char kFileExts[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";
  std::string_view rest = list;
  while (!rest.empty()) {
    const size_t end = rest.find(';');
    const std::string_view item = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Empty items, as between two semicolons, must go before the next step, because substr(1) on
    // an empty view throws.
    if (item.empty() || item.size() >= MAX_PATH) continue;
    const std::string keyName(item.substr(1));  // "*.jpg" -> ".jpg"
    if (keyName.empty()) continue;
    const std::string cls = QueryText(HKEY_CLASSES_ROOT, keyName, nullptr);
    if (cls.empty()) continue;
    HKEY user = nullptr;
    // The key is opened, not created, so extensions without a per-user entry stay that way.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, (kFileExts + keyName).c_str(), 0, KEY_READ | KEY_WRITE, &user) !=
        ERROR_SUCCESS)
      continue;
    // When the extension belongs to `progId`, the user's entry is pointed at it and "Application"
    // is removed. When it belongs to another class, "Progid" is deleted only if it still names
    // `progId`, so another program's choice is kept.
    if (platform::EqualsNoCase(cls, progId)) {
      RegDeleteValue(user, "Application");
      RegSetValueEx(user, "Progid", 0, REG_SZ, reinterpret_cast<const BYTE*>(progId),
                    static_cast<DWORD>(std::strlen(progId)));
    } else if (platform::EqualsNoCase(QueryText(HKEY_CURRENT_USER, kFileExts + keyName, "Progid"), progId)) {
      RegDeleteValue(user, "Progid");
    }
    RegCloseKey(user);
  }
}

// The temporary list lives until the call returns, which keeps its c_str() valid throughout.
void SyncExplorerProgIds(const char* progId) { SyncExplorerProgIds(progId, GetImagePatternList().c_str()); }

bool GetDefaultProgramForFile(const char* fileName, std::string& name, std::string& executable) {
  name.clear();
  executable.clear();
  if (!fileName || !*fileName) return false;
  gboolean uncertain = FALSE;
  // The type is guessed from the name alone, without any content, so the file need not exist.
  gchar* type = g_content_type_guess(fileName, nullptr, 0, &uncertain);
  if (!type) return false;
  GAppInfo* app = g_app_info_get_default_for_type(type, FALSE);
  g_free(type);
  if (!app) return false;
  if (const char* n = g_app_info_get_display_name(app)) name = n;
  if (const char* e = g_app_info_get_executable(app)) executable = e;
  // Released only after both texts are copied, because the strings belong to `app`.
  g_object_unref(app);
  return !executable.empty() || !name.empty();
}

}  // namespace appcore
