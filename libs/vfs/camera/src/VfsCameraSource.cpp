#include "vfscamera/VfsCameraSource.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/ByteOrder.h"
#include "platform/LastError.h"
#include "platform/MessageBoxCodes.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsPath.h"

namespace {

// The largest thumbnail side accepted from a device.
constexpr int kMaxThumbnailSide = 4096;

void FillFindData(const CWiaItem& item, WIN32_FIND_DATAA* data) {
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = item.IsFolder() ? kCameraFolderAttributes : kCameraFileAttributes;
  if (item.info.hasTime) {
    FILETIME ft{};
    if (SystemTimeToFileTime(&item.info.time, &ft)) {
      data->ftCreationTime = ft;
      data->ftLastAccessTime = ft;
      data->ftLastWriteTime = ft;
    }
  }
  data->nFileSizeLow = static_cast<DWORD>(item.info.size & 0xFFFFFFFFu);
  data->nFileSizeHigh = 0;
  // The name is cut to 255 bytes; an appended format name stays whole.
  std::string name = item.info.name.substr(0, 255);
  if (!item.IsFolder() && !item.info.formatName.empty() && item.info.name.find('.') == std::string::npos) {
    const std::string suffix = "." + item.info.formatName;
    if (name.size() + suffix.size() > MAX_PATH - 1) name.resize(MAX_PATH - 1 - suffix.size());
    name += suffix;
  }
  std::memcpy(data->cFileName, name.data(), name.size());
}

}  // namespace

struct CVfsCameraSource::FindState {
  std::unique_ptr<CWiaChildren> children;
  std::string pattern;
};

CVfsCameraSource::CVfsCameraSource(std::shared_ptr<CCameraBackend> backend) : m_wia(std::move(backend)) {
  m_type = VFS_SOURCE_CAMERA;
}

CVfsCameraSource::~CVfsCameraSource() {
  // Events stop first, without the lock, which an event in delivery waits for.
  JoinFirstLook();
  m_wia.SetEventCallback({});
  std::lock_guard lock(m_lock);
  for (FindState* find : m_finds) delete find;
  m_finds.clear();
}

void CVfsCameraSource::SetNotifyCallback(VFSNOTIFYPROC proc) {
  if (!proc) {
    {
      std::lock_guard lock(m_lock);
      m_notify = nullptr;
    }
    // Waits for an event in delivery, which takes the lock.
    JoinFirstLook();
    m_wia.SetEventCallback({});
    return;
  }
  m_wia.SetEventCallback([this](int code, const std::string& id) { OnDeviceEvent(code, id); });
  std::scoped_lock lock(m_firstLookLock, m_lock);
  m_notify = proc;
  if (m_wia.IsOpen() || m_firstLook.joinable()) {
    m_wia.EnsureOpen();  // registers the events
    return;
  }
  // The program asks for the events as its window opens: the first look
  // for devices (seconds, for the camera drivers' table) is not waited for.
  m_wia.OpenUnlisted();
  m_firstLookPending = true;
  const unsigned generation = m_wia.Generation();
  m_firstLook = std::thread([this, generation] { FirstLook(generation); });
}

void CVfsCameraSource::FirstLook(unsigned generation) {
  std::vector<CameraDeviceInfo> devices = m_wia.LookUpDevices();
  VFSNOTIFYPROC notify = nullptr;
  {
    std::lock_guard lock(m_lock);
    // A newer list (an arrival, a path looked up meanwhile) stays; the
    // listeners hear of the devices either way.
    m_wia.InstallDevices(std::move(devices), generation);
    m_firstLookPending = false;
    if (!m_wia.HasDevices()) return;
    m_lastEventDevice.clear();
    notify = m_notify;
  }
  if (notify) notify(VFS_SOURCE_CAMERA, CAMERA_EVENT_CONNECTED, 0, this);
}

void CVfsCameraSource::JoinFirstLook() {
  std::lock_guard lock(m_firstLookLock);
  if (m_firstLook.joinable()) m_firstLook.join();
}

