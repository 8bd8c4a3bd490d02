/*
 * Gets a list of clips of a video from a trim module loaded at run time and saves each clip as a
 * file of its own. The module gives the marks in its own units, which are turned back into frame
 * numbers before saving. The first clip that fails or is cancelled ends the loop, and clips saved
 * before it stay.
 */
#include <filesystem>

#include "Commands.h"
#include "FrontEnd.h"
#include "k32Comm/ErrorRecord.h"
#include "klcutcf/klCutCF.h"
#include "platform/Modules.h"
#include "platform/ui/MessageBox.h"
#include "res/VMBVIDEO_Res.h"
#include "vmbvideo/FrontEndRules.h"
#include "vmbvideo/VideoSave.h"

namespace vmbvideo::ui {

namespace {

using InitFn = int (*)(const char*, const char*);
using CutFn = int (*)(void*, int, int, int, CUTRESULT**);
using DeInitFn = void (*)();

}  // namespace

// Answers 0 when the module or one of its functions is missing, else what the module's init
// returned, whatever became of the clips.
int MultiCutVideo(HWND owner, const std::string& path) {
  // The trim module lies beside this library.
  const auto self = platform::ModulePathOfAddress(reinterpret_cast<const void*>(&MultiCutVideo));
  const std::string trim = (self.parent_path() / platform::ResolveModulePath(kTrimLibrary).filename()).string();
  HMODULE module = LoadLibrary(trim.c_str());
  if (!module) return 0;
  auto init = reinterpret_cast<InitFn>(GetProcAddress(module, "klInitCutCF"));
  auto cut = reinterpret_cast<CutFn>(GetProcAddress(module, "klCutCF"));
  auto deinit = reinterpret_cast<DeInitFn>(GetProcAddress(module, "klDeInitCutCF"));
  if (!init || !cut || !deinit) {
    FreeLibrary(module);
    return 0;
  }
  const int started = init(path.c_str(), nullptr);
  if (!started) {
    FreeLibrary(module);
    return started;
  }
  KVIDEOFILEINFO info;
  const bool read = ReadFileInfo(path, info) == 1;
  // The ways out after a successful init go through here: the module is shut down before it is
  // unloaded, and `info` is freed only if it was read.
  auto finish = [&] {
    deinit();
    FreeLibrary(module);
    if (read) kVideoFreeFileInfo(&info);
    return started;
  };
  if (read && !info.bHasVideo) return finish();
  const uint32_t rate = read ? info.dwFrameRate : 0;
  // The range starts at 0, so 1000 units end at 999; -1 is passed when the length is unknown, and
  // the clamp below keeps the value within int.
  const int64_t units = read && rate ? FramesToCutUnits(info.nFrames, rate) - 1 : -1;
  const int rangeEnd = int(std::min<int64_t>(units, INT32_MAX));
  CUTRESULT* result = nullptr;
  if (!cut(owner, 0, rangeEnd, 0, &result) || !result || result->count <= 0 || !result->clips || !read || !rate)
    return finish();

  const std::string ext = PathExtension(path);
  const std::string chosen = AskSaveName(owner, FormatNameOf(info), ext, path, false);
  if (chosen.empty()) return finish();

  CClipNamer namer(ClipBaseName(chosen, ext), ext, [](const std::string& name) {
    std::error_code ec;
    return std::filesystem::exists(name, ec);
  });
  int saved = kSaveDone;
  for (int k = 0; k < result->count && saved == kSaveDone; ++k) {
    const std::string name = namer.Next();
    if (name.empty()) {
      saved = kSaveFailed;
      break;
    }
    const uint32_t first = CutUnitsToFrame(uint32_t(result->clips[k].markIn), rate);
    const uint32_t last = CutUnitsToFrame(uint32_t(result->clips[k].markOut), rate);
    // Taking the larger frame as the end keeps the range from running backwards: 120 and 119
    // become 120 and 120.
    saved = RunInWaitDialog(WindowOf(owner), {}, {}, [&](const SaveProgress& progress) {
      return TrimSave(path, name, first, std::max(first, last), progress);
    });
  }
  if (saved == kSaveFailed) {
    MessageBox(owner, Text(res::VMBVIDEO_Res::text::ClipCouldNotBeSaved).c_str(), Text(res::VMBVIDEO_Res::text::TrimVideoClips).c_str(), MB_OK | MB_ICONINFORMATION);
    c32ResetDLLErrInfo();  // told above; not to show up in a later report
  }
  else if (saved == kSaveCancelled)
    MessageBox(owner, Text(res::VMBVIDEO_Res::text::SavingClipsCancelledClipsSaved).c_str(), Text(res::VMBVIDEO_Res::text::TrimVideoClips).c_str(), MB_OK | MB_ICONINFORMATION);
  return finish();
}

}  // namespace vmbvideo::ui
