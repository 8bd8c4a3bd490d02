// The program's camera back-end: libgphoto2 for the devices and their files,
// udev for arrival and removal. Besides the cameras that libgphoto2 finds on
// its own, the ports named in VMB_CAMERA_PORTS (separated by ';', such as
// "disk:/home/me/card") are shown as cameras; a "disk:" port is a folder
// seen through libgphoto2's directory driver.

#include <gphoto2/gphoto2.h>
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

#include "vfs/VfsManager.h"
#include "vfscamera/VfsCameraSource.h"

namespace {

// Lists cameras, reads their folders, files and previews, and reports changes, all keyed by the
// port string that serves as device id. ListDevices records which model sits on which port; the
// item methods turn an id into an open camera through that record, so a device must have been
// listed before it can be read. Opened cameras are kept for later calls and closed once a new look
// no longer finds their port. One lock serialises this work, while a separate thread waits for
// hot-plug events and polls the open cameras. The end of the file registers a factory that gives
// each camera source a back-end of its own.
constexpr char kExtraPortsVariable[] = "VMB_CAMERA_PORTS";
// Must equal a model name in the drivers' table, because Open looks the driver up by this string.
constexpr char kDirectoryModel[] = "Directory Browse";
constexpr int kThumbWidth = 160;
constexpr int kThumbHeight = 120;
constexpr size_t kPieceBytes = 1 << 20;
// The poll timeout in WatchUdev: open cameras are asked for events after this long without a udev
// event.
constexpr int kCameraEventPollMs = 1000;
// Bounds the events taken from one camera per round, so that a busy camera cannot keep
// TakeCameraEvents, and with it m_lock, occupied without end.
constexpr int kMaxEventsPerPoll = 16;

// Compares the whole MIME string, case included. A null or unlisted type gives an empty string,
// and FillFindData then appends no suffix to the file's name.
std::string FormatFromMime(const char* mime, const std::string& name) {
  static const std::pair<const char*, const char*> kTable[] = {
      {GP_MIME_JPEG, "JPG"}, {GP_MIME_TIFF, "TIF"}, {GP_MIME_PNG, "PNG"},  {GP_MIME_BMP, "BMP"},
      {GP_MIME_AVI, "AVI"},  {GP_MIME_WAV, "WAV"},  {GP_MIME_MP3, "MP3"},  {GP_MIME_QUICKTIME, "MOV"},
      {GP_MIME_MPEG, "MPG"}, {"image/gif", "GIF"},
  };
  if (mime)
    for (const auto& [m, n] : kTable)
      if (std::strcmp(mime, m) == 0) return n;
  (void)name;
  return {};
}

// Decodes a JPEG preview and fits it into 160 x 120, as bottom-up BGR rows.
bool PreviewToThumbnail(const uint8_t* data, size_t size, CameraThumbnail& out) {
  tjhandle tj = tjInitDecompress();
  if (!tj) return false;
  int w = 0, h = 0, sub = 0, cs = 0;
  bool ok = false;
  if (tjDecompressHeader3(tj, data, static_cast<unsigned long>(size), &w, &h, &sub, &cs) == 0 && w > 0 && h > 0 &&
      w <= 65535 && h <= 65535) {
    // The smallest libjpeg scale still at least the thumbnail's size.
    int n = 0;
    tjscalingfactor* factors = tjGetScalingFactors(&n);
    int dw = w, dh = h;
    for (int i = 0; i < n; ++i) {
      const int sw = TJSCALED(w, factors[i]), sh = TJSCALED(h, factors[i]);
      // The min() lets a preview already smaller than the thumbnail pass at its own size. For 640
      // x 480, 1/4 gives 160 x 120 and is taken, while 1/8 gives 80 x 60 and is refused. The area
      // test refuses enlarging factors. If no factor fits, the full size stays.
      if (sw >= std::min(w, kThumbWidth) && sh >= std::min(h, kThumbHeight) && sw * sh < dw * dh) {
        dw = sw;
        dh = sh;
      }
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(dw) * dh * 3);
    // Pitch 0 means rows packed without padding, which the source index in the copy loop below
    // relies on.
    if (tjDecompress2(tj, data, static_cast<unsigned long>(size), rgb.data(), dw, 0, dh, TJPF_BGR, 0) == 0) {
      // The larger ratio decides, so the picture keeps its proportions and fits both sides. The
      // 1.0 keeps small previews from being enlarged.
      const double scale = std::max({static_cast<double>(dw) / kThumbWidth, static_cast<double>(dh) / kThumbHeight, 1.0});
      const int tw = std::max(1, static_cast<int>(dw / scale)), th = std::max(1, static_cast<int>(dh / scale));
      // Rows are padded to a multiple of 4 bytes: 159 pixels take 477 bytes and get 480.
      // MakeCameraThumbnailDib computes the same stride and copies the bytes unchanged, so the two
      // formulas must stay alike.
      const size_t stride = (static_cast<size_t>(tw) * 3 + 3) & ~size_t{3};
      out.bytes.assign(stride * th, 0);
      out.width = tw;
      out.height = th;
      for (int y = 0; y < th; ++y) {
        const int sy = std::min(dh - 1, static_cast<int>(y * scale));
        // Row 0, the top of the picture, goes to the end of the buffer, since a DIB with positive
        // height stores its bottom row first.
        uint8_t* dst = out.bytes.data() + stride * (th - 1 - y);
        for (int x = 0; x < tw; ++x) {
          const int sx = std::min(dw - 1, static_cast<int>(x * scale));
          std::memcpy(dst + x * 3, rgb.data() + (static_cast<size_t>(sy) * dw + sx) * 3, 3);
        }
      }
      ok = true;
    }
  }
  tjDestroy(tj);
  return ok;
}

// The camera drivers' table: every driver's models and how to reach them.
// Loading it opens every driver library (one to two seconds); it does not
// change while the program runs and its lookups only read it, so every
// back-end of the process shares one, loaded at the first need and kept to
// the end. A failed load is tried again at the next need.
CameraAbilitiesList* SharedAbilities() {
  static std::mutex lock;
  static CameraAbilitiesList* table = nullptr;
  // Held during the load as well, so a second thread that needs the table waits for the first
  // one's instead of loading another.
  std::lock_guard guard(lock);
  if (table) return table;
  CameraAbilitiesList* loaded = nullptr;
  if (gp_abilities_list_new(&loaded) < GP_OK) return nullptr;
  GPContext* context = gp_context_new();
  const bool ok = gp_abilities_list_load(loaded, context) >= GP_OK;
  gp_context_unref(context);
  if (!ok) {
    gp_abilities_list_free(loaded);
    return nullptr;
  }
  table = loaded;
  return table;
}

// A device id is the port string, such as "usb:001,012", and is the key of both m_models and
// m_open. m_lock covers the cameras and port lists, m_eventLock the event thread's handles. The
// event thread takes both, one after the other and never nested.
class CGphotoBackend : public CCameraBackend {
 public:
  CGphotoBackend() : m_context(gp_context_new()) {}
  ~CGphotoBackend() override {
    // Comes first because the event thread uses m_open and m_context. The cameras are then closed
    // before the port lists and the context they were opened with are freed. m_abilities is not
    // freed here, as the whole process shares it.
    StopEvents();
    for (auto& [id, camera] : m_open) {
      gp_camera_exit(camera, m_context);
      gp_camera_unref(camera);
    }
    if (m_ports) gp_port_info_list_free(m_ports);
    for (GPPortInfoList* old : m_retiredPorts) gp_port_info_list_free(old);
    gp_context_unref(m_context);
  }

