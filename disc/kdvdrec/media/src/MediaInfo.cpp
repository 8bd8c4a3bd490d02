/*
 * Examines a media file or byte stream and fills a flat record with its video format, GOP length,
 * pack-layer facts, audio streams and compliance flags. The two entry points clear the record and
 * hand over to MediaProber::Probe, which opens a CMediaStream and has AnalyseVideo read its video
 * through a VideoScanner. The order of reading matters: the video scan moves the stream forward,
 * audio entries are taken over after it, and the audio-file branch has to rewind first.
 * FileCompliance runs last, as it combines the flags of the single streams with pack sizes and mux
 * rate. Unrecognised input is no error: the caller gets S_OK and an all-zero record.
 */
#include "kdvdrec/media/MediaInfo.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kdvdrec/media/AudioDetect.h"
#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/media/MediaStream.h"

namespace kdvdrec {

namespace {

// Frames per second times 1000, indexed by frame_rate_code: code 3 gives 25000. Codes outside 1 to
// 8 are reported as 0 by AnalyseVideo.
constexpr std::int32_t kFrameRates[9] = {0, 23976, 24000, 25000, 29970, 30000, 50000, 59940, 60000};
constexpr std::size_t kFirstSearch = 4096;
constexpr int kMoreStartCodes = 32;
constexpr std::size_t kMaxVideoScan = 16u << 20;  // bytes read looking for the third GOP header

// Reads bit fields, highest bit first. Bits past the end read as 0, so a header cut off by the end
// of the data needs no checks by the caller. The bytes 2D 02 40 give 720 and then 576 with two
// calls of Get(12).
struct Bits {
  const std::uint8_t* p;
  std::size_t size;
  std::size_t pos = 0;
  std::uint32_t Get(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++pos) {
      const std::size_t byte = pos / 8;
      v = v << 1 | (byte < size ? (p[byte] >> (7 - pos % 8)) & 1u : 0u);
    }
    return v;
  }
};

// The elementary video of a stream, read in blocks, scanned for start codes.
class VideoScanner {
 public:
  // Keeps a reference, so the stream must outlive the scanner; scanning begins at the stream's
  // current position.
  explicit VideoScanner(CMediaStream& stream) : m_stream(stream) {}
  // Next start code value with at least `need` bytes after it in Data();
  // -1 at the end.
  int Next(std::size_t need) {
    // The inner loop stops with m_at on a prefix whose following bytes are not yet in the buffer,
    // so that More keeps it and the same code is found again. Once m_end is set, a code is
    // returned even with fewer than `need` bytes behind it.
    for (;;) {
      while (m_at + 3 < m_buf.size()) {
        if (m_buf[m_at] == 0 && m_buf[m_at + 1] == 0 && m_buf[m_at + 2] == 1) {
          if (m_at + 4 + need > m_buf.size() && !m_end) break;  // read more first
          m_code = m_at;
          m_at += 4;
          return m_buf[m_code + 3];
        }
        ++m_at;
      }
      // After the last block the remaining bytes are scanned once more, as a start code may have
      // been waiting there for more data.
      if (m_end || !More()) {
        m_end = true;
        if (m_at + 3 >= m_buf.size()) return -1;
      }
    }
  }
  // Valid until the next call of Next, which may move or reallocate the buffer.
  const std::uint8_t* Data() const { return m_buf.data() + m_code + 4; }
  std::size_t DataSize() const { return m_buf.size() - (m_code + 4); }
  // Position of the code's first zero byte, counted from where scanning began; m_base holds the
  // bytes already dropped.
  std::uint64_t Offset() const { return m_base + m_code; }

