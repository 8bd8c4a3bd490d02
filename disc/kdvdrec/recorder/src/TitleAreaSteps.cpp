// The stages of a title update that put material into the title area: the
// photo titles are multiplexed into a temporary VOB and copied into free
// stretches with their end VOBU; the video titles are multiplexed straight
// into a free stretch through a sequence writer.
#include "kdvdrec/recorder/TitleAreaSteps.h"

#include <algorithm>
#include <cstdio>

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

HRESULT WriteVideoTitle(KdvdTitleWriter& writer, int mapIndex, KdvdAuthTitle& title, std::uint32_t done,
                        std::uint32_t total, IKdvdProgress* progress) {
  const bool pal = title.area.pal;
  const int d = FrameTicks(pal);
  return writer.WriteVideoTitle(mapIndex, done, total, [&](IVobuSink* sink, int base, int span) -> HRESULT {
    CSuperMux mux;
    mux.pal = pal;
    mux.frameDuration = d;
    mux.startTime = kVideoStart;
    mux.firstPts = static_cast<std::uint32_t>(kVideoStart + d);
    mux.progress = progress;
    mux.progressBase = base;
    mux.progressSpan = span;
    if (HRESULT hr = OpenTitleAudio(mux, title, mux.firstPts, d); FAILED(hr)) return hr;
    return mux.MuxVideo(title.videoPaths.c_str(), title.fileCount, sink);
  });
}

}  // namespace

HRESULT EncodeStillTitles(KdvdAuthoringContext& context, const std::string& path, std::uint32_t units,
                          IKdvdProgress* progress) {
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
    mux.progress = progress;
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
  return hr;
}

HRESULT WriteNewTitles(KdvdTitleWriter& writer, KdvdAuthoringContext& context, const std::string& photoVob,
                       IKdvdProgress* progress) {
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
      if (HRESULT hr = WriteVideoTitle(writer, i, title, done, total, progress); FAILED(hr)) return hr;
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