  std::vector<CameraDeviceInfo> ListDevices() override {
    std::lock_guard lock(m_lock);
    std::vector<std::pair<std::string, std::string>> found;  // model, port
    // What gp_camera_autodetect does, but with the camera drivers' table
    // loaded once for the process instead of at every look.
    CameraList* list = nullptr;
    // If a table or the list fails, detection is skipped but the ports from the environment are
    // still listed below.
    if (LoadAbilities() && LoadPorts() && gp_list_new(&list) == GP_OK) {
      if (gp_abilities_list_detect(m_abilities, m_ports, list, m_context) >= GP_OK) {
        for (int i = 0; i < gp_list_count(list); ++i) {
          const char* model = nullptr;
          const char* port = nullptr;
          gp_list_get_name(list, i, &model);
          gp_list_get_value(list, i, &port);
          // The bare "usb:" entry names no device.
          if (model && port && std::strcmp(port, "usb:") != 0) found.emplace_back(model, port);
        }
      }
      gp_list_free(list);
    }
    if (const char* extra = std::getenv(kExtraPortsVariable)) {
      std::string ports = extra;
      size_t start = 0;
      // With "disk:/a;disk:/b" the pieces start at 0 and 8, and start then becomes 16, past the
      // length of 15, which ends the loop. Pieces that lack the "disk:" prefix or have nothing
      // after it are skipped.
      while (start <= ports.size()) {
        const size_t end = std::min(ports.find(';', start), ports.size());
        const std::string port = ports.substr(start, end - start);
        if (port.rfind("disk:", 0) == 0 && port.size() > 5) found.emplace_back(kDirectoryModel, port);
        start = end + 1;
      }
    }
    std::vector<CameraDeviceInfo> devices;
    std::map<std::string, int> seen;
    for (const auto& [model, port] : found) {
      CameraDeviceInfo info;
      info.id = port;
      // Equal models are told apart by order of discovery: the first keeps the plain name, the
      // second gets " (2)". The number can change when a camera leaves, so only the id identifies
      // a device across looks.
      const int n = ++seen[model];
      info.name = n == 1 ? model : model + " (" + std::to_string(n) + ")";
      // The name is a path component: separators become spaces.
      std::replace(info.name.begin(), info.name.end(), '/', ' ');
      info.kind = CAMERA_KIND_CAMERA;
      // Open depends on this entry. A port that later carries another model has its entry
      // overwritten.
      m_models[port] = model;
      devices.push_back(std::move(info));
    }
    // Cameras that went away are closed.
    for (auto it = m_open.begin(); it != m_open.end();) {
      const bool present = std::any_of(found.begin(), found.end(), [&](const auto& f) { return f.second == it->first; });
      if (present) {
        ++it;
        continue;
      }
      gp_camera_exit(it->second, m_context);
      gp_camera_unref(it->second);
      it = m_open.erase(it);
    }
    return devices;
  }