 private:
  bool More() {
    if (m_read >= kMaxVideoScan) return false;
    // Keep the unscanned tail; drop what lies behind.
    const std::size_t keep = std::min<std::size_t>(m_at, m_buf.size());
    m_buf.erase(m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(keep));
    m_base += keep;
    m_at -= keep;
    m_code = 0;
    const std::size_t old = m_buf.size();
    m_buf.resize(old + 65536);
    std::size_t got = 0;
    // A failed read counts as the end of the data.
    if (FAILED(m_stream.Read(m_buf.data() + old, 65536, &got))) got = 0;
    m_buf.resize(old + got);
    m_read += got;
    return got > 0;
  }
  CMediaStream& m_stream;
  std::vector<std::uint8_t> m_buf;
  std::size_t m_at = 0, m_code = 0;
  std::uint64_t m_base = 0, m_read = 0;
  bool m_end = false;
};

// Fills the video fields from the first sequence header, then follows the stream to the third GOP
// header for GOP length, field order and bit rate mode. Without a usable sequence header it
// returns with the record unchanged.
void AnalyseVideo(CMediaStream& stream, MediaInfo& info) {
  VideoScanner scan(stream);
  int code = -1;
  // A picture, sequence, extension or GOP start code in the first 4096 bytes.
  for (;;) {
    // Twelve bytes cover each header read below; the longest, the sequence header, is read for 50
    // bits.
    code = scan.Next(12);
    if (code < 0 || scan.Offset() >= kFirstSearch) return;
    if (code == 0x00 || code == 0xB3 || code == 0xB5 || code == 0xB8) break;
  }
  // A stream may begin in mid-sequence, so up to 32 further start codes are tried to reach a
  // sequence header.
  for (int more = 0; code != 0xB3; ++more) {
    if (more >= kMoreStartCodes) return;
    code = scan.Next(12);
    if (code < 0) return;
  }
  Bits seq{scan.Data(), scan.DataSize()};
  const int width = static_cast<int>(seq.Get(12));
  const int height = static_cast<int>(seq.Get(12));
  const int aspect = static_cast<int>(seq.Get(4));
  const int rateCode = static_cast<int>(seq.Get(4));
  const std::uint32_t bitRateValue = seq.Get(18);
  if (width == 0 || height == 0 || bitRateValue == 0) return;
  // MPEG-1 values until a sequence extension says otherwise.
  info.videoCoding = 1;
  info.width = width;
  info.height = height;
  info.aspect = 2;
  info.frameRate = rateCode >= 1 && rateCode <= 8 ? kFrameRates[rateCode] : 0;
  info.chromaFormat = 1;
  info.sequenceBeforeEveryGop = 1;
  info.variableBitRate = bitRateValue == 0x3FFFF;
  // The field counts units of 400 bit/s: 20000 is 8,000,000 bit/s.
  std::int64_t bitRate = static_cast<std::int64_t>(bitRateValue) * 400;

  int gops = 0, pictures = 0, gopLength = -1;
  bool sequenceSeen = true, firstPicture = true, firstCodingExtension = true, secondField = false;
  bool afterSequence = true;
  for (;;) {
    code = scan.Next(12);
    if (code < 0) break;
    if (code == 0xB3) {
      sequenceSeen = true;
      afterSequence = true;
    } else if (code == 0xB5) {
      Bits ext{scan.Data(), scan.DataSize()};
      const std::uint32_t id = ext.Get(4);
      // Accepted only between a sequence header and the next GOP or picture, where the sequence
      // extension belongs.
      if (id == 1 && afterSequence) {
        info.videoCoding = 2;
        info.aspect = aspect;
        ext.Get(8);  // profile and level
        ext.Get(1);  // progressive_sequence
        info.chromaFormat = static_cast<std::uint8_t>(ext.Get(2));
        // The extension carries bits 12 and 13 of each dimension; the header gave the lower
        // twelve.
        info.width |= static_cast<int>(ext.Get(2)) << 12;
        info.height |= static_cast<int>(ext.Get(2)) << 12;
        const std::uint32_t rateExtension = ext.Get(12);
        // The extension's 12 bits go above the header's 18. Times 400 this can pass 32 bits, hence
        // the 64-bit type.
        if (!info.variableBitRate) bitRate = (static_cast<std::int64_t>(rateExtension) << 18 | bitRateValue) * 400;
      } else if (id == 8) {
        ext.Get(16);  // f_codes
        ext.Get(2);   // intra_dc_precision
        const std::uint32_t structure = ext.Get(2);
        const std::uint32_t topFirst = ext.Get(1);
        ext.Get(6);
        ext.Get(1);  // chroma_420_type
        const std::uint32_t progressive = ext.Get(1);
        if (firstCodingExtension) {
          firstCodingExtension = false;
          // Field order is 0 for progressive, 1 for bottom field first and 2 for top field first.
          // For a field picture, the parity of the first field decides.
          if (structure == 3)
            info.fieldOrder = progressive ? 0 : (topFirst ? 2 : 1);
          else
            info.fieldOrder = structure == 1 ? 2 : 1;
        }
        // A field pair counts as one picture.
        if (structure != 3) {
          // Each field has its own picture header and was counted there; the second of a pair
          // takes its count back.
          if (secondField) --pictures;
          secondField = !secondField;
        } else {
          secondField = false;
        }
      }
    } else if (code == 0xB8) {
      // A GOP header with no sequence header since the previous one clears the property for the
      // whole file.
      if (!sequenceSeen) info.sequenceBeforeEveryGop = 0;
      sequenceSeen = false;
      afterSequence = false;
      ++gops;
      // At the second GOP header this is the length of the first GOP, at the third that of the
      // second, which then stands. Pictures before the first GOP header are dropped by the reset
      // below.
      if (gops >= 2) gopLength = pictures;
      pictures = 0;
      if (gops == 3) break;
    } else if (code == 0x00) {
      afterSequence = false;
      ++pictures;
      if (firstPicture) {
        firstPicture = false;
        Bits pic{scan.Data(), scan.DataSize()};
        pic.Get(10);
        pic.Get(3);
        // A vbv_delay of 0xFFFF in the first picture marks variable bit rate, as all 18 bits set
        // do in the sequence header.
        if (pic.Get(16) == 0xFFFF) info.variableBitRate = 1;
      }
    }
  }
  if (gops == 0)
    info.gopLength = 255;
  else
    info.gopLength = gops >= 2 ? gopLength : pictures;
  info.bitRate = static_cast<std::int32_t>(std::min<std::int64_t>(bitRate, 0x7FFFFFFF));
  info.videoFlags = static_cast<std::int32_t>(
      VideoCompliance(info.videoCoding, info.width, info.height, info.frameRate, bitRate, info.chromaFormat));
}

// Turns a detected stream into a record entry. The flags are computed from the entry's own fields,
// so these must be set first.
void FillAudioEntry(const AudioStreamDescription& d, MediaAudioEntry& e) {
  e.codec = d.codec;
  e.channels = d.codec ? d.channelsMinus1 + 1 : 0;
  const bool compressed = d.codec == kCodecMpeg || d.codec == kCodecAc3 || d.codec == kCodecDts || d.codec == kCodecSdds;
  e.bitsPerSample = compressed ? 16 : d.bitsPerSample;
  e.sampleRate = d.sampleRate;
  e.layer = d.codec == kCodecMpeg ? d.layer : 0;
  // Header fields of a file: a rate beyond 32 bits is kept at the largest value.
  e.bitRate = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{d.byteRate} * 8, 0, 0x7FFFFFFF));
  e.flags = static_cast<std::int32_t>(AudioCompliance(e.codec, e.sampleRate, e.bitsPerSample, e.layer, e.bitRate));
  e.firstPts = d.firstPts;
}

}  // namespace

