/*
 * Edits picture captions and writes them back. A session holds one text per path, fetches it when
 * first needed, and on saving hands the loaded ones to SaveDescription, which tries the EXIF
 * caption and then updates the description list. Other functions save from the description bar,
 * enable its menu items, map ranks to buttons and place the bar's controls.
 */
#include "metadata/DescriptionEdit.h"

#include <sys/stat.h>

#include "res/Vmb_Res.h"
#include "VmbExif/VmbExif.h"
#include "vmbDesc/CvmbDescList.h"
#include "vmbDesc/vmbDesc.h"

namespace metadata {

namespace {

// Makes a read-only file writable when the user agrees; true when the file
// may be written.
bool MayWrite(const std::string& path, const AskMakeWritable& ask) {
  struct stat st {};
  // A file that cannot be examined passes too, which leaves the error to the write itself.
  if (::stat(path.c_str(), &st) != 0 || (st.st_mode & S_IWUSR)) return true;
  const size_t slash = path.rfind('/');
  if (!ask || !ask(slash == std::string::npos ? path : path.substr(slash + 1))) return false;
  return ::chmod(path.c_str(), st.st_mode | S_IWUSR) == 0;
}

}  // namespace

ExifDescriptionResult WriteExifDescription(const std::string& path, const std::string& text,
                                           const AskMakeWritable& ask) {
  CVmbExifObj exif;
  if (!exif.fnIsExifExist(path.c_str(), 0)) return ExifDescriptionResult::NoExif;
  if (!MayWrite(path, ask)) return ExifDescriptionResult::Refused;
  // Every place the file keeps a caption (EXIF, XMP, IPTC) takes the
  // text, so that no program shows an older one.
  if (!exif.fnSetInfo_Description(text)) return ExifDescriptionResult::Failed;
  return exif.fnSaveFile() ? ExifDescriptionResult::Written : ExifDescriptionResult::Failed;
}

BarSaveResult SaveBarDescription(HINSTANCE host, const std::string& path, const std::string& text,
                                 const AskMakeWritable& ask) {
  if (VmbExif_IsFileWithExifExtension(path.c_str())) {
    CVmbExifObj exif;
    // The read-only question is asked here just for a file that already holds EXIF data.
    if (exif.fnIsExifExist(path.c_str(), 0) && !MayWrite(path, ask)) return BarSaveResult::Refused;
  }
  return vmbDesc_SaveDesc(host, path.c_str(), text.c_str()) ? BarSaveResult::Saved : BarSaveResult::Failed;
}

bool IsDescriptionMenuItemEnabled(int id, const DescriptionEditFacts& f) {
  switch (id) {
    case kCmdEditUndo: return f.canUndo;
    case kCmdEditCut:
    case kCmdEditCopy:
    case kCmdEditClear: return f.hasSelection;
    case kCmdApplySelection: return f.hasSelection && f.multiFile;
    case kCmdEditPaste: return f.clipboardText;
    case kCmdEditSelectAll: return !f.allSelected;
    default: return true;
  }
}

// The list is updated whatever WriteExifDescription returns, so a picture without EXIF data still
// gets its text. The result is the index found before the update; a negative one means that an
// entry was added.
int SaveDescription(const std::string& path, const std::string& text, CvmbDescList& list,
                    const AskMakeWritable& ask) {
  const int found = list.fnFindItem(path.c_str(), 0);
  WriteExifDescription(path, text, ask);
  if (found >= 0) {
    list.fnGetAt(found, 0)->fnSetItemText(text.c_str());
  } else {
    list.fnAdd(path.c_str(), text, nullptr, DESCRANK_NONE);
  }
  return found;
}

// A start index past the end is clamped to the last path: 9 with three paths becomes 2.
CDescriptionSession::CDescriptionSession(std::vector<std::string> paths, size_t current, Fetch fetch)
    : m_paths(std::move(paths)), m_texts(m_paths.size()), m_loaded(m_paths.size(), false),
      m_index(m_paths.empty() ? 0 : std::min(current, m_paths.size() - 1)), m_fetch(std::move(fetch)) {}

void CDescriptionSession::Load(size_t i) {
  if (i >= m_paths.size() || m_loaded[i]) return;
  m_texts[i] = m_fetch ? m_fetch(m_paths[i]) : std::string();
  m_loaded[i] = true;
}

const std::string& CDescriptionSession::CurrentText() {
  Load(m_index);
  return m_texts[m_index];
}

// Marking the text as loaded keeps a later Load from replacing it with the fetched one.
void CDescriptionSession::Store(const std::string& editText) {
  if (m_paths.empty()) return;
  m_texts[m_index] = editText;
  m_loaded[m_index] = true;
}

// An index out of range changes nothing, and the edit is not stored either. Otherwise the edit is
// stored before m_index moves, or it would land on the new file.
void CDescriptionSession::GoTo(size_t index, const std::string& editText) {
  if (index >= m_paths.size()) return;
  Store(editText);
  m_index = index;
  Load(m_index);
}

void CDescriptionSession::ApplyToAll(const std::string& editText) {
  Store(editText);
  for (size_t i = 0; i < m_paths.size(); ++i) {
    m_texts[i] = editText;
    m_loaded[i] = true;
  }
}

void CDescriptionSession::AppendToOthers(const std::string& piece) {
  for (size_t i = 0; i < m_paths.size(); ++i) {
    if (i == m_index) continue;
    // The text is fetched first because the piece extends what is there. Being loaded also means
    // that SaveAll writes this file.
    Load(i);
    m_texts[i] += piece;
  }
}

const std::string& CDescriptionSession::Revert() {
  // With the flag cleared, CurrentText fetches again and the edit is dropped.
  m_loaded[m_index] = false;
  return CurrentText();
}

void CDescriptionSession::SaveAll(const std::string& editText, CvmbDescList& list, const AskMakeWritable& ask) {
  Store(editText);
  for (size_t i = 0; i < m_paths.size(); ++i) {
    // Files never shown keep what they had.
    if (!m_loaded[i]) continue;
    SaveDescription(m_paths[i], m_texts[i], list, ask);
  }
}

namespace rankdlg = res::Vmb_Res::RankDialog;

int RankToButton(emDescRank rank) {
  switch (static_cast<int>(rank)) {
    case 1: return rankdlg::FirstRank;
    case 2: return rankdlg::Radio502;
    case 3: return rankdlg::Radio503;
    default: return rankdlg::LastRank;
  }
}

// Inverse of RankToButton for ranks 1 to 3. Any other rank selects LastRank there and comes back
// as DESCRANK_NONE.
emDescRank ButtonToRank(int button) {
  switch (button) {
    case rankdlg::FirstRank: return static_cast<emDescRank>(1);
    case rankdlg::Radio502: return static_cast<emDescRank>(2);
    case rankdlg::Radio503: return static_cast<emDescRank>(3);
    default: return DESCRANK_NONE;
  }
}

// Places the controls from the right edge and gives the edit field the rest. With widths 60 for
// the label, 50 for save and 30 for dialog, a bar of 400 leaves 256 for editing. At 150 just 6
// would remain, so save is hidden and the field grows to 56, which is enough to keep the dialog
// button.
DescriptionBarLayout LayOutDescriptionBar(int width, int labelWidth, int saveWidth, int dialogWidth) {
  DescriptionBarLayout l;
  constexpr int kLabelLeft = 2, kMargin = 2;
  l.editLeft = kLabelLeft + labelWidth;
  l.dialogLeft = width - kMargin - dialogWidth;
  l.saveLeft = l.dialogLeft - saveWidth;
  l.editWidth = l.saveLeft - l.editLeft;
  if (l.editWidth < saveWidth) {
    l.saveShown = false;
    l.editWidth = l.dialogLeft - l.editLeft;
    if (l.editWidth < dialogWidth) {
      l.dialogShown = false;
      l.editWidth = width - 4 - l.editLeft;
    }
  }
  if (l.editWidth < 0) l.editWidth = 0;
  return l;
}

}  // namespace metadata
