/*
 * Adapts the slideshow library's C-style functions to the interface the disc run works with.
 * Callers hold each renderer or document as an untyped handle, which is cast back on every call,
 * and library results become bool. Render and RenderAudio share one progress block, so one object
 * can serve only one of them at a time.
 */
#include "SlideLibrary.h"

#include "VmbSlide/VmbSlide.h"
#include "vmbwvcd/slides/SlideProviderBridge.h"

namespace wvcd {

namespace {

HSSRENDER Handle(void* handle) { return static_cast<HSSRENDER>(handle); }

}  // namespace

bool CWizardSlideLibrary::RenderInit(void** handle, int format, int safeMargin, int showText, int transparency,
                                     int defaultFont, int minimumFont) {
  // Starting from null and copying the handle out whatever the result means a caller never reads
  // an unset value, and RenderEnd accepts null.
  HSSRENDER render = nullptr;
  const BOOL ok =
      vmbSSRenderInitDisc(&render, format, safeMargin, showText, transparency, defaultFont, minimumFont, nullptr);
  *handle = render;
  return ok != 0;
}

bool CWizardSlideLibrary::Render(void* handle, const std::string& output, const std::string& package,
                                 vmbwvcd::WvcdRenderCallback callback, void* data, int* showFlag) {
  // The block is rebuilt for each render, so no progress state carries over from the last one. It
  // is a member because the library works from its address.
  m_progress = DSAIK32PCB{0, callback, data, 0, 100};
  return vmbSSRender(Handle(handle), output.c_str(), package.c_str(), &m_progress, showFlag) != 0;
}

void CWizardSlideLibrary::RenderAbort(void* handle) {
  if (handle) vmbSSRenderAbort(Handle(handle));
}

void CWizardSlideLibrary::RenderEnd(void* handle) {
  if (handle) vmbSSRenderEnd(Handle(handle));
}

bool CWizardSlideLibrary::DocInit(void** handle, int width, int height, const std::string& package, int safeMargin) {
  HSSRENDER document = nullptr;
  const BOOL ok = vmbSSDocInit(&document, width, height, package.c_str(), safeMargin);
  *handle = document;
  return ok != 0;
}

void CWizardSlideLibrary::DocSetPVCDDur(void* handle) { vmbSSDocSetPVCDDur(Handle(handle)); }

bool CWizardSlideLibrary::RenderAudio(void* handle, const std::string& output, int format,
                                      vmbwvcd::WvcdRenderCallback callback, void* data) {
  // Overwrites the same block that Render uses, so it must not start while a Render on this object
  // is still running.
  m_progress = DSAIK32PCB{0, callback, data, 0, 100};
  return vmbSSRenderAudio(Handle(handle), output.c_str(), format, &m_progress) != 0;
}

double CWizardSlideLibrary::RenderEstSize(int format, const std::string& package, int renderFlag) {
  return vmbSSRenderEstSize(format, package.c_str(), renderFlag);
}

bool CWizardSlideLibrary::GetVCDFiles(const std::string& package, std::vector<std::string>& files) {
  // Cleared before the call, so a failed lookup cannot leave the files of an earlier package in
  // the list.
  files.clear();
  return vmbSSGetVCDFile(package.c_str(), &files, nullptr, nullptr, nullptr) != 0;
}

bool CWizardSlideLibrary::GetSlideFiles(const std::string& package, std::vector<std::string>& files) {
  files.clear();
  return vmbSSGetSlideFile(package.c_str(), &files) != 0;
}

std::vector<double> CWizardSlideLibrary::SlideDurations(void* document) {
  std::vector<double> durations;
  // A null document counts as having no slides and gives an empty list. Otherwise entry i is the
  // duration of slide i.
  const int count = document ? vmbSSDocGetTotalSlide(Handle(document)) : 0;
  for (int i = 0; i < count; ++i) durations.push_back(vmbSSDocGetSlideDur(Handle(document), i));
  return durations;
}

vmbwvcd::CWvcdSlideSource* CWizardSlideLibrary::NewSlideSource(void* document) {
  // The one source serves every disc kind: the VCD compilers read it as a
  // slide source, a DVD's recorder as its slide provider.
  vmbwvcd::CWvcdSlideSource* source = new vmbwvcd::CDvdSlideSource;
  // The source works on the caller's document, and this class keeps no pointer to either of them.
  source->SetDocument(Handle(document));
  return source;
}

}  // namespace wvcd
