#pragma once
// The user's transfer choices between runs ("Camera.Ini" in the program's
// settings folder) and the camera profiles: small ini files in the camera
// profile folder that say where a camera keeps pictures, videos and sounds
// and how it names them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cardwiz {

constexpr char kCameraIniName[] = "Camera.Ini";

struct CCameraSettings {
  int destinationRule = 2;
  int existingFolder = 1;
  std::string subFolderName;
  std::string specifiedFolder;
  int clearAfterTransfer = 0;
  int autoRenumber = 0;
  int downloadToAlbum = 1;
  std::string cameraType;
  std::string bitmapFile;
  int sourceFolderSelection = 0;
  int drive = 0;
  std::string sourceFolder;
  std::string masterDestinationFolder;
  std::string previousFolder;
  std::string currentFolder;  // never stored
  std::string lastDcfFolderName = "KAVLO";
  std::string lastDcfFileName = "DSC";
  int folderNamingRule = 0;
  int folderNamingRuleWithComment = 0;
  std::string folderNamingComment;

  // Every key but the previous folder and the two last DCF names.
  void Load(const std::string& file);
  void Save(const std::string& file) const;
  void LoadPreviousFolder(const std::string& file);
  void SavePreviousFolder(const std::string& file) const;
  void LoadLastDcfNames(const std::string& file);
  void SaveLastDcfNames(const std::string& file) const;
};

struct CCameraProfile {
  std::string displayName;
  std::string cameraType;
  std::string bitmapFile;
  int settingFlags = 0;
  std::string identifyFolder1;
  std::string identifyFolder2;
  std::string identifyFile1;
  int multiFolders = 0;
  int soundsBelongToPictures = 0;
  std::string imageFolderPattern;
  int imageFolderNumber = 0;
  std::string imageFilePattern;
  std::string videoFolderPattern;
  int videoFolderNumber = 0;
  std::string videoFilePattern;
  std::string audioFolderPattern;
  int audioFolderNumber = 0;
  std::string audioFilePattern;

  void Load(const std::string& file);
};

// The settings file, the profile folder and the default pictures folder.
std::string CameraIniPath();
std::string CameraProfileFolder();
std::string DefaultPicturesFolder();

// The profile list: one per camera the camera source knows (type "WIA_" +
// its name), the generic profile, then one per "*.ini" of the folder.
using CameraNamesFn = std::function<std::vector<std::string>()>;
bool BuildCameraProfileList(const std::string& folder, const CameraNamesFn& cameras);
// The generic profile, then one per "*.ini" of the folder (no cameras).
std::vector<std::unique_ptr<CCameraProfile>> LoadFolderProfiles(const std::string& folder);
const std::vector<std::unique_ptr<CCameraProfile>>& CameraProfileList();
// The first profile of that type (exact); else the generic one; else none.
const CCameraProfile* FindCameraProfile(const std::string& cameraType);

}  // namespace cardwiz
