/*
 * Loads the resource library on the first call and sets its handle again on each call.
 */
#include "AppCoreTestSupport.h"

#include <gtest/gtest.h>

#include "platform/ResourceLibrary.h"

namespace appcore::test {

HINSTANCE UseProgramResources() {
  static HINSTANCE h = LoadResourceLibrary("Vmb_Res");
  EXPECT_NE(h, nullptr) << "libVmb_Res.so not found";
  AfxSetResourceHandle(h);
  return h;
}

}  // namespace appcore::test
