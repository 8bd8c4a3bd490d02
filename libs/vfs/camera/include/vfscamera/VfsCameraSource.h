#pragma once
// The camera source of the file system manager: every camera is a top-level
// folder named after the device, its contents the device's item tree, so the
// browser lists, shows and copies pictures straight from a camera. Device
// arrival and removal reach the main window through the notification
// callback, with the device's name kept for it.

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vfs/VfsSource.h"
#include "vfscamera/CameraBackend.h"
#include "vfscamera/WiaManager.h"

// Attributes of camera entries: read-only, normal and offline, and a folder bit.
constexpr DWORD kCameraFileAttributes = 0x1081;
constexpr DWORD kCameraFolderAttributes = 0x1091;

class CVfsCameraSource : public CVfsSource {
 public:
  explicit CVfsCameraSource(std::shared_ptr<CCameraBackend> backend);
  ~CVfsCameraSource() override;

  void SetNotifyCallback(VFSNOTIFYPROC proc) override;
  void GetRoots(std::vector<std::string>& out) override;
  void GetKnownRoots(std::vector<std::string>& out) override;
  void GetRootsLookedUp(std::vector<std::string>& out) override;
  HANDLE FindFirstFile(const std::string& pattern, WIN32_FIND_DATAA* data) override;
  BOOL FindNextFile(HANDLE find, WIN32_FIND_DATAA* data) override;
  BOOL FindClose(HANDLE find) override;
  BOOL SetCurrentDirectory(const std::string& path) override;
  DWORD GetCurrentDirectory(DWORD size, char* buffer) override;
  BOOL CreateDirectory(const std::string& path, LPVOID securityAttributes) override;
  BOOL RemoveDirectory(const std::string& path, int reserved) override;
  BOOL SetVolumeLabel(const std::string& root, const std::string& label) override;
  DWORD GetFileAttributes(const std::string& path) override;
  BOOL CopyFile(const std::string& from, const std::string& to, BOOL failIfExists) override;
  BOOL DeleteFile(const std::string& path, BOOL confirm, int reserved) override;
  HGLOBAL GetThumbnail(const std::string& path, int* width, int* height, DWORD* size, int* stop) override;

  // Whether the path's root names a device present now.
  virtual BOOL IsDevicePresent(const std::string& path);
  // The device named by the last arrival or removal (empty when none was found).
  virtual std::string GetLastEventDevice();

  // How long an arrival or removal waits for the device to settle before it
  // is looked up (tests shorten it).
  void SetEventSettleMs(int ms) { m_settleMs = ms; }
  // Whether a copy is on disk before CopyFile returns (the default). A caller
  // that flushes once after a run of copies, before it deletes any of their
  // items, turns it off.
  void SetFlushCopies(bool flush) { m_flushCopies = flush; }
  // Handles a device event as the back-end delivers it.
  void OnDeviceEvent(int code, const std::string& deviceId);

 private:
  struct FindState;

  bool FillNext(FindState& find, WIN32_FIND_DATAA* data);
  // The devices present when the events were first asked for, looked up off
  // the caller's thread; heard as an arrival when there are any.
  void FirstLook(unsigned generation);
  void JoinFirstLook();
  // The device of that name, looked up now when the first look is pending.
  CWiaDevice* DeviceNamed(const std::string& root);
  // Lists the devices now, under m_lock, when the first look has not
  // answered yet (it then installs nothing older); true when it looked.
  bool LookNowIfPending();
  // Device and item of a camera path; the item is empty for a device root.
  CWiaDevice* Resolve(const std::string& path, std::optional<CWiaItem>* item, bool* isRoot);

  std::recursive_mutex m_lock;  // held by every operation and by events
  CWiaManager m_wia;
  std::string m_currentDir;
  VFSNOTIFYPROC m_notify = nullptr;
  std::string m_lastEventDevice;
  std::set<FindState*> m_finds;
  std::atomic<int> m_settleMs{2000};
  std::atomic<bool> m_flushCopies{true};
  std::mutex m_firstLookLock;  // who starts and who joins the first look
  std::thread m_firstLook;
  bool m_firstLookPending = false;  // under m_lock
};

// Makes the packed 24-bit DIB of a camera thumbnail: a 40-byte header, then
// the rows (height x width x 3 rounded up to 4 bytes each), from `pixels`
// as far as they go and zero beyond. Null for sizes out of bounds.
HGLOBAL MakeCameraThumbnailDib(const CameraThumbnail& thumbnail, DWORD* size);

// The back-end the program uses (libgphoto2 with udev events).
std::shared_ptr<CCameraBackend> MakeProgramCameraBackend();
// Registers the camera source with the file system manager.
void RegisterCameraSourceFactory();
