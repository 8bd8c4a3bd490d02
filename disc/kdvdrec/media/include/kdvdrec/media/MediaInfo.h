#pragma once
// The media information record (612 bytes) that describes a probed file,
// stream or disc title, and the probe that fills it: container and system
// layer, video format, up to eight audio streams, and how far each complies
// with DVD-Video, VCD and SVCD.

#include <cstddef>
#include <cstdint>

#include "kdvdrec/media/ByteStream.h"
#include "platform/Com.h"

namespace kdvdrec {

// Compliance bits.
constexpr std::uint32_t kComplyDvd = 0x01;
constexpr std::uint32_t kComplyVcdFile = 0x02;
constexpr std::uint32_t kComplyVcd = 0x04;
constexpr std::uint32_t kComplyStandard = 0x08;
constexpr std::uint32_t kComplySvcdFile = 0x10;
constexpr std::uint32_t kComplySvcd = 0x20;
constexpr std::uint32_t kComplyMpeg2 = 0x40;

struct MediaAudioEntry {
  std::int32_t codec;
  std::int32_t channels;
  std::int32_t bitsPerSample;
  std::int32_t sampleRate;
  std::int32_t layer;
  std::int32_t bitRate;
  std::int32_t flags;
  std::int32_t reserved7;
  std::int32_t firstPts;
  std::int32_t reserved[7];
};
static_assert(sizeof(MediaAudioEntry) == 64);

struct MediaInfo {
  std::int32_t systemLayer;      // 0 elementary, 1 MPEG-1 system, 2 MPEG-2 program stream
  std::int32_t container;        // 1 CD-XA, 2 program stream with navigation packs, 0 other
  std::int32_t muxRate;          // bit/s
  std::int32_t videoPackSize;
  std::int32_t audioPackSize;
  std::int32_t fileFlags;
  std::uint8_t reserved24[8];
  std::int32_t videoCoding;      // 0 none, 1 MPEG-1, 2 MPEG-2
  std::int32_t width;
  std::int32_t height;
  std::int32_t frameRate;        // thousandths
  std::int32_t aspect;
  std::int32_t bitRate;
  std::int32_t gopLength;
  std::uint8_t chromaFormat;
  std::uint8_t sequenceBeforeEveryGop;
  std::uint8_t variableBitRate;
  std::uint8_t fieldOrder;       // 0 progressive, 2 top first, 1 bottom first
  std::int32_t videoFlags;
  std::int32_t reserved68;
  std::int32_t subpictureCount;
  std::int32_t firstVideoPts;
  std::int32_t firstVideoDts;
  std::uint32_t subpictureMask;
  std::uint8_t reserved88[7];
  std::uint8_t compliantAudioCount;
  std::int32_t audioCount;
  MediaAudioEntry audio[8];
};
static_assert(sizeof(MediaInfo) == 612);
static_assert(offsetof(MediaInfo, videoCoding) == 32);
static_assert(offsetof(MediaInfo, chromaFormat) == 60);
static_assert(offsetof(MediaInfo, videoFlags) == 64);
static_assert(offsetof(MediaInfo, subpictureMask) == 84);
static_assert(offsetof(MediaInfo, compliantAudioCount) == 95);
static_assert(offsetof(MediaInfo, audio) == 100);

// Probes the file (the first name of a NUL-separated list) or the stream.
// 0x80041389 for a nonzero reserved argument; otherwise always 0: what cannot
// be opened or recognised leaves the record zero.
HRESULT ProbeMediaFile(const char* path, std::uint32_t reserved, MediaInfo* info);
HRESULT ProbeMediaStream(IKdvdByteStream* stream, std::uint32_t reserved, MediaInfo* info);

class MediaProber {
 public:
  static constexpr int kModeAll = 3;
  // Fills `info` (zeroed first) from a path or a stream.
  static void Probe(const char* path, IKdvdByteStream* stream, int mode, MediaInfo& info);
};

// The compliance rules, for the probe and for callers that describe streams
// they make themselves.
std::uint32_t VideoCompliance(int coding, int width, int height, int frameRate, std::int64_t bitRate, int chroma);
std::uint32_t AudioCompliance(int codec, int sampleRate, int bitsPerSample, int layer, std::int64_t bitRate);
std::uint32_t FileCompliance(const MediaInfo& info);

}  // namespace kdvdrec
