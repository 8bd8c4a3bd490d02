/*
 * Lets callers browse, look up, copy and delete what is on cameras and scanners reached through a
 * backend. The manager opens on first use and builds one device object per accepted backend entry;
 * device pointers it hands out die when the list is next installed. Each device keeps recent
 * folder listings, which path lookups reuse, enumerations refresh, and deletions or failed
 * transfers correct. A transfer streams from the backend through a sink that checks each piece
 * before the target file is put in place.
 */
#include "vfscamera/WiaManager.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/LastError.h"

bool IsSafeCameraName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Adds the format as an extension only when a file's name has no dot at all: IMG_0001 with format
// JPG becomes IMG_0001.JPG, while MVI_0002.AVI stays as it is. FindItem compares against this
// form, but the backend is given the raw name.
std::string CWiaItem::PathName() const {
  if (info.folder || info.formatName.empty() || info.name.find('.') != std::string::npos) return info.name;
  return info.name + "." + info.formatName;
}

std::optional<CWiaItem> CWiaChildren::NextChild() {
  if (m_next >= m_items.size()) return std::nullopt;
  return m_items[m_next++];
}

bool CWiaDevice::List(const std::string& folder, std::vector<CWiaItem>& out) const {
  std::vector<CameraItemInfo> items;
  if (!m_backend->ListChildren(m_info.id, folder, items)) return false;
  out.clear();
  out.reserve(items.size());
  for (CameraItemInfo& info : items) {
    // A name that cannot be one component of a path is never shown.
    if (!IsSafeCameraName(info.name)) continue;
    out.push_back(CWiaItem{std::move(info), folder});
  }
  return true;
}

// The returned pointer refers into m_listings, so it holds only until this folder is listed again
// or its entry is erased. Null means the folder could not be listed; an empty vector means it has
// no items to show.
const std::vector<CWiaItem>* CWiaDevice::Children(const std::string& folder, bool fresh, bool* listed) const {
  // Taken before the device is asked, so the time a slow listing needs counts towards its age.
  const auto now = std::chrono::steady_clock::now();
  if (listed) *listed = false;
  if (!fresh)
    if (auto it = m_listings.find(folder); it != m_listings.end() && now - it->second.taken < kListingReuse)
      return &it->second.items;
  if (listed) *listed = true;
  std::vector<CWiaItem> items;
  if (!List(folder, items)) {
    // An older listing must not outlive a failed one, or the next lookup would answer from it.
    m_listings.erase(folder);
    return nullptr;
  }
  Listing& kept = m_listings[folder];
  kept.items = std::move(items);
  kept.taken = now;
  return &kept.items;
}

// Resolves one component per round: DCIM/100CAM/IMG_0001.JPG searches the root for DCIM, then that
// folder for 100CAM, then that one for the file. Names compare with case, and the first match
// wins.
std::optional<CWiaItem> CWiaDevice::FindItem(const std::string& path) const {
  std::string folder;
  std::string rest = path;
  for (;;) {
    const size_t slash = rest.find('/');
    const std::string first = rest.substr(0, slash);
    rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    const auto lookUp = [&](const std::vector<CWiaItem>& children) -> const CWiaItem* {
      for (const CWiaItem& child : children) {
        if (child.PathName() != first) continue;
        // A file whose name matches a folder component is passed over.
        if (!rest.empty() && !child.IsFolder()) continue;
        return &child;
      }
      return nullptr;
    };
    // Stays false when a kept listing answered. Only then is a second try worthwhile, so a level
    // costs at most one request to the device.
    bool listed = false;
    const std::vector<CWiaItem>* children = Children(folder, false, &listed);
    const CWiaItem* found = children ? lookUp(*children) : nullptr;
    // What a kept listing lacks may have arrived since.
    if (!found && children && !listed && (children = Children(folder, true))) found = lookUp(*children);
    if (!found) return std::nullopt;
    if (rest.empty()) return *found;
    folder = found->ItemPath();
  }
}

std::unique_ptr<CWiaChildren> CWiaDevice::BeginChildren(const CWiaItem* folder) const {
  const std::vector<CWiaItem>* children = Children(folder ? folder->ItemPath() : std::string(), true);
  if (!children) return nullptr;
  return std::make_unique<CWiaChildren>(*children);
}

