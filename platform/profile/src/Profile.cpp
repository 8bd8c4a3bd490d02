/*
 * Answers the Windows private-profile calls from ini files, with no document kept between calls:
 * each one reads the file anew into an IniDocument. Reading calls go through ReadDoc without
 * taking the lock, and CopyValue or CopyList fits the answer into the caller's buffer. Writing
 * calls convert their arguments to UTF-8, refuse text that would break the line structure, and
 * hand Change a function that edits the document. Change does the locking, loading and writing
 * back, so an edit must happen inside that function to be kept.
 */
#include "platform/Profile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "platform/IniDocument.h"
#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

namespace {

// 16 << 20 is 16,777,216 bytes, the limit handed to ReadWholeFile.
constexpr uint64_t kMaxIniBytes = uint64_t{16} << 20;
constexpr int kLockTimeoutMs = 10000;

// Only '/' counts as a separator. An empty name is bare too, so ReadDoc and Change turn it away
// before asking.
bool IsBareName(const char* name) { return std::strchr(name, '/') == nullptr; }

// Reads the document; a missing file is an empty one. False (with the last
// error set) when the file exists but cannot be read.
bool Load(const fs::path& path, platform::IniDocument& doc) {
  std::string bytes;
  std::error_code ec;
  if (!platform::ReadWholeFile(path, bytes, ec, kMaxIniBytes)) {
    if (ec == std::errc::no_such_file_or_directory) {
      doc.Parse({});
      return true;
    }
    SetLastError(platform::ErrorFromErrno(ec.value()));
    return false;
  }
  doc.Parse(bytes);
  return true;
}

// Copies a value with the Windows truncation rule (see the header).
DWORD CopyValue(std::string_view value, LPSTR out, DWORD size) {
  if (out == nullptr || size == 0) return 0;
  // Strictly less, because the terminating zero needs a byte of its own.
  if (value.size() < size) {
    std::memcpy(out, value.data(), value.size());
    out[value.size()] = '\0';
    return static_cast<DWORD>(value.size());
  }
  // value[cut] is the first byte left out. While it is a UTF-8 continuation byte (10xxxxxx), the
  // cut would split a character, so it moves back. For "aé" (61 C3 A9) and size 3, `cut` goes from
  // 2 to 1 and only "a" is copied.
  size_t cut = size - 1;
  while (cut > 0 && (static_cast<uint8_t>(value[cut]) & 0xC0) == 0x80) --cut;
  std::memcpy(out, value.data(), cut);
  // Clears everything behind the cut, so the size - 1 bytes reported below are all defined even
  // when the cut moved back.
  std::memset(out + cut, 0, size - cut);
  SetLastError(ERROR_MORE_DATA);
  return size - 1;
}

// Copies a list of zero-terminated strings followed by one more zero.
DWORD CopyList(const std::vector<std::string>& items, LPSTR out, DWORD size) {
  if (out == nullptr || size == 0) return 0;
  std::string joined;
  for (const std::string& s : items) {
    joined += s;
    joined += '\0';
  }
  if (joined.empty()) {
    // An empty list: its end mark, doubled where there is room.
    std::memset(out, 0, size < 2 ? 1 : 2);
    return 0;
  }
  // The extra byte is the zero that ends the list. It is written but not counted: "INTERNAL" and
  // "Paths" need 16 bytes and answer 15.
  if (joined.size() + 1 <= size) {
    std::memcpy(out, joined.data(), joined.size());
    out[joined.size()] = '\0';
    return static_cast<DWORD>(joined.size());
  }
  if (size < 2) {
    out[0] = '\0';
    return 0;
  }
  // Two bytes are held back for the last string's zero and the list's end mark. With size 12 at
  // most 10 bytes are copied, and the memset below clears the rest.
  size_t cut = size - 2;
  while (cut > 0 && (static_cast<uint8_t>(joined[cut]) & 0xC0) == 0x80) --cut;
  std::memcpy(out, joined.data(), cut);
  std::memset(out + cut, 0, size - cut);
  SetLastError(ERROR_MORE_DATA);
  return size - 2;
}

// A value as GetPrivateProfileString hands it out: a pair of enclosing quotes
// goes.
std::string Unquote(std::string v) {
  // The length test keeps a lone quote from matching itself as both ends. One pair goes at most,
  // and blanks inside it stay, which is how a value can keep outer spaces.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// 64-bit FNV-1a: names the lock file of an ini file in the runtime folder.
std::string LockName(const std::string& path) {
  uint64_t h = 14695981039346656037ull;
  // Taken as unsigned char so that bytes from 0x80 up are not sign-extended into the high bits of
  // the hash.
  for (unsigned char c : path) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[40];
  // The name has a fixed length of 25 characters, 4 + 16 + 5, and so fits `buf` with its zero. Two
  // paths with the same hash would merely share a lock.
  std::snprintf(buf, sizeof buf, "ini-%016llx.lock", static_cast<unsigned long long>(h));
  return buf;
}

// Runs a change of an ini file: under the file's lock, read it, let `mutate`
// change the document (answering whether it did), and write it back
// atomically when it changed.
template <class Mutate>
BOOL Change(LPCSTR fileName, Mutate&& mutate) {
  if (fileName == nullptr || *fileName == '\0') return platform::FailWith(ERROR_INVALID_PARAMETER);
  std::error_code ec;
  fs::path path = platform::ProfileFilePath(fileName);
  // Only the program's own settings folder is made on demand; a full path must lead to a folder
  // that exists.
  if (IsBareName(fileName) && !platform::MakeProgramSettingsFolder(ec)) {
    return platform::FailWithErrno(ec.value());
  }
  // Write through a symbolic link to the file it names.
  path = fs::weakly_canonical(fs::absolute(path), ec);
  if (ec) return platform::FailWithErrno(ec.value());
  platform::FileLock lock;
  fs::path runtime = platform::RuntimeFolder(ec);
  if (ec) return platform::FailWithErrno(ec.value());
  if (!lock.Lock(runtime / LockName(path.string()), platform::FileLock::Mode::Exclusive,
                 kLockTimeoutMs)) {
    return platform::FailWith(ERROR_TIMEOUT);
  }
  platform::IniDocument doc;
  // Must follow the lock: a document read earlier could miss another process's change, and writing
  // it back would undo that change. Load has already set the last error.
  if (!Load(path, doc)) return FALSE;
  // No change counts as success without a write, so deleting from a missing file does not create
  // it.
  if (!mutate(doc)) return TRUE;
  if (!platform::WriteFileAtomic(path, std::string_view(doc.Serialize()), ec)) {
    return platform::FailWithErrno(ec.value());
  }
  return TRUE;
}

// A null or empty name answers false without setting an error; the callers then fall back to a
// default or an empty list.
bool ReadDoc(LPCSTR fileName, platform::IniDocument& doc) {
  if (fileName == nullptr || *fileName == '\0') return false;
  return Load(platform::ProfileFilePath(fileName), doc);
}

}  // namespace

namespace platform {
fs::path ProfileFilePath(const char* fileName) {
  if (fileName == nullptr) return {};
  if (IsBareName(fileName)) return ProgramSettingsFolder() / fileName;
  return fs::path(fileName);
}
}  // namespace platform

DWORD GetPrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                              LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  platform::IniDocument doc;
  const bool read = ReadDoc(lpFileName, doc);
  // A null section wins over whatever the key is. An unreadable file gives an empty list, not the
  // default text.
  if (lpAppName == nullptr) return CopyList(read ? doc.SectionNames() : std::vector<std::string>{}, lpReturnedString, nSize);
  if (lpKeyName == nullptr) return CopyList(read ? doc.KeyNames(lpAppName) : std::vector<std::string>{}, lpReturnedString, nSize);
  std::optional<std::string> value;
  if (read) value = doc.Get(lpAppName, lpKeyName);
  // A key that is present but empty answers "", not the default.
  if (value) return CopyValue(Unquote(*value), lpReturnedString, nSize);
  // The default loses its trailing spaces but, unlike a stored value, keeps its quotes.
  std::string_view def = lpDefault ? lpDefault : "";
  while (!def.empty() && def.back() == ' ') def.remove_suffix(1);
  return CopyValue(def, lpReturnedString, nSize);
}

