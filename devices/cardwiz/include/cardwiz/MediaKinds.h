#pragma once
// What kind of media a file is (picture, video, sound), with the built-in
// extension lists and the extra ones of the host and of the OEM settings
// file; and the checks made on cards and folders before they are read or
// written: DCF folder names, drive roots, free room, path containment.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct DSCWSTATUS;

namespace cardwiz {

// Kind codes used by the engine and the counters.
enum MediaKind : int { kKindPictures = 0, kKindVideos = 1, kKindSoundsOrVideos = 2, kKindAllMedia = -1 };

bool IsPictureFile(std::string_view name);
bool IsVideoFile(std::string_view name);
bool IsSoundFile(std::string_view name);
bool IsMediaFile(std::string_view name);
// Whether a name is of the kind of a code (any other code: all media).
bool IsOfKind(int kind, std::string_view name);

// Fills the extra lists from the OEM settings file ("kavlo.dat/oem.dat" in
// the program folder, section [DSCWizard]) and the host's record.
void LoadExtraExtensions(const DSCWSTATUS* status);
// The same with the settings file `oemFile` (empty: none).
void LoadExtraExtensions(const DSCWSTATUS* status, const std::string& oemFile);
// Splits "PCD;RAW" into upper-case entries.
std::vector<std::string> SplitExtensionList(std::string_view value);
std::string OemDataFilePath();

// A DCF folder name: no ".", 4 to 8 characters, the first three a number
// from 100 to 999.
bool IsDcfFolderName(std::string_view name);

// The picture folders of a card, one after the other.
class ICardFolderList {
 public:
  virtual ~ICardFolderList() = default;
  virtual bool Begin(const std::string& root) = 0;
  virtual bool Next(std::string& path, std::string* freeText = nullptr) = 0;
  virtual void End() = 0;
};

// The DCF folders of a card: the folders of <root>/DCIM with DCF names.
class CDcimFolderList : public ICardFolderList {
 public:
  CDcimFolderList() = default;
  ~CDcimFolderList() override { End(); }
  CDcimFolderList(const CDcimFolderList&) = delete;
  CDcimFolderList& operator=(const CDcimFolderList&) = delete;

  // True when <root>/DCIM can be read.
  bool Begin(const std::string& root) override;
  // The next DCF folder's full path, and its free text (the name after the
  // three digits).
  bool Next(std::string& path, std::string* freeText = nullptr) override;
  void End() override;

 private:
  std::vector<std::string> m_names;
  std::string m_folder;
  size_t m_next = 0;
  bool m_open = false;
};

struct CCameraProfile;

// The picture folders of a card laid out as a camera profile says: its DCF
// folders when it has DCIM, else the folders matching the profile's picture
// folder pattern. A card counts as the profile's when it has DCF folders or
// one of the profile's identifying folders.
class CCameraFolderList : public ICardFolderList {
 public:
  explicit CCameraFolderList(const CCameraProfile& profile);
  bool Begin(const std::string& root) override;
  bool Next(std::string& path, std::string* freeText = nullptr) override;
  void End() override;

 private:
  const CCameraProfile& m_profile;
  CDcimFolderList m_dcim;
  bool m_hasDcim = false;
  std::vector<std::string> m_matches;
  size_t m_next = 0;
};

// Both texts get a trailing "/"; then whether the path starts with the
// prefix, compared without case (a folder is inside itself).
bool IsPathPrefix(std::string prefix, std::string path);
// Shortens a path for display to at most `maximum` characters with "...".
std::string ShortenPathForDisplay(const std::string& path, size_t maximum);
bool IsFolder(const std::string& path);
// The total size of the file system holding the path is at least `megabytes`.
bool DriveCapacityAtLeast(const std::string& path, uint64_t megabytes);
// Free bytes available on the file system holding the path; all ones on failure.
uint64_t GetDriveFreeBytes(const std::string& path);
// True when the folder exists; else the last-error text names it.
bool IsDriveReady(const std::string& path);

}  // namespace cardwiz
