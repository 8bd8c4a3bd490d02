// Slideshow packages as arbitrary bytes. A package that reads is written
// again, and what was written reads back to the same bytes.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "VmbSlide/VmbSlide.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CSliderArray slides;
  CSliderData settings;
  CSSAudioSectionArray sections;
  if (!vmbKesDecode(data, size, slides, settings, sections)) {
    if (slides.fnGetSize() != 0 || sections.GetSize() != 0) std::abort();  // a refused package fills nothing
    return 0;
  }
  std::string once, twice;
  if (!vmbKesEncode(slides, settings, sections, once)) std::abort();
  CSliderArray slides2;
  CSliderData settings2;
  CSSAudioSectionArray sections2;
  if (!vmbKesDecode(reinterpret_cast<const uint8_t*>(once.data()), once.size(), slides2, settings2, sections2))
    std::abort();
  if (!vmbKesEncode(slides2, settings2, sections2, twice) || once != twice) std::abort();
  return 0;
}
