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


int FrameTicks(bool pal) { return pal ? kFramePal90k : kFrameNtsc90k; }

// Opens the title's audio streams (from its own files or files of their
// own) in the multiplexer's slots, each at its distance from the video;
// sets the video's start time.
HRESULT OpenTitleAudio(CSuperMux& mux, const KdvdAuthTitle& title, int d) {
  const TitleObject& object = *title.object;
  const std::size_t count = std::min<std::size_t>(object.audio.size(), kAudioSlots);
  std::vector<TitleAudioStream> streams(count);
  for (std::size_t i = 0; i < count; ++i) {
    const TitleAudioEntry& e = object.audio[i];
    // Only a stream inside the title's own files, with a known start, shares the video's clock and
    // can keep its distance from it.
    streams[i].ownOffset = e.path.empty() && e.startPts >= 0;
    streams[i].offset = e.startPts;
    streams[i].bitRate = e.bitRate;
  }
  std::vector<TitleAudioTiming> timing;
  std::uint32_t videoStart = kTitleVideoStart;
  // Has to come before the slots are opened: it yields videoStart, and mux.firstPts, which each
  // Open takes, is derived from that.
  AlignTitleAudio(object.pal, object.firstVideoPts, -1, streams, &timing, &videoStart);
  mux.startTime = static_cast<int>(videoStart);
  // The first picture is presented one frame after the start: a start of 17532 with 3600 ticks a
  // frame gives 21132.
  mux.firstPts = videoStart + static_cast<std::uint32_t>(d);
  mux.SetAudioCount(static_cast<int>(count));
  for (std::size_t i = 0; i < count; ++i) {
    const TitleAudioEntry& e = object.audio[i];
    CAudioMuxSource& slot = mux.Audio(static_cast<int>(i));
    slot.audioLead = timing[i].lead;
    slot.ptsOffset = static_cast<int>(timing[i].delay);
    slot.repeatCount = e.repeatCount;
    const int assigned = title.attrs.audio[i].assigned;
    // The slot number the attribute merge gave this stream, or its own position when none was
    // assigned. Both lists are in the same order, as Describe fills attrs.audio from object.audio.
    const int number = assigned < 0 ? static_cast<int>(i) : assigned;
    HRESULT hr = E_FAIL;
    if (e.path.empty()) {
      // videoPaths holds fileCount names, each ended by a NUL, so c_str() hands over the whole
      // list.
      hr = slot.Open(e.codec, title.videoPaths.c_str(), e.selector, title.fileCount, mux.firstPts, number);
    } else {
      // A file of its own: its stream as the probe found it, or the file as it stands.
      hr = slot.Open(e.codec, e.path.c_str(), e.selector, 1, mux.firstPts, number);
      if (FAILED(hr)) hr = slot.Open(e.codec, e.path.c_str(), kSelectRaw, 1, mux.firstPts, number);
    }
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT WriteVideoTitle(KdvdTitleWriter& writer, int mapIndex, KdvdAuthTitle& title, std::uint32_t done,
                        std::uint32_t total, IKdvdProgress* progress) {
  const bool pal = title.area.pal;
  const int d = FrameTicks(pal);
  // The writer supplies the sink and this title's share of the progress. The lambda refers to
  // locals and parameters of this function, so it must not be kept beyond the call.
  return writer.WriteVideoTitle(mapIndex, done, total, [&](IVobuSink* sink, int base, int span) -> HRESULT {
    CSuperMux mux;
    mux.pal = pal;
    mux.frameDuration = d;
    // An MPEG-2 stream says the shape its title set declares (4:3 or 16:9).
    if (title.attrs.video0 & 0x40) mux.sequenceAspect = (title.attrs.video0 & 0x0C) == 0x0C ? 3 : 2;
    mux.progress = progress;
    mux.progressBase = base;
    mux.progressSpan = span;
    if (HRESULT hr = OpenTitleAudio(mux, title, d); FAILED(hr)) return hr;
    return mux.MuxVideo(title.videoPaths.c_str(), title.fileCount, sink);
  });
}

}  // namespace

// Multiplexes all still titles into one VOB at `path` and notes in each title the pack range,
// start time and frame count by which WriteNewTitles copies it later. `units` is the weight that
// counts as 100 percent; 0 keeps the progress at 0. The first failure ends the run before Finish.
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
    SlideSource slides(title.object->slides, pal);
    if (HRESULT hr = slides.Start(); FAILED(hr)) return hr;
    CSuperMux mux;
    mux.pal = pal;
    mux.frameDuration = d;
    mux.progress = progress;
    // With `units` 800 and titles of 300 and 500, the second starts at 300 * 100 / 800 = 37 and
    // spans 62, both rounded down.
    mux.progressBase = units ? static_cast<int>(done * 100 / units) : 0;
    mux.progressSpan = units ? static_cast<int>(title.area.units * 100 / units) : 0;
    // Also sets the video's start time.
    if (HRESULT hr = OpenTitleAudio(mux, title, d); FAILED(hr)) return hr;
    // Packs and VOBUs are counted across the whole file, so the title's range is the difference
    // between the counts before and after multiplexing.
    const std::uint32_t firstPack = vob.PackCount();
    const std::size_t firstVobu = vob.Vobus().size();
    KdvdVobWriter::Sink sink(vob);
    if (HRESULT hr = mux.MuxStills(&slides, &sink); FAILED(hr)) return hr;
    // Without a new VOBU the cell's last VOBU, set below, would lie before the title's first one.
    if (vob.Vobus().size() == firstVobu) return KDVD_E_NOVIDEO;
    auto& segment = vob.AddSegment(mux.firstVobuPts, mux.endPts, static_cast<std::uint32_t>(mux.frameCount), pal, 1);
    segment.cells[0].lastVobu = static_cast<int>(vob.Vobus().size()) - 1;
    title.firstPack = firstPack;
    title.lastPack = vob.PackCount() - 1;
    title.startTime = mux.firstVobuPts;
    title.frames = static_cast<std::uint32_t>(mux.frameCount);
    // Adds the old weight, before it is replaced below, so that `done` stays on the scale of
    // `units`.
    done += title.area.units;
    // From here on the title weighs what it occupies.
    title.area.units = title.lastPack - title.firstPack + 1;
  }
  const HRESULT hr = vob.Finish(nullptr);
  // Closed whatever Finish returned; the result reported is that of Finish.
  vob.Close();
  return hr;
}

// Writes the video and still titles in the order of the context's title list. EncodeStillTitles
// must have run before, since a still title is copied out of photoVob by the pack range noted
// there. The first failure is returned at once.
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
    // Counts the same kinds, with the same minimum of 1, as the loop below, so `done` climbs to
    // `total` with the last title.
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
      // Titles of other kinds aren't written here; `total` left them out, so they must not add to
      // `done` either.
      continue;
    }
    done += weight;
  }
  return S_OK;
}

}  // namespace kdvdrec
