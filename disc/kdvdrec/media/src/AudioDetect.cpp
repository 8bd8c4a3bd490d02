/*
 * Works out an audio format from the leading bytes of the material and fills a stream description
 * with codec, channels, sample rate, sample size and byte rate. RIFF and FORM data goes through
 * the chunk parser, which pulls bytes strictly forward from a callback; other data is searched
 * byte by byte for an MPEG audio or AC-3 frame header. LPCM has no sync word to search for, so its
 * format byte has a separate decoder. A description counts only when the function returns true,
 * because fields are written before the last checks.
 */
#include "kdvdrec/media/AudioDetect.h"

#include <algorithm>
#include <cmath>
#include "platform/ByteOrder.h"
#include <cstring>
#include <vector>

namespace kdvdrec {

namespace {

// Bounds how much is read through in search of a WAV data chunk.
constexpr std::uint32_t kMaxSkippedChunk = 1048576;


// The source may deliver less than asked, so reading repeats until the count is met; a return of 0
// means the end and fails the whole read.
bool ReadExactly(const AudioByteSource& source, std::uint8_t* buffer, std::size_t bytes) {
  std::size_t done = 0;
  while (done < bytes) {
    const std::size_t n = source(buffer + done, bytes - done);
    if (n == 0) return false;
    done += n;
  }
  return true;
}

// The source has no seek, so skipping reads into a scratch buffer.
bool Skip(const AudioByteSource& source, std::uint32_t bytes) {
  std::uint8_t scrap[4096];
  while (bytes) {
    const std::size_t take = std::min<std::size_t>(bytes, sizeof scrap);
    if (!ReadExactly(source, scrap, take)) return false;
    bytes -= static_cast<std::uint32_t>(take);
  }
  return true;
}

}  // namespace

// Sample size code 0, 1 or 2 gives 16, 20 or 24 bits; code 3 and rate codes above 1 are refused.
// Byte 0x01 is 16 bits, 48000 Hz, two channels: 2 * 48000 / 8 * 16 = 192000 bytes/s.
bool DecodeLpcmHeader(std::uint8_t b, AudioStreamDescription& out) {
  const int quant = b >> 6;
  const int rate = (b >> 4) & 3;
  if (quant == 3 || rate > 1) return false;
  out.codec = kCodecLpcm;
  out.bitsPerSample = static_cast<std::uint8_t>(16 + 4 * quant);
  out.sampleRate = rate ? 96000 : 48000;
  out.channelsMinus1 = static_cast<std::uint8_t>(b & 7);
  out.byteRate = (out.channelsMinus1 + 1) * out.sampleRate / 8 * out.bitsPerSample;
  return true;
}

// On success the source stands just behind the data chunk's header fields, so the caller can read
// on from there.
bool ParseWavOrAiff(const AudioByteSource& source, AudioStreamDescription& out) {
  std::uint8_t h[12];
  if (!ReadExactly(source, h, 12)) return false;
  if (std::memcmp(h, "RIFF", 4) == 0) {
    std::uint8_t fmt[8];
    if (std::memcmp(h + 8, "WAVE", 4) != 0 || !ReadExactly(source, fmt, 8) || std::memcmp(fmt, "fmt ", 4) != 0)
      return false;
    const std::uint32_t fmtSize = platform::LoadLE32(fmt + 4);
    // The fields read below reach byte 15, hence the minimum of 16; the maximum is even, so an odd
    // size plus its pad byte still fits the buffer.
    if (fmtSize < 16 || fmtSize > 48) return false;
    std::uint8_t f[48];
    if (!ReadExactly(source, f, fmtSize + (fmtSize & 1))) return false;
    const unsigned tag = f[0] | f[1] << 8;
    const unsigned channels = f[2] | f[3] << 8;
    if (tag != 1 || channels < 1 || channels > 8) return false;
    out.codec = kCodecWav;
    out.channelsMinus1 = static_cast<std::uint8_t>(channels - 1);
    out.sampleRate = static_cast<std::int32_t>(platform::LoadLE32(f + 4));
    out.byteRate = static_cast<std::int32_t>(platform::LoadLE32(f + 8));
    out.bitsPerSample = static_cast<std::uint8_t>(f[14] | f[15] << 8);
    for (;;) {
      std::uint8_t c[8];
      if (!ReadExactly(source, c, 8)) return false;
      const std::uint32_t size = platform::LoadLE32(c + 4);
      if (std::memcmp(c, "data", 4) == 0) {
        out.dataLength = size;
        return true;
      }
      // Chunks are padded to even length. Testing the limit first also keeps the added pad byte
      // from wrapping a size of 0xFFFFFFFF to 0.
      if (size > kMaxSkippedChunk || !Skip(source, size + (size & 1))) return false;
    }
  }
  if (std::memcmp(h, "FORM", 4) == 0) {
    std::uint8_t c[8];
    if (std::memcmp(h + 8, "AIFF", 4) != 0 || !ReadExactly(source, c, 8) || std::memcmp(c, "COMM", 4) != 0) return false;
    const std::uint32_t commSize = platform::LoadBE32(c + 4);
    if (commSize < 18 || commSize > 48) return false;
    std::uint8_t comm[48];
    if (!ReadExactly(source, comm, commSize + (commSize & 1))) return false;
    const unsigned channels = comm[0] << 8 | comm[1];
    if (channels < 1 || channels > 8) return false;
    out.channelsMinus1 = static_cast<std::uint8_t>(channels - 1);
    out.bitsPerSample = static_cast<std::uint8_t>(comm[7]);
    // The 80-bit rate: the top 32 mantissa bits shifted by 30 minus the
    // exponent's low byte (16398 - 16383 = 15 for 44,100 ... 65,535 Hz).
    const int exponent = comm[9];
    const std::uint32_t mantissa = platform::LoadBE32(comm + 10);
    // For 44,100 Hz the low byte is 14, so the shift is 16 and mantissa 0xAC440000 gives 44100. A
    // shift of at least 1 keeps the rate within a signed 32-bit value; exponents outside the range
    // give rate 0.
    const int shift = 30 - (exponent & 0xFF);
    const std::uint32_t rate = shift >= 1 && shift < 32 ? mantissa >> shift : 0;
    out.sampleRate = static_cast<std::int32_t>(rate);
    out.byteRate = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{channels} * rate / 8 * out.bitsPerSample, 0x7FFFFFFF));
    // The codec stays 0 unless the sound chunk follows COMM directly.
    out.codec = 0;
    std::uint8_t s[8];
    if (ReadExactly(source, s, 8) && std::memcmp(s, "SSND", 4) == 0) {
      out.codec = kCodecAiff;
      const std::uint32_t size = platform::LoadBE32(s + 4);
      // The chunk size includes the offset and block size words, which are consumed here and are
      // not sample data.
      out.dataLength = size >= 8 ? size - 8 : 0;
      std::uint8_t offsetBlock[8];
      return ReadExactly(source, offsetBlock, 8);
    }
    return false;
  }
  return false;
}

