#pragma once
// A video file as the conversion reads it: CveSourceFile remembers a file by
// path, size and last-write time and tells whether it changed; CveAVSource
// adds what the video library knows of it and readers of its pictures and
// sound that give black frames and silence where the file cannot be read.
// Both store themselves in an archive.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "K32VIDEO/K32Video.h"
#include "klcutcf/Archive.h"
#include "platform/WaveFormat.h"
#include "platform/WinTypes.h"

// Error sources of the front end's file units.
constexpr int VIDEO_SRC_SOUND_BUFFERS = 16005;
constexpr int VIDEO_SRC_AV_SOURCE = 16013;
constexpr int VIDEO_SRC_SOURCE_FILE = 16275;

// Timeline rates of CveAVSource::Open: 0 30, 1 29.97, 2 25, any other 24
// frames a second.
double TimelineRate(int rateType);

class CveSourceFile {
 public:
  virtual ~CveSourceFile() = default;
  // TRUE unless the file still exists with the same size and time.
  virtual BOOL IsChanged(int flag) const;
  // Flag bit 0 ignores the time; bit 1 ignores the size.
  virtual BOOL IsSame(const CveSourceFile& other, int flags) const;
  virtual BOOL Open(const std::string& path, int rateType);
  virtual void Close();
  virtual void Serialize(klcutcf::CArchive& ar);

  const std::string& GetPath() const { return m_path; }
  bool IsOpen() const { return m_open; }

 protected:
  std::string m_path;
  DWORD m_size = 0;
  FILETIME m_lastWrite{};
  bool m_open = false;
};

// Reader records.
struct CveVideoReader {
  HANDLE handle = nullptr;
  bool fallback = false;
  COLORREF colour = 0;
  int width = 0, height = 0;
  std::vector<uint8_t> fallbackFrame;  // packed DIB, made once per size
  bool sourceChanged = false;
};
struct CveSoundReader {
  HANDLE handle = nullptr;
  bool fallback = false;
  std::vector<uint8_t> data;     // the last samples read
  std::vector<uint8_t> silence;  // grown, never shrunk
  DWORD silenceSamples = 0;
  bool sourceChanged = false;
};

class CveAVSource : public CveSourceFile {
 public:
  CveAVSource();
  ~CveAVSource() override;

  BOOL Open(const std::string& path, int rateType) override;
  void Close() override;
  BOOL IsChanged(int flag) const override;
  BOOL IsSame(const CveSourceFile& other, int flags) const override;
  void Serialize(klcutcf::CArchive& ar) override;
  void SetDurationRate(int rateType);

  // Pictures: `width` x `height` is the size of fallback frames (0: the
  // file's). Without a readable, unchanged file the reader works on
  // fallbacks when `allowFallback`, else fails.
  BOOL OpenVideoReader(std::unique_ptr<CveVideoReader>& reader, int width, int height, bool allowFallback,
                       COLORREF colour = 0);
  // Frame `frame` (clamped to the last) as a packed DIB valid until the next
  // read; `size` (may be null) asks for another frame size.
  BOOL ReadFrame(int frame, const BITMAPINFOHEADER** dib, DWORD* position, CveVideoReader& reader,
                 const BITMAPINFOHEADER* size = nullptr);
  void CloseVideoReader(std::unique_ptr<CveVideoReader>& reader);

  BOOL OpenSoundReader(std::unique_ptr<CveSoundReader>& reader, bool allowFallback);
  // `count` samples from `first` in GetSoundFormat(), valid until the next read.
  BOOL ReadSound(DWORD first, DWORD count, const uint8_t** data, CveSoundReader& reader);
  void CloseSoundReader(std::unique_ptr<CveSoundReader>& reader);

  // A buffer of `samples` in `format`; with `fill`, silence. Empty (error
  // 1001) when it cannot be had.
  static std::vector<uint8_t> AllocSoundBuffer(DWORD samples, const WAVEFORMATEX& format, bool fill);

  const WAVEFORMATEX& GetSoundFormat() const { return m_soundFormat; }
  KVIDEOFILEINFO* GetInfo() { return &m_info.record; }
  bool HasVideo() const { return m_hasVideo; }
  bool HasSound() const { return m_hasSound; }
  bool IsVideoReadable() const { return m_videoReadable; }
  bool IsSoundReadable() const { return m_soundReadable; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetBits() const { return m_bits; }
  double GetFramesPerSecond() const { return m_fps; }
  DWORD GetFrameCount() const { return m_frames; }
  DWORD GetCompression() const { return m_compression; }
  DWORD GetSoundSamples() const { return m_soundSamples; }
  int GetDuration() const { return m_duration; }
  int GetFormatIndex() const { return m_formatIndex; }
  int GetFormatType() const { return m_formatType; }
  bool IsDecodable() const { return m_decodable; }

 private:
  void Reset();

  union {
    KVIDEOFILEINFO record;
    BYTE bytes[424];
  } m_info{};
  bool m_decodable = false;
  bool m_hasVideo = false, m_hasSound = false;
  int m_width = 0, m_height = 0, m_bits = 0;
  int m_formatIndex = 0, m_formatType = 1;
  double m_fps = 0;
  DWORD m_frames = 0;
  DWORD m_compression = 0;
  DWORD m_timeBase[3] = {500000000, 0, 0};
  WAVEFORMATEX m_soundFormat{};
  DWORD m_soundSamples = 0;
  int m_duration = 0;
  bool m_videoReadable = false, m_soundReadable = false;
  bool m_flag = false;
};
