/*
 * Keeps the wizard's settings and the camera profiles in INI files and holds the process-wide
 * profile list that transfers look up by camera type. Loading and saving go through the small read
 * and write helpers, so both sides must use the same section and key names. The previous folder
 * and the last DCF names have load and save calls of their own, and a plain Load or Save leaves
 * them alone. BuildCameraProfileList has to run before FindCameraProfile can find anything,
 * because the list starts empty.
 */
#include "cardwiz/CameraSettings.h"

#include <dirent.h>

#include <algorithm>
#include <filesystem>

#include "cardwiz/CardwizTexts.h"
#include "cardwiz/NamePatterns.h"
#include "platform/KnownFolders.h"
#include "platform/Profile.h"

namespace cardwiz {

namespace {

constexpr char kWizard[] = "Wizard Setting";
constexpr char kCamera[] = "Camera Setting";
constexpr char kFolder[] = "Folder Setting";
// The sizes include the terminating zero: a value keeps at most 519 characters with this buffer
// and 259 with the smaller one, and longer ones are cut.
constexpr DWORD kTextBuffer = 520;
constexpr DWORD kNameBuffer = 260;

int ReadInt(const char* section, const char* key, int fallback, const std::string& file) {
  return static_cast<int>(GetPrivateProfileInt(section, key, fallback, file.c_str()));
}

std::string ReadText(const char* section, const char* key, const std::string& fallback, const std::string& file,
                     DWORD size = kTextBuffer) {
  // Filled with zeros so that the conversion to a string on return stops at the end of the text,
  // and gives an empty string when nothing was written.
  std::vector<char> buffer(size, '\0');
  GetPrivateProfileString(section, key, fallback.c_str(), buffer.data(), size, file.c_str());
  return buffer.data();
}

void WriteInt(const char* section, const char* key, int value, const std::string& file) {
  WritePrivateProfileString(section, key, std::to_string(value).c_str(), file.c_str());
}

void WriteText(const char* section, const char* key, const std::string& value, const std::string& file) {
  WritePrivateProfileString(section, key, value.c_str(), file.c_str());
}

// Profiles written on Windows name folders with backslashes.
std::string NativeSeparators(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// The static list owns its profiles and is shared by all callers in the process. It is created at
// first use, so no start-up order has to be kept.
std::vector<std::unique_ptr<CCameraProfile>>& ProfileList() {
  static std::vector<std::unique_ptr<CCameraProfile>> list;
  return list;
}

}  // namespace

// Each missing key gets its own default, so a file that does not exist yet still gives usable
// settings. Rule 2 with the default master and subfolder name then leads to a folder such as
// "/home/u/Pictures/Camera Pictures".
void CCameraSettings::Load(const std::string& file) {
  destinationRule = ReadInt(kWizard, "Destination Folder", 2, file);
  existingFolder = ReadInt(kWizard, "Existing Folder", 1, file);
  subFolderName = ReadText(kWizard, "Sub Folder Name", LoadText(kTextSubFolderName), file);
  specifiedFolder = ReadText(kWizard, "Specified Folder", "", file);
  clearAfterTransfer = ReadInt(kWizard, "Clear After Transfer", 0, file);
  autoRenumber = ReadInt(kWizard, "Auto Renumber", 0, file);
  downloadToAlbum = ReadInt(kWizard, "Download To Album", 1, file);
  cameraType = ReadText(kCamera, "Camera Type", LoadText(kTextGenericCamera), file);
  bitmapFile = ReadText(kCamera, "Bitmap Filename", "", file);
  sourceFolderSelection = ReadInt(kWizard, "Source Folder Selection", 0, file);
  drive = ReadInt(kWizard, "Drive", 0, file);
  sourceFolder = ReadText(kWizard, "Source Folder", "/", file);
  masterDestinationFolder = ReadText(kWizard, "Master Destination Folder", DefaultPicturesFolder(), file);
  folderNamingRule = ReadInt(kWizard, "Folder Naming Rule", 0, file);
  folderNamingRuleWithComment = ReadInt(kWizard, "Folder Naming Rule With Comment", 0, file);
  folderNamingComment = ReadText(kWizard, "Folder Naming Comment String", "", file);
}

// Writes the same keys that Load reads. A member added to one of them must be added to the other
// under the same section and key, or its value is lost at the next start.
void CCameraSettings::Save(const std::string& file) const {
  WriteInt(kWizard, "Destination Folder", destinationRule, file);
  WriteInt(kWizard, "Existing Folder", existingFolder, file);
  WriteText(kWizard, "Sub Folder Name", subFolderName, file);
  WriteText(kWizard, "Specified Folder", specifiedFolder, file);
  WriteInt(kWizard, "Clear After Transfer", clearAfterTransfer, file);
  WriteInt(kWizard, "Auto Renumber", autoRenumber, file);
  WriteInt(kWizard, "Download To Album", downloadToAlbum, file);
  WriteInt(kWizard, "Source Folder Selection", sourceFolderSelection, file);
  WriteInt(kWizard, "Drive", drive, file);
  WriteText(kWizard, "Source Folder", sourceFolder, file);
  WriteText(kWizard, "Master Destination Folder", masterDestinationFolder, file);
  WriteInt(kWizard, "Folder Naming Rule", folderNamingRule, file);
  WriteInt(kWizard, "Folder Naming Rule With Comment", folderNamingRuleWithComment, file);
  WriteText(kWizard, "Folder Naming Comment String", folderNamingComment, file);
  WriteText(kCamera, "Camera Type", cameraType, file);
  WriteText(kCamera, "Bitmap Filename", bitmapFile, file);
}

void CCameraSettings::LoadPreviousFolder(const std::string& file) {
  previousFolder = ReadText(kWizard, "Previous Folder", "", file);
  // Tested after the read instead of passed as the fallback, so a key that is present but has no
  // value also ends at the pictures folder.
  if (previousFolder.empty()) previousFolder = DefaultPicturesFolder();
}

void CCameraSettings::SavePreviousFolder(const std::string& file) const {
  WriteText(kWizard, "Previous Folder", previousFolder, file);
}

void CCameraSettings::LoadLastDcfNames(const std::string& file) {
  lastDcfFolderName = ReadText(kWizard, "Last DCF Folder Name", "", file, kNameBuffer);
  lastDcfFileName = ReadText(kWizard, "Last DCF File Name", "", file, kNameBuffer);
  // The names become parts of patterns in TransferFilesToCard, where an empty one would leave
  // folders and files with only a number. With these two, the first file goes to
  // "DCIM/100KAVLO/DSC00001".
  if (lastDcfFolderName.empty()) lastDcfFolderName = "KAVLO";
  if (lastDcfFileName.empty()) lastDcfFileName = "DSC";
}

void CCameraSettings::SaveLastDcfNames(const std::string& file) const {
  WriteText(kWizard, "Last DCF Folder Name", lastDcfFolderName, file);
  WriteText(kWizard, "Last DCF File Name", lastDcfFileName, file);
}

// Reads one camera's description. Folder names and the identifying file pass through
// NativeSeparators because they hold paths; the file name patterns are plain names and are taken
// as they stand.
void CCameraProfile::Load(const std::string& file) {
  displayName = ReadText(kCamera, "Camera Show Name", LoadText(kTextGenericCamera), file);
  cameraType = ReadText(kCamera, "Camera Type", LoadText(kTextGenericCamera), file);
  bitmapFile = ReadText(kCamera, "Bitmap Filename", "", file);
  settingFlags = ReadInt(kCamera, "Setting Flags", 0, file);
  identifyFolder1 = NativeSeparators(ReadText(kFolder, "IdentifyFolder1", "", file));
  identifyFolder2 = NativeSeparators(ReadText(kFolder, "IdentifyFolder2", "", file));
  identifyFile1 = NativeSeparators(ReadText(kFolder, "IdentifyFile1", "", file));
  multiFolders = ReadInt(kFolder, "MultiFolders", 0, file);
  soundsBelongToPictures = ReadInt(kFolder, "AssociateSoundToImage", 0, file);
  // The default is converted as well and becomes "DCIM/%3.3iKAVLO". The number below it is the
  // lowest folder number used on a card: with 100, the pattern gives "DCIM/100KAVLO".
  imageFolderPattern = NativeSeparators(ReadText(kFolder, "Image Folder Name", "DCIM\\%3.3iKAVLO", file));
  imageFolderNumber = ReadInt(kFolder, "Image Folder Number", 100, file);
  imageFilePattern = ReadText(kFolder, "Image File Name", "DSC%5.5i", file);
  videoFolderPattern = NativeSeparators(ReadText(kFolder, "Video Folder Name", "DCIM\\%3.3iKAVLO", file));
  videoFolderNumber = ReadInt(kFolder, "Video Folder Number", 100, file);
  videoFilePattern = ReadText(kFolder, "Video File Name", "DSC%5.5i", file);
  audioFolderPattern = NativeSeparators(ReadText(kFolder, "Audio Folder Name", "DCIM\\%3.3iKAVLO", file));
  audioFolderNumber = ReadInt(kFolder, "Audio Folder Number", 100, file);
  audioFilePattern = ReadText(kFolder, "Audio File Name", "DSC%5.5i", file);
}

std::string CameraIniPath() { return (platform::ProgramSettingsFolder() / kCameraIniName).string(); }

// Finds the profiles beside the running program, not in the working directory:
// "/opt/app/bin/wizard" gives "/opt/app/bin/Camera/". The result is empty when the link cannot be
// read, and otherwise ends in a slash.
std::string CameraProfileFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : (exe.parent_path() / "Camera").string() + "/";
}

// Tries the pictures folder, then the documents folder, then the root, so the result is not empty
// and can serve as a default destination.
std::string DefaultPicturesFolder() {
  std::filesystem::path folder = platform::PicturesFolder();
  if (folder.empty()) folder = platform::DocumentsFolder();
  if (folder.empty()) folder = "/";
  return folder.string();
}

// The generic profile comes first and is there even when the folder cannot be opened, so the
// result holds at least one entry. The caller owns the profiles.
std::vector<std::unique_ptr<CCameraProfile>> LoadFolderProfiles(const std::string& folder) {
  std::vector<std::unique_ptr<CCameraProfile>> list;
  auto generic = std::make_unique<CCameraProfile>();
  generic->cameraType = LoadText(kTextGenericCamera).substr(0, 259);
  generic->displayName = generic->cameraType;
  // Set here because the generic profile is not read from a file; one that is read defaults to 0
  // for the same member.
  generic->soundsBelongToPictures = 1;
  list.push_back(std::move(generic));

  std::vector<std::string> files;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir))
      if (WildcardMatch("*.ini", entry->d_name)) files.emplace_back(entry->d_name);
    ::closedir(dir);
  }
  // Directory order is not defined. Sorting makes the order repeatable, which matters when two
  // files name the same camera type, since the first match wins in FindCameraProfile.
  std::sort(files.begin(), files.end());
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  for (const std::string& name : files) {
    auto profile = std::make_unique<CCameraProfile>();
    profile->Load(base + name);
    list.push_back(std::move(profile));
  }
  return list;
}

