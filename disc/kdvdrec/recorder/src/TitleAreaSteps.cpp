// The stages of a title update that put material into the title area: the
// photo titles are multiplexed into a temporary VOB and copied into free
// stretches with their end VOBU; the video titles are multiplexed straight
// into a free stretch through a sequence writer.
#include "kdvdrec/recorder/TitleAreaSteps.h"

#include <algorithm>
#include <cstdio>

#include "kdvdrec/area/KdvdSequenceWriter.h"
#include "kdvdrec/area/KdvdTitleWriter.h"
#include "kdvdrec/image/RecLog.h"
#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/media/MediaStream.h"
#include "kdvdrec/media/StillPictureSource.h"
#include "kdvdrec/mux/KdvdVobWriter.h"
#include "kdvdrec/mux/SuperMux.h"
#include "kdvdrec/recorder/KdvdAuthoringContext.h"
#include "kdvdrec/recorder/RecorderResult.h"

namespace kdvdrec {
namespace {

constexpr int kVideoStart = 17532;
constexpr int kAudioLeadBytes = 186840000;

int FrameTicks(bool pal) { return pal ? kFramePal90k : kFrameNtsc90k; }

// The sequence writer as the multiplexer's sink: the end of the stream ends
// the recording, so that its pieces can be taken into the title area.
class RecordingSink final : public IVobuSink {
public:
  explicit RecordingSink(KdvdSequenceWriter& writer) : m_writer(writer) {}
  HRESULT Open() override { return m_writer.Open(); }
  HRESULT GetBuffer(std::vector<std::uint8_t>** buffer) override { return m_writer.GetBuffer(buffer); }
  HRESULT Commit(int packs, int frames, int flags) override { return m_writer.Commit(packs, frames, flags); }
  HRESULT Close() override { return m_writer.EndSequence(); }

private:
  KdvdSequenceWriter& m_writer;
};

int AudioCodec(int probed) {
  // The probe's codec numbers: 1 LPCM, 2 MPEG audio, 3 AC-3; the
  // multiplexer takes 2 and 3 as they are and anything else as LPCM.
  return probed;
}

// Opens the title's audio: the streams of its own program stream, or a
// separate audio file.
HRESULT OpenTitleAudio(CSuperMux& mux, const KdvdAuthTitle& title, std::int64_t startPts, int d) {
  const MediaInfo& info = title.media;
  if (!title.audioPath.empty()) {
    MediaInfo audio{};
    ProbeMediaFile(title.audioPath.c_str(), 0, &audio);
    mux.SetAudioCount(1);
    CAudioMuxSource& slot = mux.Audio(0);
    const int bitRate = audio.audioCount > 0 ? audio.audio[0].bitRate : 0;
    slot.audioLead = std::min(3 * d, bitRate > 0 ? kAudioLeadBytes / (bitRate / 8) : 3 * d);
    return slot.Open(AudioCodec(audio.audioCount > 0 ? audio.audio[0].codec : 3), title.audioPath.c_str(),
                     kSelectRaw, 1, startPts, 0);
  }
  const int count = std::min(info.audioCount, 8);
  mux.SetAudioCount(count);
  for (int i = 0; i < count; ++i) {
    CAudioMuxSource& slot = mux.Audio(i);
    const MediaAudioEntry& a = info.audio[i];
    const int assigned = title.attrs.audio[static_cast<std::size_t>(i)].assigned;
    slot.audioLead = std::min(3 * d, a.bitRate > 0 ? kAudioLeadBytes / (a.bitRate / 8) : 3 * d);
    // A stream that starts later or earlier than the video keeps its distance.
    if (a.firstPts > 0 && info.firstVideoPts > 0) slot.ptsOffset = (a.firstPts - d) - info.firstVideoPts;
    if (HRESULT hr = slot.Open(AudioCodec(a.codec), title.videoPaths.c_str(), 8 + i, title.fileCount, startPts,
                               assigned < 0 ? i : assigned);
        FAILED(hr)) {
      return hr;
    }
  }
  return S_OK;
}

HRESULT WriteVideoTitle(KdvdTitleWriter& writer, KdvdAuthoringContext& context, int mapIndex, KdvdAuthTitle& title,
                        int progressBase, int progressSpan) {
  RecLog().PrintTimed("WriteNewTitle: title %d (video)", mapIndex + 1);
  TitleAreaTitle& area = title.area;
  std::uint32_t first = 0, length = 0;
  if (!writer.FreeSpace().FindFirstFit(std::max<std::uint32_t>(area.estimatedSectors, 16), &first, &length)) {
    return KDVD_E_DISCFULL;
  }
  auto* sequence = new (std::nothrow) KdvdSequenceWriter(&writer, writer.Sectors(), first, length);
  if (sequence == nullptr) return E_OUTOFMEMORY;
  struct Hold {
    KdvdSequenceWriter* w;
    ~Hold() { w->Release(); }
  } hold{sequence};
  sequence->SetExtent(first, length, area.pal, area.chapterFrames, area.chapterCommands);

  const int d = FrameTicks(area.pal);
  CSuperMux mux;
  mux.pal = area.pal;
  mux.frameDuration = d;
  mux.startTime = kVideoStart;
  mux.firstPts = static_cast<std::uint32_t>(kVideoStart + d);
  mux.progress = nullptr;
  mux.progressBase = progressBase;
  mux.progressSpan = progressSpan;
  if (HRESULT hr = OpenTitleAudio(mux, title, mux.firstPts, d); FAILED(hr)) return hr;
  RecordingSink sink(*sequence);
  if (HRESULT hr = mux.MuxVideo(title.videoPaths.c_str(), title.fileCount, &sink); FAILED(hr)) return hr;
  if (!sequence->Recorded()) return KDVD_E_NOVIDEOFOUND;
  if (HRESULT hr = writer.PlaceWrittenTitle(mapIndex, *sequence); FAILED(hr)) return hr;
  area.kind = kTitleVideo;
  (void)context;
  return S_OK;
}

}  // namespace

HRESULT EncodeStillTitles(KdvdTitleWriter& writer, KdvdAuthoringContext& context, const std::string& path,
                          std::uint32_t units) {
  KdvdVobWriter vob;
  if (HRESULT hr = vob.Open(path); FAILED(hr)) return hr;
  std::uint32_t done = 0;
  const int count = context.TitleCount();
  for (int i = 0; i < count; ++i) {
    int set = 0, index = 0;
    context.TitlePlace(i, &set, &index);
    KdvdAuthTitle& title = *context.MutableData().titleSets[static_cast<std::size_t>(set)].titles[static_cast<std::size_t>(index)];
    if (title.kind != kTitleStill) continue;
    RecLog().PrintTimed("Encode Photos: title %d", i + 1);
    const bool pal = title.area.pal;
    const int d = FrameTicks(pal);
    SlideSource slides(static_cast<IKdvdSlideProvider*>(title.source.get()), pal);
    if (HRESULT hr = slides.Start(); FAILED(hr)) return hr;
    CSuperMux mux;
    mux.pal = pal;
    mux.frameDuration = d;
    mux.startTime = kVideoStart;
    mux.firstPts = static_cast<std::uint32_t>(kVideoStart + d);
    mux.progress = nullptr;
    mux.progressBase = units ? static_cast<int>(done * 100 / units) : 0;
    mux.progressSpan = units ? static_cast<int>(title.area.units * 100 / units) : 0;
    if (!title.audioPath.empty()) {
      if (HRESULT hr = OpenTitleAudio(mux, title, mux.firstPts, d); FAILED(hr)) return hr;
    }
    const std::uint32_t firstPack = vob.PackCount();
    const std::size_t firstVobu = vob.Vobus().size();
    KdvdVobWriter::Sink sink(vob);
    if (HRESULT hr = mux.MuxStills(&slides, &sink); FAILED(hr)) return hr;
    if (vob.Vobus().size() == firstVobu) return KDVD_E_NOVIDEOFOUND;
    auto& segment = vob.AddSegment(mux.firstVobuPts, mux.endPts, static_cast<std::uint32_t>(mux.frameCount), pal, 1);
    segment.cells[0].lastVobu = static_cast<int>(vob.Vobus().size()) - 1;
    title.firstPack = firstPack;
    title.lastPack = vob.PackCount() - 1;
    title.startTime = mux.firstVobuPts;
    title.frames = static_cast<std::uint32_t>(mux.frameCount);
    done += title.area.units;
    // From here on the title weighs what it occupies.
    title.area.units = title.lastPack - title.firstPack + 1;
  }
  const HRESULT hr = vob.Finish(nullptr);
  vob.Close();
  (void)writer;
  return hr;
}

HRESULT WriteNewTitles(KdvdTitleWriter& writer, KdvdAuthoringContext& context, const std::string& photoVob,
                       int progressBase, int progressSpan) {
  const int count = context.TitleCount();
  std::uint32_t total = 0;
  auto titleAt = [&](int i) -> KdvdAuthTitle& {
    int set = 0, index = 0;
    context.TitlePlace(i, &set, &index);
    return *context.MutableData().titleSets[static_cast<std::size_t>(set)].titles[static_cast<std::size_t>(index)];
  };
  for (int i = 0; i < count; ++i) {
    const KdvdAuthTitle& title = titleAt(i);
    if (title.kind == kTitleVideo || title.kind == kTitleStill) total += std::max<std::uint32_t>(title.area.units, 1);
  }
  std::uint32_t done = 0;
  for (int i = 0; i < count; ++i) {
    KdvdAuthTitle& title = titleAt(i);
    const std::uint32_t weight = std::max<std::uint32_t>(title.area.units, 1);
    if (title.kind == kTitleVideo) {
      const int base = progressBase + static_cast<int>(std::uint64_t{static_cast<std::uint32_t>(progressSpan)} * done / total);
      const int span = static_cast<int>(std::uint64_t{static_cast<std::uint32_t>(progressSpan)} * weight / total);
      if (HRESULT hr = WriteVideoTitle(writer, context, i, title, base, span); FAILED(hr)) return hr;
    } else if (title.kind == kTitleStill) {
      if (HRESULT hr = writer.WriteStillTitle(i, photoVob, title.firstPack, title.lastPack, title.startTime,
                                              title.frames, done, total);
          FAILED(hr)) {
        return hr;
      }
    } else {
      continue;
    }
    done += weight;
  }
  return S_OK;
}

}  // namespace kdvdrec
