#pragma once
// The run's view of the slideshow library: its disc renders, the sound of a
// stills show and the slide document.

#include "vmbwvcd/WvcdServices.h"

namespace vmbwvcd {

class CVmbSlideLibrary final : public IWvcdSlideLibrary {
 public:
  bool RenderInit(void** handle, int format, int safeMargin, int showText, int transparency, int defaultFont,
                  int minimumFont) override;
  bool Render(void* handle, const std::string& output, const std::string& package, WvcdRenderCallback callback,
              void* data, int* showFlag) override;
  void RenderAbort(void* handle) override;
  void RenderEnd(void* handle) override;
  bool DocInit(void** handle, int width, int height, const std::string& package, int safeMargin) override;
  void DocSetPVCDDur(void* handle) override;
  bool RenderAudio(void* handle, const std::string& output, int format, WvcdRenderCallback callback,
                   void* data) override;
  double RenderEstSize(int format, const std::string& package, int renderFlag) override;
  bool GetVCDFiles(const std::string& package, std::vector<std::string>& files) override;
  bool GetSlideFiles(const std::string& package, std::vector<std::string>& files) override;
};

}  // namespace vmbwvcd
