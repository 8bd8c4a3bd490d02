#pragma once
// CAlbumGenerator: every page of a web album written into the album folder
// once the pictures and thumbnails are prepared: the frames start page, the
// thumbnail pages, one page per picture, the sound page and the navigator
// pictures. Also the helpers the wizard shares: unique file names, the
// navigation lists and the thumbnail layout fit.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "albumgen/AlbumPageWriter.h"
#include "platform/WinTypes.h"

namespace albumgen {

// What the album's resource library gives the generator.
struct AlbumResources {
  AlbumTexts text;
  std::function<std::vector<uint8_t>(unsigned id)> data;  // raw data entries
  std::string productKey = "VMB";
  std::string versionKey = "1.0";
  HINSTANCE library = nullptr;  // the resource library itself, for its dialogs
};

// The progress the generator reports; the wizard's progress dialog.
class AlbumProgress {
 public:
  virtual ~AlbumProgress() = default;
  virtual void SetText(const std::string& text) = 0;
  // The picture being worked on.
  virtual void SetItem(const std::string& path) { (void)path; }
  virtual void Step(int n) = 0;
  virtual bool IsCancelled() = 0;
};

struct AlbumBand {
  bool on = false;
  AlbumBackground bg;  // texture: the source file name, or empty for the built-in one
};

// What the six settings pages hand to the generator.
struct AlbumSettings {
  bool slideShow = false;
  bool unixNames = false;
  std::string indexName = "index.html";
  bool useHeader = false;
  AlbumCaption header;  // texts[0] is the header text
  bool useFooter = false;
  AlbumCaption footer;
  bool useMusic = false;
  std::string music;  // the music file's path
  int screenWidth = 800;
  int screenHeight = 600;
  bool autoLoad = false;
  int seconds = 5;
  int columns = 4;
  int rows = 4;
  int frameStyle = 0;
  int thumbAlign = 1;
  float share = 0.5f;
  bool imagePages = true;
  bool fitToScreen = false;
  bool linkSources = false;  // pages refer to the source files themselves
  bool imageCaptions = false;
  AlbumCaption imageFont;
  int imageAlign = 1;
  bool thumbCaptions = false;
  AlbumCaption thumbFont;
  bool captionsBeside = false;
  AlbumBand headerBg, footerBg, imageBg, thumbBg;
  int thumbNavigator = 0;  // 0 picture, 1 text, 2 numbered
  int imageNavigator = 0;
};

// The cell share of a caption beside a picture, or 0.5; updates the sizes or
// counts the layout page asks for. -1 when nothing can be computed.
struct ThumbnailLayout {
  int width = 0, height = 0, columns = 0, rows = 0;
};
float FitThumbnailLayout(ThumbnailLayout& layout, int screenWidth, int screenHeight,
                         bool captions, bool captionsBeside, int captionWidth, bool sideFrame);

// A name for `source` (a file name or path) with `extension` in `folder` (the
// source's own folder when empty) that no file has yet: "name_1.ext",
// "name_2.ext", ...; with `unixNames` lower case without blanks. False when
// the resulting path is too long (the name is set all the same).
bool MakeUniqueFileName(const std::string& source, std::string& out, const std::string& folder,
                        const std::string& extension, bool unixNames);

// True for a page name that is a plain file name, so that the page lands in
// the album folder: not empty, not hidden (no leading dot, so neither "."
// nor ".."), no '/' and no '\\' (a folder separator in settings written on
// another system).
bool IsPlainPageName(const std::string& name);

// The navigation list of page j (from 0) of `pages`; appended to `links`.
void MakeNavigationLinks(const std::vector<std::string>& pages, const std::string& up, int style,
                         int j, std::vector<std::string>& links);

class CAlbumGenerator {
 public:
  explicit CAlbumGenerator(AlbumResources res) : res_(std::move(res)) {}

  void SetSettings(AlbumSettings s) { s_ = std::move(s); }
  const AlbumSettings& Settings() const { return s_; }
  // Folder ending with a separator.
  void SetAlbumFolder(std::string folder) { folder_ = std::move(folder); }
  const std::string& AlbumFolder() const { return folder_; }
  // The start page's file name as written.
  std::string StartPageName() const;

  // Names (in the album folder) or full paths (linked sources) of the
  // prepared pictures, the thumbnails' names, and the captions.
  std::vector<std::string> pictures, thumbnails, imageCaptions, thumbCaptions;

  // Copies the music and the textures into the album folder; the files it
  // made are remembered for a cancel. False when a copy fails.
  bool HandOver();
  // Writes every page. 1 on success, 0 on failure or cancel (what was made
  // is then deleted, the start page and the sound page excepted). A start
  // page name that is not a plain file name is refused (0) before anything
  // is written. A page that cannot be written ends the album there: the
  // pages after it would link to it.
  int Generate(AlbumProgress* progress);
  // The name of the page that could not be written when Generate failed for
  // it; empty otherwise.
  const std::string& FailedPage() const { return failedPage_; }

  // Reads a picture's size for pages fitted to the screen.
  void SetSizeReader(CAlbumPageWriter::SizeReader r) { sizeReader_ = std::move(r); }
  // Files the hand-over made (textures, the music copy).
  const std::vector<std::string>& HandedOverFiles() const { return handed_; }

 private:
  int BuildThumbnailPages(AlbumProgress* p);
  int BuildImagePages(AlbumProgress* p, const std::vector<std::string>& thumbPages,
                      std::vector<std::string> imagePages, const std::string& thumbNavigator);
  std::vector<std::string> MakePageNames(const std::string& prefix, int count) const;
  std::string WriteSoundPage();
  bool WriteFramesPage(const std::string& sound, const std::string& first,
                       const std::string& second);
  // Writes a built page as `name` in the album folder; false (and the name
  // kept for FailedPage) when it cannot be written.
  bool SavePage(const CAlbumPageWriter& w, const std::string& name);
  // Ends a failed run: what was made is deleted as for a cancel.
  int Fail(const std::vector<std::string>& more);
  bool WriteData(unsigned id, const std::string& name);
  CAlbumPageWriter NewWriter() const;
  AlbumFooterInfo Footer(bool withText) const;
  void DeleteNames(const std::vector<std::string>& names) const;
  void Cleanup(const std::vector<std::string>& more) const;

  AlbumResources res_;
  AlbumSettings s_;
  std::string folder_;
  std::vector<std::string> handed_;
  std::string failedPage_;
  CAlbumPageWriter::SizeReader sizeReader_;
};

}  // namespace albumgen
