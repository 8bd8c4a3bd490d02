#pragma once
// The video front end's settings file ("vmbVideo.ini" in the per-user
// application data folder) and the limits applied when its values are read.
// Every dialog starts from the file's values; nothing else is kept between
// commands.

#include <string>

#include "platform/WinTypes.h"

namespace vmbvideo {

constexpr char kIniName[] = "vmbVideo.ini";
// Section and key names as they are stored (their spelling is the file's).
constexpr char kCaptureSection[] = "VMBVideoCaputre";
constexpr char kImageSection[] = "CaptureImage";
constexpr char kSaveAsSection[] = "SaveAs";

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

// The "Index" of section "SaveAs": the number in the default name of a saved
// recording.
int ReadSaveAsIndex(const std::string& ini);
bool WriteSaveAsIndex(const std::string& ini, int index);

// A stored number read unsigned (a negative text becomes a huge value) so
// that one upper limit catches both.
DWORD ReadUnsigned(const std::string& ini, const char* section, const char* key, int fallback);

}  // namespace vmbvideo
