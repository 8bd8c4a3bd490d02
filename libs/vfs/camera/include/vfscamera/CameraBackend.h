#pragma once
// What the camera device layer asks of the machinery that reaches cameras:
// the devices present, the items of a folder, an item's small preview, its
// data delivered in order, deletion, and arrival and removal events. The
// program's back-end speaks libgphoto2; tests give one of their own.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Files.h"

// Device kinds, as the camera source tells them apart.
enum CameraDeviceKind : int {
  CAMERA_KIND_DEFAULT = 0,
  CAMERA_KIND_SCANNER = 1,
  CAMERA_KIND_CAMERA = 2,
  CAMERA_KIND_VIDEO = 3,
};

// Event codes handed to the event callback.
enum CameraEventCode : int {
  CAMERA_EVENT_OTHER = 0,
  CAMERA_EVENT_CONNECTED = 1,
  CAMERA_EVENT_DISCONNECTED = 2,
  CAMERA_EVENT_ITEM_CREATED = 3,
  CAMERA_EVENT_ITEM_DELETED = 4,
  CAMERA_EVENT_STORAGE_CREATED = 5,
  CAMERA_EVENT_STORAGE_DELETED = 6,
};

struct CameraDeviceInfo {
  std::string id;    // stable while the device stays connected
  std::string name;  // shown to the user; the root of the camera source
  int kind = CAMERA_KIND_CAMERA;
};

struct CameraItemInfo {
  std::string name;        // as the device gives it
  bool folder = false;
  uint64_t size = 0;
  bool hasTime = false;
  SYSTEMTIME time{};       // as the device gives it, no zone conversion
  std::string formatName;  // "JPG", "AVI", ... empty when unknown
};

// A preview of an item: 24-bit pixels laid out as a bottom-up DIB's rows
// (blue, green, red; rows padded to 4 bytes), width x height.
struct CameraThumbnail {
  std::vector<uint8_t> bytes;
  int width = 0;
  int height = 0;
};

// Receives an item's data: the size first, then pieces in order, then the end.
// A false answer stops the transfer.
class CCameraDataSink {
 public:
  virtual ~CCameraDataSink() = default;
  virtual bool Header(uint64_t size) = 0;
  virtual bool Data(uint64_t offset, const uint8_t* bytes, size_t length) = 0;
  virtual bool End() = 0;
};

class CCameraBackend {
 public:
  using EventProc = std::function<void(int code, const std::string& deviceId)>;

  virtual ~CCameraBackend() = default;
  virtual std::vector<CameraDeviceInfo> ListDevices() = 0;
  // `folder` is the item path inside the device, names joined by '/', empty
  // for the top level.
  virtual bool ListChildren(const std::string& deviceId, const std::string& folder,
                            std::vector<CameraItemInfo>& out) = 0;
  virtual bool GetThumbnail(const std::string& deviceId, const std::string& folder, const std::string& name,
                            CameraThumbnail& out) = 0;
  virtual bool GetData(const std::string& deviceId, const std::string& folder, const std::string& name,
                       CCameraDataSink& sink) = 0;
  virtual bool DeleteItem(const std::string& deviceId, const std::string& folder, const std::string& name) = 0;
  // Events may arrive on any thread; an empty procedure stops them.
  virtual void SetEventProc(EventProc proc) = 0;
};
