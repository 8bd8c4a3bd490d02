// Recognising an MPEG stream by its first bytes and parsing its sequence and
// audio headers. Reads only within the bytes handed in.

#include <algorithm>
#include <array>
#include <cstring>

#include "mpegcore/MpegInfo.h"
#include "media/AudioBitRates.h"

namespace kvmpeg2 {
namespace {

// Frame length in 16-bit words by sample rate code and frame size code.
constexpr std::array<std::array<int, 38>, 3> kAc3FrameWords = {{
    {64,  64,  80,  80,  96,  96,  112, 112, 128, 128, 160, 160, 192, 192, 224, 224, 256,  256,  320,
     320, 384, 384, 448, 448, 512, 512, 640, 640, 768, 768, 896, 896, 1024, 1024, 1152, 1152, 1280, 1280},
    {69,  70,  87,  88,  104, 105, 121, 122, 139, 140, 174, 175, 208, 209, 243, 244,  278,  279,  348,
     349, 417, 418, 487, 488, 557, 558, 696, 697, 835, 836, 975, 976, 1114, 1115, 1253, 1254, 1393, 1394},
    {96,  96,  120, 120, 144, 144, 168, 168, 192,  192,  240,  240,  288,  288,  336,  336,  384,  384,  480,
     480, 576, 576, 672, 672, 768, 768, 960, 960, 1152, 1152, 1344, 1344, 1536, 1536, 1728, 1728, 1920, 1920},
}};
// Indexed by the two-bit sample rate code. Code 3 has no entry here or in kAc3FrameWords, so a
// caller must reject codes above 2 before indexing.
constexpr std::array<int, 3> kAc3Rates = {48000, 44100, 32000};

// The order differs from kAc3Rates: code 0 is 44100 here but 48000 there, so the two tables cannot
// be shared.
constexpr std::array<int, 3> kMpegAudioRates = {44100, 48000, 32000};

// The length test comes first and short-circuits the byte reads, so a position too near the end
// simply gives false.
bool At(std::span<const std::uint8_t> b, std::size_t i, std::uint32_t code) {
  return i + 4 <= b.size() && b[i] == (code >> 24) && b[i + 1] == ((code >> 16) & 0xFF) &&
         b[i + 2] == ((code >> 8) & 0xFF) && b[i + 3] == (code & 0xFF);
}

// Reads info.layer, which must be set beforehand; a value other than 1 or 2 counts as layer III.
void TakeMpegAudioLayer(MPEGINFO& info) {
  info.audioType = info.layer == 1 ? kAudioLayer1 : info.layer == 2 ? kAudioLayer2 : kAudioLayer3;
}

}  // namespace

// Rates are in thousandths of a frame per second, so 29970 stands for 29.97. Code 0 and codes past
// the table give 1, not 0.
std::int32_t FrameRateFromCode(unsigned code) {
  static constexpr std::array<std::int32_t, 11> kRates = {1,     23976, 24000, 25000, 29970, 30000,
                                                          50000, 59940, 60000, 15000, 10000};
  return code < kRates.size() ? kRates[code] : 1;
}

// Looks for a sequence header in the first 256 bytes and leaves info untouched if there is none.
// The file type changes only when an extension follows the header; otherwise it keeps what the
// caller had.
void ParseSequenceHeader(std::span<const std::uint8_t> capture, MPEGINFO& info) {
  capture = capture.first(std::min<std::size_t>(capture.size(), 256));
  std::size_t at = 0;
  while (at + 4 <= capture.size() && !At(capture, at, 0x000001B3)) ++at;
  // The search above ends either on a match or on running out of bytes; this tells the two apart.
  if (at + 4 > capture.size()) return;
  CBufferBits bits{capture, at + 4, 0};
  // Each call moves the read position on, so the order of the calls below is the field order of
  // the header and cannot be rearranged.
  auto take = [&](int n) {
    const std::uint32_t v = bits.PeekBufferBits(n);
    bits.SkipBufferBits(n);
    return v;
  };
  info.width = static_cast<std::int32_t>(take(12));
  info.height = static_cast<std::int32_t>(take(12));
  info.aspectCode = static_cast<std::int32_t>(take(4));
  info.VideoRate = FrameRateFromCode(take(4));
  const std::uint32_t rate = take(18);
  // The field counts units of 400 bit/s: 2875 gives 1150000. All ones marks a variable rate and is
  // stored as 0.
  info.bitRate = rate == 0x3FFFF ? 0 : static_cast<std::int32_t>(rate * 400);
  info.hasVideo = 1;
  take(1);   // marker
  take(10);  // buffer size
  take(1);   // constrained parameters
  // A set flag means a 64-byte quantiser matrix follows. The first matrix has to be skipped before
  // the second flag can be read, because that flag lies behind it.
  if (take(1)) bits.SkipBufferBits(64 * 8);
  if (take(1)) bits.SkipBufferBits(64 * 8);
  bits.AlignBufferBits();
  // The first start code after the header settles the matter: 0xB5 is the extension that MPEG-2
  // requires, and another code ends the search with the type unchanged.
  for (std::size_t i = bits.byteIndex; i + 4 <= capture.size(); ++i) {
    if (capture[i] == 0 && capture[i + 1] == 0 && capture[i + 2] == 1) {
      if (capture[i + 3] == 0xB5) info.dwFileType = kFileMpeg2;
      return;
    }
  }
}

// On entry audioType selects the layout: LPCM and AC-3 have their own branches, and other values
// fall through to the MPEG audio search. hasAudio is set only on success and is not cleared on
// failure, so a caller that needs a clear answer resets it first.
void ParseAudioHeader(std::span<const std::uint8_t> capture, MPEGINFO& info) {
  if (info.audioType == kAudioLpcm) {
    // Six bytes are needed because byte 5 holds the sample rate and the channel count.
    if (capture.size() < 6 || (capture[0] & 0xF8) != 0xA0) return;
    const int code = (capture[5] >> 4) & 3;
    if (code > 1) return;
    info.AudioRate = code == 0 ? 48000 : 96000;
    // The low three bits hold the channel count less one, so 1 means two channels.
    info.Channel = (capture[5] & 7) + 1;
    // Mode 3 means a single channel, the same number MPEG audio headers use.
    info.audioMode = info.Channel == 1 ? 3 : 0;
    info.layer = 0;
    info.audioBitRate = info.AudioRate * 32 / 1000;
    info.hasAudio = 1;
    return;
  }
  if (info.audioType == kAudioAc3) {
    if (capture.size() < 4) return;
    // Bytes 2 and 3 point to the first frame that starts in this packet, counted from byte 3. A
    // pointer of 1 gives offset 4, right behind the four-byte substream header.
    const std::size_t frame = 3 + ((std::size_t{capture[2]} << 8) | capture[3]);
    // The pointer comes from the stream and may lead past the capture, so the range is tested
    // before the sync word 0x0B77 is read.
    if (frame + 5 > capture.size() || capture[frame] != 0x0B || capture[frame + 1] != 0x77) return;
    const unsigned fscod = capture[frame + 4] >> 6;
    // Frame size codes come in pairs that share a bit rate, so the lowest bit is dropped: codes 28
    // and 29 both give index 14.
    const unsigned index = (capture[frame + 4] >> 1) & 0x1F;
    if (fscod > 2 || index >= std::size(media::kAc3Kbps)) return;
    info.AudioRate = kAc3Rates[fscod];
    info.audioBitRate = media::kAc3Kbps[index];
    info.layer = 0;
    info.Channel = 2;
    info.hasAudio = 1;
    return;
  }
  // MPEG audio: the first position that holds a usable frame header.
  for (std::size_t p = 0; p + 4 <= capture.size() && p <= 251; ++p) {
    const std::uint8_t b1 = capture[p + 1], b2 = capture[p + 2], b3 = capture[p + 3];
    const unsigned index = b2 >> 4;
    // Bit rate index 15 is forbidden in MPEG audio, so this position cannot be a header.
    if (index == 15) continue;
    const unsigned layerBits = (b1 >> 1) & 3;
    const unsigned rateCode = (b2 >> 2) & 3;
    if (layerBits == 0 || rateCode == 3) {
      // Without video the search gives up at the first reserved layer or rate code. With video the
      // payload may begin in the middle of a frame, so it goes on to the next byte.
      if (!info.hasVideo) return;
      continue;
    }
    // The layer bits count backwards: 3 is layer I, 2 is layer II and 1 is layer III. Zero was
    // ruled out above.
    info.layer = static_cast<std::int32_t>(4 - layerBits);
    info.audioBitRate = media::MpegAudioKbps(info.layer, static_cast<int>(index));
    info.AudioRate = kMpegAudioRates[rateCode];
    info.audioMode = b3 >> 6;
    info.Channel = info.audioMode == 3 ? 1 : 2;
    TakeMpegAudioLayer(info);
    info.hasAudio = 1;
    return;
  }
}

// Walks packs and packets until it has one audio payload and one video payload that holds a
// sequence header, or the stream ends. Returns -1 if the stream was already at its end, 701 if
// neither was found, and 1 if at least one was.
int ScanSystemStream(CBitStream& bs, MPEGINFO& info, std::span<std::uint8_t, 15000> audio,
                     std::span<std::uint8_t, 256> video) {
  if (bs.EndState() == BS_REACHED) return -1;
  bs.nStreamType = SYS_STREAM;
  bool audioWanted = true, videoWanted = true;
  std::size_t copied = 0;
  while (audioWanted || videoWanted) {
    if (bs.EndState() == BS_REACHED) break;
    if (bs.EndState() == BS_END && bs.BytesLeft() < 16) break;
    const std::uint32_t code = bs.PeekStartCode();
    // The 16-bit packet length counts the bytes after itself, so reading it and then skipping that
    // many lands on the next packet.
    auto skipPacket = [&] {
      bs.SkipBytes(4);
      bs.SkipBytes(bs.ReadBits(16));
    };
    auto copy = [&](std::uint8_t* dest, std::size_t n) {
      if (bs.CopyPacketPayload(dest, n, &copied)) return true;
      bs.SkipBytes(1);  // not a packet we can read: move on
      return false;
    };
    if (code == 0x000001BA) {
      bs.SkipBytes(4);
      // The bits behind the start code tell the versions apart: 01 for an MPEG-2 pack, 0010 for
      // MPEG-1.
      if (bs.PeekBits(2) == 1)
        bs.nStreamType = MPEG2_PACK_STREAM;
      else if (bs.PeekBits(4) == 2)
        bs.nStreamType = MPEG1_PACK_STREAM;
      // With the start code this makes 12 bytes, a whole MPEG-1 pack header. The rest of the
      // longer MPEG-2 header is passed by the single-byte steps at the bottom of the loop.
      bs.SkipBytes(8);
    } else if (code == 0x000001BB) {
      // Start code, length and fixed fields take 12 bytes; stream entries of three bytes follow,
      // each beginning with a set bit.
      bs.SkipBytes(12);
      while (bs.PeekBits(1) == 1 && bs.EndState() != BS_REACHED) bs.SkipBytes(3);
    } else if (code == 0x000001BD && audioWanted) {
      if (copy(audio.data(), audio.size())) {
        // The first payload byte names the substream. If it is neither AC-3 nor LPCM, audio stays
        // wanted and a later packet overwrites the buffer.
        const std::uint8_t first = audio[0];
        if (first >= 0x80 && first <= 0x87) {
          info.audioType = kAudioAc3;
          audioWanted = false;
        } else if ((first & 0xF8) == 0xA0) {
          info.audioType = kAudioLpcm;
          audioWanted = false;
        }
      }
    } else if (code >= 0x000001C0 && code <= 0x000001DF && audioWanted) {
      if (copy(audio.data(), 256)) {
        // A provisional type: ParseAudioHeader replaces it with the layer found in the frame
        // header.
        info.audioType = kAudioLayer2;
        audioWanted = false;
      }
    } else if (code >= 0x000001E0 && code <= 0x000001EF && videoWanted) {
      if (copy(video.data(), video.size())) {
        // A video payload without a sequence header does not count; the next video packet
        // overwrites it.
        for (std::size_t i = 0; i + 4 <= video.size(); ++i)
          if (At(video, i, 0x000001B3)) videoWanted = false;
      }
    } else if ((code >> 8) == 1 && code >= 0x000001BD) {
      // Also reached by audio and video packets once their kind has been captured.
      skipPacket();
    } else {
      bs.SkipBytes(1);
    }
  }
  // A rejected packet may have left bytes behind; clearing them keeps the parsers from reading
  // those as a header.
  if (audioWanted) std::fill(audio.begin(), audio.end(), 0);
  if (videoWanted) std::fill(video.begin(), video.end(), 0);
  if (audioWanted && videoWanted) return 701;
  if (!audioWanted) info.hasAudio = 1;
  return 1;
}

// Tries the signatures at offset 0 first, then searches the rest of the head. The first signature
// that matches decides the result, even when parsing behind it fails and the answer is None.
ScanKind ScanHeaders(const ScanSource& src, MPEGINFO& info) {
  const auto head = src.head;
  info.audioType = kAudioNone;
  auto programStream = [&](std::int64_t start, bool vcd) {
    auto source = src.open ? src.open(src.ctx, start) : nullptr;
    if (!source) return false;
    CBitStream bs(std::move(source), 40960, vcd);
    std::array<std::uint8_t, 15000> audio{};
    std::array<std::uint8_t, 256> video{};
    const int r = ScanSystemStream(bs, info, audio, video);
    if (r == -1 || r == 701) return false;
    // ScanSystemStream set this for a captured packet; from here on only a parsed audio header may
    // set it.
    info.hasAudio = 0;
    // Must run before the audio parser, whose MPEG search depends on hasVideo.
    ParseSequenceHeader(video, info);
    if (info.audioType != kAudioNone) ParseAudioHeader(audio, info);
    if (!info.hasAudio) info.audioType = kAudioNone;
    return true;
  };
  auto mpegAudio = [&](std::size_t at) {
    std::array<std::uint8_t, 256> cap{};
    const std::size_t n = std::min<std::size_t>(256, head.size() - at);
    std::memcpy(cap.data(), head.data() + at, n);
    ParseAudioHeader(std::span(cap).first(n), info);
    return info.hasAudio ? ScanKind::MpegAudio : ScanKind::None;
  };
  auto sequence = [&](std::size_t at) {
    ParseSequenceHeader(head.subspan(at, std::min<std::size_t>(256, head.size() - at)), info);
    return ScanKind::VideoStream;
  };
  if (head.size() < 4) return ScanKind::None;
  // Transport streams carry the same start codes inside 188-byte packets; the
  // pack readers cannot walk them.
  if (head.size() > 376 && head[0] == 0x47 && head[188] == 0x47 && head[376] == 0x47) return ScanKind::None;
  if (At(head, 0, 0x000001BA)) return programStream(0, false) ? ScanKind::ProgramStream : ScanKind::None;
  if (At(head, 0, 0x000001B3)) return sequence(0);
  if (head[0] == 0xFF && (head[1] & 0xF8) == 0xF8) return mpegAudio(0);
  if (head.size() >= 15 && std::memcmp(head.data(), "RIFF", 4) == 0 &&
      std::memcmp(head.data() + 8, "CDXAfmt", 7) == 0) {
    info.dwFileType = VCD_FILE_FORMAT;
    return programStream(kVcdDataStart, true) ? ScanKind::VcdSectors : ScanKind::None;
  }
  if (head[0] == 'C' && (head[1] == 'P' || head[1] == 'Q')) {
    info.hasAudio = 1;
    info.AudioRate = (head[2] & 3) ? 96000 : 48000;
    info.Channel = ((head[2] >> 2) & 7) == 1 ? 2 : 1;
    // Four header bytes come off, then four bytes count as one sample: a file of 192004 bytes
    // gives 48000. The max keeps files shorter than the header at 0.
    info.sampleCount = static_cast<std::int32_t>(std::max<std::int64_t>(src.fileSize - 4, 0) / 4);
    info.layer = 0;
    info.audioMode = 0;
    info.audioType = kAudioLpcm;
    info.audioBitRate = info.AudioRate * 32 / 1000;
    return ScanKind::Lpcm;
  }
  if (head.size() >= 5 && head[0] == 0x0B && head[1] == 0x77) {
    // All six bits are kept here, because at 44100 Hz the two codes of a pair have different frame
    // lengths.
    const unsigned fscod = head[4] >> 6, frmsizecod = head[4] & 0x3F;
    if (fscod > 2 || frmsizecod >= 38) return ScanKind::None;
    info.hasAudio = 1;
    info.AudioRate = kAc3Rates[fscod];
    info.audioBitRate = media::kAc3Kbps[frmsizecod / 2];
    info.Channel = 2;
    info.layer = 0;
    info.audioMode = 0;
    info.audioType = kAudioAc3;
    const std::int64_t words = kAc3FrameWords[fscod][frmsizecod];
    std::int64_t size = src.fileSize;
    // If the tail begins with six zero bytes, the last 65536 bytes are taken as padding and left
    // out of the sample count.
    if (src.tail.size() >= 6 && src.fileSize > 65536 &&
        std::all_of(src.tail.begin(), src.tail.begin() + 6, [](std::uint8_t b) { return b == 0; }))
      size -= 65536;
    // A frame has 1536 samples and words * 2 bytes. At 48000 Hz code 28 means 768 words, so
    // 1536000 bytes make 1000 frames and 1536000 samples; a partial last frame is dropped.
    info.sampleCount = static_cast<std::int32_t>((size / words) / 2 * 1536);
    return ScanKind::Ac3;
  }
  // With mp3Extension set, the test below accepts F2, F3, FA and FB as second byte: the masks
  // leave out the protection bit and the version bit.
  const std::uint8_t pattern = src.mp3Extension ? 0xFA : 0xF8;
  // The bound leaves a full 256-byte capture at each position tried; a head shorter than 258 bytes
  // is not searched at all.
  for (std::size_t i = 0; i + 258 <= head.size(); ++i) {
    if (At(head, i, 0x000001BA)) return programStream(i, false) ? ScanKind::ProgramStream : ScanKind::None;
    if (At(head, i, 0x000001B3)) return sequence(i);
    const std::uint8_t b = head[i + 1];
    if (head[i] == 0xFF && ((b & 0xFE) == pattern || ((b ^ pattern) & 0xF6) == 0)) return mpegAudio(i);
  }
  return ScanKind::None;
}

// Without video the picture fields of out keep their old values, whereas the audio fields are set
// to 0 when there is no audio.
void FillFileInfo(const MPEGINFO& info, bool ok, VIOFILEINFO& out) {
  (void)ok;
  if (info.hasVideo) {
    out.frameRate = info.VideoRate;
    out.width = info.width;
    out.height = info.height;
    out.bitRate = info.bitRate;
    out.splitterFlags = info.splitterFlags;
  }
  out.audioRate = info.hasAudio ? info.AudioRate : 0;
  out.channels = info.hasAudio ? info.Channel : 0;
  out.layer = info.hasAudio ? info.layer : 0;
  out.audioMode = info.hasAudio ? info.audioMode : 0;
  out.audioBitRate = info.hasAudio ? info.audioBitRate : 0;
  out.frameCount = info.frameCount;
  out.sampleCount = info.sampleCount;
  out.fileType = info.dwFileType;
  std::uint32_t aspect = 0;
  if (info.hasVideo) {
    const int a = info.aspectCode;
    // The meaning of aspectCode depends on the file type: code 2 gives 0x20 for types 2 and 11 but
    // nothing for 0 and 10. Types 5, 6, 12 and 13 ignore the code.
    switch (info.dwFileType) {
      case 5: case 6: case 12: case 13: aspect = 0x20; break;
      case 0: case 10: aspect = (a == 3 || a == 6) ? 0x10 : (a == 8 || a == 12) ? 0x20 : 0; break;
      case 2: case 11: aspect = a == 3 ? 0x10 : a == 2 ? 0x20 : 0; break;
      case 8: case 9: aspect = a == 3 ? 0x10 : 0x20; break;
      default: break;
    }
  }
  out.videoFlags = info.videoFlags | aspect;
  out.audioType = info.audioType;
  out.fileSizeLow = info.fileSizeLow;
  out.fileSizeHigh = info.fileSizeHigh;
}

}  // namespace kvmpeg2