void CVfsCameraSource::GetRoots(std::vector<std::string>& out) {
  std::lock_guard lock(m_lock);
  out.clear();
  m_wia.GetDeviceNames(out);
}

void CVfsCameraSource::GetKnownRoots(std::vector<std::string>& out) {
  std::lock_guard lock(m_lock);
  out.clear();
  if (m_wia.IsOpen()) m_wia.GetDeviceNames(out);
}

void CVfsCameraSource::GetRootsLookedUp(std::vector<std::string>& out) {
  std::lock_guard lock(m_lock);
  LookNowIfPending();
  out.clear();
  m_wia.GetDeviceNames(out);
}

CWiaDevice* CVfsCameraSource::DeviceNamed(const std::string& root) {
  // Before the devices were looked for, a root another source holds (a disc
  // catalog's, an album's, the search results') is taken for no camera's:
  // the manager asks every source about every path, the folder tree asks
  // about its roots as the window is made, and looking would load the
  // camera drivers' table (seconds) on the window's thread.
  if ((!m_wia.IsOpen() || m_firstLookPending) && GetManager() && GetManager()->IsRootHeldElsewhere(root, this))
    return nullptr;
  CWiaDevice* device = m_wia.GetDeviceByName(root);
  // A camera path before the first look has answered: look now.
  if (!device && LookNowIfPending()) device = m_wia.GetDeviceByName(root);
  return device;
}

bool CVfsCameraSource::LookNowIfPending() {
  if (!m_firstLookPending) return false;
  m_firstLookPending = false;
  m_wia.RefreshDevices();
  return true;
}

CWiaDevice* CVfsCameraSource::Resolve(const std::string& path, std::optional<CWiaItem>* item, bool* isRoot) {
  *isRoot = false;
  if (path.empty() || IsNativeVfsPath(path)) return nullptr;
  std::string root, rest;
  SplitVfsPath(path, &root, &rest);
  CWiaDevice* device = DeviceNamed(root);
  if (!device) return nullptr;
  if (rest.empty()) {
    *isRoot = true;
    return device;
  }
  *item = device->FindItem(rest);
  return device;
}

bool CVfsCameraSource::FillNext(FindState& find, WIN32_FIND_DATAA* data) {
  while (std::optional<CWiaItem> child = find.children->NextChild()) {
    if (!MatchWildcard(find.pattern, child->PathName())) continue;
    FillFindData(*child, data);
    return true;
  }
  return false;
}

// No match sets ERROR_FILE_NOT_FOUND; a device, folder or listing that
// fails sets ERROR_PATH_NOT_FOUND, so a caller tells an empty folder from
// one it could not read.
HANDLE CVfsCameraSource::FindFirstFile(const std::string& pattern, WIN32_FIND_DATAA* data) {
  std::lock_guard lock(m_lock);
  const auto fail = [](DWORD code) {
    ::SetLastError(code);
    return INVALID_HANDLE_VALUE;
  };
  if (pattern.empty() || IsNativeVfsPath(pattern)) return fail(ERROR_PATH_NOT_FOUND);
  std::string root, rest, folder, name;
  SplitVfsPath(pattern, &root, &rest, &folder, &name);
  CWiaDevice* device = DeviceNamed(root);
  if (!device) return fail(ERROR_PATH_NOT_FOUND);
  std::optional<CWiaItem> folderItem;
  if (!folder.empty()) {
    folderItem = device->FindItem(folder);
    // A folder that names no item lists nothing, not the device's top level.
    if (!folderItem || !folderItem->IsFolder()) return fail(ERROR_PATH_NOT_FOUND);
  }
  auto find = std::make_unique<FindState>();
  find->children = device->BeginChildren(folderItem ? &*folderItem : nullptr);
  find->pattern = name.empty() ? "*" : name;
  if (!find->children) return fail(ERROR_PATH_NOT_FOUND);
  WIN32_FIND_DATAA scratch{};
  if (!FillNext(*find, data ? data : &scratch)) return fail(ERROR_FILE_NOT_FOUND);
  FindState* handle = find.release();
  m_finds.insert(handle);
  return static_cast<HANDLE>(handle);
}

