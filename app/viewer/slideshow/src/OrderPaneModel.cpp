/*
 * Holds the slides of a slideshow in order, plus the strip of music sections that runs under them,
 * and moves both to and from package files. Slides and strip are matched by index, so a change in
 * slide order or count has to be repeated in m_music. Added files pass through AddFile into a
 * batch, and InsertBatch puts the batch in the list, builds previews and shifts the strip. Loading
 * and saving convert slides and strip to the package's own arrays. m_bModified decides whether the
 * user is asked to save before slides are dropped.
 */
#include "slideshow/OrderPaneModel.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "appcore/FileKinds.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Paths.h"
#include "vmbDesc/CvmbDescList.h"

namespace slideshow {

namespace fs = std::filesystem;

namespace {

bool IsFile(const std::string& path) {
  std::error_code ec;
  // The error_code overload makes a path that cannot be examined count as no file instead of
  // throwing.
  return !path.empty() && fs::is_regular_file(path, ec);
}

void ToBuffer(const std::string& text, char (&buffer)[SLIDE_TEXT_SIZE]) {
  // One byte is held back for the terminator, and the cut falls between UTF-8 characters. The
  // whole buffer is zeroed first, so no stray bytes follow a short text.
  const std::string cut = CutUtf8(text, SLIDE_TEXT_SIZE - 1);
  std::memset(buffer, 0, sizeof buffer);
  std::memcpy(buffer, cut.data(), cut.size());
}

// The bounded length keeps the read inside the array even when a stored text has no terminator.
std::string FromBuffer(const char (&buffer)[SLIDE_TEXT_SIZE]) { return {buffer, strnlen(buffer, SLIDE_TEXT_SIZE - 1)}; }

// The name of a path after its last separator.
std::string NameOf(const std::string& path) { return std::string(platform::PathName(path)); }

// A sound file name taken from a picture's EXIF data: a bare name beside
// the picture, never one that leads into another folder.
bool IsBareSoundName(const std::string& name) {
  // The explicit length 3 puts the NUL byte into the searched set; without it the literal would
  // end at the backslash.
  return !name.empty() && name[0] != ' ' && name != "." && name != ".." &&
         name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// The descriptions of the folder of the file being added, read again only
// when the folder changes.
class FolderDescriptions {
 public:
  // Returns false and leaves text as it was when the folder has no readable descriptions, the file
  // has no entry, or the entry is empty.
  bool Find(const std::string& path, std::string& text) {
    const std::string folder = platform::AddTrailingSeparator(platform::PathFolder(path));
    // m_folder is set only after a successful read. A failed read leaves m_loaded false, so the
    // next file of that folder tries again rather than matching a stale list.
    if (!m_loaded || folder != m_folder) {
      m_list.fnRemoveAll();
      m_list.fnSetPath(folder.c_str());
      try {
        m_loaded = m_list.fnSerialize(1, DESCLIST_BOTH) != 0;
      } catch (const CvmbDescFileError&) {
        m_loaded = false;
      }
      if (m_loaded) m_folder = folder;
    }
    if (!m_loaded) return false;
    const int i = m_list.fnFindItem(NameOf(path).c_str(), 1);
    CvmbDescItem* item = i >= 0 ? m_list.fnGetAt(i, 1) : nullptr;
    if (!item || item->fnItemTextIsEmpty()) return false;
    item->fnGetItemText(text);
    return true;
  }

 private:
  CvmbDescList m_list;
  std::string m_folder;
  bool m_loaded = false;
};

}  // namespace

// --- Construction and state ---------------------------------------------------

COrderPaneModel::COrderPaneModel(COrderPaneHost& host) : m_host(host) {
  // The music cells take their width from the thumbnails; SetThumbnailSize repeats this call when
  // that width changes.
  m_music.SetCellLayout(m_nThumbWidth, kMusicCellGap);
}

void COrderPaneModel::SetFocus(int focused, int anchor) {
  // An index outside the list becomes -1, which stands for no slide. With 3 slides, 2 is kept and
  // 3 turns into -1.
  const int n = GetSlideCount();
  m_nFocused = focused >= 0 && focused < n ? focused : -1;
  m_nAnchor = anchor >= 0 && anchor < n ? anchor : -1;
}

// --- The slide list -------------------------------------------------------------

int COrderPaneModel::InsertSlides(const std::vector<SLIDEENTRY>& records, int position) {
  // A position equal to the slide count appends. On refusal nothing changes and 0 is returned.
  // Only the slides are inserted here: callers shift m_music themselves, after this call has
  // succeeded.
  if (records.empty() || position < 0 || position > GetSlideCount()) return 0;
  m_slides.insert(m_slides.begin() + position, records.begin(), records.end());
  m_nSelectedCount = int(records.size());
  m_bModified = 1;
  return 1;
}

int COrderPaneModel::GetSelectedCount() const {
  // Counts the flags afresh instead of relying on m_nSelectedCount, which is only as recent as the
  // last call that set it.
  return int(std::count_if(m_slides.begin(), m_slides.end(), [](const SLIDEENTRY& s) { return s.bSelected != 0; }));
}

void COrderPaneModel::DeleteSelected() {
  // Survivors are moved into a new vector in their old order, while the image of each deleted
  // slide is freed and its place in the music strip removed.
  m_nSelectedCount = GetSelectedCount();
  if (m_nSelectedCount == 0) return;
  std::vector<SLIDEENTRY> kept;
  kept.reserve(m_slides.size() - size_t(m_nSelectedCount));
  int removed = 0;
  for (int i = 0; i < GetSlideCount(); ++i) {
    SLIDEENTRY& slide = m_slides[size_t(i)];
    if (slide.bSelected) {
      // The strip shrinks with each removal, so later indexes are corrected. Deleting slides 1 and
      // 3 calls RemoveSlide(1), then RemoveSlide(3 - 1 = 2).
      m_music.RemoveSlide(i - removed);
      slide.FreeImage();
      ++removed;
    } else {
      kept.push_back(std::move(slide));
    }
  }
  m_slides = std::move(kept);
  m_nSelectedCount = 0;
  // Nothing is selected any more, so this clears both focus and anchor.
  SyncFocusToSelection();
  m_bModified = 1;
}

void COrderPaneModel::MoveSelected(const std::vector<int>& indexes, int position) {
  // The indexes must be in range and strictly ascending, and position counts in the order before
  // the move. Moving {1, 3} to position 4 of five slides gives 0, 2, 1, 3, 4: unmoved slides
  // before the position, then the moved ones, then the rest.
  const int n = GetSlideCount();
  std::vector<bool> moving(size_t(n), false);
  std::vector<unsigned> flags;
  for (size_t k = 0; k < indexes.size(); ++k) {
    const int index = indexes[k];
    // A bad, repeated or descending index ends the call here, before slides or music have been
    // touched.
    if (index < 0 || index >= n || moving[size_t(index)] || (k > 0 && index <= indexes[k - 1])) return;
    moving[size_t(index)] = true;
  }
  if (indexes.empty()) return;
  position = std::clamp(position, 0, n);
  for (size_t k = 0; k < indexes.size(); ++k) {
    // k slides have already left the strip, so the index drops by k. The music flag has to be read
    // before RemoveSlide discards it; it is given back when the slide is put in at its new place.
    const int now = indexes[k] - int(k);
    flags.push_back(unsigned(m_music.GetMusicFlag(now)));
    m_music.RemoveSlide(now);
  }
  std::vector<SLIDEENTRY> order;
  order.reserve(size_t(n));
  for (int i = 0; i < position; ++i)
    if (!moving[size_t(i)]) order.push_back(std::move(m_slides[size_t(i)]));
  int newFocus = -1;
  for (size_t k = 0; k < indexes.size(); ++k) {
    // The size of the new order so far is the slide's new index, and the strip has already
    // regained the slides moved before it, so the same index fits both.
    const int at = int(order.size());
    if (newFocus < 0 && indexes[k] == m_nFocused) newFocus = at;
    order.push_back(std::move(m_slides[size_t(indexes[k])]));
    m_music.InsertSlides(true, at, 1, flags[k]);
  }
  for (int i = position; i < n; ++i)
    if (!moving[size_t(i)]) order.push_back(std::move(m_slides[size_t(i)]));
  m_slides = std::move(order);
  // Focus follows the focused slide only if that slide was among those moved.
  if (newFocus >= 0) m_nFocused = newFocus;
  m_bModified = 1;
}

void COrderPaneModel::DuplicateSelected() {
  std::vector<SLIDEENTRY> copies;
  for (SLIDEENTRY& slide : m_slides)
    if (slide.bSelected) {
      // The copy is taken before the flag is cleared, so the copies end up selected and the
      // originals do not.
      copies.push_back(slide);
      slide.bSelected = 0;
    }
  if (copies.empty()) return;
  const int oldCount = GetSlideCount();
  if (!InsertSlides(copies, oldCount)) return;
  BuildPreviews(kTextBuildingPreviews, copies.size() > 1);
  // The copies stand at the end of the list, so the strip is extended there by the same number of
  // slides.
  m_music.InsertSlides(true, oldCount, int(copies.size()), 1);
}

int COrderPaneModel::SyncFocusToSelection() {
  // Focus and anchor go to the selected slide when there is exactly one; with none or several,
  // both become -1.
  int only = -1;
  int count = 0;
  for (int i = 0; i < GetSlideCount(); ++i)
    if (m_slides[size_t(i)].bSelected) {
      only = i;
      ++count;
    }
  m_nFocused = m_nAnchor = count == 1 ? only : -1;
  return m_nFocused;
}

void COrderPaneModel::SelectAll() {
  for (SLIDEENTRY& slide : m_slides) slide.bSelected = 1;
  m_nSelectedCount = GetSlideCount();
}

// --- Thumbnails -------------------------------------------------------------------

void COrderPaneModel::SetThumbnailSize(int width, int height) {
  // If either side exceeds the limit, both are set to it, giving a square thumbnail rather than
  // one scaled in proportion.
  if (width > kMaxThumbnailSize || height > kMaxThumbnailSize) width = height = kMaxThumbnailSize;
  m_nThumbWidth = std::max(width, 1);
  m_nThumbHeight = std::max(height, 1);
  // Preview sizes derive from the thumbnail size, so the new size must be stored before the
  // previews are rebuilt.
  BuildPreviews(kTextResizingPreviews, true);
  m_music.SetCellLayout(m_nThumbWidth, kMusicCellGap);
}

void COrderPaneModel::GetPreviewSize(int& width, int& height) const {
  // The margin comes from the width alone, is at least 5 and is taken off both sides. A width of
  // 110 gives a margin of 10 and a preview width of 90; a width of 44 would give 4, so 5 is used
  // and 34 remains.
  const int margin = std::max(m_nThumbWidth / 11, 5);
  width = m_nThumbWidth - 2 * margin;
  height = m_nThumbHeight - 2 * margin;
}

// --- Resetting --------------------------------------------------------------------

int COrderPaneModel::Reset() {
  m_settings.fnGetDefault();
  if (m_slides.empty()) return 1;
  if (m_bModified) {
    const int answer = m_host.Ask(kMsgSaveChanges, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return 0;
    // A save the user asked for that did not happen keeps everything.
    if (answer == IDYES && !OnSave()) return 0;
    m_bModified = 0;
  }
  // Selecting everything first lets DeleteSelected free the image of each slide and clear the
  // strip slide by slide.
  SelectAll();
  DeleteSelected();
  m_nFocused = m_nAnchor = -1;
  m_nSelectedCount = 0;
  m_slides.clear();
  // DeleteSelected has just set the flag again, so it is cleared a second time; otherwise an empty
  // slideshow would count as changed.
  m_bModified = 0;
  m_strPackagePath.clear();
  m_music.RemoveAll();
  return 1;
}

int COrderPaneModel::QuerySaveChanges() {
  // Returns 1 when the caller may go on and 0 when the user cancelled or the save did not succeed.
  // Answering no also clears m_bModified, so the same changes are not asked about again.
  if (m_slides.empty() || !m_bModified) return 1;
  const int answer = m_host.Ask(kMsgSaveChanges, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) return 0;
  if (answer == IDYES && !OnSave()) return 0;
  m_bModified = 0;
  return 1;
}

bool COrderPaneModel::OnClosePane() {
  m_bSaveCancelled = 0;
  if (m_bModified) {
    const int answer = m_host.Ask(kMsgSaveChanges, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return false;
    if (answer == IDYES && !OnSave()) return false;
    m_bModified = 0;
  }
  // By now the changes are saved or given up and m_bModified is 0. The pane closes only if OnNew
  // agrees as well.
  return OnNew() != 0;
}

// --- Packages ---------------------------------------------------------------------

void COrderPaneModel::FillFromItem(SLIDEENTRY& slide, const CSliderItem& item) const {
  slide.strPath = FromBuffer(item.m_szPath);
  slide.strTip = slide.strPath;
  slide.nKind = item.m_nKind;
  // The blank flag is not stored in the package; it is derived from the kind.
  slide.bBlank = item.m_nKind == kSlideBlank ? 1 : 0;
  slide.nRotation = item.m_nRotation;
  slide.nDuration = item.m_nDuration;
  slide.nNarrationSource = item.m_nNarrationSource;
  slide.strNarration = FromBuffer(item.m_szNarration);
  slide.bNarration = item.m_bNarration;
  slide.nExtra = item.m_nExtra;
  slide.strCaption = FromBuffer(item.m_szCaption);
}

void COrderPaneModel::BuildSliderArray(CSliderArray& out) const {
  // Items are appended in slide order, so out should arrive empty. Selection, tip and availability
  // are not written.
  for (const SLIDEENTRY& slide : m_slides) {
    CSliderItem item;
    ToBuffer(slide.strPath, item.m_szPath);
    ToBuffer(slide.strCaption, item.m_szCaption);  // the first 259 bytes, whole characters
    item.m_nKind = slide.nKind;
    item.m_nRotation = slide.nRotation;
    item.m_nDuration = slide.nDuration;
    item.m_nNarrationSource = slide.nNarrationSource;
    ToBuffer(slide.strNarration, item.m_szNarration);
    item.m_bNarration = slide.bNarration;
    item.m_nExtra = slide.nExtra;
    out.fnAdd(item);
  }
}

void COrderPaneModel::MusicToAudioSections(const CMusicSectionStrip& music, CSSAudioSectionArray& out) {
  // Old contents of out are deleted first. The new objects are handed over as raw pointers to the
  // section and to out, and are not deleted here.
  out.DeleteContents();
  for (const MUSICSECTION& s : music.Sections()) {
    auto* section = new CSSAudioSection;
    for (const std::string& file : s.music) section->AddMusic(file);
    section->m_nFadeTime = 3000;
    for (int slide = s.first; slide <= s.last; ++slide) {
      auto* data = new CBgSlideData;
      // Strip flags count from the section's first slide, and their sense is the reverse of the
      // package's: a flag of 0 is written as muted. In a section covering slides 4 to 6, slide 5
      // uses flags[1].
      data->Init(slide, s.flags[size_t(slide - s.first)] == 0 ? 1 : 0);
      section->AddBgSlideData(data);
    }
    out.Add(section);
  }
}

void COrderPaneModel::AudioSectionsToMusic(const CSSAudioSectionArray& sections, CMusicSectionStrip& music,
                                           bool clear, int slideCount) {
  if (clear) music.RemoveAll();
  for (int i = 0; i < sections.GetSize(); ++i) {
    const CSSAudioSection* section = sections.GetAt(i);
    if (!section || section->GetBgSlideDataCount() == 0) continue;
    // Only the first entry's slide number is read; the others are taken to follow it one by one. A
    // section without entries, or one starting outside the slides, is dropped.
    const int first = section->GetBgSlideData(0)->m_nSlide;
    if (first < 0 || first >= slideCount) continue;
    // Cuts a section that runs past the last slide. One starting at slide 6 with 5 entries, in a
    // show of 8 slides, keeps min(5, 2) = 2 and covers slides 6 to 7.
    const int count = std::min(section->GetBgSlideDataCount(), slideCount - first);
    std::vector<unsigned> flags;
    for (int k = 0; k < count; ++k) flags.push_back(section->GetBgSlideData(k)->m_bMuted == 0 ? 1u : 0u);
    music.AddSectionEx(first, first + count - 1, section->GetAudioFilename(), flags, false);
  }
}

void COrderPaneModel::LoadSlideFile(const std::string& path) {
  std::string local;
  bool madeLocal = false;
  if (IsFile(path)) {
    local = path;
  } else if (m_host.MakeLocal(path, local)) {
    madeLocal = true;
  } else {
    m_host.ShowMessage(kMsgCannotMakeLocal, path);
    return;
  }
  // The package is read into local arrays, so a failed read leaves the current slides, music and
  // settings in place.
  CSliderArray items;
  CSliderData settings;
  CSSAudioSectionArray sections;
  if (vmbLoadSlideFile(local.c_str(), &items, &settings, &sections)) {
    // The path must be set before BuildPreviews runs, because LocateMissingFile looks for missing
    // media beside the package.
    m_strPackagePath = local;
    AudioSectionsToMusic(sections, m_music, true, items.fnGetSize());
    m_host.AddRecentPackage(local);
    m_slides.clear();
    m_slides.resize(size_t(items.fnGetSize()));
    for (int i = 0; i < items.fnGetSize(); ++i) FillFromItem(m_slides[size_t(i)], *items.fnGetAt(i));
    m_settings = settings;
    m_nFocused = m_nAnchor = -1;
    m_nSelectedCount = 0;
    if (!m_slides.empty()) BuildPreviews(kTextLoadingPreviews, true);
  } else {
    // The next save must not write over a file that could not be read.
    m_strPackagePath.clear();
    m_host.ShowMessage(kMsgCannotReadPackage, path);
  }
  // The local copy is released after success and failure alike, but only if it was made here, and
  // under its original path.
  if (madeLocal) m_host.ReleaseLocal(path);
}

bool COrderPaneModel::OnSave() {
  // An empty slideshow counts as saved: nothing is written and m_bModified keeps its value.
  if (m_slides.empty()) return true;
  // A name is asked for when there is none yet, or when the package file is no longer on disk.
  // Cancelling is recorded in m_bSaveCancelled, which tells it apart from a failed write.
  if (m_strPackagePath.empty() || !IsFile(m_strPackagePath)) {
    std::string name;
    if (!m_host.ChooseSaveName(name)) {
      m_bSaveCancelled = 1;
      return false;
    }
    if (name.find(".kes") == std::string::npos) name += ".kes";
    m_strPackagePath = name;
    m_host.AddRecentPackage(name);
  }
  if (!SaveSlideFile(m_strPackagePath)) return false;
  m_bModified = 0;
  return true;
}

void COrderPaneModel::OnSaveAs() {
  // An empty path forces OnSave to ask for a name. Setting m_bModified to 1 makes it a signal:
  // only a completed save clears it, so if it is still set afterwards, the old path and flag are
  // put back.
  const std::string path = m_strPackagePath;
  const int modified = m_bModified;
  m_strPackagePath.clear();
  m_bModified = 1;
  OnSave();
  if (m_bModified) {
    m_strPackagePath = path;
    m_bModified = modified;
  }
}

int COrderPaneModel::SaveSlideFile(const std::string& path) {
  CSliderArray items;
  BuildSliderArray(items);
  CSSAudioSectionArray sections;
  MusicToAudioSections(m_music, sections);
  if (!vmbSaveSlideFile(path.c_str(), &items, &m_settings, &sections)) {
    m_host.ShowMessage(kMsgCannotSavePackage, path);
    return 0;
  }
  return 1;
}

// --- Previews and missing files -------------------------------------------------

int COrderPaneModel::MediaKind(const std::string& path) {
  // Gives the slide kind for an existing picture, video or sound, and -1 for a missing file or one
  // of another kind.
  if (!IsFile(path)) return -1;
  DWORD flags = 0;
  switch (m_host.FileKind(path, &flags)) {
    case appcore::FILEKIND_IMAGE: return kSlidePicture;
    case appcore::FILEKIND_VIDEO: return kSlideVideo;
    case appcore::FILEKIND_AUDIO: return kSlideAudio;
    default: return -1;
  }
}

void COrderPaneModel::BuildPreviews(UINT textId, bool show) {
  if (m_slides.empty()) return;
  // Goes over the whole list, not just new slides. The loop holds a reference into m_slides, so
  // nothing it calls may add or remove slides.
  m_bBuildingPreviews = 1;
  m_host.ProgressBegin(textId, GetSlideCount(), show);
  int width, height;
  GetPreviewSize(width, height);
  std::vector<CRelocation> relocations;
  bool cancelled = false;
  for (int i = 0; i < GetSlideCount(); ++i) {
    SLIDEENTRY& slide = m_slides[size_t(i)];
    // Each round either settles the slide or gives it a new existing file,
    // whose next round settles it; a bound keeps a host that answers
    // oddly from looping.
    for (int round = 0; round < 4; ++round) {
      slide.bUnavailable = 0;
      if (slide.nKind == kSlideAudio && m_host.TakeAudioIcon(slide)) break;
      if (m_host.MakePreview(slide, width, height)) break;
      slide.bUnavailable = 1;
      // A blank slide (or a folder dropped as one) has no file to look for.
      if (slide.nKind == kSlideBlank || IsFile(slide.strPath) || cancelled || round == 3) break;
      bool relocated = false;
      // Replacements found for earlier slides are tried on this path, newest first, so one answer
      // by the user can serve other files that moved too. A candidate counts only if it exists and
      // is a media file.
      for (int r = int(relocations.size()) - 1; r >= 0 && !relocated; --r) {
        std::string candidate;
        if (!RelocatePath(relocations, r, slide.strPath, candidate)) continue;
        const int kind = MediaKind(candidate);
        if (kind < 0) continue;
        slide.nKind = kind;
        slide.strPath = slide.strTip = candidate;
        relocated = true;
      }
      if (relocated) continue;
      // The building flag is lowered while the user may be asked for a file, and raised again
      // before the loop goes on.
      m_bBuildingPreviews = 0;
      std::string path = slide.strPath;
      const int located = LocateMissingFile(i, path);
      m_bBuildingPreviews = 1;
      if (located == 1) {
        // The pair needs the old path, so it must be recorded before strPath is overwritten.
        relocations.push_back({slide.strPath, path});
        slide.strPath = slide.strTip = path;
        continue;
      }
      if (located < 0) cancelled = true;
      break;
    }
    m_host.ProgressStep();
  }
  m_bBuildingPreviews = 0;
  m_host.ProgressEnd();
}

int COrderPaneModel::LocateMissingFile(int index, std::string& path) {
  SLIDEENTRY& slide = m_slides[size_t(index)];
  // Returns 1 with the new path, 0 to leave this slide unavailable, or -1 when the user cancels. A
  // file of the same name beside the package is taken without asking. On success the slide's kind
  // is set here, but its path is left for the caller, which still needs the old one.
  if (!m_strPackagePath.empty()) {
    const std::string beside =
        platform::JoinPath(platform::PathFolder(m_strPackagePath), NameOf(path));
    const int kind = MediaKind(beside);
    if (kind >= 0) {
      slide.nKind = kind;
      path = beside;
      return 1;
    }
  }
  std::string chosen = path;
  const int answer = m_host.LocateFile(chosen);
  if (answer == IDOK) {
    // Only a picture, video or audio file is taken.
    const int kind = MediaKind(chosen);
    if (kind < 0) return 0;
    slide.nKind = kind;
    path = chosen;
    return 1;
  }
  return answer == IDCANCEL ? -1 : 0;
}

// --- Adding files -------------------------------------------------------------------

struct COrderPaneModel::AddPass {
  int position = 0;           // where the next batch goes
  // Counts slides still waiting in the batch too, as AddFile raises it when it queues one.
  int inserted = 0;           // slides inserted in all, package slides included
  bool haveAudio = false;
  // Sound files are gathered here and laid under the slides once the whole selection has been
  // handled.
  std::vector<std::string> music;
  FolderDescriptions descriptions;
};

void COrderPaneModel::InsertBatch(AddPass& pass, std::vector<SLIDEENTRY>& batch, bool progressShown) {
  if (batch.empty()) return;
  const int count = int(batch.size());
  // The slides must be in the list before BuildPreviews, which works on the list. The position
  // then moves past them so the next batch follows. The batch is emptied even if the insertion is
  // refused.
  if (InsertSlides(batch, pass.position)) {
    BuildPreviews(kTextBuildingPreviews, progressShown);
    // The sections move with every batch, so that music after the
    // insertion stays on its own slides.
    m_music.InsertSlides(true, pass.position, count, 1);
    pass.position += count;
  }
  batch.clear();
}

void COrderPaneModel::LookUpNarration(SLIDEENTRY& slide) {
  // The first source that answers wins: a found audio note, then sound inside the picture's EXIF
  // data, then a related sound file named by the picture. For EXIF sound strNarration stays empty,
  // since the picture itself is the source.
  std::string found;
  if (m_host.FindAudioNote(slide.strPath, found)) {
    slide.nDuration = kDurationNarration;
    slide.nNarrationSource = kNarrationFile;
    slide.strNarration = found;
    slide.bNarration = 1;
  } else if (m_host.HasExifAudio(slide.strPath)) {
    slide.nDuration = kDurationNarration;
    slide.nNarrationSource = kNarrationExif;
    slide.bNarration = 1;
  } else if (m_host.RelatedAudioName(slide.strPath, found) && IsBareSoundName(found)) {
    slide.nDuration = kDurationNarration;
    slide.nNarrationSource = kNarrationFile;
    // The related name carries no folder, so it is joined to the picture's own; IsBareSoundName
    // has already ruled out separators.
    slide.strNarration = platform::JoinPath(platform::PathFolder(slide.strPath), found);
    slide.bNarration = 1;
  }
}

namespace {

bool SkippedKind(DWORD flags) {
  return (flags & (appcore::FILEKIND_F_EDITOR_OBJECT | appcore::FILEKIND_F_RAW)) != 0;
}

void TakeCaption(FolderDescriptions& descriptions, SLIDEENTRY& slide, const std::string& path) {
  std::string text;
  if (descriptions.Find(path, text)) slide.strCaption = CutUtf8(text, kCaptionBytes);
}

}  // namespace

bool COrderPaneModel::AddFile(AddPass& pass, std::vector<SLIDEENTRY>& batch, const std::string& path, int kind,
                              DWORD flags, bool folderSlides) {
  // Returns false only for a file that cannot become a slide, music or a package here. Sounds are
  // only collected and packages are inserted at once; the rest is queued in the batch. The new
  // record is selected, so added slides arrive selected.
  SLIDEENTRY record;
  record.strPath = record.strTip = path;
  record.bSelected = 1;
  if (kind == appcore::FILEKIND_IMAGE) {
    record.nKind = kSlidePicture;
    LookUpNarration(record);
  } else if (kind == appcore::FILEKIND_VIDEO) {
    record.nKind = kSlideVideo;
  } else if (kind == appcore::FILEKIND_AUDIO) {
    pass.music.push_back(path);
    pass.haveAudio = true;
    return true;
  } else if (flags & appcore::FILEKIND_F_SLIDESHOW) {
    // Queued slides go in before the package to keep the order of the files. With position 2, two
    // queued pictures and a package of 3 slides, the pictures take 2 and 3, the package 4 to 6,
    // and position ends at 7.
    InsertBatch(pass, batch, true);
    const int b = InsertPackage(path, pass.position);
    pass.position += b;
    pass.inserted += b;
    return true;
  } else if (!folderSlides || kind != appcore::FILEKIND_FOLDER) {
    return false;  // not a slide here
  }
  // (A folder stays a kind-3 record, which the preview pass marks unavailable.)
  TakeCaption(pass.descriptions, record, path);
  batch.push_back(std::move(record));
  ++pass.inserted;
  return true;
}

void COrderPaneModel::AddBrowserSelection(const std::vector<std::string>& selection, int position) {
  if (selection.empty() || position < 0 || position > GetSlideCount()) return;
  AddPass pass;
  pass.position = position;
  const int musicStartAtFirst = position;
  std::vector<SLIDEENTRY> batch;
  for (const std::string& item : selection) {
    DWORD flags = 0;
    int kind = m_host.FileKind(item, &flags);
    if (SkippedKind(flags)) continue;
    std::string path;
    if (flags & appcore::FILEKIND_F_SHORTCUT) {
      if (!m_host.ShortcutTarget(item, path)) continue;
      // Kind and flags are read again, since those of the shortcut say nothing about its target.
      kind = m_host.FileKind(path, &flags);
    } else if (!m_host.MakeLocal(item, path)) {
      continue;
    }
    // Tested on the resolved path, so a shortcut to a MIDI file is skipped as well.
    if (platform::HasExtension(path, "mid") || platform::HasExtension(path, "midi")) continue;
    AddFile(pass, batch, path, kind, flags, false);
  }
  const bool several = batch.size() > 1;
  InsertBatch(pass, batch, several);
  // Without new slides the music starts on the slide before the insertion
  // point (the selected one).
  const int musicStart = pass.inserted == 0 ? std::max(musicStartAtFirst - 1, 0) : musicStartAtFirst;
  // The music spans the slides just added: two pictures and a sound added at position 3 give a
  // section over slides 3 to 4. If only sounds were added, the count is 0 and the section runs
  // from musicStart to the last slide.
  if (pass.haveAudio) AddMusicFiles(musicStartAtFirst, pass.inserted, true, musicStart, pass.music);
}

void COrderPaneModel::DropFiles(const std::vector<std::string>& files, int insertionIndex, int dropMusicCell) {
  if (files.empty() || insertionIndex < 0 || insertionIndex > GetSlideCount()) return;
  // Clearing the old selection leaves just the dropped slides selected, which SyncFocusToSelection
  // relies on below.
  for (SLIDEENTRY& slide : m_slides) slide.bSelected = 0;
  const std::string vfsTemp = m_host.VfsTempFolder();
  AddPass pass;
  pass.position = insertionIndex;
  bool refused = false;
  std::vector<SLIDEENTRY> batch;
  for (const std::string& dropped : files) {
    if (!vfsTemp.empty() && platform::IsPathInside(dropped, vfsTemp)) {
      // The message appears once per drop, however many files are refused.
      if (!refused) m_host.ShowMessage(kMsgCannotMakeLocal, dropped);
      refused = true;
      continue;
    }
    DWORD flags = 0;
    int kind = m_host.FileKind(dropped, &flags);
    if (SkippedKind(flags)) continue;
    std::string path = dropped;
    std::string target;
    // An unresolved shortcut is not skipped here: it goes on to AddFile under its own path and
    // kind.
    if ((flags & appcore::FILEKIND_F_SHORTCUT) && m_host.ShortcutTarget(dropped, target)) {
      path = target;
      kind = m_host.FileKind(path, &flags);
    }
    AddFile(pass, batch, path, kind, flags, true);
  }
  const int lastCount = int(batch.size());
  // Both values are taken before InsertBatch, which advances the position and empties the batch.
  const int at = pass.position;
  InsertBatch(pass, batch, lastCount > 1);
  if (lastCount == 1) SyncFocusToSelection();
  // Slides in the last batch carry the music. Without them it starts at the music cell dropped on,
  // or at the insertion point when that cell is negative. A sound alone dropped on cell 2 plays
  // from slide 2 to the end.
  const int musicStart = lastCount > 0 ? at : (dropMusicCell >= 0 ? dropMusicCell : at);
  if (pass.haveAudio) AddMusicFiles(at, lastCount, true, musicStart, pass.music);
}

int COrderPaneModel::InsertPackage(const std::string& path, int position) {
  CSliderArray items;
  // The package's settings are read but not applied, so the open slideshow keeps its own settings
  // and package path.
  CSliderData unused;
  CSSAudioSectionArray sections;
  if (!vmbLoadSlideFile(path.c_str(), &items, &unused, &sections)) {
    m_host.ShowMessage(kMsgCannotReadPackage, path);
    return 0;
  }
  CMusicSectionStrip theirs;
  // The package's sections are numbered from its own first slide, so they are built in a separate
  // strip and added at an offset later.
  AudioSectionsToMusic(sections, theirs, true, items.fnGetSize());
  const int b = items.fnGetSize();
  if (b == 0) return 0;
  std::vector<SLIDEENTRY> records(static_cast<size_t>(b));
  for (int i = 0; i < b; ++i) {
    FillFromItem(records[size_t(i)], *items.fnGetAt(i));
    records[size_t(i)].bSelected = 1;
  }
  if (!InsertSlides(records, position)) return 0;
  BuildPreviews(kTextBuildingPreviews, true);
  // Room for the b slides has to be made in the strip before the package's sections are placed
  // there; in the other order they would be shifted as well.
  m_music.InsertSlides(false, position, b, 1);
  m_music.AddSections(position, theirs);
  return b;
}

void COrderPaneModel::AddMusicFiles(int position, int count, bool haveAudio, int musicStart,
                                    const std::vector<std::string>& files) {
  if (haveAudio) {
    if (count <= 0) {
      // Sounds alone dropped past the last slide still get their music: it
      // starts on the last slide rather than on a slide that does not exist.
      const int first = std::min(musicStart, GetSlideCount() - 1);
      if (!m_slides.empty() && first >= 0)
        m_music.AddSection(first, GetSlideCount() - 1, files, 1, m_host.CtrlDown());
    } else {
      // The end is inclusive, hence the minus 1: start 3 and count 2 cover slides 3 and 4. The
      // slides already have their place in the strip, so none is made here.
      m_music.AddSection(musicStart, musicStart + count - 1, files, 1, m_host.CtrlDown());
    }
    m_bModified = 1;
  } else if (count > 0) {
    m_music.InsertSlides(true, position, count, 1);
  }
}

}  // namespace slideshow