// Returns the compliance bits for a frame size, rate (in thousandths) and bit rate, or 0 when no
// format matches. MPEG-2 at 720 x 576, 25000 and 8,000,000 bit/s in 4:2:0 gets the standard,
// MPEG-2 and DVD bits; at 10,000,000 the DVD bit is gone.
std::uint32_t VideoCompliance(int coding, int w, int h, int rate, std::int64_t r, int chroma) {
  if (coding != 1 && coding != 2) return 0;
  const bool mpeg2 = coding == 2;
  auto mpeg2Bits = [&] { return mpeg2 ? (r <= 9800000 && chroma == 1 ? kComplyMpeg2 | kComplyDvd : kComplyMpeg2) : 0u; };
  if (rate == 29970 || rate == 25000) {
    const int full = rate == 29970 ? 480 : 576;
    const int half = rate == 29970 ? 240 : 288;
    if ((w == 352 || w == 704 || w == 720) && h == full) return kComplyStandard | mpeg2Bits();
    if (w == 480 && h == full && mpeg2) return kComplySvcd | kComplyMpeg2;
    if (w == 352 && h == half) {
      std::uint32_t bits = kComplyStandard | mpeg2Bits();
      if (!mpeg2) {
        if (r <= 1152000) bits |= kComplyVcd;
        if (r <= 1856000) bits |= kComplyDvd;
      }
      return bits;
    }
    return 0;
  }
  if (rate == 23976 && !mpeg2) {
    if ((w == 352 || w == 704 || w == 720) && h == 480) return kComplyStandard;
    if (w == 352 && h == 240) return kComplyStandard | (r <= 1152000 ? kComplyVcd : 0u);
  }
  return 0;
}