bool DetectAudio(std::span<const std::uint8_t> bytes, AudioStreamDescription& out) {
  // Once the magic matches, the parser's verdict is final; a malformed file is not searched for
  // frame headers.
  if (bytes.size() >= 4 && (std::memcmp(bytes.data(), "RIFF", 4) == 0 || std::memcmp(bytes.data(), "FORM", 4) == 0)) {
    std::size_t pos = 0;
    return ParseWavOrAiff(
        [&](std::uint8_t* buffer, std::size_t n) {
          const std::size_t take = std::min(n, bytes.size() - pos);
          std::memcpy(buffer, bytes.data() + pos, take);
          pos += take;
          return take;
        },
        out);
  }
  for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
    const std::uint8_t* p = bytes.data() + i;
    const std::size_t left = bytes.size() - i;
    if (p[0] == 0xFF && p[1] >= 0xF0) {
      // Layer bits 3, 2, 1 mean layers 1, 2, 3; 0 is reserved and becomes 4, which is rejected
      // below.
      const int layer = 4 - ((p[1] >> 1) & 3);
      const int index = p[2] >> 4;
      const int rateIndex = (p[2] >> 2) & 3;
      // Free-format and invalid bit rates and the reserved sample rate count as a chance match, so
      // the search moves on one byte.
      if (layer == 4 || index == 0 || index == 15 || rateIndex == 3) continue;
      static constexpr int kRates[3] = {44100, 48000, 32000};
      out.codec = kCodecMpeg;
      out.layer = static_cast<std::uint8_t>(layer);
      out.sampleRate = kRates[rateIndex];
      out.byteRate = MpegAudioKbps(layer, index) * 1000 / 8;
      out.channelsMinus1 = (p[3] >> 6) == 3 ? 0 : 1;
      out.bitsPerSample = 16;
      return true;
    }
    if (p[0] == 0x0B && p[1] == 0x77 && left >= 8) {
      const int fscod = p[4] >> 6;
      const int frmsizecod = p[4] & 0x3F;
      // Two consecutive size codes share one bit rate, so 19 rates cover codes 0 to 37.
      if (fscod == 3 || frmsizecod / 2 > 18) continue;
      static constexpr int kRates[3] = {48000, 44100, 32000};
      // acmod opens the byte after bsid/bsmod; the LFE flag follows the mix
      // level fields that acmod brings along.
      const int acmod = p[6] >> 5;
      // Counted from the top bit of byte 6, after the three acmod bits. For acmod 7 both mix
      // levels are present, the flag is at bit 7, and 5 channels plus LFE store 5 in
      // channelsMinus1.
      int lfeBit = 3;
      if ((acmod & 1) && acmod != 1) lfeBit += 2;  // cmixlev
      if (acmod & 4) lfeBit += 2;                  // surmixlev
      if (acmod == 2) lfeBit += 2;                 // dsurmod
      const int lfe = ((p[6] << 8 | p[7]) >> (15 - lfeBit)) & 1;
      static constexpr int kChannels[8] = {2, 1, 2, 3, 3, 4, 4, 5};
      out.codec = kCodecAc3;
      out.layer = 0;
      out.sampleRate = kRates[fscod];
      out.byteRate = kAc3Kbps[frmsizecod / 2] * 1000 / 8;
      out.channelsMinus1 = static_cast<std::uint8_t>(kChannels[acmod] + lfe - 1);
      out.bitsPerSample = 16;
      return true;
    }
  }
  return false;
}

}  // namespace kdvdrec
