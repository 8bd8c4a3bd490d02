#pragma once
// Audio cut into complete 2048-byte DVD program stream packs: MPEG-1 layer
// II (CAudMPEG), AC-3 (CAudAC3) and linear PCM from a DVD LPCM stream, a WAV
// or an AIFF file (CAudLPCM). Each pack carries the PTS of the first audio
// frame that starts in it; the multiplexer writes the SCR. Streams can be
// repeated; small defects of the source are repaired and logged.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Com.h"

namespace kdvdrec {

class CMediaStream;

constexpr std::int64_t kDefaultAudioStartPts = 8003;

class IAudioPackReader {
 public:
  virtual ~IAudioPackReader() = default;
  // Reads the source's beginning and finds the first frame; 0x800413A8 for
  // audio this reader cannot take.
  virtual HRESULT Init(int repeatCount) = 0;
  // Writes the next pack: 0 written, 1 end of stream, negative an error.
  // firstPts/lastPts: PTS of the first and the last audio frame that start
  // in the pack (both the current PTS when none starts).
  virtual HRESULT NextPack(std::uint8_t* pack, std::int64_t* firstPts, std::int64_t* lastPts) = 0;

  // Set before Init: the source (the caller keeps it alive), the start PTS
  // and the stream number 0-7.
  void SetSource(CMediaStream* source) { m_source = source; }
  void SetStartPts(std::int64_t pts) { m_startPts = pts; }
  void SetStreamNumber(int n) { m_streamNumber = n & 7; }

 protected:
  CMediaStream* m_source = nullptr;
  std::int64_t m_startPts = kDefaultAudioStartPts;
  int m_streamNumber = 0;
};

// CAudMPEG for codec 2, CAudAC3 for codec 3, CAudLPCM for every other codec.
HRESULT CreateAudioPackReader(int codec, std::unique_ptr<IAudioPackReader>* reader);

// The common part of the three readers: the buffer, the pass and repeat
// state, the times and the pack layout.
class CAudioPackBase : public IAudioPackReader {
 public:
  HRESULT NextPack(std::uint8_t* pack, std::int64_t* firstPts, std::int64_t* lastPts) override;

 protected:
  enum State { kFirstOfPass = 0, kFurther = 1, kRestPending = 2, kEnd = 3 };
  struct Layout {
    std::uint8_t streamId;
    int substream;               // -1: none
    std::array<std::uint8_t, 3> pstd;
    bool lpcm;                   // no-PTS packs drop the PTS bytes; spare bytes up to 7 are stuffing
  };

  HRESULT StartPasses(int repeatCount, std::uint64_t bytesBeforeFirstFrame);
  // Reads from the source into the buffer until it holds `want` bytes (or
  // the source ends); false at the end of the source.
  HRESULT FillBuffer(std::size_t want, bool* ended);
  // Starts the next pass when repeats are left: true when it did.
  HRESULT NextPass(bool* started);
  void AdvanceTimes(int frames, int duration, std::int64_t* first, std::int64_t* last);
  // Lays out one pack.
  void WritePack(std::uint8_t* pack, bool withExtension, bool withPts, std::int64_t pts, const std::uint8_t* priv,
                 std::size_t privLength, const std::uint8_t* data, std::size_t length) const;
  // Payload room of a pack.
  std::size_t Room(bool withExtension, bool withPts, std::size_t privLength) const;

  // Per reader: fills `pack` for the current state.
  virtual HRESULT BuildPack(std::uint8_t* pack, std::int64_t* firstPts, std::int64_t* lastPts) = 0;
  virtual void ResetPass() {}

  Layout m_layout{};
  State m_state = kEnd;
  int m_repeat = 0;
  std::uint64_t m_skipBytes = 0;  // before the first frame, skipped on every pass
  std::int64_t m_pts = 0;
  std::vector<std::uint8_t> m_buf;
  std::size_t m_have = 0;
  std::uint64_t m_dataLeft = UINT64_MAX;  // bytes of audio data left in this pass (WAV/AIFF)
};

class CAudMPEG final : public CAudioPackBase {
 public:
  static constexpr int kFrameTicks = 2160;
  HRESULT Init(int repeatCount) override;

 protected:
  HRESULT BuildPack(std::uint8_t* pack, std::int64_t* firstPts, std::int64_t* lastPts) override;
  void ResetPass() override { m_intoFrame = 0; }

 private:
  int CountFrames(std::size_t payload);
  std::array<std::uint8_t, 4> m_reference{};
  bool m_44k = false;
  std::size_t m_frameSize = 0;
  std::size_t m_intoFrame = 0;
};

class CAudAC3 final : public CAudioPackBase {
 public:
  static constexpr int kFrameTicks = 2880;
  HRESULT Init(int repeatCount) override;

 protected:
  HRESULT BuildPack(std::uint8_t* pack, std::int64_t* firstPts, std::int64_t* lastPts) override;
  void ResetPass() override {
    m_intoFrame = 0;
    m_dataLeft = UINT64_MAX;
  }

 private:
  HRESULT CountFrames(std::size_t payload, int* frames, int* firstStart);
  std::size_t m_frameSize = 0;
  std::size_t m_intoFrame = 0;
};

class CAudLPCM final : public CAudioPackBase {
 public:
  static constexpr int kFrameTicks = 150;
  HRESULT Init(int repeatCount) override;

 protected:
  HRESULT BuildPack(std::uint8_t* pack, std::int64_t* firstPts, std::int64_t* lastPts) override;
  void ResetPass() override;

 private:
  std::array<std::uint8_t, 3> m_header{};  // emphasis/mute/frame number, quantisation/rate/channels, dynamic range
  bool m_swap = false;                     // WAV samples are little-endian
  std::size_t m_payload = 0;
  std::size_t m_frameSize = 0;
  std::size_t m_pending = 0;               // bytes still completing the previous frame
  std::uint32_t m_framesStarted = 0;
  std::uint64_t m_dataLength = UINT64_MAX;
};

}  // namespace kdvdrec
