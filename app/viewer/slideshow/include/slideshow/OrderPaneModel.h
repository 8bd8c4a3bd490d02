#pragma once
// The order pane's data without its window: the slides in show order, their
// selection and focus, the music laid over them, the slideshow settings and
// the package they came from, and every operation that changes them
// (inserting, deleting, moving, duplicating, opening and saving packages,
// finding missing files, adding files from the browser or a drop).

#include <memory>
#include <string>
#include <vector>

#include "VmbSlide/VmbSlide.h"
#include "slideshow/MusicSectionStrip.h"
#include "slideshow/OrderPaneHost.h"
#include "slideshow/Relocation.h"
#include "slideshow/SlideEntry.h"

namespace slideshow {

constexpr int kDefaultThumbnailSize = 80;
constexpr int kMaxThumbnailSize = 128;
constexpr int kMusicCellGap = 18;

class COrderPaneModel {
 public:
  explicit COrderPaneModel(COrderPaneHost& host);

  // --- State ---
  int GetSlideCount() const { return int(m_slides.size()); }
  const std::vector<SLIDEENTRY>& Slides() const { return m_slides; }
  SLIDEENTRY& Slide(int i) { return m_slides[size_t(i)]; }
  int FocusedIndex() const { return m_nFocused; }
  int AnchorIndex() const { return m_nAnchor; }
  void SetFocus(int focused, int anchor);
  bool IsModified() const { return m_bModified != 0; }
  void SetModified(bool modified) { m_bModified = modified ? 1 : 0; }
  const std::string& PackagePath() const { return m_strPackagePath; }
  CSliderData& Settings() { return m_settings; }
  CMusicSectionStrip& Music() { return m_music; }
  const CMusicSectionStrip& Music() const { return m_music; }
  bool SaveCancelled() const { return m_bSaveCancelled != 0; }
  bool BuildingPreviews() const { return m_bBuildingPreviews != 0; }

  // --- The slide list ---
  // Inserts copies of the records at `position` (0 to the slide count). 1 on
  // success; 0 with nothing changed for no records or a position outside.
  int InsertSlides(const std::vector<SLIDEENTRY>& records, int position);
  void DeleteSelected();
  // Moves the slides of the ascending `indexes` to `position` (an index of
  // the list before the move), keeping them selected and in their order.
  void MoveSelected(const std::vector<int>& indexes, int position);
  void DuplicateSelected();
  int GetSelectedCount() const;
  int SyncFocusToSelection();
  void SelectAll();

  // --- Thumbnails ---
  void SetThumbnailSize(int width, int height);
  int ThumbnailWidth() const { return m_nThumbWidth; }
  int ThumbnailHeight() const { return m_nThumbHeight; }
  void GetPreviewSize(int& width, int& height) const;

  // --- Resetting and the question before it ---
  // 0 when the user cancels (or a save that the user asked for did not
  // happen); the settings are back at their defaults in every case.
  int Reset();
  int OnNew() { return Reset(); }
  // 0 when the user cancels.
  int QuerySaveChanges();
  // True when the pane may close (the caller then hides it).
  bool OnClosePane();

  // --- Packages ---
  void LoadSlideFile(const std::string& path);
  // True when the slides were written (or there is nothing to write).
  bool OnSave();
  void OnSaveAs();
  int SaveSlideFile(const std::string& path);
  void BuildSliderArray(CSliderArray& out) const;
  static void MusicToAudioSections(const CMusicSectionStrip& music, CSSAudioSectionArray& out);
  // Music of a package of `slideCount` slides: a section is cut to the
  // package's slides (the library only vouches for its first slide).
  static void AudioSectionsToMusic(const CSSAudioSectionArray& sections, CMusicSectionStrip& music, bool clear,
                                   int slideCount);

  // --- Previews and missing files ---
  void BuildPreviews(UINT textId, bool show);
  // 1 found or located (path and kind updated), 0 skipped, -1 cancelled.
  int LocateMissingFile(int index, std::string& path);

  // --- Adding files ---
  // The browser's selection (paths of its items, virtual ones included).
  void AddBrowserSelection(const std::vector<std::string>& selection, int position);
  // Files dropped at the insertion index; `dropMusicCell` is the music
  // strip's cell under the drop point (-1 for none).
  void DropFiles(const std::vector<std::string>& files, int insertionIndex, int dropMusicCell);
  int InsertPackage(const std::string& path, int position);
  void AddMusicFiles(int position, int count, bool haveAudio, int musicStart,
                     const std::vector<std::string>& files);

 private:
  struct AddPass;
  void FillFromItem(SLIDEENTRY& slide, const CSliderItem& item) const;
  void LookUpNarration(SLIDEENTRY& slide);
  int MediaKind(const std::string& path);
  void InsertBatch(AddPass& pass, std::vector<SLIDEENTRY>& batch, bool progressShown);
  // Adds one chosen or dropped file of kind `kind` (FILEKIND_*, with its
  // flags) to the pass: a picture or video as a slide of the batch, a sound
  // to the pass's music, a slideshow package's slides at the pass's place;
  // a folder becomes a slide only when `folderSlides`. False when the file
  // is none of these.
  bool AddFile(AddPass& pass, std::vector<SLIDEENTRY>& batch, const std::string& path, int kind, DWORD flags,
               bool folderSlides);

  COrderPaneHost& m_host;
  CMusicSectionStrip m_music;
  int m_nThumbWidth = kDefaultThumbnailSize;
  int m_nThumbHeight = kDefaultThumbnailSize;
  std::vector<SLIDEENTRY> m_slides;
  int m_nFocused = -1;
  int m_nAnchor = -1;
  int m_bModified = 0;
  int m_nSelectedCount = 0;
  std::string m_strPackagePath;
  CSliderData m_settings;
  int m_bBuildingPreviews = 0;
  int m_bSaveCancelled = 0;
};

}  // namespace slideshow
