// The camera link over libgphoto2's drivers for these cameras, on the serial
// port named by VMB_KODAK_PORT ("serial:/dev/ttyS0" unless set). A camera's
// pictures are listed once when it is opened; indexes and entries refer to
// that listing. A DC240 picture entry keeps its folder's name at byte 260.

#include <gphoto2/gphoto2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cardwiz/KodakCameras.h"
#include "platform/ByteOrder.h"

namespace cardwiz {

namespace {

constexpr char kPortVariable[] = "VMB_KODAK_PORT";
constexpr char kDefaultPort[] = "serial:/dev/ttyS0";
constexpr size_t kEntryFolderOffset = 260;
constexpr size_t kEntryFolderSize = kDc240EntrySize - kEntryFolderOffset;

// Turns the model numbers from KodakModelForType into the names by which libgphoto2 looks cameras
// up; null makes Open fail before any libgphoto2 setup.
const char* ModelName(int model) {
  switch (model) {
    case 105: return "Kodak:DC200";
    case 106: return "Kodak:DC210";
    case 107: return "Kodak:DC240";
    case 108: return "Kodak:DC280";
    default: return nullptr;
  }
}

struct Picture {
  std::string folder;
  std::string name;
};

// Answers the CCamlink calls with libgphoto2, returning 0 for success and 1 for failure. The DC210
// calls find a picture by its index in m_pictures, the DC240 calls by the names in an entry; the
// status count comes from m_pictures for both. An open must succeed first, since listing, fetching
// and deleting fail without m_camera.
class CGphotoCamlink : public CCamlink {
 public:
  CGphotoCamlink() : m_context(gp_context_new()) {}
  ~CGphotoCamlink() override {
    // The camera goes first, because leaving it still needs the context.
    Close();
    gp_context_unref(m_context);
  }

