/*
 * Remembers one deletion so that it can be undone and then repeated. What reached the trash is
 * found by comparison: BeforeDelete lists the trash and the folders about to go, AfterDelete lists
 * it again and keeps the new entries whose original place was among the sources. RecordDelete then
 * opens the record for Undo, which on success leaves it ready for Redo. The three calls must come
 * in that order around the deletion, since they hand data on through m_snapshot, m_folders and
 * m_recycled.
 */
#include "files/FileUndoHistory.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "files/FileOperation.h"
#include "platform/Files.h"
#include "platform/LastError.h"
#include "platform/Paths.h"
#include "vfs/VfsTypes.h"

namespace fs = std::filesystem;

namespace {

void AddInfoFiles(const std::string& trash, std::set<std::string>& out) {
  std::error_code ec;
  // With the error code passed, a trash folder that does not exist gives an empty range instead of
  // an exception.
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(trash) / "info", ec)) {
    if (e.path().extension() == ".trashinfo") out.insert(e.path().string());
  }
}

}  // namespace

std::vector<std::string> CFileUndoHistory::ListTrash(const std::vector<std::string>& paths) {
  std::set<std::string> found;
  AddInfoFiles(platform::JoinPath(g_get_user_data_dir(), "Trash"), found);
  std::set<std::string> tops;
  for (const std::string& p : paths) {
    const std::string top = platform::GetDriveRoot(std::string(platform::PathFolder(p)));
    if (!top.empty()) tops.insert(top);
  }
  const std::string uid = std::to_string(::getuid());
  // Each drive can hold the user's trash in two places: for uid 1000 and "/mnt/usb" these are
  // "/mnt/usb/.Trash/1000" and "/mnt/usb/.Trash-1000".
  for (const std::string& top : tops) {
    AddInfoFiles(platform::JoinPath(platform::JoinPath(top, ".Trash"), uid), found);
    AddInfoFiles(platform::JoinPath(top, ".Trash-" + uid), found);
  }
  return {found.begin(), found.end()};
}

void CFileUndoHistory::Clear() {
  m_state = kNothing;
  m_kind = kNone;
  m_deleted.clear();
  m_recycled.clear();
}

// Parents are stored before their children, the order in which Undo makes them again. lstat keeps
// a link to a folder out, so the walk can't run in a circle through links.
void CFileUndoHistory::CollectFolders(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  m_folders.push_back(path);
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(path, ec)) CollectFolders(e.path().string());
}

BOOL CFileUndoHistory::BeforeDelete(const std::vector<std::string>& sources) {
  m_folders.clear();
  for (const std::string& s : sources)
    if (!s.empty()) CollectFolders(s);
  m_snapshot = ListTrash(sources);
  // The earlier record is given up here: until this deletion is recorded
  // there is nothing to undo (Edit Undo must not offer a record that is gone).
  m_recycled.clear();
  m_deleted.clear();
  m_state = kNothing;
  m_kind = kNone;
  return TRUE;
}

BOOL CFileUndoHistory::AfterDelete(const std::vector<std::string>& sources) {
  const std::set<std::string> before(m_snapshot.begin(), m_snapshot.end());
  // The trash records a place in its plain form ("a/./b" and "a//b" as "a/b").
  std::set<std::string> places;
  for (const std::string& s : sources)
    if (!s.empty()) places.insert(platform::NormalizePath(s));
  // The sources must be the ones given to BeforeDelete: another drive here would make its old
  // entries look new.
  for (const std::string& info : ListTrash(sources)) {
    if (before.count(info)) continue;
    platform::TrashEntry entry;
    if (!platform::ReadTrashInfo(info.c_str(), &entry)) continue;
    // Only what this deletion put there, by its original place.
    if (!places.count(entry.originalPath)) continue;
    m_recycled.push_back(info);
  }
  // A folder that went to the trash comes back with its contents through
  // its own record; only folders without one are made again.
  std::erase_if(m_folders, [&](const std::string& folder) {
    return std::any_of(sources.begin(), sources.end(), [&](const std::string& s) {
      return folder == s || platform::IsPathInside(folder, s);
    }) && !m_recycled.empty();
  });
  return !m_recycled.empty() || !m_folders.empty();
}

void CFileUndoHistory::RecordDelete(const std::vector<std::string>& sources) {
  m_deleted.clear();
  for (const std::string& s : sources)
    if (!s.empty()) m_deleted.push_back(s);
  m_kind = kDelete;
  m_state = kUndo;
}

BOOL CFileUndoHistory::Undo() {
  if (m_state != kUndo) return FALSE;
  bool ok = true;
  // The folder list serves only when no trash entry was recorded; it brings back empty folders,
  // not the files in them.
  if (m_recycled.empty()) {
    if (m_folders.empty()) ok = false;
    for (const std::string& folder : m_folders) {
      struct stat st{};
      if (::lstat(folder.c_str(), &st) != 0) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) ok = false;
      }
    }
  } else {
    for (const std::string& info : m_recycled) {
      struct stat st{};
      if (::lstat(info.c_str(), &st) != 0) continue;  // emptied from the trash meanwhile
      if (!platform::RestoreFromTrash(info.c_str())) ok = false;
    }
  }
  // A failed undo closes the record, so a half restored deletion is offered neither for undo nor
  // for redo.
  m_state = ok ? kRedo : kNothing;
  return ok ? TRUE : FALSE;
}

BOOL CFileUndoHistory::Redo(CFileOperationEngine& engine) {
  if (m_state != kRedo) return FALSE;
  if (m_deleted.empty()) return FALSE;
  std::vector<std::string> existing;
  for (const std::string& p : m_deleted) {
    struct stat st{};
    if (::lstat(p.c_str(), &st) == 0) existing.push_back(p);
  }
  // If nothing is left on disk the full list is passed, so the engine never gets an empty one.
  const std::string list = MakeFileOpList(existing.empty() ? m_deleted : existing);
  SHFILEOPSTRUCTA op;
  op.wFunc = FO_DELETE;
  op.pFrom = list.c_str();
  op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT;
  // BeforeDelete empties m_deleted if it runs during the operation, hence the copy.
  const std::vector<std::string> keep = m_deleted;
  if (engine.DoFileOperation(op, FALSE, TRUE) == 0) {
    RefreshAfterUndo();
    // The state was kRedo on entry, so kUndo here means that RecordDelete ran in the meantime.
    if (m_state != kUndo) {
      // Nothing went to the trash (all gone already): nothing to undo.
      m_deleted = keep;
      m_state = kNothing;
      return FALSE;
    }
    return TRUE;
  }
  m_state = kNothing;
  return FALSE;
}

void CFileUndoHistory::RefreshAfterUndo() {
  if (!m_deleted.empty() && m_refresh) m_refresh();
}
