#pragma once
// The MPEG-1/MPEG-2 driver (libkvMPEG2.so beside this library), loaded once
// by its absolute path when the first MPEG file is asked about. It knows the
// exact frame count and the disc kinds of such files, and the library reads
// the frames and sound of MPEG files through its readers.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/WinTypes.h"
#include "platform/ui/Dib.h"

namespace k32video {

struct MpegDriverInfo {
  std::int32_t frameRate = 0;  // thousandths of a frame per second
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t channels = 0;
  std::int32_t frameCount = 0;
  std::int32_t sampleCount = 0;
  std::int32_t sampleRate = 0;
};

// One loaded driver. Readers keep the driver they were opened on, so a
// driver that is replaced stays loaded until its last reader ends; the last
// owner ends the driver (VIODRIVER_UnInit) and unloads it.
class CMpegDriver {
 public:
  // Loads and initialises the driver in `file`; null when it is missing,
  // lacks its information export or does not initialise.
  static std::shared_ptr<CMpegDriver> Load(const std::filesystem::path& file);
  ~CMpegDriver();
  CMpegDriver(const CMpegDriver&) = delete;
  CMpegDriver& operator=(const CMpegDriver&) = delete;

  // False when the driver does not take the file.
  bool FileInfo(const char* path, MpegDriverInfo& out) const;

  // Frame readers: bottom-up 24-bit DIBs at the file's size, the DIB the
  // driver's until the next read or the end. Null or false when the driver
  // has no frame reader or refuses.
  void* ReadVideoBegin(const char* path) const;
  bool ReadVideo(void* reader, int frame, BITMAPINFOHEADER** dib) const;
  void ReadVideoEnd(void* reader) const;

  // Sound readers: count x channels 16-bit samples at the file's rate, sample
  // 0 at the start of the picture; the buffer the driver's until the next read.
  void* ReadAudioBegin(const char* path) const;
  bool ReadAudio(void* reader, DWORD first, DWORD count, const std::int16_t** samples) const;
  void ReadAudioEnd(void* reader) const;

 private:
  CMpegDriver() = default;

  HMODULE module_ = nullptr;
  BOOL (*unInit_)() = nullptr;
  BOOL (*fileInfo_)(const char*, void*) = nullptr;
  void* (*videoBegin_)(const char*, void*, DWORD) = nullptr;
  BOOL (*video_)(void*, int, BITMAPINFOHEADER**, void*) = nullptr;
  void (*videoEnd_)(void*) = nullptr;
  void* (*audioBegin_)(const char*, void*, void*) = nullptr;
  BOOL (*audio_)(void*, DWORD, DWORD, void**, DWORD) = nullptr;
  void (*audioEnd_)(void*) = nullptr;
};

// The driver in use: the one beside this library, loaded on first use; null
// when there is none.
std::shared_ptr<CMpegDriver> MpegDriver();
// Puts another driver (or none) in place of the one in use.
void UseMpegDriver(std::shared_ptr<CMpegDriver> driver);

// The driver in use's answer for the file; false when there is no driver or
// it does not take the file.
bool AskMpegDriver(const char* path, MpegDriverInfo& out);

}  // namespace k32video
