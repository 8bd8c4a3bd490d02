#include "DialogModule.h"

#include <filesystem>
#include <mutex>

#include "k32Comm/MessageBox.h"

namespace k32comm {
namespace {

constexpr char kDialogLibrary[] = "libk32CommUi.so";

HMODULE LoadDialogPart() {
  // Beside this library, wherever the program folder is: tests run from
  // their own folder but load the libraries of the program folder.
  const std::filesystem::path self =
      platform::ModulePathOfAddress(reinterpret_cast<const void*>(&c32ShowMb));
  if (self.empty()) return nullptr;
  return LoadLibrary((self.parent_path() / kDialogLibrary).c_str());
}

}  // namespace

FARPROC DialogModule::FindProc(const char* name) {
  static std::once_flag once;
  static HMODULE module = nullptr;
  std::call_once(once, [] { module = LoadDialogPart(); });
  if (!module) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return GetProcAddress(module, name);
}

}  // namespace k32comm
