/*
 * Keeps the intermediate products of a disc run in one temporary work folder and tracks which of
 * them are still usable. Each item has a root and a stale flag, and marking it stale also deletes
 * what it made. The Apply methods compare new settings with the stored ones and spoil the products
 * that depend on a change. A different work root spoils everything, deletes the old folder and
 * gives all items a new root. The work folder goes with the work area object.
 */
#include "vmbwvcd/WorkArea.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/Paths.h"
#include "vmbwvcd/FileHelpers.h"

namespace vmbwvcd {
namespace {

// Folds ASCII letters only; other bytes, such as those of accented UTF-8 letters, must match
// exactly.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    const auto lx = (x >= 'A' && x <= 'Z') ? x + 32 : x;
    const auto ly = (y >= 'A' && y <= 'Z') ? y + 32 : y;
    if (lx != ly) return false;
  }
  return true;
}

bool SameRoot(const std::string& a, const std::string& b) {
  // An empty root matches only another empty one and is not passed to SamePath.
  if (a.empty() || b.empty()) return a.empty() && b.empty();
  return platform::SamePath(a, b);
}

// A folder of the work area: made when missing (only below the work folder,
// mode 0700).
bool MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  struct stat st {};
  // errno is tested first because lstat may overwrite it. lstat also refuses a link in the
  // folder's place, so products are not written through it.
  return errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Products are deleted only inside the item's own folder: a path given to
// an item from elsewhere (a user's file) is never removed with it.
void DeleteProduct(const std::string& path, const std::string& root) {
  if (path.empty() || root.empty() || !platform::IsPathInside(path, root) || platform::SamePath(path, root)) return;
  if (FileExists(path)) DeleteFileForce(path, false);
}

}  // namespace

// ---------------------------------------------------------------- items

void CWorkFileItem::SetStale(bool stale) {
  CWorkItem::SetStale(stale);
  if (stale) {
    // The file goes while m_path still names it; then the path is cleared, so a stale item does
    // not offer a deleted product.
    DeleteProduct(m_path, m_root);
    m_path.clear();
  }
}

std::string CWorkFileItem::NewPath(const char* extension) {
  // The name made for an earlier product that never became valid goes.
  if (m_stale) DeleteProduct(m_path, m_root);
  // This reserves a name with an empty file but does not make the item valid; SetPath does that
  // once the product is there.
  m_path = MakeTempName(m_root, extension ? extension : "");
  return m_path;
}

void CWorkFileItem::SetPath(const std::string& path) {
  // Giving a valid item another path deletes its old product; giving it the same path again keeps
  // the file.
  if (!m_stale && !platform::SamePath(m_path, path)) SetStale(true);
  m_path = path;
  m_stale = false;
}

void CWorkImageItem::SetStale(bool stale) {
  // Has to run before the base call, because `!m_stale` asks for the state before the change.
  if (stale && !m_stale && m_dvdFolders) {
    for (const char* name : {"audio_ts", "video_ts"}) {
      const std::string folder = JoinFolderName(m_root, name);
      if (FileExists(folder)) DeleteFolderTree(folder);
    }
  }
  CWorkFileItem::SetStale(stale);
}

bool CWorkImageItem::MakeDvd(std::string& folder, std::string& image) {
  m_dvdFolders = true;
  image = NewPath("iso");
  folder = platform::AddTrailingSeparator(m_root);
  // MakeFolder accepts folders that already exist, so a repeated run in the same root works.
  const bool made = MakeFolder(JoinFolderName(m_root, "audio_ts")) && MakeFolder(JoinFolderName(m_root, "video_ts"));
  return made && !image.empty();
}

bool CWorkImageItem::MakeCd(std::string& image) {
  // Tells SetStale that this image has no DVD folders to delete with it.
  m_dvdFolders = false;
  image = NewPath("ixa");
  return !image.empty();
}

void CWorkSlidesItem::SetRoot(const std::string& folder) {
  CWorkItem::SetRoot(folder);
  m_audio.SetRoot(folder);
}

void CWorkSlidesItem::SetStale(bool stale) {
  CWorkItem::SetStale(stale);
  // The audio is an item of its own inside this one and must turn stale together with the
  // pictures.
  m_audio.SetStale(stale);
  if (stale) {
    for (const std::string& file : m_files) DeleteProduct(file, m_root);
    m_files.clear();
    m_durations.clear();
  }
}

void CWorkSlidesItem::SetSlides(const std::vector<std::string>& files, const std::vector<uint32_t>& durations) {
  m_files = files;
  m_durations = durations;
}

void CWorkSlidesItem::GetSlides(std::vector<std::string>& files, std::vector<uint32_t>& durations,
                                std::string& audio) const {
  files = m_files;
  durations = m_durations;
  // An audio path is handed out only while that item is valid; otherwise the caller gets an empty
  // string.
  audio = m_audio.IsValid() ? m_audio.Path() : std::string();
}

void CWorkFolderItem::SetStale(bool stale) {
  CWorkItem::SetStale(stale);
  // m_folder keeps its name after the deletion; GetFolder withholds it while the item is stale.
  if (stale && !m_folder.empty() && FileExists(m_folder)) DeleteFolderTree(m_folder);
}

void CWorkFolderItem::SetOptions(bool enabled, int value) {
  // Only switching the item on or off spoils the folder; a new value alone is just stored.
  if (enabled != m_enabled) SetStale(true);
  m_enabled = enabled;
  m_value = value;
}

