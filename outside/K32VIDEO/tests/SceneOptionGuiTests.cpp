/*
 * Drives the scene option dialog with scripted input and checks its return value against the
 * threshold the library then holds. The steps build on each other: the default must still be in
 * force at the start, and the 25 set first is what the later runs must leave alone.
 */
#include <gtest/gtest.h>
#include <wx/dialog.h>

#include "K32VIDEO/K32Video.h"
#include "platform/MessageBoxCodes.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

using vmbuitest::DialogScript;

TEST(SceneOptionGui, ThresholdIsKeptOnlyWhenChanged) {
  EXPECT_EQ(kVideoGetSceneThreshold(), KVIDEO_SCENE_DEFAULT_THRESHOLD);
  DialogScript script;
  script.Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "k32video-scene-options").empty()); })
      .Set(1001, "25")
      .Press(IDOK);
  EXPECT_EQ(script.Run([] { return kVideoShowSceneOptionDB(nullptr, nullptr, 0); }), 1);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  EXPECT_EQ(kVideoGetSceneThreshold(), 25);

  DialogScript cancel;
  cancel.Set(1001, "60").Press(IDCANCEL);
  // Cancel gives 0 and drops the 60 that was typed.
  EXPECT_EQ(cancel.Run([] { return kVideoShowSceneOptionDB(nullptr, nullptr, 0); }), 0);
  DialogScript same;
  same.Press(IDOK);
  // OK without an edit also gives 0, so 1 means a changed threshold, not merely a confirmed
  // dialog.
  EXPECT_EQ(same.Run([] { return kVideoShowSceneOptionDB(nullptr, nullptr, 0); }), 0);
  EXPECT_EQ(kVideoGetSceneThreshold(), 25);
  EXPECT_FALSE(kVideoSetSceneThreshold(0));
  EXPECT_FALSE(kVideoSetSceneThreshold(100));
}
