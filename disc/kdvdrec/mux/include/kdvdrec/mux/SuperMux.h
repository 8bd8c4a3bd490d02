#pragma once
// The program stream multiplexer, video mode: a video elementary stream and
// up to eight audio streams become DVD VOBUs (a NAV pack, then video and
// audio packs), one per GOP, handed to the caller's sink. Runs on the
// caller's thread and keeps one GOP, one VOBU and one ready pack per audio
// stream in memory.

#include <cstdint>
#include <memory>
#include <vector>

#include "kdvdrec/media/AudioPackReader.h"
#include "kdvdrec/media/KdvdProgress.h"
#include "kdvdrec/media/MediaStream.h"
#include "kdvdrec/media/PackLayout.h"
#include "kdvdrec/media/StillPictureSource.h"
#include "kdvdrec/media/SubpictureMuxSource.h"
#include "kdvdrec/mux/MuxPacks.h"
#include "platform/Com.h"

namespace kdvdrec {


// Receives finished VOBUs (the title writer, the menu binding).
struct IVobuSink {
  virtual ~IVobuSink() = default;
  virtual HRESULT Open() = 0;
  // The buffer the multiplexer writes one VOBU into (whole packs).
  virtual HRESULT GetBuffer(std::vector<std::uint8_t>** buffer) = 0;
  virtual HRESULT Commit(int packs, int frames, int continuation) = 0;
  virtual HRESULT Close() = 0;
};

class CAudioMuxSource {
public:
  // Codec 2 MPEG audio, 3 AC-3, others LPCM.
  HRESULT Open(int codec, const char* pathList, int selector, int fileCount, std::int64_t startPts, int streamNumber);
  HRESULT Init();
  HRESULT Fetch();
  // How far the audio source has been read, 0-100.
  int Percent();

  int ptsOffset = 0;
  int audioLead = 0;
  int repeatCount = 0;
  int streamNumber = 0;
  bool active = false;
  std::uint8_t ready[kPackSize] = {};
  std::int64_t ats = -1, lastAts = -1;
  std::uint16_t firstPackIndex = 0;

private:
  CMediaStream m_source;
  std::unique_ptr<IAudioPackReader> m_reader;
};

class CSuperMux {
public:
  void SetAudioCount(int n);
  CAudioMuxSource& Audio(int i) { return *m_audio[static_cast<std::size_t>(i)]; }
  void SetSubpictureCount(int n);
  CSubpictureMuxSource& Subpicture(int i) { return m_subpictures[static_cast<std::size_t>(i)]->source; }

  // Opens the video of the path list and multiplexes it with the open audio slots.
  HRESULT MuxVideo(const char* pathList, int fileCount, IVobuSink* sink);
  // Each coded picture in one VOBU of 12/13 (PAL) or 15 frames, the rest of
  // its display time in VOBUs without video; a duration of 0 lasts one VOBU,
  // or with audio until the audio ends.
  HRESULT MuxStills(IStillPictureSource* stills, IVobuSink* sink);

  // Set by the caller before the run.
  bool pal = false;
  int frameDuration = 3003;
  std::uint32_t firstPts = 8003;
  int startTime = 5000;
  int scrFloorOffset = 0;
  int videoLead = 17532;
  // MuxVideo: the aspect code every sequence header gets (0: as coded).
  int sequenceAspect = 0;
  IKdvdProgress* progress = nullptr;
  int progressBase = 0, progressSpan = 100;

  // Results.
  std::uint32_t firstVobuPts = 0, endPts = 0;
  int frameCount = 0;
  int commonDuration = -1;  // still mode: the duration all pictures share, -1 when they differ

private:
  bool PlaceDueAudio(std::vector<std::uint8_t>& vobu, int vobuNumber);
  void PlaceAudio(CAudioMuxSource& slot, std::vector<std::uint8_t>& vobu, int vobuNumber);
  HRESULT AudioPass(std::vector<std::uint8_t>& vobu, int vobuNumber, int forceVisit);
  bool AnyAudio() const;
  HRESULT StillVobu(IVobuSink* sink, const PacketizedGop* gop, int vobuNumber, int picture, int frames,
                    std::uint32_t vobuPts, int framesBefore, bool continuation);

  // A subpicture slot and what the multiplexer knows of it.
  struct SubpictureSlot {
    CSubpictureMuxSource source;
    bool sent = false;
    std::int64_t previousEnd = -1;  // end PTS of the unit sent last; -1 open-ended
    bool anySent = false;
    std::int64_t packsAtLast = -1;   // packs written before the VOBU that carried its last pack
    int state = 0;                   // DSI sync: 0 none, 1 in this VOBU, 2 still showing
  };
  void ClassifySubpictures();
  HRESULT PlaceSubpictures(std::vector<std::uint8_t>& vobu, std::int64_t until);
  void SubpictureFields(std::uint8_t* nav, NavPackFields& fields);

  std::vector<std::unique_ptr<CAudioMuxSource>> m_audio;
  std::vector<std::unique_ptr<SubpictureSlot>> m_subpictures;
  std::int64_t m_packsWritten = 0;
  double m_scr = 0;
  int m_roundRobin = -1;
  std::uint32_t m_vobuStartPts = 0;
  HRESULT m_audioError = S_OK;
};

}  // namespace kdvdrec