  int16_t DC210_OpenCamera(Dc210Open*, CamlinkCamera* camera) override { return Open(camera); }
  int16_t DC240_OpenCamera(Dc240Open*, CamlinkCamera* camera, int32_t*, int32_t*) override { return Open(camera); }
  int16_t DC210_CloseCamera(CamlinkCamera* camera) override {
    Close();
    camera->open = 0;
    return 0;
  }
  int16_t DC210_GetStatus(CamlinkCamera*, uint8_t* status, int32_t) override {
    if (!m_camera) return 1;
    // CountFromStatus reads the count back as a signed 16-bit number: 40000 would arrive as -25536
    // and count as 0, so it stops at 32767.
    platform::StoreLE16(status + kStatusCountOffset, static_cast<uint16_t>(std::min<size_t>(m_pictures.size(), 32767)));
    return 0;
  }
  int16_t DC210_GetAllPictureName(CamlinkCamera*, char* table) override {
    if (!m_camera) return 1;
    for (size_t i = 0; i < m_pictures.size() && i < 32767; ++i)
      std::strncpy(table + i * kDc210NameSize, m_pictures[i].name.c_str(), kDc210NameSize - 1);
    return 0;
  }
  int16_t DC210_GetCameraPictInfo(CamlinkCamera*, int32_t index, int32_t, void*, uint8_t* info, void*) override {
    if (!m_camera || index < 0 || static_cast<size_t>(index) >= m_pictures.size()) return 1;
    const Picture& p = m_pictures[static_cast<size_t>(index)];
    CameraFileInfo fileInfo{};
    if (gp_camera_file_get_info(m_camera, p.folder.c_str(), p.name.c_str(), &fileInfo, m_context) < GP_OK ||
        !(fileInfo.file.fields & GP_FILE_INFO_SIZE))
      return 1;
    // DC210_GetNativePicture gets only this record, so the index is stored in it to find the
    // picture again.
    platform::StoreLE32(info, static_cast<uint32_t>(index));
    platform::StoreLE32(info + kDc210InfoSizeOffset,
                        static_cast<uint32_t>(std::min<uint64_t>(fileInfo.file.size, UINT32_MAX)));
    return 0;
  }
  int16_t DC210_GetNativePicture(CamlinkCamera*, const uint8_t* info, CamlinkMemory* memory, int32_t) override {
    const uint32_t index = platform::LoadLE32(info);
    if (!m_camera || index >= m_pictures.size()) return 1;
    return Fetch(m_pictures[index].folder, m_pictures[index].name, memory);
  }
  int16_t DC210_DeletePicture(CamlinkCamera*, int32_t index) override {
    if (!m_camera || index < 0 || static_cast<size_t>(index) >= m_pictures.size()) return 1;
    const Picture& p = m_pictures[static_cast<size_t>(index)];
    // m_pictures keeps the deleted picture's place, so a loop deleting index 0, 1, 2 still meets
    // the right pictures.
    return gp_camera_file_delete(m_camera, p.folder.c_str(), p.name.c_str(), m_context) >= GP_OK ? 0 : 1;
  }
  // With a null table this only stores the number of names in count. With a table, count gives the
  // room on entry and the number of entries written on return. Picture mode takes an entry from an
  // earlier folder listing and reads the folder's name at its start.
  int16_t DC240_GetAllPictureName(CamlinkCamera*, const void* folder, int32_t* count, int32_t mode,
                                  uint8_t* table) override {
    if (!m_camera || !count) return 1;
    std::vector<std::string> names;
    if (mode == kDc240ListFolders) {
      if (!List("/DCIM", true, names)) return 1;
    } else {
      const auto* entry = static_cast<const char*>(folder);
      const std::string name(entry, strnlen(entry, kDc240EntrySizeOffset));
      if (!List("/DCIM/" + name, false, names)) return 1;
    }
    if (!table) {
      *count = static_cast<int32_t>(std::min<size_t>(names.size(), INT32_MAX));
      return 0;
    }
    // A negative count means no room and writes nothing; with 12 names and room for 10, the first
    // 10 are written.
    const size_t n = std::min<size_t>(names.size(), static_cast<size_t>(std::max(*count, 0)));
    for (size_t i = 0; i < n; ++i) {
      uint8_t* e = table + i * kDc240EntrySize;
      std::memset(e, 0, kDc240EntrySize);
      std::strncpy(reinterpret_cast<char*>(e), names[i].c_str(), kDc240EntrySizeOffset - 1);
      if (mode != kDc240ListFolders) {
        const auto* entry = static_cast<const char*>(folder);
        // The folder name travels in the entry, since fetching and deleting get the entry alone.
        // The memset leaves a zero after it.
        std::strncpy(reinterpret_cast<char*>(e) + kEntryFolderOffset, entry, kEntryFolderSize - 1);
        CameraFileInfo info{};
        const std::string dir = "/DCIM/" + std::string(entry, strnlen(entry, kDc240EntrySizeOffset));
        // Without a size from the driver the field stays 0 from the memset, and the listing still
        // succeeds.
        if (gp_camera_file_get_info(m_camera, dir.c_str(), names[i].c_str(), &info, m_context) >= GP_OK &&
            (info.file.fields & GP_FILE_INFO_SIZE))
          platform::StoreLE32(e + kDc240EntrySizeOffset,
                              static_cast<uint32_t>(std::min<uint64_t>(info.file.size, UINT32_MAX)));
      }
    }
    *count = static_cast<int32_t>(n);
    return 0;
  }
  int16_t DC240_GetFileFromCamera(CamlinkCamera*, const uint8_t* entry, CamlinkMemory* memory,
                                  CamlinkCallback*) override {
    if (!m_camera) return 1;
    return Fetch(FolderOf(entry), NameOf(entry), memory);
  }
  int16_t DC240_DeletePicture(CamlinkCamera*, const uint8_t* entry) override {
    if (!m_camera) return 1;
    return gp_camera_file_delete(m_camera, FolderOf(entry).c_str(), NameOf(entry).c_str(), m_context) >= GP_OK ? 0
                                                                                                           : 1;
  }

 private:
  static std::string NameOf(const uint8_t* entry) {
    const auto* text = reinterpret_cast<const char*>(entry);
    return std::string(text, strnlen(text, kDc240EntrySizeOffset));
  }
  static std::string FolderOf(const uint8_t* entry) {
    const auto* text = reinterpret_cast<const char*>(entry) + kEntryFolderOffset;
    return "/DCIM/" + std::string(text, strnlen(text, kEntryFolderSize));
  }

