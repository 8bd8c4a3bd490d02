// The start of the program by a scanner button, and the hand-over of that
// start to an instance that is already running.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "K32SCAN/K32SCAN.h"
#include "k32Comm/SystemInfo.h"
#include "scan/AcquireManager.h"
#include "settings/SettingsStore.h"

namespace scan {
namespace {

constexpr char kStiSection[] = "STI";
constexpr char kDeviceArg[] = "StiDevice:";
constexpr char kEventArg[] = "StiEvent:";
constexpr char kToWebSection[] = "TWAIN_UI_OPTION";
constexpr char kEventTableSection[] = "STI_EVENT_TABLE";
constexpr char kToWebKey[] = "ToWeb";

// A value of the hand-over file: at most `limit` characters, cut at the
// first line break so that no value can add lines of its own.
std::string Bounded(const std::string& text, size_t limit) {
  std::string out = text.substr(0, text.find_first_of("\r\n"));
  if (out.size() > limit) out.resize(limit);
  return out;
}

// Folder and name are joined as they stand, so one of them has to bring the separator. An empty
// result means no folder was found, and the callers test for it.
std::string AppDataFile(const char* name) {
  char folder[MAX_PATH] = {};
  if (!k32GetAppDataFolder(folder, MAX_PATH, 1, 1) || !*folder) return std::string();
  return std::string(folder) + name;
}

}  // namespace

BOOL CAcquireManager::InitSti(const std::vector<std::string>& args) {
  std::string device, event;
  for (const std::string& a : args) {
    // rfind at position 0 is a prefix test, and sizeof counts the closing zero: "StiDevice:abc"
    // gives "abc". The last of several such arguments wins.
    if (a.rfind(kDeviceArg, 0) == 0) device = a.substr(sizeof kDeviceArg - 1);
    if (a.rfind(kEventArg, 0) == 0) event = a.substr(sizeof kEventArg - 1);
  }
  // A device name over the limit is refused, not cut, because a shortened name would no longer
  // equal its source's name. A long event is merely cut. On failure the other sti fields keep
  // their earlier values.
  stiLaunched_ = !device.empty() && !event.empty() && device.size() <= kStiSourceChars;
  if (stiLaunched_) {
    stiSource_ = Bounded(device, kStiSourceChars);
    stiEvent_ = Bounded(event, kStiEventChars);
    stiType_ = K32SCAN_TYPE_SCANNER;
  }
  return stiLaunched_;
}

std::string CAcquireManager::GetStiHandOverPath() { return AppDataFile(kStiHandOverFile); }

BOOL CAcquireManager::SaveStiLaunch() const {
  const std::string path = GetStiHandOverPath();
  if (path.empty() || stiSource_.empty()) return FALSE;
  const std::string text = "[" + std::string(kStiSection) + "]\nDeviceType=" + std::to_string(stiType_) +
                           "\nDeviceName=" + Bounded(stiSource_, kStiSourceChars) +
                           "\nEvent=" + Bounded(stiEvent_, kStiEventChars) + "\n";
  // Written whole into a new file of the user's alone, then put in place.
  const std::string temp = path + ".new";
  // O_EXCL fails on an existing file, so a leftover of a broken-off save has to go first.
  unlink(temp.c_str());
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return FALSE;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const bool closed = close(fd) == 0;
  // A short write counts as a failure too. rename replaces the target in one step, so a reader
  // finds the former file or the complete new one.
  if (!written || !closed || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return FALSE;
  }
  return TRUE;
}

// Missing values arrive as "" or -1 and fail the last test. The outputs may be written even then,
// so use them only after TRUE.
BOOL CAcquireManager::ReadStiHandOver(std::string* name, std::string* event, int* type) const {
  const std::string path = GetStiHandOverPath();
  if (path.empty() || !name || !event || !type) return FALSE;
  CSettingsStore store;
  *name = Bounded(store.GetString(kStiSection, "DeviceName", "", path.c_str()), kStiSourceChars);
  *event = Bounded(store.GetString(kStiSection, "Event", "", path.c_str()), kStiEventChars);
  *type = store.GetInt(kStiSection, "DeviceType", -1, path.c_str());
  unlink(path.c_str());  // read once, complete or not
  return !name->empty() && !event->empty() && *type != -1;
}

BOOL CAcquireManager::SelectStiSource(BOOL fromHandOver) {
  if (fromHandOver) {
    std::string name, event;
    int type = 0;
    if (!ReadStiHandOver(&name, &event, &type)) return FALSE;
    // Taken over only once the read has succeeded; from here IsToWebEvent compares the handed-over
    // event.
    stiSource_ = name, stiEvent_ = event, stiType_ = type;
  } else if (!stiLaunched_ || stiSource_.empty() || stiEvent_.empty() || stiType_ == 0) {
    return FALSE;
  }
  K32SCANSOURCE* list = nullptr;
  const int n = k32ScanEnumSource(&list);
  std::vector<std::string> sources;
  // The names are copied because the list is freed before the search. With n at 0 or below,
  // nothing is found and the result is FALSE.
  for (int i = 0; i < n; ++i) sources.emplace_back(list[i].name);
  k32ScanFreeSourceList(list);
  const std::string source = FindButtonSource(sources, stiSource_);
  if (source.empty()) return FALSE;
  return k32ScanSetSource(source.c_str(), static_cast<BYTE>(stiType_ & 0xFF), 0);
}

// An exact name anywhere in the list wins over a net one. For device "abc", "net:h:abc" matches:
// its 9 characters exceed 3 + 5, which leaves room for a host, and a colon stands before the name.
// "net::abc" has no host and "net:h:xabc" no colon there, so both are passed over.
std::string FindButtonSource(const std::vector<std::string>& sources, std::string_view device) {
  if (device.empty()) return std::string();
  for (const std::string& s : sources)
    if (s == device) return s;
  // scanbd holds the scanner and lends it to others through its manager,
  // which SANE's net backend reaches: "net:<host>:<scanner>".
  for (const std::string& s : sources)
    if (s.starts_with("net:") && s.size() > device.size() + 5 && s.ends_with(device) &&
        s[s.size() - device.size() - 1] == ':')
      return s;
  return std::string();
}

BOOL CAcquireManager::SetToWebOption(BOOL flag) {
  const std::string path = AppDataFile(kOemOptionFile);
  if (path.empty()) return FALSE;
  return CSettingsStore().WriteInt(kToWebSection, kToWebKey, flag ? 1 : 0, path.c_str());
}

BOOL CAcquireManager::IsToWebEvent() const {
  const std::string path = AppDataFile(kOemOptionFile);
  if (path.empty() || stiEvent_.empty()) return FALSE;
  return CSettingsStore().GetString(kEventTableSection, kToWebKey, kToWebKey, path.c_str()) == stiEvent_;
}

// With the event empty, IsToWebEvent and SelectStiSource(FALSE) return FALSE until a new event is
// set. It is cleared even if the option could not be written.
void CAcquireManager::ResetStiEvent() {
  SetToWebOption(FALSE);
  stiEvent_.clear();
}

}  // namespace scan
