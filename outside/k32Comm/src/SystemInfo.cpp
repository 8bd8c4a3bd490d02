/*
 * Hands out folders and the ini path as texts in the caller's buffer. Each of these calls checks
 * the buffer first, makes the folder when missing, and then copies the whole path or none of it.
 */
#include "k32Comm/SystemInfo.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/KnownFolders.h"
#include "platform/LastError.h"

namespace fs = std::filesystem;

namespace {

constexpr char kCommonIniName[] = "kavlo32.ini";
constexpr char kSampleFolderName[] = "vmb";

BOOL CopyOut(const std::string& text, char* buffer, int size) {
  if (!buffer || size <= 0) return platform::FailWith(ERROR_INVALID_PARAMETER);
  // The zero counts as well: a path of 20 bytes needs a size of 21. It is refused rather than cut,
  // since a cut path would name another place.
  if (text.size() + 1 > static_cast<size_t>(size)) {
    buffer[0] = '\0';
    return platform::FailWith(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return TRUE;
}

std::string WithSeparator(const fs::path& folder) {
  std::string s = folder.string();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// The application data folder, made private when missing; empty on failure.
fs::path AppDataFolder() {
  std::error_code ec;
  if (!platform::MakeProgramSettingsFolder(ec)) {
    SetLastError(platform::ErrorFromErrno(ec.value()));
    return {};
  }
  return platform::ProgramSettingsFolder();
}

bool IsPlainName(std::string_view name) {
  // The name is joined as one step below the sample folder. A separator or ".." could lead out of
  // it, and joining an absolute path would discard the folder in front.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

bool MakeFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Also catches a path that exists without being a folder; with no system error to pass on,
  // ERROR_PATH_NOT_FOUND is reported.
  if (ec || !fs::is_directory(folder, ec)) {
    SetLastError(ec ? platform::ErrorFromErrno(ec.value()) : ERROR_PATH_NOT_FOUND);
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

int k32GetOsVersion() { return K32_OS_NEWEST; }

BOOL k32GetAppDataFolder(char* buffer, int size, int, int) {
  if (!buffer || size <= 0) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const fs::path folder = AppDataFolder();
  // An empty path means failure, and AppDataFolder has already set the last error.
  if (folder.empty()) {
    buffer[0] = '\0';
    return FALSE;
  }
  return CopyOut(WithSeparator(folder), buffer, size);
}

BOOL k32GetAppSampleFolder(char* buffer, int size, int, const char* name) {
  if (!buffer || size <= 0) return platform::FailWith(ERROR_INVALID_PARAMETER);
  buffer[0] = '\0';
  if (!name || !IsPlainName(name)) return platform::FailWith(ERROR_INVALID_NAME);
  const fs::path folder = platform::LocalAppDataFolder() / kSampleFolderName / name;
  if (!MakeFolder(folder)) return FALSE;
  return CopyOut(WithSeparator(folder), buffer, size);
}

BOOL k32GetKavloIniFileName(char* buffer, int size) {
  if (!buffer || size <= 0) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const fs::path folder = AppDataFolder();
  if (folder.empty()) {
    buffer[0] = '\0';
    return FALSE;
  }
  return CopyOut((folder / kCommonIniName).string(), buffer, size);
}
}
