#pragma once
// The slideshow library as the wizard uses it for a disc: rendering and
// the slide document for the run, and for a stills disc the slide
// durations and the slide source the image title renders from.

#include <memory>
#include <vector>

#include "VmbSlide/VmbSlide.h"
#include "kssagcvt/kssagcvt.h"
#include "vmbwvcd/WvcdServices.h"

namespace vmbwvcd {
class CWvcdSlideSource;
}

namespace wvcd {

class CWizardSlideLibrary final : public vmbwvcd::IWvcdSlideLibrary {
 public:
  bool RenderInit(void** handle, int format, int safeMargin, int showText, int transparency, int defaultFont,
                  int minimumFont) override;
  bool Render(void* handle, const std::string& output, const std::string& package,
              vmbwvcd::WvcdRenderCallback callback, void* data, int* showFlag) override;
  void RenderAbort(void* handle) override;
  void RenderEnd(void* handle) override;
  bool DocInit(void** handle, int width, int height, const std::string& package, int safeMargin) override;
  void DocSetPVCDDur(void* handle) override;
  bool RenderAudio(void* handle, const std::string& output, int format, vmbwvcd::WvcdRenderCallback callback,
                   void* data) override;
  double RenderEstSize(int format, const std::string& package, int renderFlag) override;
  bool GetVCDFiles(const std::string& package, std::vector<std::string>& files) override;
  bool GetSlideFiles(const std::string& package, std::vector<std::string>& files) override;

  // The durations of the document's slides, in the library's unit.
  std::vector<double> SlideDurations(void* document);
  // A new slide source over the document, without a reference of its own
  // (the image title keeps it).
  vmbwvcd::CWvcdSlideSource* NewSlideSource(void* document);

 private:
  // The progress block of the running render: the library reads it while
  // the render runs.
  DSAIK32PCB m_progress{};
};

}  // namespace wvcd