  // Closes any earlier camera, sets up a new one by model and port, and keeps it only when each
  // step worked; then it lists the pictures.
  int16_t Open(CamlinkCamera* camera) {
    Close();
    const char* model = ModelName(camera->model);
    const char* port = std::getenv(kPortVariable);
    if (!model) return 1;
    CameraAbilitiesList* abilities = nullptr;
    GPPortInfoList* ports = nullptr;
    Camera* made = nullptr;
    // Each step needs the ones before it, and && stops at the first failure, leaving pointers not
    // yet reached null for the cleanup below.
    bool ok = gp_abilities_list_new(&abilities) >= GP_OK && gp_abilities_list_load(abilities, m_context) >= GP_OK &&
              gp_port_info_list_new(&ports) >= GP_OK && gp_port_info_list_load(ports) >= GP_OK;
    const int m = ok ? gp_abilities_list_lookup_model(abilities, model) : -1;
    const int p = ok ? gp_port_info_list_lookup_path(ports, port && *port ? port : kDefaultPort) : -1;
    CameraAbilities a{};
    GPPortInfo info{};
    ok = ok && m >= 0 && p >= 0 && gp_abilities_list_get_abilities(abilities, m, &a) >= GP_OK &&
         gp_port_info_list_get_info(ports, p, &info) >= GP_OK && gp_camera_new(&made) >= GP_OK &&
         gp_camera_set_abilities(made, a) >= GP_OK && gp_camera_set_port_info(made, info) >= GP_OK &&
         gp_camera_init(made, m_context) >= GP_OK;
    if (abilities) gp_abilities_list_free(abilities);
    if (ports) gp_port_info_list_free(ports);
    if (!ok) {
      if (made) gp_camera_unref(made);
      return 1;
    }
    m_camera = made;
    m_pictures.clear();
    Collect("/");
    // Connection closes the camera only when this flag is set, so a failed Open leaves nothing for
    // it to do.
    camera->open = 1;
    return 0;
  }

  // Does nothing without a camera, so Open and the destructor can call it whether or not one is
  // open.
  void Close() {
    if (!m_camera) return;
    gp_camera_exit(m_camera, m_context);
    gp_camera_unref(m_camera);
    m_camera = nullptr;
    m_pictures.clear();
  }

  // Appends the folder's names to out; when the driver cannot list the folder, out stays as it was
  // and the result is false.
  bool List(const std::string& folder, bool folders, std::vector<std::string>& out) {
    CameraList* list = nullptr;
    if (gp_list_new(&list) < GP_OK) return false;
    const int r = folders ? gp_camera_folder_list_folders(m_camera, folder.c_str(), list, m_context)
                          : gp_camera_folder_list_files(m_camera, folder.c_str(), list, m_context);
    for (int i = 0; r >= GP_OK && i < gp_list_count(list); ++i) {
      const char* name = nullptr;
      if (gp_list_get_name(list, i, &name) >= GP_OK && name) out.emplace_back(name);
    }
    gp_list_free(list);
    return r >= GP_OK;
  }

  // Goes through the tree depth first, a folder's own files before its subfolders, and this order
  // fixes the indexes. A folder that cannot be listed adds nothing and does not stop the rest.
  void Collect(const std::string& folder) {
    std::vector<std::string> files, folders;
    List(folder, false, files);
    for (const std::string& f : files) m_pictures.push_back({folder, f});
    List(folder, true, folders);
    // The root's own slash is dropped: "/" and "DCIM" give "/DCIM", not "//DCIM".
    for (const std::string& f : folders) Collect((folder == "/" ? "" : folder) + "/" + f);
  }

  int16_t Fetch(const std::string& folder, const std::string& name, CamlinkMemory* memory) {
    CameraFile* file = nullptr;
    if (gp_file_new(&file) < GP_OK) return 1;
    int16_t result = 1;
    const char* data = nullptr;
    unsigned long size = 0;
    // The size must equal the one the caller made room for; a longer or shorter file fails and
    // leaves the buffer untouched.
    if (gp_camera_file_get(m_camera, folder.c_str(), name.c_str(), GP_FILE_TYPE_NORMAL, file, m_context) >= GP_OK &&
        gp_file_get_data_and_size(file, &data, &size) >= GP_OK && size == memory->size && memory->buffer) {
      std::memcpy(memory->buffer, data, size);
      result = 0;
    }
    // The data belongs to the file object, so it is copied before this release.
    gp_file_unref(file);
    return result;
  }

  GPContext* m_context;
  Camera* m_camera = nullptr;
  std::vector<Picture> m_pictures;
};

}  // namespace

std::unique_ptr<CCamlink> MakeGphotoCamlink() { return std::make_unique<CGphotoCamlink>(); }

}  // namespace cardwiz
