#pragma once
// One render handle: what a render of a show (into a video file or onto a
// disc) or a document of slides works on, and the thread that writes it.
// Every handle the library gives out for a render or a document is one of
// these, so that abort and end take both.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CaptionText.h"
#include "RenderPlan.h"
#include "VmbSlide/VmbSlide.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace vmbslide {

// Where the rendered pictures and sound go.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // A picture in YUV 4:2:0 of the plan's size as frame `index`; `unchanged`
  // when it is the picture of the frame before, pixel for pixel.
  virtual bool WriteVideo(const AVFrame* picture, int64_t index, bool unchanged) = 0;
  // The mix's sample frames up to `until` (the rest once `final` is set).
  virtual bool WriteAudio(const std::vector<float>& mix, int64_t until, bool final) = 0;
  // Completes the file.
  virtual bool Finish() = 0;
};

// The slides of a package opened as a document (vmbSSDocInit).
struct SlideDocument {
  CSliderArray slides;
  CSliderData settings;
  CSSAudioSectionArray sections;
  int width = 0, height = 0, margin = 0;
  std::vector<double> seconds;  // each slide's time
};

struct RenderJob {
  RenderParams params;
  KVIDEOSAVEINFO save{};
  int discFormat = 0;  // SSDISC_*; 0 for a render into a video file
  int margin = 0;      // percent of each side
  std::unique_ptr<SlideDocument> document;
  std::thread worker;
  std::atomic<bool> abort{false};
  std::atomic<bool> running{false};
  // What the running render works on.
  RenderPlan plan;
  std::string output, temporary;
  SSRenderProgress progress{};
  std::unique_ptr<FrameSink> writer;
  double pixelAspect = 1.0;  // of the plan's frames
  // Captions: whether they are drawn, how, and each planned slide's laid
  // out (empty for none).
  bool showText = false;
  CaptionStyle captionStyle;
  std::vector<CaptionMask> captions;
};

// Records a failure of the render in the common error record.
void RecordRenderError(int code, const std::string& text, int place);
constexpr int kRenderFailed = 3200;

// Lays out the caption of each of the plan's slides (set) as the show's
// settings ask for it, once, when the job shows text; none otherwise.
void LayOutCaptions(RenderJob& job, const CSliderArray& slides, const CSliderData& settings);

// Starts the job's thread on its plan and writer (both set); the output is
// written under job->temporary and renamed to job->output when complete.
// False when a render of the handle still runs.
bool StartRenderThread(RenderJob* job);
// Joins an earlier render of the handle that has ended; false while one runs.
bool ReadyForRender(RenderJob* job);

}  // namespace vmbslide
