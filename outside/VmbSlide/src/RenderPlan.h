#pragma once
// What a render will write, worked out before the first frame: the frame
// size and rate, the encoder of the chosen format, and when each slide and
// each piece of sound starts and ends. Made without opening a codec, so the
// rules are checked on their own.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "K32VIDEO/K32Video.h"
#include "K32VIDEO/Writers.h"
#include "VmbSlide/VmbSlide.h"

namespace vmbslide {

// The numbers given to vmbSSRenderInit.
struct RenderParams {
  int frameRate = -1;      // frames a second; <= 0: the save record's rate
  int maxFadeTenths = 15;  // longest cross-fade in tenths of a second; 0: cuts only
  int sound = 1;           // 1: slides keep their own times, music and narration; 0: a picture sequence
  int reserved = 0;
  int keySeconds = 10;  // a key frame at least this often
  int quality = 6;      // 1 (smallest file) to 10 (best pictures)
  // A disc's exact frame rate (30000 / 1001 for NTSC), taken as it is in
  // place of the rate above; 0: none.
  int exactRateNum = 0, exactRateDen = 1;
  // Each slide's seconds, in place of its own time (a document's times);
  // null: none.
  const std::vector<double>* slideSeconds = nullptr;
};

// The seconds per picture a picture sequence accepts.
constexpr double kMinSecondsPerPicture = SS_MIN_SECONDS_PER_PICTURE;
constexpr double kMaxSecondsPerPicture = SS_MAX_SECONDS_PER_PICTURE;
bool IsValidSecondsPerPicture(double seconds);

// How a format is written (the video library's table).
using k32video::WriterInfo;
using k32video::WriterForExtension;

struct PlannedSlide {
  int index = 0;  // in the slide array
  int kind = SLIDE_KIND_PICTURE;
  int rotation = 0;
  std::string path;
  int64_t firstFrame = 0;
  int64_t frames = 0;
  int64_t fadeFrames = 0;  // frames at its start blended from the slide before
};

// A stretch of one sound file laid into the mix.
struct PlannedSound {
  std::string path;
  double start = 0;    // seconds from the start of the show
  double length = 0;   // seconds of it that play (the file's own length at most)
  double fadeOut = 0;  // seconds faded out before `start + length`
  bool music = false;  // music is silenced over muted slides
};

struct RenderPlan {
  int width = 0, height = 0;
  int rateNum = 25, rateDen = 1;  // frames a second = rateNum / rateDen
  int gop = 250;
  int quality = 6;
  bool video = true;  // false: the sound alone
  bool sound = false;
  int sampleRate = 44100, channels = 2, audioKbps = 192;
  uint32_t background = 0;  // 0x00BBGGRR
  const WriterInfo* writer = nullptr;
  std::string formatExt;
  std::vector<PlannedSlide> slides;
  std::vector<PlannedSound> sounds;
  std::vector<std::pair<double, double>> mutedSpans;  // seconds where music is silent
  int64_t totalFrames = 0;
  double Seconds() const { return double(totalFrames) * rateDen / rateNum; }
};

// Length in seconds of a sound or video file, or < 0 when it cannot be read.
using MediaLength = std::function<double(const std::string& path)>;

// How long a slide of a show stays: its own time, else as long as its
// narration (-3) or its video or sound, else the settings' interval.
double SlideSeconds(const CSliderItem& item, const CSliderData& settings, const MediaLength& mediaLength);

// Works the plan out. False with the reason in `error` when the records
// cannot be rendered: a save record that is not complete, a format without
// a writer, a picture sequence time outside its bounds, no slides.
bool MakeRenderPlan(const RenderParams& params, const KVIDEOSAVEINFO& save, const KVIDEOFORMATINFO& format,
                    const CSliderArray& slides, const CSliderData& settings, const CSSAudioSectionArray* sections,
                    const MediaLength& mediaLength, RenderPlan& plan, std::string& error);

}  // namespace vmbslide