// Puts the cameras first, then the generic profile, then those from files. The camera callback may
// be empty, in which case the list holds only the folder's profiles.
bool BuildCameraProfileList(const std::string& folder, const CameraNamesFn& cameras) {
  auto& list = ProfileList();
  // Frees the old profiles, so a pointer obtained from FindCameraProfile must not be kept across a
  // rebuild.
  list.clear();
  if (cameras) {
    for (const std::string& name : cameras()) {
      auto profile = std::make_unique<CCameraProfile>();
      // The prefix tells a camera from a card profile elsewhere, and ClearSource cuts it off again
      // to get the name: "X200" becomes "WIA_X200" here and is shown as "X200 (WIA)".
      profile->cameraType = "WIA_" + name;
      profile->displayName = name + " (WIA)";
      list.push_back(std::move(profile));
    }
  }
  for (auto& profile : LoadFolderProfiles(folder)) list.push_back(std::move(profile));
  return true;
}

const std::vector<std::unique_ptr<CCameraProfile>>& CameraProfileList() { return ProfileList(); }

// Looks for an exact match and falls back to the generic profile. A result is therefore no proof
// that the type is known; callers that need that compare its cameraType with the one they asked
// for.
const CCameraProfile* FindCameraProfile(const std::string& cameraType) {
  for (const auto& p : ProfileList())
    if (p->cameraType == cameraType) return p.get();
  const std::string generic = LoadText(kTextGenericCamera);
  for (const auto& p : ProfileList())
    if (p->cameraType == generic) return p.get();
  // Reached when not even the generic profile is listed, as before the list is built, so callers
  // must test for null.
  return nullptr;
}

}  // namespace cardwiz