BOOL CVfsCameraSource::FindNextFile(HANDLE find, WIN32_FIND_DATAA* data) {
  std::lock_guard lock(m_lock);
  auto* state = static_cast<FindState*>(find);
  if (!m_finds.count(state)) return FALSE;
  WIN32_FIND_DATAA scratch{};
  return FillNext(*state, data ? data : &scratch) ? TRUE : FALSE;
}

BOOL CVfsCameraSource::FindClose(HANDLE find) {
  std::lock_guard lock(m_lock);
  auto* state = static_cast<FindState*>(find);
  if (!m_finds.erase(state)) return FALSE;
  delete state;
  return TRUE;
}

BOOL CVfsCameraSource::SetCurrentDirectory(const std::string& path) {
  std::lock_guard lock(m_lock);
  std::optional<CWiaItem> item;
  bool isRoot = false;
  if (!Resolve(path, &item, &isRoot) || (!isRoot && !item)) return FALSE;
  m_currentDir = path;
  return TRUE;
}

DWORD CVfsCameraSource::GetCurrentDirectory(DWORD size, char* buffer) {
  std::lock_guard lock(m_lock);
  if (!buffer || size == 0) return 0;
  std::memset(buffer, 0, size);
  const size_t n = std::min<size_t>(m_currentDir.size(), size - 1);
  std::memcpy(buffer, m_currentDir.data(), n);
  return static_cast<DWORD>(n);
}

BOOL CVfsCameraSource::CreateDirectory(const std::string&, LPVOID) { return FALSE; }
BOOL CVfsCameraSource::RemoveDirectory(const std::string&, int) { return FALSE; }
BOOL CVfsCameraSource::SetVolumeLabel(const std::string&, const std::string&) { return FALSE; }

DWORD CVfsCameraSource::GetFileAttributes(const std::string& path) {
  std::lock_guard lock(m_lock);
  std::optional<CWiaItem> item;
  bool isRoot = false;
  if (!Resolve(path, &item, &isRoot)) return INVALID_FILE_ATTRIBUTES;
  if (isRoot) return kCameraFolderAttributes;
  if (!item) return INVALID_FILE_ATTRIBUTES;
  return item->IsFolder() ? kCameraFolderAttributes : kCameraFileAttributes;
}

BOOL CVfsCameraSource::CopyFile(const std::string& from, const std::string& to, BOOL failIfExists) {
  std::lock_guard lock(m_lock);
  // The target's folder must exist before the device is asked.
  const std::string folder = VfsParentFolder(to);
  if (folder.empty() || !IsNativeVfsPath(to)) return FALSE;
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
  std::optional<CWiaItem> item;
  bool isRoot = false;
  CWiaDevice* device = Resolve(from, &item, &isRoot);
  if (!device || !item || item->IsFolder()) return FALSE;
  return device->TransferToFile(*item, to, failIfExists, m_flushCopies);
}

BOOL CVfsCameraSource::DeleteFile(const std::string& path, BOOL confirm, int) {
  std::lock_guard lock(m_lock);
  std::optional<CWiaItem> item;
  bool isRoot = false;
  CWiaDevice* device = Resolve(path, &item, &isRoot);
  if (!device || !item) return FALSE;
  if (confirm) {
    CVfsManager* manager = GetManager();
    if (!manager || manager->AskMessageBox(IDS_VFS_CONFIRM_DELETE, MB_YESNO | MB_ICONQUESTION, path) != IDYES)
      return FALSE;
  }
  return device->Delete(*item);
}

