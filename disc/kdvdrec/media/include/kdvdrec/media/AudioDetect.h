#pragma once
// What an audio stream or file holds: the audio description the probe and
// the demultiplexer fill, and the detection of MPEG audio, AC-3, WAV and
// AIFF from the first bytes.

#include <cstdint>
#include <functional>
#include <span>

#include "media/AudioBitRates.h"

namespace kdvdrec {

// Codec numbers of the media information record.
constexpr std::uint8_t kCodecLpcm = 1;  // LPCM of a DVD program stream
constexpr std::uint8_t kCodecMpeg = 2;
constexpr std::uint8_t kCodecAc3 = 3;
constexpr std::uint8_t kCodecDts = 4;
constexpr std::uint8_t kCodecSdds = 5;
constexpr std::uint8_t kCodecWav = 10;
constexpr std::uint8_t kCodecAiff = 11;

struct AudioStreamDescription {
  std::uint8_t codec = 0;
  std::uint8_t channelsMinus1 = 0;
  std::uint8_t bitsPerSample = 0;
  std::uint8_t layer = 0;
  std::int32_t sampleRate = 0;
  std::int32_t byteRate = 0;
  std::uint32_t dataLength = 0;
  std::int32_t firstPts = -1;
};

// The intermediate audio description (164 bytes in its packed form).
struct AudioDescription {
  std::int32_t streamCount = 0;  // highest stream index seen + 1
  AudioStreamDescription streams[8];
};

// Sequential reader of a file's first bytes: bytes read (0 at the end).
using AudioByteSource = std::function<std::size_t(std::uint8_t* buffer, std::size_t bytes)>;

// A WAV ("RIFF") or AIFF ("FORM") header: fills `out` and returns true, the
// source standing on the first sample. Chunks before the data are skipped
// (each at most 1,048,576 bytes); a larger one or a truncated header gives
// false.
bool ParseWavOrAiff(const AudioByteSource& source, AudioStreamDescription& out);

// Detects MPEG audio or AC-3 by scanning `bytes` for a valid frame header
// (or WAV/AIFF when the bytes begin with "RIFF"/"FORM").
bool DetectAudio(std::span<const std::uint8_t> bytes, AudioStreamDescription& out);

// The DVD LPCM header byte after the frame number (quantisation, rate,
// channels): bits 16/20/24 from the top two bits, 48/96 kHz from bits 5-4,
// channels from the low three bits. False for the reserved codes.
bool DecodeLpcmHeader(std::uint8_t quantRateChannels, AudioStreamDescription& out);

// Bit rates in kbit/s (the shared tables).
using media::kAc3Kbps;
using media::MpegAudioKbps;

}  // namespace kdvdrec
