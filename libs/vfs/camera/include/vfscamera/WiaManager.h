#pragma once
// The camera device layer: the devices of a back-end with their names and
// kinds, each device's item tree addressed by path names, item data written
// into files, deletion, and the device events handed to one callback. The
// camera source is its only user and serialises every call under its own
// lock.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "vfscamera/CameraBackend.h"

// One item of a device: what the back-end told of it and where it is.
struct CWiaItem {
  CameraItemInfo info;
  std::string folder;  // the back-end's path of the folder that holds it

  bool IsFolder() const { return info.folder; }
  // The name the camera source shows: the item name, with "." and the format
  // name appended to a file whose name has no extension.
  std::string PathName() const;
  // The back-end's path of the item itself.
  std::string ItemPath() const { return folder.empty() ? info.name : folder + "/" + info.name; }
};

// One listing of a folder's children; each find of the camera source has its own.
class CWiaChildren {
 public:
  explicit CWiaChildren(std::vector<CWiaItem> items) : m_items(std::move(items)) {}
  // The next child, or nothing at the end.
  std::optional<CWiaItem> NextChild();

 private:
  std::vector<CWiaItem> m_items;
  size_t m_next = 0;
};

// Looking an item up by path reuses the device's latest listing of each
// folder on the way for a short while, so a run of copies or thumbnails in one
// folder does not list it again for every file. A find always lists afresh;
// a name the kept listing lacks is looked for in a fresh one, and a deletion
// or a failed transfer drops what is kept of the folder.
class CWiaDevice {
 public:
  CWiaDevice(CCameraBackend& backend, CameraDeviceInfo info) : m_backend(&backend), m_info(std::move(info)) {}

  const std::string& GetName() const { return m_info.name; }
  const std::string& GetId() const { return m_info.id; }
  int GetKind() const { return m_info.kind; }

  // The item at a path of path names below the device ('/' between them).
  std::optional<CWiaItem> FindItem(const std::string& path) const;
  // A listing of a folder item's children, or of the top level for none;
  // null when the device cannot list it.
  std::unique_ptr<CWiaChildren> BeginChildren(const CWiaItem* folder) const;
  BOOL Delete(const CWiaItem& item) const;
  // Writes the item's data into `target`. An existing target is replaced
  // unless `failIfExists`; a transfer that delivers other than the announced
  // byte count leaves no file. One retry after a failed transfer. With
  // `flush` the file is on disk before it takes the target's name.
  BOOL TransferToFile(const CWiaItem& item, const std::string& target, BOOL failIfExists, bool flush = true) const;
  BOOL GetThumbnail(const CWiaItem& item, CameraThumbnail& out) const;
  // Drops every kept listing, for when the device reports a change.
  void ForgetListings() const { m_listings.clear(); }

  // How long a listing is reused for lookups.
  static constexpr std::chrono::milliseconds kListingReuse{2000};

 private:
  struct Listing {
    std::vector<CWiaItem> items;
    std::chrono::steady_clock::time_point taken;
  };
  bool List(const std::string& folder, std::vector<CWiaItem>& out) const;
  // The folder's children: the kept listing when it is recent and `fresh` is
  // not asked for, else a new one, which is kept (`listed` tells which). Null
  // when listing fails.
  const std::vector<CWiaItem>* Children(const std::string& folder, bool fresh, bool* listed = nullptr) const;

  CCameraBackend* m_backend;
  CameraDeviceInfo m_info;
  mutable std::map<std::string, Listing> m_listings;  // by the back-end's folder path
};

class CWiaManager {
 public:
  explicit CWiaManager(std::shared_ptr<CCameraBackend> backend);
  ~CWiaManager();
  CWiaManager(const CWiaManager&) = delete;
  CWiaManager& operator=(const CWiaManager&) = delete;

  // Builds the device list at the first call; hands the back-end the event
  // callback once one is set.
  BOOL EnsureOpen();
  // An empty callback stops the events and waits for one in delivery, so it
  // must not be called under a lock that the callback takes.
  void SetEventCallback(CCameraBackend::EventProc callback);
  BOOL RefreshDevices();
  // The first look without the wait: opens with an empty list and hands the
  // back-end the event callback; the caller then asks LookUpDevices off its
  // lock (the back-end loads its camera drivers' table at the first look,
  // which takes seconds) and gives the answer to InstallDevices.
  void OpenUnlisted();
  bool IsOpen() const { return m_open; }
  std::vector<CameraDeviceInfo> LookUpDevices() const;
  // Makes `devices` the list, unless the list was built since `generation`
  // (an arrival's newer look wins); false then.
  bool InstallDevices(std::vector<CameraDeviceInfo> devices, unsigned generation);
  unsigned Generation() const { return m_generation; }
  bool HasDevices() const { return !m_devices.empty(); }
  BOOL GetDeviceNames(std::vector<std::string>& out);
  // Null when no device has that name (or identifier).
  CWiaDevice* GetDeviceByName(const std::string& name);
  CWiaDevice* GetDeviceById(const std::string& id);
  // The device list as it stands, without building or rebuilding it.
  CWiaDevice* FindListedById(const std::string& id);

 private:
  std::shared_ptr<CCameraBackend> m_backend;
  std::vector<std::unique_ptr<CWiaDevice>> m_devices;
  bool m_open = false;
  unsigned m_generation = 0;  // counts the lists built
  std::mutex m_eventLock;  // the callback and whether the back-end has it
  CCameraBackend::EventProc m_callback;
  bool m_eventsRegistered = false;
};

// A name from a device can be used as one path component: not empty, not
// "." or "..", no separator.
bool IsSafeCameraName(const std::string& name);