bool CWorkFolderItem::GetFolder(std::string& folder) const {
  if (m_stale || !m_enabled) {
    folder.clear();
    return false;
  }
  folder = m_folder;
  return true;
}

bool CWorkFolderItem::Build(const std::vector<std::string>& files, const std::string& name, bool numbered,
                            const std::vector<std::string>* newNames) {
  // The name is the wizard's own text: it names one folder of the root.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return false;
  const std::string folder = JoinFolderName(m_root, name);
  if (!MakeFolder(folder)) return false;
  // Set before copying starts, so a later SetStale(true) can find and delete a partly filled
  // folder.
  m_folder = folder;
  bool ok = true;
  for (size_t i = 0; i < files.size(); ++i) {
    // A list of new names may be shorter than the files; the remaining files keep their own names.
    const char* newName = newNames && i < newNames->size() ? (*newNames)[i].c_str() : nullptr;
    // The copy stands before `&& ok`, so the remaining files are still tried after one has failed.
    ok = CopyIntoFolder(folder, files[i], numbered, newName) && ok;
  }
  m_stale = !ok;
  return ok;
}

void CWorkPCDiscItem::SetRoot(const std::string& folder) {
  CWorkItem::SetRoot(folder);
  m_media.SetRoot(folder);
  m_runtime.SetRoot(folder);
  m_media.SetOptions(true, 1);
  m_runtime.SetOptions(true, 1);
  const std::string kavlo = JoinFolderName(folder, "Kavlo");
  // mkdir makes one level at a time, so this folder has to exist before "Kavlo.dat" is made in it.
  MakeFolder(kavlo);
  m_fio.SetRoot(kavlo);
  m_vio.SetRoot(kavlo);
  MakeFolder(JoinFolderName(kavlo, "Kavlo.dat"));
}

// ------------------------------------------------------------ work area

CWvcdWorkArea::~CWvcdWorkArea() { DeleteWorkFolder(); }

// Called while the items still hold their old root, since DeleteProduct removes only files inside
// it.
void CWvcdWorkArea::SpoilAll() {
  m_archive.SetStale(true);
  m_mpeg.SetStale(true);
  m_slides.SetStale(true);
  m_image.SetStale(true);
  m_pcdisc.SetStale(true);
}

bool CWvcdWorkArea::ApplyVideoSettings(int discKind, int /*ignored*/, int tvSystem, const std::string& label,
                                       const std::string& workRoot, bool archive, bool joliet, bool fitSafe,
                                       int safeMargin) {
  if (discKind != m_discKind || tvSystem != m_tvSystem || fitSafe != m_fitSafe || safeMargin != m_safeMargin) {
    m_mpeg.SetStale(true);
    m_slides.SetStale(true);
    m_image.SetStale(true);
    m_discKind = discKind;
    m_tvSystem = tvSystem;
    m_fitSafe = fitSafe;
    m_safeMargin = safeMargin;
  }
  // A label affects the image alone. "Holiday" changed to "HOLIDAY" counts as equal and keeps the
  // image.
  if (!EqualNoCase(label, m_label)) {
    m_image.SetStale(true);
    m_label = label;
  }
  m_archive.SetOptions(archive, joliet ? 1 : 0);
  // With the same root and a folder already made, the products that are still valid are used
  // again.
  if (m_workFolderMade && SameRoot(workRoot, m_workRoot)) return true;
  SpoilAll();
  DeleteWorkFolder();
  return SetWorkRoot(workRoot);
}

bool CWvcdWorkArea::ApplyPCSettings(const std::string& label, const std::string& workRoot, bool joliet) {
  if (!EqualNoCase(label, m_label)) {
    m_image.SetStale(true);
    m_label = label;
  }
  // A PC disc run switches the archive folder off, which spoils one left from a video run.
  m_archive.SetOptions(false, joliet ? 1 : 0);
  if (m_workFolderMade && SameRoot(workRoot, m_workRoot)) return true;
  SpoilAll();
  DeleteWorkFolder();
  return SetWorkRoot(workRoot);
}

bool CWvcdWorkArea::SetWorkRoot(const std::string& root) {
  m_workRoot = root;
  const std::string folder = MakeTempFolder(root);
  if (folder.empty()) {
    // m_workFolderMade is still false here, so the next Apply call tries again even with the same
    // root.
    m_failedFolder = root;
    return false;
  }
  m_failedFolder.clear();
  m_workFolder = folder;
  m_workFolderMade = true;
  m_mpeg.SetRoot(folder);
  m_image.SetRoot(folder);
  m_slides.SetRoot(folder);
  m_archive.SetRoot(folder);
  m_pcdisc.SetRoot(folder);
  return true;
}

void CWvcdWorkArea::DeleteWorkFolder() {
  if (m_workFolderMade && FileExists(m_workFolder)) DeleteFolderTree(m_workFolder);
  // Clearing the flag prevents a second deletion and makes the next Apply call create a new
  // folder.
  m_workFolderMade = false;
}

bool CWvcdWorkArea::BuildArchive(const std::vector<std::string>& files, const std::string& folderName) {
  // Numbering is on because slides from different folders may share a name: a second "a.jpg" is
  // stored as "a2.jpg".
  return m_archive.Build(files, folderName, true);
}

}  // namespace vmbwvcd
