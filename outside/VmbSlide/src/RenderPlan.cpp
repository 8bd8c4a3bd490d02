/*
 * Turns a show and its save settings into a timetable counted in video frames. Settings are
 * checked first, then the frame rate is fixed, as slide lengths, fades and key frame distance are
 * computed from it. Slides are laid end to end, and sounds are placed at the times of the rounded
 * frames, so that they stay with their pictures. File lengths come from the caller's mediaLength
 * function; without one, or when it gives nothing above 0, slides fall back to the interval and
 * sounds are left out.
 */
#include "RenderPlan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace vmbslide {
namespace {

struct Rate {
  int num, den;
};
// The frame rates MPEG-1 and MPEG-2 video can carry, lowest first.
constexpr Rate kMpegRates[] = {{24, 1}, {25, 1}, {30, 1}, {50, 1}, {60, 1}};

bool Fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

}  // namespace

// The first rule that fits decides: a positive duration, the narration's length for a duration of
// -3, the length of a video or audio slide's file, then the show's interval, which is 5 s if
// unset.
double SlideSeconds(const CSliderItem& item, const CSliderData& settings, const MediaLength& mediaLength) {
  const double interval = settings.m_nInterval > 0 ? settings.m_nInterval : 5;
  if (item.m_nDuration > 0) return item.m_nDuration;
  if (item.m_nDuration == -3 && item.m_bNarration && item.m_nNarrationSource == 1 && item.m_szNarration[0]) {
    const double length = mediaLength ? mediaLength(item.m_szNarration) : -1;
    return length > 0 ? length : interval;
  }
  if ((item.m_nKind == SLIDE_KIND_VIDEO || item.m_nKind == SLIDE_KIND_AUDIO) && item.m_szPath[0]) {
    const double length = mediaLength ? mediaLength(item.m_szPath) : -1;
    return length > 0 ? length : interval;
  }
  return interval;
}

bool IsValidSecondsPerPicture(double seconds) {
  // The small margin lets a value at a limit pass despite rounding; NaN and infinity are refused.
  return std::isfinite(seconds) && seconds >= kMinSecondsPerPicture - 1e-9 && seconds <= kMaxSecondsPerPicture + 1e-9;
}

