#pragma once
// Registers the before/after preview server the effect dialogs create, from
// the module the build made, as the program's set-up does.

#include <gtest/gtest.h>

#include "kpibase/KpViewServer.h"
#include "platform/Com.h"
#include "platform/Modules.h"

namespace k32feui::testing {

inline ::testing::AssertionResult RegisterPreviewServer() {
  HMODULE server = LoadLibrary(KPVIEW_SERVER_MODULE);
  if (!server) return ::testing::AssertionFailure() << platform::LastModuleErrorText();
  auto reg = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(server, "DllRegisterServer"));
  const HRESULT hr = reg ? reg() : E_FAIL;
  FreeLibrary(server);
  if (hr != S_OK) return ::testing::AssertionFailure() << "DllRegisterServer: " << hr;
  return ::testing::AssertionSuccess();
}

}  // namespace k32feui::testing
