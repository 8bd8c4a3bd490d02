#pragma once
// One reader for all media the engine takes in: it opens the material with
// the right container reader, finds the MPEG pack layer if there is one, and
// hands out the payload of one selected elementary stream (video, one audio
// stream or one subpicture stream) with that stream's time stamps. Without a
// pack layer it passes the file through (an elementary stream).

#include <array>
#include <cstdint>
#include <memory>

#include "kdvdrec/media/AudioDetect.h"
#include "kdvdrec/media/ByteReader.h"
#include "kdvdrec/media/ByteStream.h"
#include "kdvdrec/media/ContainerReaders.h"

namespace kdvdrec {

// Stream selectors.
constexpr int kSelectRaw = 0;
constexpr int kSelectVideo = 2;
constexpr int kSelectVideoScan = 3;  // video, gathering everything for the probe
constexpr int kSelectFirstAudio = 4;
constexpr int kSelectAudioScan = 5;
constexpr int kSelectAudio0 = 8;        // 8 + n: audio stream n (0-7)
constexpr int kSelectFirstSubpicture = 16;
constexpr int kSelectSubpicture0 = 32;  // 32 + n: subpicture stream n (0-31)

// Stream classes.
constexpr int kClassLpcm = 1;
constexpr int kClassMpegAudio = 2;
constexpr int kClassAc3 = 3;
constexpr int kClassDts = 4;
constexpr int kClassSdds = 5;
constexpr int kClassSubpicture = 128;
constexpr int kClassVideo = 256;

class CMediaStream {
 public:
  static constexpr int kPackLimit = 512;
  static constexpr int kSubpicturePackLimit = 16777215;

  CMediaStream();
  ~CMediaStream();
  CMediaStream(const CMediaStream&) = delete;
  CMediaStream& operator=(const CMediaStream&) = delete;

  // Opens `fileCount` NUL-separated paths (below 2: one file, tried as AVI
  // first, then as a plain or CD-XA file).
  HRESULT Open(const char* pathList, int selector, int fileCount);
  // The same over a caller's byte stream.
  HRESULT Open(IKdvdByteStream* stream, int selector);
  void Close();

  // Scan-mode extras for the probe: an audio description to fill.
  void AttachAudioDescription(AudioDescription* description) { m_audio = description; }

  HRESULT Read(std::uint8_t* buffer, std::size_t bytes, std::size_t* read);
  HRESULT Rewind();
  HRESULT Percent(int* percent);
  void Times(std::int64_t* pts, std::int64_t* dts) const {
    *pts = m_pts;
    *dts = m_dts;
  }
  const std::uint8_t* LpcmDescriptor() const { return m_lpcm.data(); }
  HRESULT PacketRemaining(std::size_t* bytes);

  // What the scan found.
  bool IsOpen() const { return m_mode != 0; }
  bool HasPackLayer() const { return m_mode >= 2; }
  bool IsMpeg2Packs() const { return m_mpeg2Packs; }
  bool IsCdxa() const { return m_container && m_container->IsCdxa(); }
  int SelectedClass() const { return m_selectedClass; }
  std::int64_t FirstVobuStart() const { return m_firstVobuStart; }
  std::int64_t VobuStart() const { return m_vobuStart; }
  std::int64_t VobuEnd() const { return m_vobuEnd; }
  std::uint32_t MuxRate() const { return m_muxRate; }  // units of 50 bytes/s
  int AnnouncedAudio() const { return m_announcedAudio; }
  int AudioFound() const { return m_audioFound; }
  int SubpictureCount() const { return m_subpictureCount; }
  std::uint32_t SubpictureMask() const { return m_subpictureMask; }
  std::uint32_t VideoPackSize() const { return m_videoPackSize; }
  std::uint32_t AudioPackSize() const { return m_audioPackSize; }
  const std::array<std::uint8_t, 8>& AudioCodecs() const { return m_codecs; }
  std::uint64_t Delivered() const { return m_delivered; }

 private:
  HRESULT OpenContainer(const char* pathList, IKdvdByteStream* stream, int fileCount);
  HRESULT StartDemux();
  // Runs to the next packet of the selected stream: true when one is pending.
  bool NextSelectedPacket(bool limitPacks);
  // Handles the start code just read; true when it opened a selected packet.
  bool HandleStartCode(int code);
  bool HandlePes(int code);
  void HandlePrivate2(std::uint32_t length);
  void ScanAudio(int number, int cls, std::uint32_t payload, std::int64_t pts);
  bool Matches(int cls, int number);

  int m_mode = 0;
  int m_selector = 0;
  std::unique_ptr<IContainerReader> m_container;
  CByteReader m_reader;
  bool m_mpeg2Packs = false;
  std::int64_t m_pts = -1, m_dts = -1;
  std::int64_t m_firstVobuStart = -1, m_vobuStart = -1, m_vobuEnd = -1;
  AudioDescription* m_audio = nullptr;
  std::uint32_t m_muxRate = 0;
  int m_announcedAudio = 0;
  int m_subpictureCount = 0;
  std::uint32_t m_subpictureMask = 0;
  std::uint32_t m_videoPackSize = 0, m_audioPackSize = 0;
  int m_audioFound = 0;
  std::array<std::uint8_t, 8> m_codecs{};
  std::array<bool, 8> m_audioSeen{};
  std::uint64_t m_delivered = 0;
  bool m_scan = false, m_measurePacks = false, m_audioScan = false, m_subpictureSelect = false;
  bool m_dsiSeen = false;
  int m_selectedId = 0;  // stream id (or 0x100 + substream id); 0 = none yet
  int m_selectedClass = 0;
  std::uint32_t m_left = 0;   // bytes left in the current packet
  int m_packs = 0;
  int m_packLimit = kPackLimit;
  std::array<std::uint8_t, 4> m_lpcm{};
  std::uint64_t m_skippedBeforePack = 0;
  // Pack-size measurement.
  std::int64_t m_packStart = -1;
  bool m_packHadVideo = false, m_packHadAudio = false;
};

}  // namespace kdvdrec