HGLOBAL MakeCameraThumbnailDib(const CameraThumbnail& thumbnail, DWORD* size) {
  const int width = thumbnail.width, height = thumbnail.height;
  if (width <= 0 || height <= 0 || width > kMaxThumbnailSide || height > kMaxThumbnailSide) return nullptr;
  const uint64_t stride = (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3};
  const uint64_t imageSize = stride * static_cast<uint64_t>(height);
  const uint64_t total = 40 + imageSize;
  auto* dib = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(total)));
  if (!dib) return nullptr;
  platform::StoreLE32(dib, 40);
  platform::StoreLE32(dib + 4, static_cast<uint32_t>(width));
  platform::StoreLE32(dib + 8, static_cast<uint32_t>(height));
  platform::StoreLE16(dib + 12, 1);
  platform::StoreLE16(dib + 14, 24);
  platform::StoreLE32(dib + 16, 0);
  platform::StoreLE32(dib + 20, static_cast<uint32_t>(imageSize));
  platform::StoreLE32(dib + 24, 2834);
  platform::StoreLE32(dib + 28, 2834);
  // Fewer bytes than the image needs: the rest stays zero.
  const size_t copy = static_cast<size_t>(std::min<uint64_t>(imageSize, thumbnail.bytes.size()));
  if (copy) std::memcpy(dib + 40, thumbnail.bytes.data(), copy);
  if (size) *size = static_cast<DWORD>(total);
  return dib;
}

HGLOBAL CVfsCameraSource::GetThumbnail(const std::string& path, int* width, int* height, DWORD* size, int* stop) {
  std::lock_guard lock(m_lock);
  if (stop) *stop = 0;
  if (path.empty() || IsNativeVfsPath(path)) return nullptr;
  std::string root, rest;
  SplitVfsPath(path, &root, &rest);
  CWiaDevice* device = DeviceNamed(root);
  if (!device) return nullptr;
  if (stop) *stop = 1;
  if (device->GetKind() != CAMERA_KIND_CAMERA && device->GetKind() != CAMERA_KIND_VIDEO) return nullptr;
  if (rest.empty()) return nullptr;
  std::optional<CWiaItem> item = device->FindItem(rest);
  if (!item || item->IsFolder()) return nullptr;
  CameraThumbnail thumbnail;
  if (!device->GetThumbnail(*item, thumbnail)) return nullptr;
  DWORD bytes = 0;
  HGLOBAL dib = MakeCameraThumbnailDib(thumbnail, &bytes);
  if (!dib) return nullptr;
  if (width) *width = thumbnail.width;
  if (height) *height = thumbnail.height;
  if (size) *size = bytes;
  return dib;
}

BOOL CVfsCameraSource::IsDevicePresent(const std::string& path) {
  std::lock_guard lock(m_lock);
  if (path.empty() || IsNativeVfsPath(path)) return FALSE;
  std::string root;
  SplitVfsPath(path, &root);
  return DeviceNamed(root) ? TRUE : FALSE;
}

std::string CVfsCameraSource::GetLastEventDevice() {
  std::lock_guard lock(m_lock);
  return m_lastEventDevice;
}

void CVfsCameraSource::OnDeviceEvent(int code, const std::string& deviceId) {
  if (code == CAMERA_EVENT_OTHER) return;
  // The device settles before it is looked up; the wait holds no lock, so
  // thumbnails and listings of other devices go on meanwhile.
  if ((code == CAMERA_EVENT_CONNECTED || code == CAMERA_EVENT_DISCONNECTED) && m_settleMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(m_settleMs.load()));
  VFSNOTIFYPROC notify;
  {
    std::lock_guard lock(m_lock);
    if (code == CAMERA_EVENT_CONNECTED) {
      m_lastEventDevice.clear();
      m_wia.RefreshDevices();
      if (CWiaDevice* device = m_wia.FindListedById(deviceId)) m_lastEventDevice = device->GetName();
    } else if (code == CAMERA_EVENT_DISCONNECTED) {
      m_lastEventDevice.clear();
      // The removed device is named from the list as it stood, then dropped.
      if (CWiaDevice* device = m_wia.FindListedById(deviceId)) m_lastEventDevice = device->GetName();
      m_wia.RefreshDevices();
    } else if (CWiaDevice* device = m_wia.FindListedById(deviceId)) {
      // Items came or went: lookups list the device again.
      device->ForgetListings();
    }
    notify = m_notify;
  }
  if (notify) notify(VFS_SOURCE_CAMERA, code, 0, this);
}
