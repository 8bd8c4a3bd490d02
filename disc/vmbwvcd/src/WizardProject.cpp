/*
 * Fills a disc project with titles, either one video file or a slide list with an optional lead-in
 * clip and sound. Both fill functions clear the project first, so a refill replaces what it held.
 * Each title pointer is released once its settings are made, and a title the project doesn't
 * deliver is skipped.
 */
#include "wvcd/WizardProject.h"

#include <filesystem>

namespace wvcd {

using namespace discplan;

namespace {

// A failed file_size returns the largest value, which passes the > 0 test, so ec must be checked
// last.
bool IsNonEmptyFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > 0 &&
         !ec;
}

template <class T>
void ReleaseTitle(T*& title) {
  if (title) title->Release();
  title = nullptr;
}

}  // namespace

LONG RoundSlideDuration(double duration) {
  // The cast cuts toward zero, so halves round away from it: 2.5 gives 3 and -2.5 gives -3.
  return static_cast<LONG>(duration >= 0 ? duration + 0.500001 : duration - 0.5 - 0.000001);
}

std::string LeadInClip(const std::string& clipFolder, int tvSystem) {
  const std::filesystem::path clip =
      std::filesystem::path(clipFolder) / (tvSystem == 1 ? "PhotoVCD_PAL.mpg" : "PhotoVCD_NTSC.mpg");
  std::error_code ec;
  // An empty result, put in StillsProject::leadIn, makes FillStillsProject leave out the lead-in
  // title.
  return std::filesystem::is_regular_file(clip, ec) ? clip.string() : std::string();
}

void FillVideoProject(IKXContentCenterEdit* project, const std::string& mpegPath) {
  if (!project) return;
  project->Clear();
  project->SetOption(0);
  IKXVideoTitle* title = nullptr;
  project->NewVideoTitle(&title, nullptr);
  if (title) {
    title->SetPgcLanguage(0);
    title->SetFile(mpegPath.c_str(), 0, 0, 1, 0);
    title->AddChapter(0, kChapterVisible, nullptr);
  }
  ReleaseTitle(title);
}

void FillStillsProject(IKXContentCenterEdit* project, const StillsProject& show, ISlideList& slides) {
  if (!project) return;
  project->Clear();
  project->SetOption(0);
  if (!show.leadIn.empty()) {
    project->SetOption(0);
    IKXVideoTitle* vcd = nullptr;
    project->NewVcdTitle(&vcd, nullptr);
    if (vcd) {
      vcd->SetFile(show.leadIn.c_str(), 0, 0, 1, 0);
      vcd->SetPgcLanguage(0);
      vcd->AddChapter(0, kChapterVisible, nullptr);
    }
    ReleaseTitle(vcd);
  }
  // The lead-in title is requested before the image title, and the slides are in the list before
  // its source is handed over.
  for (double duration : show.slideDurations) slides.AddSlide("", RoundSlideDuration(duration), 0, 2, 0);
  IKXImageTitle* title = nullptr;
  project->NewImageTitle(&title, nullptr);
  if (title) {
    title->SetPgcLanguage(0);
    title->SetSlideSource(slides.Source(), nullptr);
    if (IsNonEmptyFile(show.audioPath)) title->SetAudio(show.audioPath.c_str(), 0, 0);
    title->SetVideoStandard(show.tvSystem == 1 ? 1 : 0);
  }
  ReleaseTitle(title);
}

}  // namespace wvcd