// Checks codec, sample rate, sample size and bit rate; 0 means no match. At 44100, MPEG layer 2
// gets 0x68, and exactly 224000 bit/s adds the bit 0x04.
std::uint32_t AudioCompliance(int codec, int rate, int bits, int layer, std::int64_t b) {
  if (rate == 48000) {
    if (codec == kCodecLpcm && (bits == 16 || bits == 20 || bits == 24)) return kComplyDvd;
    if ((codec == kCodecWav || codec == kCodecAiff) && bits == 16) return kComplyDvd;
    if (codec == kCodecMpeg && layer == 2 && bits == 16 && b >= 64000 && b <= 384000) return 0x49;
    if (codec == kCodecAc3 && b >= 64000 && b <= 448000) return kComplyDvd;
  } else if (rate == 44100) {
    if (codec == kCodecMpeg && layer == 2 && b >= 64000 && b <= 384000) return b == 224000 ? 0x6C : 0x68;
  }
  return 0;
}

// A flag survives only if the video and each audio stream have it; without audio the video flags
// stand alone. The file-level bits are added after that, since no single stream carries them.
std::uint32_t FileCompliance(const MediaInfo& info) {
  std::uint32_t flags = static_cast<std::uint32_t>(info.videoFlags);
  for (int i = 0; i < std::min(info.audioCount, 8); ++i) flags &= static_cast<std::uint32_t>(info.audio[i].flags);
  const bool noAudio = info.audioCount == 0;
  if ((flags & kComplyVcd) && info.muxRate == 1411200 && info.videoPackSize == 2324 &&
      (noAudio || info.audioPackSize == 2324 || info.audioPackSize == 2304) && info.sequenceBeforeEveryGop)
    flags |= kComplyVcdFile;
  if ((flags & kComplySvcd) && info.muxRate <= 2788800 && info.videoPackSize == 2324 &&
      (noAudio || info.audioPackSize == 2324) && info.sequenceBeforeEveryGop)
    flags |= kComplySvcdFile;
  return flags;
}