UINT GetPrivateProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  platform::IniDocument doc;
  if (lpAppName == nullptr || lpKeyName == nullptr || !ReadDoc(lpFileName, doc)) {
    return static_cast<UINT>(nDefault);
  }
  std::optional<std::string> value = doc.Get(lpAppName, lpKeyName);
  if (!value) return static_cast<UINT>(nDefault);
  const std::string text = Unquote(*value);
  // An empty value gives the default, yet text without leading digits, such as "abc", falls
  // through the loop below and gives 0.
  if (text.empty()) return static_cast<UINT>(nDefault);
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  uint32_t n = 0;  // wraps like the 32-bit original
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10 + static_cast<uint32_t>(text[i] - '0');
  // Negation is modulo 2^32: "-7" gives 4294967289, which a caller reads back as -7 after a cast
  // to INT.
  return negative ? 0u - n : n;
}

BOOL WritePrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                               LPCSTR lpFileName) {
  if (lpAppName == nullptr) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const std::string section = platform::ToUtf8Lenient(lpAppName);
  const std::string key = lpKeyName ? platform::ToUtf8Lenient(lpKeyName) : std::string();
  const std::string value = lpString ? platform::ToUtf8Lenient(lpString) : std::string();
  // The checks run on the converted text, which is what gets written. A line break would add lines
  // to the file, a ']' would cut the section name short, a '=' would end the key early, and a
  // blank key would not be read back as a key.
  if (HasLineBreak(section) || section.find(']') != std::string::npos || HasLineBreak(key) ||
      key.find('=') != std::string::npos || HasLineBreak(value) ||
      (lpKeyName != nullptr && key.find_first_not_of(" \t") == std::string::npos)) {
    return platform::FailWith(ERROR_INVALID_PARAMETER);
  }
  return Change(lpFileName, [&](platform::IniDocument& doc) {
    // The key is tested first, so a null key deletes the section even when a string is given.
    if (lpKeyName == nullptr) return doc.DeleteSection(section);
    if (lpString == nullptr) return doc.DeleteKey(section, key);
    return doc.Set(section, key, value);
  });
}

