#pragma once
// Four older serial cameras (camera types "kodak200", "kodak210", "kodak240",
// "kodak280") reached through the camera link's DC210_* and DC240_* calls:
// downloading every picture into a folder (deleting each on the camera once
// its file is written, when asked) and clearing the camera.
//
// The link owns the records' meaning; the library fills and reads only the
// fields below. Every call answers 0 on success.

#include <cstdint>
#include <memory>
#include <string>

#include "cardwiz/CameraSettings.h"
#include "cardwiz/Progress.h"

namespace cardwiz {

struct CamlinkCamera {
  int32_t field1 = 0;
  int32_t field2 = 0;
  int32_t model = 0;
  int32_t open = 0;  // non-zero while a connection is open
  int32_t field5 = 0;
};

// The DC210 open parameters: 517, then the camera record right after it.
struct Dc210Open {
  int32_t magic = 517;
  CamlinkCamera camera;
};

struct Dc240Open {
  int32_t magic = 256;
  int32_t reserved1 = 0;
  int32_t reserved2 = 0;
};

constexpr size_t kStatusRecordSize = 256;
constexpr size_t kStatusCountOffset = 24;   // int16: pictures on the camera
constexpr size_t kDc210NameSize = 20;       // one entry of the name table
constexpr size_t kDc210InfoSize = 64;
constexpr size_t kDc210InfoSizeOffset = 20;  // int32: the picture's bytes
constexpr size_t kDc240EntrySize = 280;
constexpr size_t kDc240EntrySizeOffset = 256;
constexpr int kDc240ListFolders = 4;
constexpr int kDc240ListPictures = 1;

struct CamlinkMemory {
  void* buffer = nullptr;
  uint32_t size = 0;
};

using CamlinkProgressFn = int (*)(int32_t, int32_t, void*);
struct CamlinkCallback {
  CamlinkProgressFn callback = nullptr;
  int32_t zero = 0;
};

// The camera link's calls.
class CCamlink {
 public:
  virtual ~CCamlink() = default;
  virtual int16_t DC210_OpenCamera(Dc210Open* params, CamlinkCamera* camera) = 0;
  virtual int16_t DC210_CloseCamera(CamlinkCamera* camera) = 0;
  virtual int16_t DC210_GetStatus(CamlinkCamera* camera, uint8_t* status, int32_t zero) = 0;
  virtual int16_t DC210_GetAllPictureName(CamlinkCamera* camera, char* table) = 0;
  virtual int16_t DC210_GetCameraPictInfo(CamlinkCamera* camera, int32_t index, int32_t zero, void* work1,
                                          uint8_t* info, void* work2) = 0;
  virtual int16_t DC210_GetNativePicture(CamlinkCamera* camera, const uint8_t* info, CamlinkMemory* memory,
                                         int32_t zero) = 0;
  virtual int16_t DC210_DeletePicture(CamlinkCamera* camera, int32_t index) = 0;
  virtual int16_t DC240_OpenCamera(Dc240Open* params, CamlinkCamera* camera, int32_t* extra1, int32_t* extra2) = 0;
  // With no table, only the count comes back.
  virtual int16_t DC240_GetAllPictureName(CamlinkCamera* camera, const void* folder, int32_t* count, int32_t mode,
                                          uint8_t* table) = 0;
  virtual int16_t DC240_GetFileFromCamera(CamlinkCamera* camera, const uint8_t* entry, CamlinkMemory* memory,
                                          CamlinkCallback* callback) = 0;
  virtual int16_t DC240_DeletePicture(CamlinkCamera* camera, const uint8_t* entry) = 0;
};

// The link over libgphoto2's drivers for these cameras, on the serial port
// that VMB_KODAK_PORT names ("serial:/dev/ttyS0" unless set).
std::unique_ptr<CCamlink> MakeGphotoCamlink();

// The model code of a camera type, 0 for none of the four.
int KodakModelForType(const std::string& cameraType);
bool IsDc240Family(int model);

// Pictures go into options.previousFolder, each under the next free number
// of its name, never over an existing file.
bool DownloadFromKodakDc210(CCamlink& link, HWND parent, const CCameraSettings& options, CDSCWProgress* progress,
                            int model);
bool DownloadFromKodakDc240(CCamlink& link, HWND parent, const CCameraSettings& options, CDSCWProgress* progress,
                            int model);
bool ClearKodakDc210(CCamlink& link, HWND parent, CDSCWProgress* progress, int model);
bool ClearKodakDc240(CCamlink& link, HWND parent, CDSCWProgress* progress, int model);

// The camera a type names ("kodak200" … "kodak280"), downloaded into
// options.previousFolder or cleared; `handled` false (and nothing done) when
// the type is none of the four.
bool DownloadKodakByType(CCamlink& link, HWND parent, const CCameraSettings& options, CDSCWProgress* progress,
                         bool* handled);
bool ClearKodakByType(CCamlink& link, HWND parent, const std::string& cameraType, CDSCWProgress* progress,
                      bool* handled);

// The largest picture accepted from such a camera.
constexpr uint32_t kMaxKodakPictureBytes = 64u << 20;

}  // namespace cardwiz
