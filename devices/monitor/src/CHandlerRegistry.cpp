/*
 * Loads the card-event handlers from the machine's registry keys and keeps the user's choices
 * about them under the user's own key. Load has to run before the queries, since it alone fills
 * the handler list and the per-event index. The offered and set-aside lists are read from the
 * registry at each query, so a saved change counts at once. The always-run choice and the startup
 * flag are held in memory instead, and their setters change them only after the write succeeded.
 */
#include "monitor/CHandlerRegistry.h"

#include <algorithm>
#include <cstring>

#include <filesystem>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"

namespace monitor {

const char kHandlersKey[] = "Software\\Kavlo Systems\\Kavlo Vedrane\\VedraneHandles";
const char kUserSettingsKey[] = "Software\\Kavlo Systems\\Kavlo Vedrane\\2.0";
const char kDetectorKey[] = "Software\\Kavlo Systems\\Kavlo Vedrane";
const char kSettingSection[] = "Software\\Kavlo Systems\\Kavlo Vedrane\\2.0\\Setting";

namespace {

constexpr DWORD kValueBuffer = 2048;

// Owns one open registry key and closes it at the end of the scope. Test it before use: a failed
// open leaves no handle. It cannot be copied, as two owners would close the same handle.
class Key {
 public:
  Key(HKEY root, const char* path, REGSAM access, bool create = false) {
    m_ok = (create ? RegCreateKeyEx(root, path, 0, nullptr, 0, access, nullptr, &m_key, nullptr)
                   : RegOpenKeyEx(root, path, 0, access, &m_key)) == ERROR_SUCCESS;
  }
  ~Key() {
    if (m_ok) RegCloseKey(m_key);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  explicit operator bool() const { return m_ok; }
  HKEY get() const { return m_key; }

 private:
  HKEY m_key = nullptr;
  bool m_ok = false;
};

bool ReadText(HKEY key, const char* name, std::string& out) {
  char buffer[kValueBuffer] = {};
  // One byte of the zeroed buffer is held back, so the text is terminated even if the stored value
  // is not. A value longer than 2047 bytes fails like a missing one, and `out` is left as it was
  // on failure.
  DWORD size = sizeof buffer - 1, type = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  out.assign(buffer, strnlen(buffer, sizeof buffer));
  return true;
}

// Leaves `out` alone when the value is missing or of another type, so callers set their default
// first and may ignore the result.
bool ReadNumber(HKEY key, const char* name, int& out) {
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return false;
  out = static_cast<int>(value);
  return true;
}

bool WriteText(HKEY key, const char* name, const std::string& text) {
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

bool WriteNumber(HKEY key, const char* name, int value) {
  const DWORD v = static_cast<DWORD>(value);
  return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) == ERROR_SUCCESS;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  // Every name gets its ";", the last one too, because SplitNameList counts only ended names: A
  // and B become "A;B;". An empty name would hide those after it.
  for (const std::string& n : names) out += n + ";";
  return out;
}

}  // namespace

bool CHandlerRegistry::Load() {
  m_byEvent.clear();
  m_all.clear();
  if (Key handlers{HKEY_LOCAL_MACHINE, kHandlersKey, KEY_READ}) {
    for (DWORD i = 0;; ++i) {
      char name[256];
      // RegEnumKeyEx replaces this with the length of the name it found, so it has to be set again
      // for each key.
      DWORD length = sizeof name;
      if (RegEnumKeyEx(handlers.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      Key one{handlers.get(), name, KEY_READ};
      if (!one) continue;
      HandlerEntry h;
      // All six values are required; a record lacking one is skipped and the next is tried.
      if (!ReadText(one.get(), "Action", h.action) || !ReadText(one.get(), "AppPath", h.appPath) ||
          !ReadText(one.get(), "DefaultIcon", h.defaultIcon) || !ReadText(one.get(), "EventHandle", h.eventHandle) ||
          !ReadText(one.get(), "InitCmdLine", h.initCmdLine) || !ReadText(one.get(), "Provider", h.provider))
        continue;
      // A handler without a program or a readable icon is never offered.
      if (!IsUsableHandler(h)) continue;
      m_all.push_back(h);
      // A handler for two events is indexed twice, each time with the command line of that event
      // alone.
      for (auto& [event, entry] : SplitHandlerEvents(h)) m_byEvent.emplace(event, std::move(entry));
    }
  }
  Key user{HKEY_CURRENT_USER, kUserSettingsKey, KEY_READ | KEY_WRITE, true};
  // Without the user's key the handlers are still loaded, and the choices in memory stay as they
  // were.
  if (!user) return true;
  std::string text;
  int number = 0;
  // HandlersForEvent and GetOptionLists fail when a list value is missing, so empty ones are
  // written here for a new user.
  for (const char* name : {"AvailableAP", "CurrentAP", "RunAlwaysOn"})
    if (!ReadText(user.get(), name, text)) WriteText(user.get(), name, "");
  if (!ReadNumber(user.get(), "RunAtStartup", number)) WriteNumber(user.get(), "RunAtStartup", 1);
  if (!ReadNumber(user.get(), "IsAlwaysOn", number)) WriteNumber(user.get(), "IsAlwaysOn", 0);
  { Key setting{user.get(), "setting", KEY_READ | KEY_WRITE, true}; }
  // Back to the defaults first, since a failed read below does not touch its variable and a second
  // Load would keep old values.
  m_alwaysRun.clear();
  m_alwaysOn = 0;
  m_runAtStartup = 1;
  ReadText(user.get(), "RunAlwaysOn", m_alwaysRun);
  ReadNumber(user.get(), "IsAlwaysOn", m_alwaysOn);
  ReadNumber(user.get(), "RunAtStartup", m_runAtStartup);
  std::error_code ec;
  // An existing autostart entry outweighs a stored 0. With the flag at 1, SetRunAtStartup(0) does
  // not return early and really removes the entry.
  if (m_runAtStartup == 0 && std::filesystem::exists(AutostartEntryPath(), ec)) m_runAtStartup = 1;
  return true;
}

std::string AutostartEntryPath() {
  return (platform::AppDataFolder() / "autostart" / "vmb-card-monitor.desktop").string();
}

std::string AutostartEntryText(const std::string& program) {
  // A quoted Exec argument escapes ", `, $ and \ with a backslash, and the
  // entry's own reading doubles every backslash again.
  std::string quoted = "\"";
  for (char c : program) {
    // Two backslashes go before the character: $ is written as \\$, which the entry's reading
    // makes \$ and the Exec rules make $. A backslash gets three more, and these four shrink to
    // two and then one.
    if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
    if (c == '\\') quoted += "\\\\\\";
    // A single % starts a field code in Exec, so it is doubled; `continue` keeps it from being
    // added a third time.
    if (c == '%') {
      quoted += "%%";
      continue;
    }
    quoted += c;
  }
  quoted += "\"";
  return "[Desktop Entry]\nType=Application\nName=Memory card monitor\nExec=" + quoted + "\nX-GNOME-Autostart-enabled=true\n";
}

bool CHandlerRegistry::SetRunAtStartup(int on) {
  // Any nonzero value counts as 1, so that the comparison with the stored flag holds.
  on = on ? 1 : 0;
  if (on == m_runAtStartup) return true;
  const std::filesystem::path entry = AutostartEntryPath();
  std::error_code ec;
  if (on) {
    std::string program;
    Key detector{HKEY_LOCAL_MACHINE, kDetectorKey, KEY_READ};
    if (!detector || !ReadText(detector.get(), "DetectorAppPath", program) || program.empty()) return false;
    std::filesystem::create_directories(entry.parent_path(), ec);
    if (!platform::WriteFileAtomic(entry, AutostartEntryText(program), ec)) return false;
  } else {
    // Removing an entry that is not there sets no error, so switching off still succeeds. The flag
    // in memory changes last, and a failed step can be tried again by the same call.
    std::filesystem::remove(entry, ec);
    if (ec) return false;
  }
  Key user{HKEY_CURRENT_USER, kUserSettingsKey, KEY_WRITE, true};
  if (!user || !WriteNumber(user.get(), "RunAtStartup", on)) return false;
  m_runAtStartup = on;
  return true;
}

bool CHandlerRegistry::HandlersForEvent(const std::string& event, std::vector<HandlerEntry>& out) const {
  out.clear();
  std::vector<HandlerEntry> collected;
  // Equal keys of a multimap keep their insertion order, so the handlers come in the order the
  // registry listed them.
  for (auto [it, end] = m_byEvent.equal_range(event); it != end; ++it) collected.push_back(it->second);
  if (collected.empty()) return false;
  Key user{HKEY_CURRENT_USER, kUserSettingsKey, KEY_READ};
  std::string current, available;
  if (!user || !ReadText(user.get(), "CurrentAP", current) || !ReadText(user.get(), "AvailableAP", available))
    return false;
  out = OfferOrder(collected, SplitNameList(current), SplitNameList(available));
  // Also false when handlers exist for the event but the user has set all of them aside.
  return !out.empty();
}

bool CHandlerRegistry::GetAlwaysRun(std::string& name) const {
  if (m_alwaysOn != 1) return false;
  name = m_alwaysRun;
  return true;
}

bool CHandlerRegistry::SetAlwaysRun(const std::string& name) {
  Key user{HKEY_CURRENT_USER, kUserSettingsKey, KEY_WRITE, true};
  // The name is written before the switch, so a failed first write cannot turn on always-run for
  // the previous name.
  if (!user || !WriteText(user.get(), "RunAlwaysOn", name) || !WriteNumber(user.get(), "IsAlwaysOn", 1)) return false;
  m_alwaysRun = name;
  m_alwaysOn = 1;
  return true;
}

bool CHandlerRegistry::ClearAlwaysRun() {
  Key user{HKEY_CURRENT_USER, kUserSettingsKey, KEY_WRITE, true};
  // Only the switch is cleared; the name stays stored, and GetAlwaysRun ignores it while the
  // switch is off.
  if (!user || !WriteNumber(user.get(), "IsAlwaysOn", 0)) return false;
  m_alwaysOn = 0;
  return true;
}

bool CHandlerRegistry::GetOptionLists(std::vector<std::string>& available, std::vector<std::string>& current) const {
  Key user{HKEY_CURRENT_USER, kUserSettingsKey, KEY_READ};
  std::string a, c;
  if (!user || !ReadText(user.get(), "AvailableAP", a) || !ReadText(user.get(), "CurrentAP", c)) return false;
  // A loaded handler has a readable icon file, so an empty answer means that no such handler is
  // registered.
  const auto known = [this](const std::string& n) { return !IconFileOf(n).empty(); };
  available.clear();
  current.clear();
  for (const std::string& n : SplitNameList(a))
    if (known(n)) available.push_back(n);
  for (const std::string& n : SplitNameList(c))
    if (known(n)) current.push_back(n);
  // With handlers A, B and C, available "A;" and current "B;X;", the result is A in the first list
  // and B, C in the second: X is unknown and C was in neither.
  for (const HandlerEntry& h : m_all)
    if (std::find(available.begin(), available.end(), h.provider) == available.end() &&
        std::find(current.begin(), current.end(), h.provider) == current.end())
      current.push_back(h.provider);
  return true;
}

bool CHandlerRegistry::SaveOptionLists(const std::vector<std::string>& available,
                                       const std::vector<std::string>& current) {
  Key user{HKEY_CURRENT_USER, kUserSettingsKey, KEY_WRITE, true};
  return user && WriteText(user.get(), "AvailableAP", Joined(available)) &&
         WriteText(user.get(), "CurrentAP", Joined(current));
}

std::string CHandlerRegistry::IconFileOf(const std::string& provider) const {
  for (const HandlerEntry& h : m_all)
    if (h.provider == provider) return h.defaultIcon;
  return {};
}

int ReadEnableSetting() {
  // Stays 1 if the value is missing or the key cannot be opened.
  int enable = 1;
  if (Key setting{HKEY_CURRENT_USER, kSettingSection, KEY_READ | KEY_WRITE, true}) {
    ReadNumber(setting.get(), "Enable", enable);
    WriteNumber(setting.get(), "Enable", enable);
  }
  return enable;
}

bool WriteEnableSetting(int value) {
  Key setting{HKEY_CURRENT_USER, kSettingSection, KEY_WRITE, true};
  return setting && WriteNumber(setting.get(), "Enable", value);
}

}  // namespace monitor
