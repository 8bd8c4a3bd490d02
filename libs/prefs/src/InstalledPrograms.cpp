#include "prefs/InstalledPrograms.h"

#include <cstdlib>
#include <filesystem>

#include "PageSupport.h"
#include "k32Comm/SystemInfo.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "platform/TextCodec.h"
#include "res/Vmb_Res.h"

namespace prefs {

namespace {

constexpr UINT kIdsIniSection = res::Vmb_Res::text::IniSection;
constexpr UINT kIdsPhotoEditorKey = res::Vmb_Res::text::PhotoEditorKey;
constexpr UINT kIdsConsumerEditorKey = res::Vmb_Res::text::ConsumerEditorKey;
constexpr UINT kIdsAnimationEditorKey = res::Vmb_Res::text::AnimationEditorKey;
constexpr int kMaxVersionKeys = 10;

class Key {
 public:
  Key(HKEY root, const std::string& path) {
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &m_key) != ERROR_SUCCESS) m_key = nullptr;
  }
  ~Key() {
    if (m_key) RegCloseKey(m_key);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  explicit operator bool() const { return m_key != nullptr; }
  HKEY get() const { return m_key; }
  // A text value (the default value for an empty name), at most `limit`
  // characters; false when unreadable.
  bool Text(const char* name, std::string& out, size_t limit = 255) const {
    if (!m_key) return false;
    std::string buffer(limit + 1, '\0');
    DWORD type = 0, size = static_cast<DWORD>(buffer.size());
    if (RegQueryValueEx(m_key, name && *name ? name : nullptr, nullptr, &type,
                        reinterpret_cast<LPBYTE>(buffer.data()), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
      return false;
    out.assign(buffer.c_str());
    return true;
  }

 private:
  HKEY m_key = nullptr;
};

bool ParseVersion(const char* name, long& version) {
  char* end = nullptr;
  version = std::strtol(name, &end, 10);
  return end != name;
}

struct Try {
  const char* key;
  const char* executable;
  bool versions;
  bool ini;
  const char* valueName = "Path";  // "": the key's default value
};

std::string FirstFound(std::initializer_list<Try> tries, UINT iniKey) {
  const std::string section = detail::Text(kIdsIniSection);
  const std::string key = detail::Text(iniKey);
  std::string result;
  for (const Try& t : tries) {
    if (FindInstalledProgram(t.key, t.valueName, t.executable, t.versions, t.ini ? section.c_str() : nullptr,
                             key.c_str(), result))
      return result;
  }
  return {};
}

}  // namespace

BOOL FindInstalledProgram(const char* keyName, const char* valueName, const char* executable, BOOL useVersions,
                          const char* iniSection, const char* iniKey, std::string& result) {
  result.clear();
  std::string key = keyName ? keyName : "";
  if (Key root{HKEY_LOCAL_MACHINE, key}) {
    long best = useVersions ? 0 : 99;
    std::string bestName;
    if (useVersions) {
      for (DWORD i = 0; i < kMaxVersionKeys; ++i) {
        char name[256];
        DWORD size = sizeof name;
        if (RegEnumKeyEx(root.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        long version = 0;
        if (ParseVersion(name, version) && version >= best) {
          best = version;
          bestName = name;
        }
      }
    }
    if (best > 0) {
      if (useVersions) key += "\\" + bestName + "\\Installer";
      std::string folder;
      if (Key k{HKEY_LOCAL_MACHINE, key}; k.Text(valueName, folder)) {
        const std::string path = platform::JoinPath(folder, executable ? executable : "");
        if (detail::FileExists(path)) {
          result = path;
          return TRUE;
        }
      }
    }
  }
  if (!iniSection) return FALSE;
  char ini[MAX_PATH] = {};
  if (!k32GetKavloIniFileName(ini, sizeof ini)) return FALSE;
  char value[MAX_PATH + 1] = {};
  GetPrivateProfileString(iniSection, iniKey ? iniKey : "", "", value, sizeof value, ini);
  // A value may carry more after a '|'; the program is what stands before.
  std::string path = value;
  if (const size_t bar = path.find('|'); bar != std::string::npos) path.resize(bar);
  if (!detail::FileExists(path)) return FALSE;
  result = path;
  return TRUE;
}

std::string GetPhotoEditorPath() {
  return FirstFound({{"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Qnedit.exe", "qnedit.exe", false, true},
                     {"SOFTWARE\\Kavlo Systems\\Kavlo Quennet", "qnedit.exe", true, false},
                     {"SOFTWARE\\Kavlo Systems\\Kavlo Quennet\\4.2\\Path", "qnedit.exe", false, false, ""}},
                    kIdsPhotoEditorKey);
}

std::string GetConsumerEditorPath() {
  constexpr char kAppPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Tmb.exe";
  return FirstFound({{kAppPath, "Tmb40.exe", false, true},
                     {kAppPath, "Tmb30.exe", false, true},
                     {"SOFTWARE\\Kavlo Systems\\Kavlo Tamblin", "Tmb.exe", true, false},
                     {"SOFTWARE\\Kavlo Systems\\Kavlo Tamblin\\4.0\\Installer", "Tmb40.exe", false, false},
                     {"SOFTWARE\\Kavlo Systems\\Kavlo Tamblin Brio\\4.0\\Installer", "Tmb40.exe", false, false},
                     {"SOFTWARE\\Kavlo Systems\\Kavlo Tamblin Quillet Pack\\4.0\\Installer", "Tmb40.exe", false, false},
                     {"SOFTWARE\\Kavlo Systems\\Kavlo Tamblin Morrow Pack\\4.0\\Installer", "Tmb40.exe", false, false},
                     {"SOFTWARE\\Kavlo Systems\\Kavlo Tamblin Tarnel B\\3.0\\Installer", "Tmb30.exe", false, false},
                     {"SOFTWARE\\Kavlo Systems\\Kavlo Tamblin\\3.0\\Installer", "Tmb30.exe", false, false},
                     {"SOFTWARE\\Kavlo Systems\\Kavlo Tamblin Brio\\3.0\\Installer", "Tmb30.exe", false, false},
                     {"SOFTWARE\\Kavlo Systems\\Kavlo Tamblin Pippet\\3.0\\Installer", "Tmb30.exe", false, false},
                     {"SOFTWARE\\Kavlo Systems\\Kavlo Tamblin Tarnel\\3.0\\Installer", "Tmb30.exe", false, true}},
                    kIdsConsumerEditorKey);
}

std::string GetAnimationEditorPath() {
  return FirstFound({{"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Ov_main.exe", "ov_main.exe", false, true},
                     {"SOFTWARE\\Kavlo Systems\\Kavlo Orvane", "ov_main.exe", true, false}},
                    kIdsAnimationEditorKey);
}

std::string ExecutableOfCommand(const std::string& command) {
  size_t i = 0;
  while (i < command.size() && command[i] == '"') ++i;
  const std::string lower = platform::AsciiLower(std::string_view(command).substr(i));
  const size_t exe = lower.find(".exe");
  return exe == std::string::npos ? std::string() : lower.substr(0, exe + 4);
}

std::string GetDefaultBrowserPath() {
  std::string command;
  if (Key k{HKEY_CLASSES_ROOT, "HTTP\\shell\\open\\command"}; !k.Text("", command, 520)) return {};
  return ExecutableOfCommand(command);
}

std::string GetDocumentProgramPath(const char* extension) {
  std::string className, command;
  if (Key k{HKEY_CLASSES_ROOT, extension ? extension : ""}; !k.Text("", className, 520) || className.empty())
    return {};
  if (Key k{HKEY_CLASSES_ROOT, className + "\\shell\\open\\command"}; !k.Text("", command, 520)) return {};
  return ExecutableOfCommand(command);
}

std::string GetBrowserPath(int browser) {
  if (browser < 0) {
    std::string path = GetDefaultBrowserPath();
    return path.empty() ? GetDocumentProgramPath(".htm") : path;
  }
  const std::string key = std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") +
                          (browser == 0 ? "iexplore.exe" : "netscape.exe");
  std::string path;
  if (Key k{HKEY_LOCAL_MACHINE, key}; !k.Text("", path, 520)) return {};
  return path;
}

bool IsOpenableAddress(const std::string& address) {
  const size_t colon = address.find(':');
  if (colon == std::string::npos) return false;
  const std::string scheme = platform::AsciiLower(std::string_view(address).substr(0, colon));
  const std::string_view rest = std::string_view(address).substr(colon + 1);
  if (scheme == "mailto") return !rest.empty();
  return (scheme == "http" || scheme == "https") && rest.size() > 2 && rest.substr(0, 2) == "//";
}

BOOL OpenUrl(HWND, const char* address, int browser) {
  if (!address || !*address || !IsOpenableAddress(address)) return FALSE;
  const std::string program = GetBrowserPath(browser);
  if (!program.empty() && detail::FileExists(program)) {
    const std::string argv[] = {program, address};
    HANDLE process = platform::SpawnProcess(argv);
    if (!process) return FALSE;
    CloseHandle(process);
    return TRUE;
  }
  if (browser >= 0) return FALSE;
  return platform::OpenDocument(address);
}

}  // namespace prefs
