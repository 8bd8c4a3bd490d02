// The FlashPix helpers of the module's exported surface: the open options
// reset and the open dialog.

#include <cstring>
#include <string>
#include <vector>

#include "VmbComm/FileDialogs.h"
#include "k32Comm/SystemInfo.h"
#include "klcutcf/klCutCF.h"
#include "platform/Profile.h"

extern "C" {

void ResetFPXOpenOption() {
  char ini[MAX_PATH] = "kavlo32.ini";
  k32GetKavloIniFileName(ini, static_cast<int>(sizeof ini));
  WritePrivateProfileString("K32_FPX", "Resolution", std::to_string(-2).c_str(), ini);
  WritePrivateProfileString("K32_FPX", "Transform", std::to_string(1).c_str(), ini);
}

int OnFileOpen(char* result, const char* folder, HWND owner) {
  std::vector<char> name(klcutcf::kOnFileOpenBufferSize, '\0');
  OPENFILENAME request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = owner;
  request.lpstrFile = name.data();
  request.nMaxFile = static_cast<DWORD>(name.size());
  request.lpstrInitialDir = folder ? folder : "/";
  request.Flags = OFN_EXPLORER;
  request.nFilterIndex = 1;
  if (!kGetOpenFileName(&request) || !result) return 0;
  // At most the documented size of the caller's buffer, always ended.
  const size_t length = strnlen(name.data(), name.size() - 1);
  std::memcpy(result, name.data(), length);
  result[length] = '\0';
  ResetFPXOpenOption();
  return 1;
}
}