namespace kvmpeg2 {

// Only the first group-of-pictures header counts: if its time is out of range the result is false,
// with no search for a later one.
bool FindGopTimeCode(std::span<const std::uint8_t> bytes, DSTIMECODE& tc) {
  // Eight bytes are the start code and the four that hold the 25 bits of time code.
  for (std::size_t i = 0; i + 8 <= bytes.size(); ++i) {
    if (!At(bytes, i, 0x000001B8)) continue;
    CBufferBits bits{bytes, i + 4, 1};  // past the drop-frame flag
    auto take = [&](int n) {
      const std::uint32_t v = bits.PeekBufferBits(n);
      bits.SkipBufferBits(n);
      return v;
    };
    const std::uint32_t h = take(5), m = take(6);
    take(1);  // marker
    const std::uint32_t s = take(6), f = take(6);
    // Checked before tc is written, so a failed call leaves it as it was; the limits also make the
    // narrowing casts below lossless.
    if (h > 23 || m > 59 || s > 59 || f > 59) return false;
    tc.h = static_cast<std::int32_t>(h);
    tc.m = static_cast<std::uint8_t>(m);
    tc.s = static_cast<std::uint8_t>(s);
    tc.f = static_cast<std::uint8_t>(f);
    return true;
  }
  return false;
}

// Returns a view into the caller's bytes, not a copy, so it lives no longer than they do. The data
// ends at the next start code prefix, at kPrivateDataSize bytes or at the end of the input. An
// empty result can mean no user data or user data of length zero.
std::span<const std::uint8_t> FindPrivateData(std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
    if (!At(bytes, i, 0x000001B2)) continue;
    const std::size_t from = i + 4;
    std::size_t end = from;
    while (end < bytes.size() && end - from < kPrivateDataSize &&
           !(end + 3 <= bytes.size() && bytes[end] == 0 && bytes[end + 1] == 0 && bytes[end + 2] == 1))
      ++end;
    return bytes.subspan(from, end - from);
  }
  return {};
}

}  // namespace kvmpeg2
