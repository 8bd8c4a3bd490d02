#pragma once
// Building an album from the wizard's settings: the pictures prepared by the
// picture option (converted, copied or linked), the captions, the
// thumbnails, then every page; plus the CD autorun and the package.
#include <string>
#include <vector>

#include "albumgen/AlbumGenerator.h"
#include "albumgen/AlbumSettingsModel.h"
#include "albumgen/PictureConvert.h"

namespace albumgen {

// Captions of the pictures: the items that are on, each ended by "<br>".
struct CaptionItems {
  bool index = false, fileName = false, fileSize = false, description = false, taken = false,
       camera = false;
};
std::vector<std::string> BuildCaptions(const std::vector<std::string>& sources,
                                       const CaptionItems& items, const AlbumTexts& texts,
                                       const std::vector<std::string>& prepared = {},
                                       const std::string& folder = {});

// "1.5 KB"-style size text of the caption: bytes up to 1023, then KB, MB, GB.
std::string SizeText(int64_t bytes, const AlbumTexts& texts);

// Whether a path's extension is one a browser shows as it is (.jpg, .jpeg, .gif).
bool IsWebPicture(const std::string& path);

class AlbumBuilder {
 public:
  AlbumBuilder(const AlbumSettingsModel& model, AlbumResources res)
      : model_(model), res_(std::move(res)) {}

  // Prepares the pictures and writes every page into `folder` (ending with
  // a separator). False on a failure or a cancel, with what was made
  // deleted.
  bool Build(const std::vector<std::string>& sources, const std::string& folder,
             AlbumProgress* progress, const PictureMessage& message);
  // The start page's file name as written.
  std::string StartPageName() const;

 private:
  const AlbumSettingsModel& model_;
  AlbumResources res_;
  std::string startPage_;
};

// autorun.inf in `folder` opening the start page (a CD's autorun). When
// `libraryFolder` holds an "autoload.exe", it is copied into `folder`
// (replacing one there) and the autorun opens the start page through it.
// False when the copy or the file fails.
bool WriteAutorun(const std::string& folder, const std::string& startPage, const std::string& libraryFolder);

}  // namespace albumgen
