#pragma once
// The slideshow library as the wizard uses it for a disc: rendering and
// the slide document for the run, and for a stills disc the slide
// durations and the slide source the image title renders from.

#include <memory>
#include <vector>

#include "discplan/DiscContent.h"
#include "vmbwvcd/WvcdServices.h"

namespace wvcd {

// A slide source over the slide document: the slides added, and the
// interface the image title keeps.
class IWvcdSlideSource {
 public:
  virtual void AddSlide(const char* name, LONG duration, LONG valueA, LONG valueB, LONG valueC) = 0;
  virtual discplan::IKXSlideSource* Interface() = 0;

 protected:
  ~IWvcdSlideSource() = default;
};

class CWizardSlideLibrary : public vmbwvcd::IWvcdSlideLibrary {
 public:
  // The durations of the document's slides, in the library's unit.
  virtual std::vector<double> SlideDurations(void* document) = 0;
  // A new slide source over the document (its life is the image title's);
  // null when none can be made.
  virtual IWvcdSlideSource* NewSlideSource(void* document) = 0;
};

std::unique_ptr<CWizardSlideLibrary> CreateSlideLibrary();

}  // namespace wvcd
