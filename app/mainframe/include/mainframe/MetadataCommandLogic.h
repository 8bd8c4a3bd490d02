#pragma once
// The rules of the main window's commands on what the browser knows of
// pictures (descriptions, ranks, thumbnails, EXIF, the album), without
// windows: the rank dialog's choices, where a rank is written in each
// browse mode, and when each command is enabled.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace metacmd {

constexpr UINT kCmdShotInfo = 10018;
constexpr UINT kCmdDescriptions = 10112;
constexpr UINT kCmdRankDialog = 10116;
constexpr UINT kCmdRank1 = 10117;
constexpr UINT kCmdRank2 = 10118;
constexpr UINT kCmdRank3 = 10119;
constexpr UINT kCmdRankNone = 10120;
constexpr UINT kCmdRefreshThumbnails = 10233;
constexpr UINT kCmdEditExif = 10517;
constexpr UINT kCmdRefreshExifThumbnails = 10518;
constexpr UINT kCmdExifReport = 10519;
constexpr UINT kCmdAudioNotes = 10520;
constexpr UINT kCmdAddToAlbum = 10630;

// Browse modes of the folder model (its source type).
constexpr int kModeLocal = 0;
constexpr int kModeSearch = 2;
constexpr int kModeCatalog = 3;
constexpr int kModeAlbum = 4;
constexpr int kModeZip = 5;

// Item flag: the picture carries EXIF data.
constexpr DWORD kItemExif = 0x10;

// The rank dialog's radio button for a rank (0 none: the last, 1 to 3: the
// first three in order) and the rank of a button (anything else: none).
int RankToChoice(int rank);
int ChoiceToRank(int choice);
// The rank commands 10117 to 10120 give 1, 2, 3 and 0; -1 for others.
int RankOfCommand(UINT id);

// Where ranks go outside the folder's description list: the search
// source's result record, the real file of an item (materialised, then
// given back). Missing hooks are skipped.
struct RankWriters {
  std::function<void(int32_t modelIndex, int rank)> searchResult;
  std::function<std::string(int32_t modelIndex)> realPath;
  std::function<void(const std::string& realPath)> release;
  std::function<BOOL(const std::string& realPath, int rank)> saveBeside;
};

// Giving items a rank is the browse session's (CBrowseSession::ApplyRank).

// What the update handlers look at.
struct MetadataState {
  bool folderWritable = false;
  bool folderOnline = false;
  int browseMode = kModeLocal;
  int selectedImages = 0;         // selected images, shortcuts included
  bool exifExtension = false;     // a selected image has an extension that carries EXIF
  bool exifFlag = false;          // a selected image carries EXIF data
  bool jpegSelected = false;      // a selected image is a JPEG (voice notes live in JPEGs)
  bool reportAllowed = false;     // the file system allows reading the folder's files for a report
  // The album command's: whether the list or the tree asks, and what it has.
  bool treeFocused = false;
  bool contextPathExists = false;
  bool modelFolderKnown = false;
  int selectedFolders = 0;
  bool firstFolderIsParent = false;
};

bool CanEditDescriptions(const MetadataState& s);  // 10112, 10116-10120
bool CanEditExif(const MetadataState& s);          // 10517
bool CanReportExif(const MetadataState& s);        // 10519
bool CanEditAudioNotes(const MetadataState& s);    // 10520
bool CanAddToAlbum(const MetadataState& s);        // 10630

}  // namespace metacmd
