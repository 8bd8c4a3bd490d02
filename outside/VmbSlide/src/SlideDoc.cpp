// A show opened as a document of slides: each slide rendered on demand as a
// picture of the document's size, and the time each lasts.

#include <algorithm>
#include <cmath>
#include <memory>

#include "CaptionText.h"
#include "MediaDecode.h"
#include "RenderJob.h"
#include "SlideCanvas.h"
#include "VmbSlide/VmbSlide.h"
#include "k32Base/k32Base.h"

using namespace vmbslide;

namespace {

// Gives null both for a null handle and for a job that holds no document, so the callers below
// need one check for the two cases.
const SlideDocument* Document(HSSRENDER handle) {
  const auto* job = static_cast<const RenderJob*>(handle);
  return job ? job->document.get() : nullptr;
}

}  // namespace

// Loads the show and works out each slide's time once. The handle is cleared first, so a failed
// open leaves it null, and the unique_ptrs free whatever was built. On success the job passes to
// the caller, who ends it with vmbSSRenderEnd.
BOOL vmbSSDocInit(HSSRENDER* handle, int width, int height, const char* package, int margin) {
  if (!handle) return FALSE;
  *handle = nullptr;
  if (width < 16 || height < 16 || width > int(KVIDEO_SAVE_MAX_SIDE) || height > int(KVIDEO_SAVE_MAX_SIDE) ||
      !package || !*package) {
    RecordRenderError(kRenderFailed, "nothing to open", 30);
    return FALSE;
  }
  auto doc = std::make_unique<SlideDocument>();
  if (!vmbLoadSlideFile(package, &doc->slides, &doc->settings, &doc->sections)) {
    RecordRenderError(kRenderFailed, std::string("the slideshow cannot be read: ") + package, 31);
    return FALSE;
  }
  doc->width = width;
  doc->height = height;
  doc->margin = std::clamp(margin, 0, 40);
  // `seconds` gets one entry per slide in the same order, so a slide's index serves both lists.
  for (int i = 0; i < doc->slides.fnGetSize(); ++i)
    doc->seconds.push_back(SlideSeconds(*doc->slides.fnGetAt(i), doc->settings, MediaLengthSeconds));
  auto job = std::make_unique<RenderJob>();
  // The margin is copied to the job while `doc` still points to the document; the move below
  // empties it.
  job->margin = doc->margin;
  job->document = std::move(doc);
  *handle = job.release();
  return TRUE;
}

BOOL vmbSSDocSetPVCDDur(HSSRENDER handle) {
  auto* job = static_cast<RenderJob*>(handle);
  if (!job || !job->document) return FALSE;
  // Rounds the stored times in place, at least one second each: 1.6 becomes 2 and 0.3 becomes 1.
  // Later calls of vmbSSDocGetSlideDur return the rounded times.
  for (double& s : job->document->seconds) s = std::max(1.0, std::round(s));
  return TRUE;
}

int vmbSSDocGetTotalSlide(HSSRENDER handle) {
  const SlideDocument* doc = Document(handle);
  return doc ? doc->slides.fnGetSize() : 0;
}

double vmbSSDocGetSlideDur(HSSRENDER handle, int index) {
  const SlideDocument* doc = Document(handle);
  if (!doc || index < 0 || size_t(index) >= doc->seconds.size()) return -1;
  return doc->seconds[size_t(index)];
}

// Paints one slide into a new 24-bit buffer, which the caller frees with buf32Free. `*image` is
// null after a failure.
BOOL vmbSSDocGetSlide(HSSRENDER handle, int index, void* /*reserved1*/, void* /*reserved2*/, void** image) {
  const SlideDocument* doc = Document(handle);
  if (!image) return FALSE;
  *image = nullptr;
  if (!doc || index < 0 || index >= doc->slides.fnGetSize()) return FALSE;
  const CSliderItem& item = *doc->slides.fnGetAt(index);
  HBUF32 buffer = nullptr;
  // The buffer may start uncleared because the canvas paints the ground over all its pixels first.
  if (!buf32AllocUncleared(&buffer, 24, doc->width, doc->height) || !buffer) return FALSE;
  BYTE* pixels = nullptr;
  if (!buf32Lock(buffer, BUF32_LOCK_WRITE, &pixels) || !pixels) {
    buf32Free(buffer);
    return FALSE;
  }
  // A picture that cannot be read shows the background, as in a play.
  SlideCanvas canvas;
  canvas.SetMargin(doc->margin);
  const uint32_t background = doc->settings.m_crBackground & 0xFFFFFF;
  if (item.m_nKind == SLIDE_KIND_AUDIO) {
    canvas.PaintSoundRgb(pixels, doc->width, doc->height, doc->width * 3, background);
  } else {
    const std::string path = item.m_nKind == SLIDE_KIND_PICTURE ? item.m_szPath : "";
    // The result is not checked: a failed read still leaves the background, and the caption can go
    // over it.
    canvas.PaintPictureRgb(path, item.m_nRotation & 3, pixels, doc->width, doc->height, doc->width * 3, background);
  }
  // The caption as the player shows it, inside the same margin.
  CaptionStyle style;
  style.margin = doc->margin;
  // Drawn after the picture, which would otherwise cover it, and while the buffer is still locked.
  DrawCaption(LayoutCaption(CaptionOf(item, doc->settings), doc->width, doc->height, style), 0, pixels,
              doc->width * 3);
  buf32Unlock(buffer);
  *image = buffer;
  return TRUE;
}