  bool ListChildren(const std::string& deviceId, const std::string& folder,
                    std::vector<CameraItemInfo>& out) override {
    std::lock_guard lock(m_lock);
    Camera* camera = Open(deviceId);
    if (!camera) return false;
    // Folders arrive without a leading slash, while libgphoto2 wants absolute paths: "" becomes
    // "/" and "DCIM/100" becomes "/DCIM/100".
    const std::string path = "/" + folder;
    out.clear();
    CameraList* list = nullptr;
    if (gp_list_new(&list) != GP_OK) return false;
    bool ok = gp_camera_folder_list_folders(camera, path.c_str(), list, m_context) >= GP_OK;
    for (int i = 0; ok && i < gp_list_count(list); ++i) {
      const char* name = nullptr;
      gp_list_get_name(list, i, &name);
      if (!name) continue;
      CameraItemInfo item;
      item.name = name;
      item.folder = true;
      out.push_back(std::move(item));
    }
    // The same list object now takes the files, so the folder names have to go first.
    gp_list_reset(list);
    ok = ok && gp_camera_folder_list_files(camera, path.c_str(), list, m_context) >= GP_OK;
    for (int i = 0; ok && i < gp_list_count(list); ++i) {
      const char* name = nullptr;
      gp_list_get_name(list, i, &name);
      if (!name) continue;
      CameraItemInfo item;
      item.name = name;
      CameraFileInfo info{};
      // A file whose details cannot be read is still listed, by name alone. The bits in fields say
      // which details the driver really filled in, so each is tested before its value is used.
      if (gp_camera_file_get_info(camera, path.c_str(), name, &info, m_context) >= GP_OK) {
        if (info.file.fields & GP_FILE_INFO_SIZE) item.size = info.file.size;
        if (info.file.fields & GP_FILE_INFO_TYPE) item.formatName = FormatFromMime(info.file.type, item.name);
        if ((info.file.fields & GP_FILE_INFO_MTIME) && info.file.mtime > 0) {
          std::tm tm{};
          const time_t t = info.file.mtime;
          // Broken down as UTC. SYSTEMTIME counts years from 0 and months from 1, hence the
          // offsets: an mtime of 86400 gives year 70 + 1900 = 1970, month 0 + 1 = 1, day 2.
          if (gmtime_r(&t, &tm)) {
            item.hasTime = true;
            item.time.wYear = static_cast<WORD>(tm.tm_year + 1900);
            item.time.wMonth = static_cast<WORD>(tm.tm_mon + 1);
            item.time.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
            item.time.wDay = static_cast<WORD>(tm.tm_mday);
            item.time.wHour = static_cast<WORD>(tm.tm_hour);
            item.time.wMinute = static_cast<WORD>(tm.tm_min);
            item.time.wSecond = static_cast<WORD>(tm.tm_sec);
          }
        }
      }
      out.push_back(std::move(item));
    }
    gp_list_free(list);
    return ok;
  }

