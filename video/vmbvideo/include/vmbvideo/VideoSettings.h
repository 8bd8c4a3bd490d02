#pragma once
// The video front end's settings file ("vmbVideo.ini" in the per-user
// application data folder) and the limits applied when its values are read.
// Every dialog starts from the file's values; nothing else is kept between
// commands.

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace vmbvideo {

constexpr char kIniName[] = "vmbVideo.ini";
// Section and key names as they are stored (their spelling is the file's).
constexpr char kCaptureSection[] = "VMBVideoCaputre";
constexpr char kImageSection[] = "CaptureImage";
constexpr char kSaveAsSection[] = "SaveAs";

constexpr DWORD kMaxLimitTimeMs = 360000;
constexpr int kMaxCounter = 99999;
constexpr int kMaxInterval = 999;
constexpr size_t kMaxPrefixLength = 251;
constexpr char kDefaultPrefix[] = "Frame";

// Error codes of the module error record that the front end sets.
constexpr int kErrMemory = 1001;
constexpr int kErrDiskFull = 2001;
constexpr int kErrPixels = 3000;
constexpr int kErrWindow = 3001;
constexpr int kErrNoFormat = 3200;
constexpr int kErrSystem = 4000;
constexpr int kErrNoImageFormat = 4006;
constexpr int kErrNotFound = 4007;
constexpr int kErrPathTooLong = 4014;
constexpr int kErrBadPrefix = 4015;
constexpr int kErrUnsupported = 4020;
constexpr int kErrCopy = 4021;
constexpr int kErrWithText = 5000;
constexpr int kErrCancelled = 5200;
// Module number of the front end in the error record.
constexpr int kErrorModule = 22;

// The settings file's full path; empty (error 4014 or the folder's own
// error recorded) when the folder is missing or the path is longer than 260.
std::string GetVideoIniPath();

// The capture settings of section "VMBVideoCaputre".
struct CaptureSettings {
  std::string workingFolder;
  int needAudio = 1;
  int audioQuality = 1;
  int curFrameRate = 0;
  int autoStop = 0;
  DWORD limitTimeMs = 10000;
  // Extra frame rates (x 1000); the stored list ends at its first 0.
  std::vector<DWORD> extraRates;

  // `defaultFolder` stands for a missing working folder; `hasWaveIn` false
  // turns sound off; `rateCount` is the number of rates the driver offers
  // with the extra ones (a stored index outside it becomes 0).
  void Load(const std::string& ini, const std::string& defaultFolder, bool hasWaveIn);
  void ClampRateIndex(int rateCount);
  // The audio dialog's view of the stored quality: 0..2, else 1.
  int QualityForDialog() const { return audioQuality >= 0 && audioQuality <= 2 ? audioQuality : 1; }
  // Writes what the user can change (the extra rates are only read).
  bool Save(const std::string& ini) const;
};

// The "Index" of section "SaveAs": the number in the default name of a saved
// recording.
int ReadSaveAsIndex(const std::string& ini);
bool WriteSaveAsIndex(const std::string& ini, int index);

// A stored number read unsigned (a negative text becomes a huge value) so
// that one upper limit catches both.
DWORD ReadUnsigned(const std::string& ini, const char* section, const char* key, int fallback);

}  // namespace vmbvideo
