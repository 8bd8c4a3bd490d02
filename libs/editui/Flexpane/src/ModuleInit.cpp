// When the library loads it hands its module to the common library's
// launcher hook, when that library offers one.

#include "platform/Modules.h"

namespace {

using LauncherSetInitMsgStringFn = void (*)(HINSTANCE);

struct ModuleInit {
  ModuleInit() {
    HMODULE common = LoadLibrary("k32Comm");
    if (!common) return;
    if (auto fn = reinterpret_cast<LauncherSetInitMsgStringFn>(
            GetProcAddress(common, "LauncherSetInitMsgString"))) {
      fn(GetModuleHandle("Flexpane"));
    }
    FreeLibrary(common);
  }
} g_moduleInit;

}  // namespace