  bool GetThumbnail(const std::string& deviceId, const std::string& folder, const std::string& name,
                    CameraThumbnail& out) override {
    std::lock_guard lock(m_lock);
    Camera* camera = Open(deviceId);
    if (!camera) return false;
    CameraFile* file = nullptr;
    if (gp_file_new(&file) != GP_OK) return false;
    const std::string path = "/" + folder;
    bool ok = false;
    if (gp_camera_file_get(camera, path.c_str(), name.c_str(), GP_FILE_TYPE_PREVIEW, file, m_context) >= GP_OK) {
      const char* data = nullptr;
      unsigned long size = 0;
      // The data pointer belongs to file, so the preview is decoded before the unref below.
      if (gp_file_get_data_and_size(file, &data, &size) >= GP_OK && data && size)
        ok = PreviewToThumbnail(reinterpret_cast<const uint8_t*>(data), size, out);
    }
    gp_file_unref(file);
    return ok;
  }

  // libgphoto2 fetches the whole file into memory first; the sink then gets Header, the pieces in
  // rising order, and End. A sink call that returns false stops the rest, so End is reached only
  // after every piece was accepted. The sink runs with m_lock held.
  bool GetData(const std::string& deviceId, const std::string& folder, const std::string& name,
               CCameraDataSink& sink) override {
    std::lock_guard lock(m_lock);
    Camera* camera = Open(deviceId);
    if (!camera) return false;
    CameraFile* file = nullptr;
    if (gp_file_new(&file) != GP_OK) return false;
    const std::string path = "/" + folder;
    bool ok = false;
    if (gp_camera_file_get(camera, path.c_str(), name.c_str(), GP_FILE_TYPE_NORMAL, file, m_context) >= GP_OK) {
      const char* data = nullptr;
      unsigned long size = 0;
      // An empty file may come with a null pointer and still succeeds: Header(0) and End, with no
      // Data between them.
      if (gp_file_get_data_and_size(file, &data, &size) >= GP_OK && (data || size == 0)) {
        ok = sink.Header(size);
        // A file of 2,621,440 bytes goes out as two pieces of 1,048,576 and a last one of 524,288.
        for (unsigned long offset = 0; ok && offset < size; offset += kPieceBytes) {
          const size_t n = std::min<size_t>(kPieceBytes, size - offset);
          ok = sink.Data(offset, reinterpret_cast<const uint8_t*>(data) + offset, n);
        }
        ok = ok && sink.End();
      }
    }
    gp_file_unref(file);
    return ok;
  }

  bool DeleteItem(const std::string& deviceId, const std::string& folder, const std::string& name) override {
    std::lock_guard lock(m_lock);
    Camera* camera = Open(deviceId);
    if (!camera) return false;
    const std::string path = "/" + folder;
    return gp_camera_file_delete(camera, path.c_str(), name.c_str(), m_context) >= GP_OK;
  }

  void SetEventProc(EventProc proc) override {
    // Ends the previous watcher before a new one starts. It must precede the lock below, since
    // StopEvents takes the same non-recursive mutex.
    StopEvents();
    if (!proc) return;
    std::lock_guard lock(m_eventLock);
    m_eventProc = std::move(proc);
    m_stopFd = eventfd(0, EFD_CLOEXEC);
    if (m_stopFd < 0) return;
    // The new thread waits at its first use of m_eventLock until this method returns, and so sees
    // the procedure and descriptor set above.
    m_eventThread = std::thread([this] { WatchUdev(); });
  }

 private:
  bool LoadAbilities() {
    if (!m_abilities) m_abilities = SharedAbilities();
    return m_abilities != nullptr;
  }

