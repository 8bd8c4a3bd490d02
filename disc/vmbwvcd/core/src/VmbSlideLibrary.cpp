/*
 * Forwards slideshow calls to the vmbSS functions, turning strings into C strings and non-zero
 * results into true. RenderInit and DocInit take the address of a handle, while the other handle
 * calls take its value. Nothing is stored here, so the caller keeps the handle between calls.
 */
#include "vmbwvcd/VmbSlideLibrary.h"

#include "VmbSlide/VmbSlide.h"

namespace vmbwvcd {
namespace {

// The progress block of a render: {not interruptible, callback, data, 0-100}.
DSAIK32PCB Block(WvcdRenderCallback callback, void* data) {
  // The empty braces zero the whole block, including fields not set below.
  DSAIK32PCB block{};
  block.bInterruptable = 0;
  block.pProcessCBFct = callback;
  block.pData = data;
  block.lStartPercent = 0;
  block.lEndPercent = 100;
  return block;
}

}  // namespace

bool CVmbSlideLibrary::RenderInit(void** handle, int format, int safeMargin, int showText, int transparency,
                                  int defaultFont, int minimumFont) {
  return vmbSSRenderInitDisc(handle, format, safeMargin, showText, transparency, defaultFont, minimumFont,
                             nullptr) != 0;
}

bool CVmbSlideLibrary::Render(void* handle, const std::string& output, const std::string& package,
                              WvcdRenderCallback callback, void* data, int* showFlag) {
  // The block lives on this stack frame, so its address is valid only until vmbSSRender returns;
  // `data` must last at least as long.
  DSAIK32PCB block = Block(callback, data);
  return vmbSSRender(handle, output.c_str(), package.c_str(), &block, showFlag) != 0;
}

void CVmbSlideLibrary::RenderAbort(void* handle) { vmbSSRenderAbort(handle); }

void CVmbSlideLibrary::RenderEnd(void* handle) { vmbSSRenderEnd(handle); }

bool CVmbSlideLibrary::DocInit(void** handle, int width, int height, const std::string& package, int safeMargin) {
  return vmbSSDocInit(handle, width, height, package.c_str(), safeMargin) != 0;
}

void CVmbSlideLibrary::DocSetPVCDDur(void* handle) { vmbSSDocSetPVCDDur(handle); }

bool CVmbSlideLibrary::RenderAudio(void* handle, const std::string& output, int format,
                                   WvcdRenderCallback callback, void* data) {
  DSAIK32PCB block = Block(callback, data);
  return vmbSSRenderAudio(handle, output.c_str(), format, &block) != 0;
}

double CVmbSlideLibrary::RenderEstSize(int format, const std::string& package, int renderFlag) {
  return vmbSSRenderEstSize(format, package.c_str(), renderFlag);
}

bool CVmbSlideLibrary::GetVCDFiles(const std::string& package, std::vector<std::string>& files) {
  // The library call also fills durations and an audio name; both are dropped here, and only the
  // file list reaches the caller.
  std::vector<double> seconds;
  std::string audio;
  files.clear();
  return vmbSSGetVCDFile(package.c_str(), &files, &seconds, &audio, nullptr) != 0;
}

bool CVmbSlideLibrary::GetSlideFiles(const std::string& package, std::vector<std::string>& files) {
  // Cleared first, so entries from an earlier call do not mix with the new ones.
  files.clear();
  return vmbSSGetSlideFile(package.c_str(), &files) != 0;
}

}  // namespace vmbwvcd