// On false `error` holds the reason and the plan may be partly filled, so it must not be used.
bool MakeRenderPlan(const RenderParams& params, const KVIDEOSAVEINFO& save, const KVIDEOFORMATINFO& format,
                    const CSliderArray& slides, const CSliderData& settings, const CSSAudioSectionArray* sections,
                    const MediaLength& mediaLength, RenderPlan& plan, std::string& error) {
  plan = RenderPlan{};
  if (save.dwSize != sizeof(KVIDEOSAVEINFO)) return Fail(error, "the save record has a wrong size");
  if (!save.bVideo) return Fail(error, "the save record asks for no pictures");
  plan.writer = WriterForExtension(format.szExt);
  if (!plan.writer || !(format.dwFlags & KVF_VIDEO))
    return Fail(error, std::string("no writer for the format ") + format.szExt);
  plan.formatExt = format.szExt;
  // Sides must be even because a colour sample in YUV 4:2:0 covers two by two pixels: 640 by 481
  // is refused.
  if (save.nWidth < 16 || save.nHeight < 16 || save.nWidth > KVIDEO_SAVE_MAX_SIDE ||
      save.nHeight > KVIDEO_SAVE_MAX_SIDE || ((save.nWidth | save.nHeight) & 1))
    return Fail(error, "the frame size is not one that can be written");
  plan.width = int(save.nWidth);
  plan.height = int(save.nHeight);
  if (slides.fnGetSize() <= 0) return Fail(error, "there are no slides");
  const bool sequence = params.sound == 0;
  if (sequence && !IsValidSecondsPerPicture(settings.m_dSecondsPerPicture))
    return Fail(error, "the seconds per picture are outside 0.05 to 5");

  // Frame rate.
  if (params.exactRateNum > 0 && params.exactRateDen > 0) {
    plan.rateNum = params.exactRateNum;
    plan.rateDen = params.exactRateDen;
  } else if (params.frameRate > 0) {
    plan.rateNum = params.frameRate;
    plan.rateDen = 1;
  } else if (save.dwFrameRate >= 1000) {
    // The save record counts in thousandths of a frame per second, so 29970 is 29.97 fps.
    plan.rateNum = int(save.dwFrameRate);
    plan.rateDen = 1000;
  } else {
    return Fail(error, "the save record names no frame rate");
  }
  if (params.exactRateNum > 0 && params.exactRateDen > 0) {
    // A disc's rate is one the writer takes.
  } else if (plan.writer->mpegRates) {
    // Takes the lowest listed rate that is not below the wanted one, compared by cross-multiplying
    // to stay in integers: 29970/1000 becomes 30 and 12 becomes 24. Above 60 the highest stays.
    Rate chosen = kMpegRates[std::size(kMpegRates) - 1];
    for (const Rate& r : kMpegRates)
      if (int64_t(r.num) * plan.rateDen >= int64_t(plan.rateNum) * r.den) {
        chosen = r;
        break;
      }
    plan.rateNum = chosen.num;
    plan.rateDen = chosen.den;
  } else {
    const int g = std::gcd(plan.rateNum, plan.rateDen);
    plan.rateNum /= g;
    plan.rateDen /= g;
  }
  const double fps = double(plan.rateNum) / plan.rateDen;
  // Key frame distance in frames: 2 seconds at 25 fps give 50.
  plan.gop = std::clamp(int(std::lround(std::max(params.keySeconds, 1) * fps)), 1, 600);
  plan.quality = std::clamp(params.quality, 1, 10);
  plan.background = settings.m_crBackground & 0xFFFFFF;
  plan.sound = !sequence && save.bAudio && plan.writer->audioCodecs[0] != 0;
  plan.sampleRate = save.nSampleRate ? int(save.nSampleRate) : 44100;
  plan.channels = save.nChannels == 1 ? 1 : 2;
  plan.audioKbps = save.dwAudioKbps ? int(save.dwAudioKbps) : 192;

  // Slides and their times.
  int fadeTenths = 0;
  if (!sequence && settings.m_nTransition != 0)
    fadeTenths = std::clamp(settings.m_nTransitionSpeed, 0, std::max(params.maxFadeTenths, 0));
  // Ten tenths at 25 fps give 25 frames. A slide's fade is further limited to half of its own
  // frames and half of those before it, so after a slide of 30 frames it is at most 15.
  const int64_t fadeWanted = int64_t(std::lround(fadeTenths * fps / 10.0));
  int64_t frame = 0;
  for (int i = 0; i < slides.fnGetSize(); ++i) {
    const CSliderItem& item = *slides.fnGetAt(i);
    PlannedSlide s;
    s.index = i;
    s.kind = item.m_nKind;
    s.rotation = item.m_nRotation & 3;
    s.path = item.m_szPath;
    const bool given = params.slideSeconds && size_t(i) < params.slideSeconds->size();
    const double seconds = given      ? (*params.slideSeconds)[size_t(i)]
                           : sequence ? settings.m_dSecondsPerPicture
                                      : SlideSeconds(item, settings, mediaLength);
    // Even the shortest slide gets one frame.
    s.frames = std::max<int64_t>(1, std::llround(seconds * fps));
    s.firstFrame = frame;
    // A video slide starts on its own first frame, as the player shows it,
    // not faded in from the slide before.
    if (!plan.slides.empty() && s.kind != SLIDE_KIND_VIDEO)
      s.fadeFrames = std::min({fadeWanted, s.frames / 2, plan.slides.back().frames / 2});
    frame += s.frames;
    plan.slides.push_back(std::move(s));
  }
  plan.totalFrames = frame;
  const auto startOf = [&](const PlannedSlide& s) { return double(s.firstFrame) / fps; };
  const auto endOf = [&](const PlannedSlide& s) { return double(s.firstFrame + s.frames) / fps; };

  if (!plan.sound) return true;
  const auto length = [&](const std::string& path) { return mediaLength ? mediaLength(path) : -1.0; };

  // The slides' own sound: narrations, the sound of videos, audio slides.
  for (const PlannedSlide& s : plan.slides) {
    const CSliderItem& item = *slides.fnGetAt(s.index);
    std::string path;
    // A narration replaces the slide's own sound.
    if (item.m_bNarration && settings.m_bPlayNarration && item.m_nNarrationSource == 1 && item.m_szNarration[0])
      path = item.m_szNarration;
    else if (s.kind == SLIDE_KIND_AUDIO || (s.kind == SLIDE_KIND_VIDEO && settings.m_bPlayVideoSound))
      path = s.path;
    if (path.empty()) continue;
    const double l = length(path);
    if (l <= 0) continue;
    // Cut at the slide's end, so it does not run into the next slide.
    plan.sounds.push_back({path, startOf(s), std::min(l, endOf(s) - startOf(s)), 0, false});
  }

  // Music over ranges of slides.
  for (int k = 0; sections && k < sections->GetSize(); ++k) {
    const CSSAudioSection* section = sections->GetAt(k);
    if (!section) continue;
    // The music spans from the lowest to the highest valid slide named, including slides between
    // them that are not listed.
    int first = -1, last = -1;
    for (int j = 0; j < section->GetBgSlideDataCount(); ++j) {
      const CBgSlideData* d = section->GetBgSlideData(j);
      if (!d || d->m_nSlide < 0 || d->m_nSlide >= int(plan.slides.size())) continue;
      first = first < 0 ? d->m_nSlide : std::min(first, d->m_nSlide);
      last = std::max(last, d->m_nSlide);
      if (d->m_bMuted)
        plan.mutedSpans.emplace_back(startOf(plan.slides[size_t(d->m_nSlide)]),
                                     endOf(plan.slides[size_t(d->m_nSlide)]));
    }
    if (first < 0) continue;
    const double spanEnd = endOf(plan.slides[size_t(last)]);
    const double fade = std::max(section->m_nFadeTime, 0) / 1000.0;
    double t = startOf(plan.slides[size_t(first)]);
    // Files follow one another without repeating. In a span of 60 s, files of 40 s and 30 s give
    // pieces of 40 s and 20 s; a shorter list leaves the rest silent.
    for (const std::string& file : section->GetAudioFilename()) {
      if (t >= spanEnd - 1e-6) break;
      const double l = length(file);
      if (l <= 0) continue;
      PlannedSound piece{file, t, std::min(l, spanEnd - t), 0, true};
      // Only a piece that reaches the span's end fades out, for no longer than it lasts.
      if (t + l >= spanEnd - 1e-6) piece.fadeOut = std::min(fade, piece.length);
      plan.sounds.push_back(piece);
      t += piece.length;
    }
  }
  return true;
}

}  // namespace vmbslide