DWORD GetPrivateProfileSection(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                               LPCSTR lpFileName) {
  platform::IniDocument doc;
  std::vector<std::string> entries;
  if (lpAppName != nullptr && ReadDoc(lpFileName, doc)) entries = doc.SectionEntries(lpAppName);
  return CopyList(entries, lpReturnedString, nSize);
}

BOOL WritePrivateProfileSection(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) {
  if (lpAppName == nullptr) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const std::string section = platform::ToUtf8Lenient(lpAppName);
  if (HasLineBreak(section) || section.find(']') != std::string::npos) {
    return platform::FailWith(ERROR_INVALID_PARAMETER);
  }
  std::vector<std::string> entries;
  // Steps over each string and its zero until an empty string, so the caller's list must end in
  // two zeros. A null list gives no entries.
  for (const char* p = lpString; p != nullptr && *p != '\0'; p += std::strlen(p) + 1) {
    entries.push_back(platform::ToUtf8Lenient(p));
    if (HasLineBreak(entries.back())) return platform::FailWith(ERROR_INVALID_PARAMETER);
  }
  return Change(lpFileName, [&](platform::IniDocument& doc) {
    // Null removes the section with its comments; an empty list only removes its keys and keeps
    // the header.
    if (lpString == nullptr) return doc.DeleteSection(section);
    return doc.ReplaceSection(section, entries);
  });
}