void MediaProber::Probe(const char* path, IKdvdByteStream* stream, int mode, MediaInfo& info) {
  std::memset(&info, 0, sizeof info);
  AudioDescription audio;
  CMediaStream media;
  media.AttachAudioDescription(&audio);
  const HRESULT hr = stream ? media.Open(stream, kSelectVideoScan) : media.Open(path, kSelectVideoScan, 1);
  // A failed open still goes on if a pack layer was seen, so its facts are reported without video
  // analysis.
  if (FAILED(hr) && !media.HasPackLayer()) return;
  std::int64_t pts = -1, dts = -1;
  media.Times(&pts, &dts);
  info.firstVideoPts = static_cast<std::int32_t>(pts);
  info.firstVideoDts = static_cast<std::int32_t>(dts);
  if (SUCCEEDED(hr)) AnalyseVideo(media, info);

  if (media.HasPackLayer()) {
    info.systemLayer = media.IsMpeg2Packs() ? 2 : 1;
    if (mode == kModeAll && SUCCEEDED(hr)) {
      std::uint8_t block[2048];
      // The data is thrown away: reading on lets the stream meet announced audio not found so far.
      // The limit is 512 blocks of 2048 bytes, 1 MiB.
      for (int i = 0; i < 512 && media.AnnouncedAudio() > media.AudioFound(); ++i) {
        std::size_t got = 0;
        if (FAILED(media.Read(block, sizeof block, &got)) || got == 0) break;
      }
    }
    info.audioCount = std::min(audio.streamCount, 8);
    for (int i = 0; i < info.audioCount; ++i) FillAudioEntry(audio.streams[i], info.audio[i]);
    info.subpictureCount = media.SubpictureCount();
    info.subpictureMask = media.SubpictureMask();
    info.videoPackSize = static_cast<std::int32_t>(media.VideoPackSize());
    info.audioPackSize = static_cast<std::int32_t>(media.AudioPackSize());
    // Converted from units of 400 bit/s: 3528 becomes the 1411200 that FileCompliance compares
    // with.
    info.muxRate = static_cast<std::int32_t>(media.MuxRate() * 400);
    info.container = media.IsCdxa() ? 1 : media.FirstVobuStart() >= 0 ? 2 : 0;
  } else if (info.videoCoding == 0) {
    // An audio file.
    media.Rewind();
    std::uint8_t head[2048];
    std::size_t got = 0;
    media.Read(head, sizeof head, &got);
    AudioStreamDescription d;
    bool found = false;
    if (got >= 4 && (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "FORM", 4) == 0)) {
      // WAV and AIFF headers may run past the first block: read on from the file.
      std::size_t pos = 0;
      found = ParseWavOrAiff(
          [&](std::uint8_t* out, std::size_t n) -> std::size_t {
            // Serves the bytes already read before going back to the stream. A request across the
            // border gets just the rest of the block: with pos 2000 of 2048, asking for 100
            // returns 48.
            if (pos < got) {
              const std::size_t take = std::min(n, got - pos);
              std::memcpy(out, head + pos, take);
              pos += take;
              return take;
            }
            std::size_t more = 0;
            media.Read(out, n, &more);
            return more;
          },
          d);
    } else {
      found = DetectAudio({head, got}, d);
    }
    if (found && d.codec) {
      info.audioCount = 1;
      FillAudioEntry(d, info.audio[0]);
    }
  }
  if (info.videoCoding == 0 && info.systemLayer == 0 && info.audioCount == 0) {
    // Nothing recognised: the record stays all zero.
    std::memset(&info, 0, sizeof info);
    return;
  }
  for (int i = 0; i < info.audioCount; ++i) {
    const int c = info.audio[i].codec;
    if (c == kCodecLpcm || c == kCodecMpeg || c == kCodecAc3 || c == kCodecWav || c == kCodecAiff)
      ++info.compliantAudioCount;
  }
  info.fileFlags = static_cast<std::int32_t>(FileCompliance(info));
}

// The record is cleared before the other checks, so it is defined for each return value except
// E_POINTER. A null path gives S_OK and an empty record.
HRESULT ProbeMediaFile(const char* path, std::uint32_t reserved, MediaInfo* info) {
  if (!info) return E_POINTER;
  std::memset(info, 0, sizeof *info);
  if (reserved) return KDVD_E_NOTSUPPORTED;
  if (!path) return S_OK;
  MediaProber::Probe(path, nullptr, MediaProber::kModeAll, *info);
  return S_OK;
}

// The same contract for a byte stream; Probe ignores the path when it is given a stream.
HRESULT ProbeMediaStream(IKdvdByteStream* stream, std::uint32_t reserved, MediaInfo* info) {
  if (!info) return E_POINTER;
  std::memset(info, 0, sizeof *info);
  if (reserved) return KDVD_E_NOTSUPPORTED;
  if (!stream) return S_OK;
  MediaProber::Probe(nullptr, stream, MediaProber::kModeAll, *info);
  return S_OK;
}

}  // namespace kdvdrec
