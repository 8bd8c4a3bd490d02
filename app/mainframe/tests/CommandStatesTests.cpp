/*
 * Checks two small rules: which selections the picture commands accept, and how the toolbar's text
 * button choice is stored. Both tests go through CSettingsStore, the first to set the video
 * extensions and the second to read back the saved mark.
 */
#include <gtest/gtest.h>

#include "appcore/FileKinds.h"
#include "mainframe/CommandStates.h"
#include "mainframe/ToolbarStyle.h"
#include "settings/SettingsStore.h"

TEST(CommandStates, PictureCommandsTakePicturesOnly) {
  appcore::ForgetFileKindLists();
  ASSERT_EQ(appcore::BuildImageExtensionList(), 1);
  // Written before InitMediaExtensionLists runs, so that the lists are built with this setting in
  // place.
  CSettingsStore().WriteString(appcore::kFileTypeSection, "Video", "*.AVI;*.KFO;");
  ASSERT_EQ(appcore::InitMediaExtensionLists(1), 1);
  using V = std::vector<std::string>;
  const struct {
    bool folder;
    V names;
    bool want;
  } cases[] = {
      {true, V{"a.jpg", "b.PNG"}, true},
      {false, V{"a.jpg"}, false},             // no folder shown
      {true, V{}, false},                     // nothing selected
      {true, V{"a.jpg", "clip.avi"}, false},  // a video among them
      {true, V{"a.jpg", "sub"}, false},       // a folder name
      {true, V{"a.jpg", "pic.lnk"}, false},
      {true, V{"obj.kfo"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CanRunPictureCommands(c.folder, c.names), c.want) << c.names.size() << " " << c.folder;
  }
  // Dropped again so that lists built from this test's setting do not reach a later test.
  appcore::ForgetFileKindLists();
}

TEST(ToolbarStyle, TheUsersChoiceIsKeptWithItsMark) {
  CSettingsStore store;
  EXPECT_FALSE(GetToolbarTextButtons());
  SetToolbarTextButtons(TRUE);
  EXPECT_TRUE(GetToolbarTextButtons());
  EXPECT_EQ(store.GetString("ToolbarButton", "Button Style"), "Set");
  SetToolbarTextButtons(FALSE);
  EXPECT_FALSE(GetToolbarTextButtons());
}