// Matches on the raw name, the one the backend was given, not on PathName. A folder's own kept
// listing is dropped whether or not the deletion succeeded.
BOOL CWiaDevice::Delete(const CWiaItem& item) const {
  const bool deleted = m_backend->DeleteItem(m_info.id, item.folder, item.info.name);
  if (item.IsFolder()) m_listings.erase(item.ItemPath());
  auto kept = m_listings.find(item.folder);
  if (kept == m_listings.end()) return deleted ? TRUE : FALSE;
  // A deleted item leaves the kept listing; after a failure nobody knows.
  std::vector<CWiaItem>& items = kept->second.items;
  const auto same = [&](const CWiaItem& i) { return i.info.name == item.info.name; };
  if (deleted)
    items.erase(std::remove_if(items.begin(), items.end(), same), items.end());
  else
    m_listings.erase(kept);
  return deleted ? TRUE : FALSE;
}

BOOL CWiaDevice::GetThumbnail(const CWiaItem& item, CameraThumbnail& out) const {
  return m_backend->GetThumbnail(m_info.id, item.folder, item.info.name, out) ? TRUE : FALSE;
}

namespace {

// Writes the pieces straight into a new file beside the target. Pieces must
// come in order and stay within the announced size; the file replaces the
// target only when exactly the announced bytes arrived, flushed to disk first
// when asked.
class CFileDataSink : public CCameraDataSink {
 public:
  CFileDataSink(std::filesystem::path target, bool flush) : m_target(std::move(target)) { m_writer.SetFlush(flush); }

  bool Header(uint64_t size) override {
    if (m_headerSeen) return Fail();
    m_headerSeen = true;
    m_size = size;
    std::error_code ec;
    if (!m_writer.Open(m_target, ec)) return Fail();
    return true;
  }
  bool Data(uint64_t offset, const uint8_t* bytes, size_t length) override {
    if (m_error || !m_headerSeen) return Fail();
    // Pieces must join without gap or overlap. m_received never exceeds m_size, so the subtraction
    // cannot wrap, as offset + length could. With 10 bytes announced and 6 received, a piece of 5
    // fails because only 4 remain.
    if (offset != m_received || length > m_size - m_received) return Fail();
    if (length && !m_writer.Write(bytes, length)) return Fail();
    m_received += length;
    return true;
  }
  bool End() override {
    // Catches a short transfer: 14 bytes announced but 10 received fails here, and Commit then
    // refuses.
    if (m_error || !m_headerSeen || m_received != m_size) return Fail();
    m_ended = true;
    return true;
  }
  bool Commit(bool failIfExists) {
    if (m_error || !m_ended) return false;
    std::error_code ec;
    // A file that appeared while the copy was being written is never
    // replaced when the caller asked not to.
    m_writer.SetNoReplace(failIfExists);
    if (m_writer.Commit(ec)) return true;
    if (ec == std::errc::file_exists) ::SetLastError(ERROR_FILE_EXISTS);
    return false;
  }

 private:
  // The error is permanent for this sink: later pieces, End and Commit all refuse, so a backend
  // that ignores one false result still cannot get the file committed.
  bool Fail() {
    m_error = true;
    m_writer.Abandon();
    return false;
  }

  std::filesystem::path m_target;
  platform::AtomicFileWriter m_writer;
  uint64_t m_size = 0;
  uint64_t m_received = 0;
  bool m_headerSeen = false;
  bool m_ended = false;
  bool m_error = false;
};

}  // namespace

BOOL CWiaDevice::TransferToFile(const CWiaItem& item, const std::string& target, BOOL failIfExists, bool flush) const {
  std::error_code ec;
  // Spares the device a transfer that could not be kept. Commit enforces the rule again, since the
  // target may appear later.
  if (failIfExists && std::filesystem::exists(target, ec)) {
    ::SetLastError(ERROR_FILE_EXISTS);
    return FALSE;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    // A new sink for each attempt, because offsets start again at zero and an error in the old one
    // cannot be cleared.
    CFileDataSink sink(target, flush);
    const bool delivered = m_backend->GetData(m_info.id, item.folder, item.info.name, sink);
    if (delivered && sink.Commit(failIfExists != FALSE)) return TRUE;
    // The target turned up meanwhile, so a retry is pointless and the item's listing is not in
    // doubt.
    if (failIfExists && std::filesystem::exists(target, ec)) return FALSE;
  }
  // The item may have gone from the device: the next lookup lists again.
  m_listings.erase(item.folder);
  return FALSE;
}

