#pragma once
// Filling the disc project with the slideshow before a compile: one video
// title holding the rendered show, or (for a show of still pictures) an
// image title whose slides are rendered on demand by a slide source, with
// the show's audio and, on a VCD, the lead-in clip as the VCD title.

#include <string>
#include <vector>

#include "discplan/DiscContent.h"

namespace wvcd {

// The slide source as the project filling sees it: the list it adds the
// slides to, and the interface handed to the image title.
class ISlideList {
 public:
  virtual void AddSlide(const char* name, LONG duration, LONG valueA, LONG valueB, LONG valueC) = 0;
  virtual discplan::IKXSlideSource* Source() = 0;

 protected:
  ~ISlideList() = default;
};

// A slide duration of the slideshow library, rounded half up to a whole
// number (half down below 0), with a small allowance for its rounding.
LONG RoundSlideDuration(double duration);

// The lead-in clip of a VCD in `clipFolder` for the TV system (1 PAL), or
// "" when the clip is not there.
std::string LeadInClip(const std::string& clipFolder, int tvSystem);

// Empties the project, then adds one video title over `mpegPath` with a
// chapter at its start.
void FillVideoProject(discplan::IKXContentCenterEdit* project, const std::string& mpegPath);

struct StillsProject {
  std::vector<double> slideDurations;  // in the slideshow library's unit
  std::string leadIn;                  // VCD only; "" for none
  std::string audioPath;               // rendered audio; "" for none
  int tvSystem = 0;                    // 0 NTSC, 1 PAL
};
// Empties the project, then adds the lead-in (when given), the slides to
// `slides` and one image title over them.
void FillStillsProject(discplan::IKXContentCenterEdit* project, const StillsProject& show, ISlideList& slides);

}  // namespace wvcd
