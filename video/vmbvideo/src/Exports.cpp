// The front end's entry points: the main program loads the library by name
// for each video command, calls one of these and frees the library again.

#include <cstring>
#include <string>

#include "../ui/Commands.h"
#include "../ui/AudioQualityDialog.h"
#include "../ui/FrontEnd.h"
#include "../ui/ImageCaptureDialog.h"
#include "../ui/VideoDialog.h"
#include "Mailgate/Mailgate.h"
#include "k32Comm/ErrorRecord.h"
#include "platform/Export.h"
#include "vmbvideo/VideoSave.h"
#include "vmbvideo/VideoSettings.h"

#include <wx/utils.h>

namespace {

constexpr int kRefused = -1;

// Both checks a file passes before the trim windows open.
bool Admitted(HWND owner, const std::string& path, bool codec) {
  // A nonzero answer of this check means refusal, while the codec check answers true for a file
  // that may go on.
  if (vmbvideo::ui::CheckPreProcessing(owner, path)) return false;
  return !codec || vmbvideo::ui::CheckCodecPresent(owner, path);
}

}  // namespace

extern "C" VMB_EXPORT int kfnShowTrimVideoDB(HWND parent, const char* path) {
  // The null test comes first because the checks build a string from path.
  if (!path || !Admitted(parent, path, true)) return kRefused;
  vmbvideo::ui::CveVideoDialog dialog(vmbvideo::ui::WindowOf(parent), parent);
  return dialog.RunTrimMode(path);
}

extern "C" VMB_EXPORT int kfnShowTrimVideoDBEx(HWND parent, const char* path) {
  if (!path || !Admitted(parent, path, true)) return kRefused;
  return vmbvideo::ui::MultiCutVideo(parent, path);
}

extern "C" VMB_EXPORT int kfnShowConvertVideoDB(HWND parent, const char* path, int mail) {
  // Conversion skips the codec check that the trim entries make.
  if (!path || vmbvideo::ui::CheckPreProcessing(parent, path)) return kRefused;
  // Created before kfnIsThereMAPI is asked; no return stands between here and the deletion at the
  // end, which keeps the two paired.
  kfnCreateMAPIObj();
  // Without mail support the request drops to 0, so ConvertVideo gets no mail wish and nothing is
  // sent below.
  int wanted = kfnIsThereMAPI() ? mail : 0;
  std::string output;
  const int result = vmbvideo::ui::ConvertVideo(parent, path, wanted, output);
  if (result == vmbvideo::kSaveDone && wanted && !output.empty()) {
    char files[262] = {};
    // At most 259 of the 262 zeroed bytes are filled, so at least three zeros end the name even
    // when strncpy cuts a long one.
    std::strncpy(files, output.c_str(), 259);
    // A failed mail is reported, but the result stays kSaveDone because the conversion itself
    // succeeded.
    if (kfnIsThereMAPI() && !kfnSendMail(parent, files)) vmbvideo::ui::ReportVideoError(parent, 0);
  }
  kfnDeleteMAPIObj();
  return result;
}

namespace {

bool IniPathHook(std::string& path) {
  path = vmbvideo::GetVideoIniPath();
  return !path.empty();
}
std::string TextHook(int id) { return vmbvideo::ui::Text(unsigned(id)); }
void PumpHook() { wxYield(); }

// The capture manager reads the front end's settings file and texts.
void UseFrontEndHooks() {
  // Starting from the current hooks keeps the members that are not set here; a fresh record would
  // clear them.
  CaptureHooks hooks = GetCaptureHooks();
  hooks.videoIniPath = IniPathHook;
  hooks.resourceText = TextHook;
  hooks.pumpMessages = PumpHook;
  hooks.audioDialog = vmbvideo::ui::ShowAudioQualityDialog;
  SetCaptureHooks(hooks);
}

}  // namespace

extern "C" VMB_EXPORT int kfnShowImageCaptureDB(HWND parent, const char* folder) {
  UseFrontEndHooks();
  vmbvideo::ui::CveImageCaptureDialog dialog(vmbvideo::ui::WindowOf(parent), parent, folder ? folder : "");
  dialog.Run();
  // The answer is 1 whatever the dialog did.
  return 1;
}

extern "C" VMB_EXPORT int kfnShowVideoCaptureDB(HWND parent, const char* folder) {
  UseFrontEndHooks();
  vmbvideo::ui::CveVideoDialog dialog(vmbvideo::ui::WindowOf(parent), parent, true);
  return dialog.RunCaptureMode(folder ? folder : "");
}

namespace {

// A capture manager session for a question to the manager alone.
DWORD OpenSession(HWND window, DWORD style, std::string& ini) {
  ini = vmbvideo::GetVideoIniPath();
  if (ini.empty()) return 0;
  KVC_INITINFO info{};
  info.hwnd = window;
  info.style = style;
  info.notify = CaptureNotify;
  // A nonzero handle is the caller's to close with kvcCaptureUninit; 0 stands for a missing
  // settings path or a failed start alike.
  return kvcCaptureInit(ini.c_str(), &info) ? info.handle : 0;
}

}  // namespace

extern "C" VMB_EXPORT int kfnShowSwitchPluginDB(HWND parent) {
  std::string ini;
  const DWORD session = OpenSession(parent, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, ini);
  if (!session) return 0;
  kvcShowDlgSwitchPlugin(session);
  kvcCaptureUninit(session);
  return 1;
}

extern "C" VMB_EXPORT int kfnGetCapDeviceNum() {
  std::string ini;
  const DWORD session = OpenSession(nullptr, WS_CHILD | WS_VISIBLE, ini);
  if (!session) return 0;
  const int count = kvcGetTotalNumOfDrivers(session);
  kvcCaptureUninit(session);
  // A negative count becomes 0, the same answer as for a session that could not open.
  return count > 0 ? count : 0;
}
