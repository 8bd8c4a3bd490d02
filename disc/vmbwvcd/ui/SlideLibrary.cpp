#include "SlideLibrary.h"

namespace wvcd {

namespace {

// Until the slideshow library renders for discs, every render reports that
// it could not start, so that a run ends with the render failure.
class CNoDiscRendering final : public CWizardSlideLibrary {
 public:
  bool RenderInit(void** handle, int, int, int, int, int, int) override {
    *handle = nullptr;
    return false;
  }
  bool Render(void*, const std::string&, const std::string&, vmbwvcd::WvcdRenderCallback, void*, int*) override {
    return false;
  }
  void RenderAbort(void*) override {}
  void RenderEnd(void*) override {}
  bool DocInit(void** handle, int, int, const std::string&, int) override {
    *handle = nullptr;
    return false;
  }
  void DocSetPVCDDur(void*) override {}
  bool RenderAudio(void*, const std::string&, int, vmbwvcd::WvcdRenderCallback, void*) override { return false; }
  double RenderEstSize(int, const std::string&, int) override { return 0; }
  bool GetVCDFiles(const std::string&, std::vector<std::string>& files) override {
    files.clear();
    return false;
  }
  bool GetSlideFiles(const std::string&, std::vector<std::string>& files) override {
    files.clear();
    return false;
  }
  std::vector<double> SlideDurations(void*) override { return {}; }
  IWvcdSlideSource* NewSlideSource(void*) override { return nullptr; }
};

}  // namespace

std::unique_ptr<CWizardSlideLibrary> CreateSlideLibrary() { return std::make_unique<CNoDiscRendering>(); }

}  // namespace wvcd
