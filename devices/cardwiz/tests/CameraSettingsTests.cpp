// The settings file and the camera profiles.

#include <gtest/gtest.h>

#include <filesystem>

#include "cardwiz/CameraSettings.h"
#include "cardwiz/CardwizTexts.h"
#include "platform/Profile.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace cardwiz;

namespace {

// Loads from a file that does not exist yet to see the defaults, saves changed values, then reads
// them back with a second object. The previous folder and the last DCF names have load and save
// calls of their own, so they need those calls beside Load and Save.
TEST(CameraSettings, KeysDefaultsAndRoundTrip) {
  const std::string file = (vmbtest::MakeScratchDir("ini") / "Camera.Ini").string();
  CCameraSettings s;
  s.Load(file);
  EXPECT_EQ(s.destinationRule, 2);
  EXPECT_EQ(s.existingFolder, 1);
  EXPECT_EQ(s.subFolderName, LoadText(kTextSubFolderName));
  EXPECT_EQ(s.downloadToAlbum, 1);
  EXPECT_EQ(s.cameraType, LoadText(kTextGenericCamera));
  EXPECT_EQ(s.masterDestinationFolder, DefaultPicturesFolder());
  s.LoadPreviousFolder(file);
  EXPECT_EQ(s.previousFolder, DefaultPicturesFolder());

  s.destinationRule = 4;
  s.clearAfterTransfer = 1;
  s.autoRenumber = 1;
  s.cameraType = "kodak240";
  s.sourceFolder = "/media/card";
  s.folderNamingComment = "%s%n";
  s.previousFolder = "/home/me/Trip";
  s.lastDcfFolderName = "NIKON";
  s.Save(file);
  s.SavePreviousFolder(file);
  s.SaveLastDcfNames(file);

  // Keys stand where the file format puts them.
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } keys[] = {
      {"Wizard Setting", "Destination Folder", "4"}, {"Wizard Setting", "Clear After Transfer", "1"},
      {"Wizard Setting", "Auto Renumber", "1"},      {"Camera Setting", "Camera Type", "kodak240"},
      {"Wizard Setting", "Source Folder", "/media/card"}, {"Wizard Setting", "Previous Folder", "/home/me/Trip"},
      {"Wizard Setting", "Last DCF Folder Name", "NIKON"}, {"Wizard Setting", "Folder Naming Comment String", "%s%n"},
  };
  for (const auto& k : keys) {
    char buffer[520] = {};
    // Reading the keys without CCameraSettings matters: a key renamed in both Save and Load would
    // still pass the round trip below. The fallback "?" equals no expected value, so a key not
    // written fails the check.
    GetPrivateProfileString(k.section, k.key, "?", buffer, sizeof buffer, file.c_str());
    EXPECT_STREQ(buffer, k.value) << k.key;
  }
  CCameraSettings back;
  back.Load(file);
  back.LoadPreviousFolder(file);
  back.LoadLastDcfNames(file);
  EXPECT_EQ(back.destinationRule, 4);
  EXPECT_EQ(back.cameraType, "kodak240");
  EXPECT_EQ(back.folderNamingComment, "%s%n");
  EXPECT_EQ(back.previousFolder, "/home/me/Trip");
  EXPECT_EQ(back.lastDcfFolderName, "NIKON");
  // The test sets no file name before SaveLastDcfNames, so the default has to survive the round
  // trip.
  EXPECT_EQ(back.lastDcfFileName, "DSC");

  // Present but empty DCF names read as their defaults.
  WritePrivateProfileString("Wizard Setting", "Last DCF Folder Name", "", file.c_str());
  WritePrivateProfileString("Wizard Setting", "Last DCF File Name", "", file.c_str());
  WritePrivateProfileString("Wizard Setting", "Previous Folder", "", file.c_str());
  // The object still holds "NIKON" and "/home/me/Trip" here, so the checks below also show that
  // loading an empty key replaces an old value.
  back.LoadLastDcfNames(file);
  back.LoadPreviousFolder(file);
  EXPECT_EQ(back.lastDcfFolderName, "KAVLO");
  EXPECT_EQ(back.lastDcfFileName, "DSC");
  EXPECT_EQ(back.previousFolder, DefaultPicturesFolder());
}

TEST(CameraSettings, ProfileListOrderAndLookup) {
  const fs::path folder = vmbtest::MakeScratchDir("profiles");
  ASSERT_TRUE(BuildCameraProfileList(folder.string(), {}));
  ASSERT_EQ(CameraProfileList().size(), 1u);
  // A type that no profile has yields the built-in generic profile, and not null.
  EXPECT_EQ(FindCameraProfile("anything"), CameraProfileList()[0].get());
  EXPECT_EQ(CameraProfileList()[0]->soundsBelongToPictures, 1);

  vmbtest::WriteFile(folder / "b.ini",
                     "[Camera Setting]\nCamera Show Name=Bee\nCamera Type=bee\n[Folder Setting]\n"
                     "Image Folder Name=DCIM\\%3.3iBEE\nIdentifyFolder1=MISC\\BEE\n");
  vmbtest::WriteFile(folder / "a.INI", "[Camera Setting]\nCamera Type=" + LoadText(kTextGenericCamera) + "\n");
  // Its content is a valid profile, so the extension alone keeps it out; a.INI shows that the
  // extension's case does not matter.
  vmbtest::WriteFile(folder / "c.txt", "[Camera Setting]\nCamera Type=txt\n");
  ASSERT_TRUE(BuildCameraProfileList(folder.string(), [] { return std::vector<std::string>{"Directory Browse"}; }));
  const auto& list = CameraProfileList();
  // The second build replaces the first list: one listed camera, the built-in generic profile,
  // a.INI and b.ini make four, where adding to the old list would give five.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0]->cameraType, "WIA_Directory Browse");
  EXPECT_EQ(list[0]->displayName, "Directory Browse (WIA)");
  EXPECT_EQ(list[1]->cameraType, LoadText(kTextGenericCamera));
  EXPECT_EQ(list[3]->displayName, "Bee");
  // The backslash in the file becomes a slash, while the number pattern stays as written. b.ini
  // gives no file pattern and no folder number, so the last two checks of this group see defaults.
  EXPECT_EQ(list[3]->imageFolderPattern, "DCIM/%3.3iBEE");
  EXPECT_EQ(list[3]->identifyFolder1, "MISC/BEE");
  EXPECT_EQ(list[3]->imageFilePattern, "DSC%5.5i");
  EXPECT_EQ(list[3]->imageFolderNumber, 100);
  // A file of the generic type comes after the built-in generic profile.
  EXPECT_EQ(FindCameraProfile(LoadText(kTextGenericCamera)), list[1].get());
  EXPECT_EQ(FindCameraProfile("bee"), list[3].get());
  EXPECT_EQ(FindCameraProfile("txt"), list[1].get());
}

}  // namespace