  // The ports are listed anew at every look: a USB device gets a port of its
  // own when it is plugged in. A replaced list lives on while cameras opened
  // from it are open.
  bool LoadPorts() {
    GPPortInfoList* ports = nullptr;
    if (gp_port_info_list_new(&ports) < GP_OK) return false;
    if (gp_port_info_list_load(ports) < GP_OK) {
      gp_port_info_list_free(ports);
      // A failed reload keeps the previous list in use; it is a failure only when there was none.
      return m_ports != nullptr;
    }
    if (m_ports) m_retiredPorts.push_back(m_ports);
    m_ports = ports;
    // With no camera open nothing refers to the older lists. While even one is open, each look
    // adds another list to m_retiredPorts.
    if (m_open.empty()) {
      for (GPPortInfoList* old : m_retiredPorts) gp_port_info_list_free(old);
      m_retiredPorts.clear();
    }
    return true;
  }

  bool LoadTables() { return LoadAbilities() && (m_ports || LoadPorts()); }

  // Returns the camera already open on the port, or opens it: model and port are looked up in the
  // tables, set on a new Camera, and the driver is started. The caller holds m_lock and must not
  // release the result, which m_open owns. Null means an unlisted id, a missing table entry or a
  // driver that would not start.
  Camera* Open(const std::string& deviceId) {
    if (auto it = m_open.find(deviceId); it != m_open.end()) return it->second;
    auto model = m_models.find(deviceId);
    if (model == m_models.end() || !LoadTables()) return nullptr;
    const int m = gp_abilities_list_lookup_model(m_abilities, model->second.c_str());
    const int p = gp_port_info_list_lookup_path(m_ports, deviceId.c_str());
    if (m < GP_OK || p < GP_OK) return nullptr;
    CameraAbilities abilities{};
    GPPortInfo port{};
    if (gp_abilities_list_get_abilities(m_abilities, m, &abilities) < GP_OK ||
        gp_port_info_list_get_info(m_ports, p, &port) < GP_OK)
      return nullptr;
    Camera* camera = nullptr;
    if (gp_camera_new(&camera) < GP_OK) return nullptr;
    if (gp_camera_set_abilities(camera, abilities) < GP_OK || gp_camera_set_port_info(camera, port) < GP_OK ||
        gp_camera_init(camera, m_context) < GP_OK) {
      // Nothing was stored in m_open, so the next call for this device tries again from the start.
      gp_camera_unref(camera);
      return nullptr;
    }
    m_open[deviceId] = camera;
    return camera;
  }

  // Wakes the thread through the eventfd, waits for it to end, then clears the shared fields. It
  // does no harm when no thread runs. It must not be called from the event procedure, because the
  // thread would then join itself.
  void StopEvents() {
    std::thread thread;
    {
      std::lock_guard lock(m_eventLock);
      if (m_stopFd >= 0) {
        const uint64_t one = 1;
        (void)!write(m_stopFd, &one, sizeof one);
      }
      // Moved out so that the join happens without m_eventLock; a thread just started still needs
      // that lock and would otherwise never finish.
      thread = std::move(m_eventThread);
    }
    if (thread.joinable()) thread.join();
    std::lock_guard lock(m_eventLock);
    // Closed only after the join, as the thread polls its own copy of this descriptor number.
    if (m_stopFd >= 0) close(m_stopFd);
    m_stopFd = -1;
    m_eventProc = nullptr;
  }

  // USB cameras coming and going, named by the port libgphoto2 gives them;
  // and, once a second, what the open cameras report of new files.
  void WatchUdev() {
    udev* u = udev_new();
    // The "udev" source delivers events after the rules have run, which is when ID_GPHOTO2 is set.
    // The filter is added before receiving is enabled, so other subsystems' events do not arrive.
    udev_monitor* monitor = u ? udev_monitor_new_from_netlink(u, "udev") : nullptr;
    if (monitor && (udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_device") < 0 ||
                    udev_monitor_enable_receiving(monitor) < 0)) {
      udev_monitor_unref(monitor);
      monitor = nullptr;
    }
    int stopFd;
    EventProc proc;
    {
      std::lock_guard lock(m_eventLock);
      stopFd = m_stopFd;
      proc = m_eventProc;
    }
    pollfd fds[2] = {{stopFd, POLLIN, 0}, {monitor ? udev_monitor_get_fd(monitor) : -1, POLLIN, 0}};
    for (;;) {
      // Without a monitor only the stop descriptor is polled, and the open cameras are still asked
      // at each timeout.
      const int ready = poll(fds, monitor ? 2 : 1, kCameraEventPollMs);
      if (ready < 0) continue;
      // The eventfd is never read, so once written it stays readable and a stop request cannot be
      // missed.
      if (fds[0].revents) break;
      if (ready == 0) {
        // The events are gathered under m_lock, which is released again before the first proc
        // call.
        for (const auto& [code, id] : TakeCameraEvents()) proc(code, id);
        continue;
      }
      udev_device* device = monitor ? udev_monitor_receive_device(monitor) : nullptr;
      if (!device) continue;
      const char* action = udev_device_get_action(device);
      const char* bus = udev_device_get_property_value(device, "BUSNUM");
      const char* dev = udev_device_get_property_value(device, "DEVNUM");
      // Only devices that libgphoto2's device rules mark as cameras count.
      const char* camera = udev_device_get_property_value(device, "ID_GPHOTO2");
      if (action && bus && dev && camera && proc) {
        char port[32];
        // Must match the port names libgphoto2 lists, because the receiver looks the device up by
        // this id. Bus "001" and device "012" give "usb:001,012".
        std::snprintf(port, sizeof port, "usb:%03d,%03d", std::atoi(bus), std::atoi(dev));
        if (std::strcmp(action, "add") == 0) proc(CAMERA_EVENT_CONNECTED, port);
        if (std::strcmp(action, "remove") == 0) proc(CAMERA_EVENT_DISCONNECTED, port);
      }
      udev_device_unref(device);
    }
    if (monitor) udev_monitor_unref(monitor);
    if (u) udev_unref(u);
  }

