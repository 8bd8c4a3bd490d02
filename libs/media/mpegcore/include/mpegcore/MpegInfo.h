#pragma once
// What an MPEG file holds: the driver's information record, the record of
// the video library that the driver fills, and the scan that finds them.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "mpegcore/BitStream.h"

struct AVFormatContext;

namespace kvmpeg2 {

// Audio types.
constexpr int kAudioNone = -1;
constexpr int kAudioLayer2 = 0;
constexpr int kAudioLayer1 = 1;
constexpr int kAudioLayer3 = 2;
constexpr int kAudioAc3 = 3;
constexpr int kAudioLpcm = 4;

// File types.
constexpr std::uint32_t kFileMpeg1 = 0;
constexpr std::uint32_t kFileMpeg2 = 2;
constexpr std::uint32_t VCD_FILE_FORMAT = 5;
constexpr std::uint32_t kFileVcdPal = 6;
constexpr std::uint32_t kFileDvdNtsc = 8;
constexpr std::uint32_t kFileDvdPal = 9;
constexpr std::uint32_t kFileMpeg1VideoOnly = 10;
constexpr std::uint32_t kFileMpeg2VideoOnly = 11;
constexpr std::uint32_t kFileSvcdNtsc = 12;
constexpr std::uint32_t kFileSvcdPal = 13;

// Video flag: the bit rate is variable.
constexpr std::uint32_t kVideoVariableRate = 0x8;

struct MPEGINFO {
  std::uint32_t flags = 0;  // bit 0 video, bit 1 audio
  std::int32_t hasVideo = 0;
  std::int32_t VideoRate = 0;  // thousandths of a frame per second
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bitRate = 0;  // bits per second
  std::int32_t frameCount = 0;
  std::int32_t hasAudio = 0;
  std::int32_t audioType = kAudioNone;
  std::int32_t AudioRate = 0;
  std::int32_t Channel = 0;
  std::int32_t layer = 0;
  std::int32_t audioBitRate = 0;  // kbit/s
  std::int32_t audioMode = 0;
  std::int32_t sampleCount = 0;
  std::int32_t reserved = 0;
  std::uint32_t fileSizeLow = 0;
  std::uint32_t fileSizeHigh = 0;
  std::int64_t lastWrite = 0;
  std::uint32_t dwFileType = 0;
  std::uint32_t splitterFlags = 0;
  std::uint32_t videoFlags = 0;
  std::uint16_t averageRate = 0;
  std::int32_t aspectCode = 0;
};

// The video library's 88-byte file information record.
struct VIOFILEINFO {
  std::int32_t frameRate;
  std::int32_t width;
  std::int32_t height;
  std::int32_t bitRate;
  std::int32_t audioRate;
  std::int32_t channels;
  std::int32_t layer;
  std::int32_t audioMode;
  std::int32_t audioBitRate;
  std::int32_t frameCount;
  std::int32_t sampleCount;
  std::uint32_t fileType;
  std::uint32_t callers48;
  std::uint32_t splitterFlags;
  std::uint32_t videoFlags;
  std::int32_t audioType;
  std::uint32_t fileSizeLow;
  std::uint32_t fileSizeHigh;
  std::uint8_t callers72[16];
};
static_assert(sizeof(VIOFILEINFO) == 88);

// Frame rate code of a sequence header to thousandths of a frame per second
// (1 when unknown).
std::int32_t FrameRateFromCode(unsigned code);

// Parses a sequence header found in `capture` (its first 256 bytes).
void ParseSequenceHeader(std::span<const std::uint8_t> capture, MPEGINFO& info);
// Parses the first audio header of `capture` by the audio type found so far.
void ParseAudioHeader(std::span<const std::uint8_t> capture, MPEGINFO& info);

// Walks the first packs of a program stream until one audio and one video
// payload are captured: -1 when the stream cannot be read, 701 when neither
// was found, else 1.
int ScanSystemStream(CBitStream& bs, MPEGINFO& info, std::span<std::uint8_t, 15000> audio,
                     std::span<std::uint8_t, 256> video);

// Recognises a stream by its first bytes and fills `info` from the headers
// (no frame count). `fileSize` is the size of the whole file; `openStream`
// makes a fresh reader over the same bytes (from `start`, for sector files).
// True when something MPEG was found.
struct ScanSource {
  std::span<const std::uint8_t> head;  // first bytes of the file
  std::int64_t fileSize = 0;
  std::span<const std::uint8_t> tail;  // last bytes of the file (raw AC-3)
  bool mp3Extension = false;
  // Makes a reader from byte `start` on; sector files read whole sectors.
  std::unique_ptr<CByteSource> (*open)(void* ctx, std::int64_t start) = nullptr;
  void* ctx = nullptr;
};
enum class ScanKind { None, ProgramStream, VcdSectors, VideoStream, MpegAudio, Lpcm, Ac3 };
ScanKind ScanHeaders(const ScanSource& src, MPEGINFO& info);

// The whole information scan of a file, with the answer cache: headers from
// our own scan, the frame count from the demuxer's duration.
bool ScanMpegFile(const std::string& path, MPEGINFO& info);

// A play-stream's bytes as the scan reads them.
struct StreamScanInput {
  std::string key;  // the stream's name, its key in the answer cache
  std::int64_t size = 0;
  // Up to `count` bytes from `at`; fewer at the end, none on failure.
  std::function<std::vector<std::uint8_t>(std::int64_t at, std::size_t count)> read;
  // The length the demuxer gives (see DemuxedLengthOf) over the stream.
  std::function<double(bool video, std::int64_t size, double rate)> demuxedLength;
};
// The information scan of a play-stream, with the same cache as files.
bool ScanMpegStream(const StreamScanInput& in, MPEGINFO& info);

// Over a demuxer opened on a file or stream: frames of its video (counted up
// to 256 MB of `size`, else from the duration at `rate` frames a second), or
// for sound (`video` false) its length in seconds.
double DemuxedLengthOf(AVFormatContext* opened, bool video, std::int64_t size, double rate);

// The frame count measured from the video stream's duration (duration x
// frame rate, no picture counted) and the sample count to match; false when
// the file has no video or no duration.
bool MeasureFramesByDuration(const std::string& path, MPEGINFO& info);

// Fills the video library's record from `info` (see the driver's export).
void FillFileInfo(const MPEGINFO& info, bool ok, VIOFILEINFO& out);

}  // namespace kvmpeg2

namespace kvmpeg2 {

// The time code of the first group of pictures: hours, then minutes, seconds
// and pictures one byte each (the record the video library reads).
struct DSTIMECODE {
  std::int32_t h;
  std::uint8_t m, s, f;
};

// Finds the first group-of-pictures header within `bytes` and takes its time
// code; false when there is none or its fields are out of range.
bool FindGopTimeCode(std::span<const std::uint8_t> bytes, DSTIMECODE& tc);

// The private data a file carries: the first user-data block of the video
// (start code 0x000001B2) up to the next start code, at most kPrivateDataSize
// bytes. Empty when `bytes` holds none.
constexpr std::size_t kPrivateDataSize = 260;
std::span<const std::uint8_t> FindPrivateData(std::span<const std::uint8_t> bytes);

}  // namespace kvmpeg2