CWiaManager::CWiaManager(std::shared_ptr<CCameraBackend> backend) : m_backend(std::move(backend)) {}

CWiaManager::~CWiaManager() { SetEventCallback({}); }

BOOL CWiaManager::EnsureOpen() {
  if (!m_backend) return FALSE;
  if (!m_open) {
    // Set before the refresh, because RefreshDevices and InstallDevices refuse while the manager
    // is not open.
    m_open = true;
    return RefreshDevices();
  }
  CCameraBackend::EventProc registering;
  {
    std::lock_guard lock(m_eventLock);
    if (m_callback && !m_eventsRegistered) {
      m_eventsRegistered = true;
      registering = m_callback;
    }
  }
  // Called after m_eventLock is released, since the backend may wait for its event thread. The
  // flag set under the lock keeps a second caller from registering too.
  if (registering) m_backend->SetEventProc(std::move(registering));
  return TRUE;
}

// A new callback is only stored here; EnsureOpen passes it to the backend. An empty one stops the
// events, again outside the lock.
void CWiaManager::SetEventCallback(CCameraBackend::EventProc callback) {
  bool stop = false;
  {
    std::lock_guard lock(m_eventLock);
    stop = !callback && m_eventsRegistered;
    if (stop) m_eventsRegistered = false;
    m_callback = std::move(callback);
  }
  if (stop && m_backend) m_backend->SetEventProc({});
}

BOOL CWiaManager::RefreshDevices() {
  if (!m_backend || !m_open) return FALSE;
  InstallDevices(m_backend->ListDevices(), m_generation);
  return TRUE;
}

void CWiaManager::OpenUnlisted() {
  if (!m_backend) return;
  // Marking the manager open first makes EnsureOpen skip the device listing, which may be slow.
  m_open = true;
  EnsureOpen();  // registers the events
}

// Leaves m_devices alone; the result takes effect only through InstallDevices.
std::vector<CameraDeviceInfo> CWiaManager::LookUpDevices() const {
  return m_backend ? m_backend->ListDevices() : std::vector<CameraDeviceInfo>{};
}

// Refuses a result that has been overtaken: if a look began at generation 3 and another list was
// installed meanwhile, the count is 4 and the late result is dropped. Installing destroys the old
// devices along with their kept listings.
bool CWiaManager::InstallDevices(std::vector<CameraDeviceInfo> devices, unsigned generation) {
  if (!m_backend || !m_open || generation != m_generation) return false;
  ++m_generation;
  m_devices.clear();
  for (CameraDeviceInfo& info : devices) {
    if (info.kind < CAMERA_KIND_DEFAULT || info.kind > CAMERA_KIND_VIDEO) continue;
    if (!IsSafeCameraName(info.name)) continue;
    m_devices.push_back(std::make_unique<CWiaDevice>(*m_backend, std::move(info)));
  }
  return true;
}

// Appends to out without clearing it.
BOOL CWiaManager::GetDeviceNames(std::vector<std::string>& out) {
  if (!EnsureOpen()) return FALSE;
  for (const auto& device : m_devices) out.push_back(device->GetName());
  return TRUE;
}

CWiaDevice* CWiaManager::GetDeviceByName(const std::string& name) {
  if (!EnsureOpen()) return nullptr;
  for (const auto& device : m_devices)
    if (device->GetName() == name) return device.get();
  return nullptr;
}

CWiaDevice* CWiaManager::GetDeviceById(const std::string& id) {
  if (!EnsureOpen()) return nullptr;
  return FindListedById(id);
}

// Searches the current list without opening the manager, so it never triggers a look for devices.
CWiaDevice* CWiaManager::FindListedById(const std::string& id) {
  for (const auto& device : m_devices)
    if (device->GetId() == id) return device.get();
  return nullptr;
}