  // New files and folders the open cameras report, one event per camera.
  std::vector<std::pair<int, std::string>> TakeCameraEvents() {
    std::vector<std::pair<int, std::string>> events;
    std::lock_guard lock(m_lock);
    for (const auto& [id, camera] : m_open) {
      bool added = false;
      for (int i = 0; i < kMaxEventsPerPoll; ++i) {
        CameraEventType type = GP_EVENT_TIMEOUT;
        void* data = nullptr;
        // A timeout of 0 asks only for what is already waiting. An error ends this camera's round,
        // but a file seen before it is still reported.
        if (gp_camera_wait_for_event(camera, 0, &type, &data, m_context) < GP_OK) break;
        // The event's data is handed to the caller to free; it may be null, which free accepts.
        std::free(data);
        if (type == GP_EVENT_FILE_ADDED || type == GP_EVENT_FOLDER_ADDED) added = true;
        if (type == GP_EVENT_TIMEOUT) break;
      }
      if (added) events.emplace_back(CAMERA_EVENT_ITEM_CREATED, id);
    }
    return events;
  }

  // Guards m_ports, m_retiredPorts, m_models and m_open, and every call on an open camera. It is
  // held for a whole transfer, so the event thread's camera poll waits until a long copy is done.
  std::recursive_mutex m_lock;
  GPContext* m_context;
  // The shared table (SharedAbilities), read only.
  CameraAbilitiesList* m_abilities = nullptr;
  GPPortInfoList* m_ports = nullptr;
  // Replaced port lists, kept until LoadPorts runs with no camera open or the back-end is
  // destroyed.
  std::vector<GPPortInfoList*> m_retiredPorts;
  std::map<std::string, std::string> m_models;  // port -> model
  std::map<std::string, Camera*> m_open;        // port -> open camera
  // Guards the three fields below; kept apart from m_lock so that stopping the events does not
  // need the camera lock.
  std::mutex m_eventLock;
  EventProc m_eventProc;
  std::thread m_eventThread;
  // -1 means that there is no eventfd and so no thread to wake.
  int m_stopFd = -1;
};

}  // namespace

std::shared_ptr<CCameraBackend> MakeProgramCameraBackend() { return std::make_shared<CGphotoBackend>(); }

namespace {
// Runs during static initialisation. The lambda names the base-class pointer explicitly because
// its return type is deduced from that expression.
const BOOL kRegistered = RegisterVfsSourceFactory(VFS_SOURCE_CAMERA, [] {
  return std::unique_ptr<CVfsSource>(std::make_unique<CVfsCameraSource>(MakeProgramCameraBackend()));
});
}  // namespace

// Registers the same factory by an explicit call. A linker takes an object file from a static
// library only when something refers to it, and a call to this function is such a reference.
void RegisterCameraSourceFactory() {
  (void)kRegistered;
  RegisterVfsSourceFactory(VFS_SOURCE_CAMERA, [] {
    return std::unique_ptr<CVfsSource>(std::make_unique<CVfsCameraSource>(MakeProgramCameraBackend()));
  });
}
