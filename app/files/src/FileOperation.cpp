/*
 * Copies, moves and deletes lists of files and folder trees, asking the host about clashes and
 * showing it the progress. DoFileOperation passes deletes, renames and plain requests to the file
 * system manager, and other copies and moves to CopyMoveWithProgress, which counts the files and
 * calls CopyMoveTree for each source. That walks the entries, calls itself for folders and ends in
 * CopyOne or MoveOne for a file, after which Carry takes the description along. One answer runs
 * through the whole walk, so a cancel reaches every level. m_depth marks nested calls; the
 * outermost one resets the caches.
 */
#include "files/FileOperation.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/Descriptions.h"
#include "files/FileUndoHistory.h"
#include "platform/AtomicFile.h"
#include "platform/FileData.h"
#include "platform/Files.h"
#include "platform/LastError.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Paths.h"
#include "platform/TemporaryName.h"
#include "vfs/VfsFolderEntries.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsPath.h"
#include "vmbDesc/DescTypes.h"
#include "platform/RegularFile.h"

using files::CarryDescriptions;
using files::RemoveDescription;

namespace {

// The find record's 64-bit size.
int64_t SizeOf(const WIN32_FIND_DATAA& data) {
  // The high half is widened before the shift, which a 32-bit value could not hold: high 1 and low
  // 5 give 4294967301.
  return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

// A native symbolic link: walked as a file, never into.
bool IsNativeLink(const std::string& path) {
  if (!IsNativeVfsPath(path)) return false;
  struct stat st{};
  // lstat looks at the link itself, where stat would describe what it points to. A path that
  // cannot be read counts as no link.
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The folder that holds the entries a source enumerates: the path up to its
// last '/' ("/" for an entry of the root).
std::string EntryFolder(const std::string& source) {
  const size_t slash = source.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : source.substr(0, slash);
}

// A source that names one file or folder, not a pattern of a folder's
// entries ("<folder>/*").
bool NamesOneItem(const std::string& source) {
  const std::string_view name = platform::PathName(source);
  return name.find_first_of("*?") == std::string_view::npos;
}

// An item chosen for the copy that is gone now (moved or deleted
// meanwhile): nothing was copied, and that is a failure to report, as for a
// file that cannot be copied.
void ReportGone(IFileOpHost& host, int& answer) {
  host.ShowSystemError(ERROR_FILE_NOT_FOUND);
  SetLastError(ERROR_FILE_NOT_FOUND);
  answer = kAnswerCancel;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A copy of a native symbolic link as a link, through a temporary name.
BOOL CopyLink(const std::string& source, const std::string& target, BOOL replace) {
  std::string destination(4096, '\0');
  // readlink writes no terminating zero, so its count sets the length. The link's text is kept as
  // it stands, and a relative one is then read from the new place.
  const ssize_t n = ::readlink(source.c_str(), destination.data(), destination.size() - 1);
  if (n < 0) return platform::FailWithErrno(errno);
  destination.resize(static_cast<size_t>(n));
  std::string temporary;
  // Each attempt makes a new name. A name already taken is worth another try, up to 16 in all;
  // another error ends the copy at once.
  for (int attempt = 0; attempt < 16; ++attempt) {
    temporary = platform::TemporaryPathBeside(target);
    if (::symlink(destination.c_str(), temporary.c_str()) == 0) break;
    if (errno != EEXIST || attempt == 15) return platform::FailWithErrno(errno);
  }
  if (!MoveFileExA(temporary.c_str(), target.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
    // The error is fetched before the cleanup, which could overwrite it.
    const DWORD error = GetLastError();
    ::unlink(temporary.c_str());
    return platform::FailWith(error);
  }
  return TRUE;
}

// A copy of a disk file to a name that is free: written beside the target
// under a temporary name and given the target's name only when whole, never
// over a file that appeared meanwhile. Nothing old is at stake, so the data
// are not forced to the disk as they are when a file is replaced. The copy
// has the source's mode less `umask`, as a new file has.
BOOL CopyToNewFile(const std::string& source, const std::string& target, mode_t umask, platform::CopyRangeFn range) {
  // Regular files only: a FIFO would hold the open, a device never ends.
  const int in = platform::OpenRegularFile(source.c_str());
  if (in < 0) return platform::FailWithErrno(errno == EINVAL ? EISDIR : errno);
  struct stat st{};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = errno ? errno : EISDIR;
    ::close(in);
    return platform::FailWithErrno(err);
  }
  std::string temporary;
  const int out = platform::CreateTemporaryBeside(target, temporary);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return platform::FailWithErrno(err);
  }
  int err = platform::CopyFileData(in, out, static_cast<uint64_t>(st.st_size), range);
  // Mode and times come after the data, since writing would move the modification time again. A
  // source mode of 0775 with a umask of 022 gives 0755. Neither result is checked, so a file
  // system that keeps no modes still gets its copy.
  if (err == 0) {
    ::fchmod(out, st.st_mode & 07777 & ~umask);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
  }
  // Closing can bring up a write error that was held back until now, so it counts as a failed copy
  // unless an earlier error is already known.
  if (::close(out) != 0 && err == 0) err = errno;
  ::close(in);
  bool renamed = false;
  if (err == 0) {
    // RENAME_NOREPLACE makes the check for a free name and the renaming one step; a target that
    // appeared since the clash check gives EEXIST and is left alone.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      renamed = true;
    } else {
      err = errno;
      if (err == EINVAL || err == ENOSYS)  // a file system without it: a link never replaces either
        err = ::link(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
    }
  }
  // After a link the data have two names and the temporary one must go as well, just as after a
  // failure. After a rename it no longer exists.
  if (!renamed) ::unlink(temporary.c_str());
  if (err != 0) return platform::FailWith(err == EEXIST ? ERROR_FILE_EXISTS : platform::ErrorFromErrno(err));
  return TRUE;
}

}  // namespace

std::vector<std::string> SplitFileOpList(LPCSTR list) {
  std::vector<std::string> names;
  if (!list) return names;
  // Names follow one another, each with its own zero, and an empty name ends the list: "a\0b\0\0"
  // gives a and b. A list without the second zero would be read past its end.
  for (const char* p = list; *p; p += std::string_view(p).size() + 1) names.emplace_back(p);
  return names;
}

std::string MakeFileOpList(const std::vector<std::string>& names) {
  std::string list;
  // An empty name in here would end the list early for a reader such as SplitFileOpList.
  for (const std::string& n : names) {
    list += n;
    list.push_back('\0');
  }
  list.push_back('\0');
  return list;
}

CFileOperationEngine::CFileOperationEngine(CVfsManager& vfs, IFileOpHost& host, CFileUndoHistory* undo)
    : m_vfs(vfs), m_host(host), m_undo(undo) {}

bool CFileOperationEngine::Interrupted() {
  // Negative means no limit. With 1, the first call passes and lowers the count to 0, and later
  // calls answer true; MoveFileByCopy reads that 0 after its copy and stops before the source is
  // deleted.
  if (m_stopAfter < 0) return false;
  if (m_stopAfter == 0) return true;
  --m_stopAfter;
  return false;
}

// --- The entry --------------------------------------------------------------

int CFileOperationEngine::DoFileOperation(SHFILEOPSTRUCTA& op, BOOL plain, BOOL recordUndo) {
  const std::vector<std::string> sources = SplitFileOpList(op.pFrom);
  if (op.wFunc == FO_DELETE && !(op.fFlags & FOF_ALLOWUNDO)) {
    const int result = m_vfs.FileOperationDelete(op);
    if (result != 0 || op.fAnyOperationsAborted) return -1;
    // Files deleted without undo cannot come back, so the earlier steps recorded in the history
    // are dropped too.
    if (m_undo) m_undo->Clear();
    return 0;
  }
  if (op.wFunc == FO_DELETE) {
    const bool record = recordUndo && m_undo;
    // The history looks at the sources on both sides of the delete; a step is recorded when the
    // delete went through and AfterDelete agrees.
    if (record) m_undo->BeforeDelete(sources);
    const int result = m_vfs.FileOperationDelete(op);
    if (result != 0 || op.fAnyOperationsAborted) return -1;
    if (record && m_undo->AfterDelete(sources)) m_undo->RecordDelete(sources);
    return 0;
  }
  if ((op.wFunc == FO_MOVE || op.wFunc == FO_COPY) && !plain) return CopyMoveWithProgress(op);
  int result = -1;
  if (op.wFunc == FO_RENAME || op.wFunc == FO_MOVE) {
    result = m_vfs.FileOperationMove(op);
  } else if (op.wFunc == FO_COPY) {
    // A plain copy: the file system manager's own copy of each item.
    const std::vector<std::string> targets = SplitFileOpList(op.pTo);
    result = 0;
    // The first failure ends the loop, and items copied before it stay.
    for (size_t i = 0; i < sources.size() && result == 0; ++i) {
      // With FOF_MULTIDESTFILES source i goes to target i, and a source beyond the end of the
      // targets falls back to the first one.
      std::string target = (op.fFlags & FOF_MULTIDESTFILES) && i < targets.size() ? targets[i]
                           : targets.empty()                                     ? std::string()
                                                                                 : targets[0];
      // A single target that is a folder receives the item under its own name; otherwise the
      // target is the new item's full path.
      if (!(op.fFlags & FOF_MULTIDESTFILES) && IsFolderPath(target))
        target = Join(target, std::string(platform::PathName(sources[i])));
      if (target.empty()) result = -1;
      else if (m_vfs.IsFolder(sources[i]))
        result = m_vfs.CopyFolderTree(sources[i], target, nullptr) ? 0 : -1;
      else
        result = m_vfs.CopyFile(sources[i], target, TRUE) ? 0 : -1;
    }
  }
  return (result != 0 || op.fAnyOperationsAborted) ? -1 : 0;
}

// --- The copier -------------------------------------------------------------

void CFileOperationEngine::CountFiles(const std::string& path, int& files, int64_t& bytes) {
  // Adds to the caller's totals instead of setting them, so several sources can be summed by
  // repeated calls.
  const std::string folder = EntryFolder(path);
  for (const WIN32_FIND_DATAA& data : VfsFolderEntries(m_vfs, path)) {
    const std::string entry = Join(folder, data.cFileName);
    // A link to a folder counts as one file. Walking into it could count files outside the tree or
    // run in a circle.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsNativeLink(entry)) {
      CountFiles(entry + "/*", files, bytes);
    } else {
      ++files;
      bytes += SizeOf(data);
    }
  }
}

int CFileOperationEngine::CopyMoveWithProgress(SHFILEOPSTRUCTA& op) {
  const std::vector<std::string> sources = SplitFileOpList(op.pFrom);
  const std::vector<std::string> targets = SplitFileOpList(op.pTo);
  if (sources.empty() || targets.empty() || targets[0].empty()) return -1;
  // This start value makes AskOnClash ask at the first clash; it does not mean that files are
  // replaced unasked.
  int answer = kAnswerReplace;
  int files = 0;
  int64_t bytes = 0;
  // Everything is counted before the first copy, because the progress is opened with the totals of
  // all sources.
  for (const std::string& s : sources) CountFiles(s, files, bytes);
  int result = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    CopyMoveTree(sources[i], targets[0], op.wFunc == FO_MOVE, answer, files, bytes, i + 1 == sources.size());
    // A cancel makes the whole operation fail. Skipped files and declined merges do not, so the
    // return value of CopyMoveTree is left aside.
    if (answer == kAnswerCancel) {
      result = -1;
      break;
    }
  }
  // CopyMoveTree closes the progress at the last source, but returns before that point when the
  // source equals its target, so it can still be open here.
  if (m_progress) {
    m_host.EndProgress();
    m_progress = false;
  }
  return result;
}

CFileOperationEngine::EntryDone CFileOperationEngine::CopyMoveFolderEntry(TreeWalk& walk, const std::string& entry,
                                                                          const std::string& name, bool targetIsFolder,
                                                                          int& targetKind) {
  int& answer = walk.answer;
  // The added slash keeps neighbours apart: for "/a/b" the target "/a/b/c" is refused and "/a/bc"
  // is not. Copying a folder into itself would keep finding its own new entries.
  if (targetIsFolder && walk.target.starts_with(entry + "/")) {
    m_host.ShowMessage(kIdsTargetInsideSource, MB_OK | MB_ICONEXCLAMATION, {});
    answer = kAnswerCancel;
    return EntryDone::kStop;
  }
  // An existing target folder receives this folder under its name; otherwise the target path
  // becomes the folder itself.
  const std::string folderTarget = targetIsFolder ? Join(walk.target, name) : walk.target;
  if (folderTarget == entry) {
    m_host.ShowSameFileError(entry, folderTarget);
    answer = kAnswerCancel;
    return EntryDone::kStop;
  }
  const DWORD attributes = m_vfs.GetFileAttributes(folderTarget);
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    m_host.ShowMessage(kIdsFolderTargetIsFile, MB_OK | MB_ICONEXCLAMATION, folderTarget);
    answer = kAnswerCancel;
    return EntryDone::kStop;
  }
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    const int merge = m_host.ShowMessage(kIdsMergeFolder, MB_YESNOCANCEL | MB_ICONQUESTION, folderTarget);
    if (merge == IDNO) {
      // A declined merge marks the walk as incomplete, so that a move does not delete the parent
      // folder with this one still in it.
      walk.result = 0;
      return EntryDone::kNext;
    }
    if (merge != IDYES) {
      answer = kAnswerCancel;
      return EntryDone::kStop;
    }
  } else {
    // The folder made below may be the target itself, so the caller has to ask again before the
    // next entry.
    targetKind = -1;
    // A move that succeeds in one step takes the whole tree, and its entries are not visited. If
    // it fails, the folder is created and its contents are moved one by one.
    if (walk.move && !m_moveByCopy && m_vfs.MoveFile(entry, folderTarget)) return EntryDone::kNext;
    // Clears what the failed move left behind, so that an error shown below belongs to
    // CreateFolderPath.
    SetLastError(0);
    if (!CreateFolderPath(folderTarget)) {
      if (const DWORD error = GetLastError()) m_host.ShowSystemError(error);
      answer = kAnswerCancel;
      return EntryDone::kStop;
    }
  }
  // The raised depth keeps the nested call from clearing the caches and from closing the progress
  // that the outer walk still uses.
  ++m_depth;
  const int inner =
      CopyMoveTree(entry + "/*", folderTarget, walk.move, answer, walk.totalFiles, walk.totalBytes, walk.lastSource);
  --m_depth;
  // A nested 0 means that something was skipped or failed and is still in the source folder, so a
  // move deletes that folder just when everything below it went through.
  if (inner == 0) walk.result = 0;
  else if (walk.move && !DeleteFolderPermanently(entry)) walk.result = 0;
  if (answer == kAnswerCancel) {
    walk.result = 0;
    return EntryDone::kStop;
  }
  return EntryDone::kChecked;
}

bool CFileOperationEngine::AskOnClash(TreeWalk& walk, const std::string& entry, std::string& fileTarget,
                                      const std::string& renameFolder) {
  int& answer = walk.answer;
  for (;;) {
    // Runs again after each rename, as the new name may be taken too. False means there is no file
    // to replace; true leaves the decision in answer.
    const DWORD existing = AttributesOf(fileTarget);
    if (existing == INVALID_FILE_ATTRIBUTES || (existing & FILE_ATTRIBUTE_DIRECTORY)) return false;
    m_host.ShowProgressItems(entry, fileTarget);
    // These three answers hold for one file, so the next clash asks again. The others stand for
    // the rest of the walk and skip the question.
    if (answer == kAnswerReplace || answer == kAnswerRename || answer == kAnswerSkip) {
      std::string newName(platform::PathName(fileTarget));
      answer = m_host.AskReplace(entry, fileTarget, newName);
      if (answer == kAnswerRename) {
        fileTarget = Join(renameFolder, newName);
        // Tells the caller under which name the file really arrived.
        if (walk.finalTarget) *walk.finalTarget = fileTarget;
        continue;
      }
    }
    return true;
  }
}

CFileOperationEngine::EntryDone CFileOperationEngine::CopyMoveFileEntry(TreeWalk& walk, const WIN32_FIND_DATAA& data,
                                                                        const std::string& entry,
                                                                        const std::string& name, bool targetIsFolder) {
  int& answer = walk.answer;
  // The description store's own files travel entry by entry.
  if (name == kKeywordFileName || name == kRankFileName) return EntryDone::kNext;
  std::string fileTarget = targetIsFolder ? Join(walk.target, name) : walk.target;
  // A new name typed by the user goes into the folder that would have held the file, even when the
  // target names the file itself.
  const std::string renameFolder = targetIsFolder ? walk.target : EntryFolder(walk.target);
  if (fileTarget == entry) {
    m_host.ShowSameFileError(entry, fileTarget);
    answer = kAnswerCancel;
    return EntryDone::kStop;
  }
  // The progress starts with the first file, so folders moved in one step do not open it. If the
  // host answers false, the next file tries again.
  if (!m_progress) {
    m_progress = m_host.BeginProgress(walk.move ? kIdsMoveCaption : kIdsCopyCaption, walk.totalFiles, walk.totalBytes,
                                      walk.source);
  }
  const bool clash = AskOnClash(walk, entry, fileTarget, renameFolder);
  bool skip = false;
  if (clash) {
    // A skipped file sets the result to 0, which keeps its source folder during a move.
    if (answer == kAnswerSkipAll || answer == kAnswerSkip) skip = true;
    else if (answer == kAnswerCancel) {
      walk.result = 0;
      return EntryDone::kStop;
    }
  }
  m_host.ShowProgressItems(entry, fileTarget);
  if (skip) {
    walk.result = 0;
  } else {
    // The clash flag doubles as permission to replace: a target that was free when checked is not
    // to be overwritten if a file turns up there meanwhile.
    const BOOL ok = walk.move ? MoveOne(entry, fileTarget, clash) : CopyOne(entry, fileTarget, clash);
    if (!ok) {
      if (const DWORD error = GetLastError()) m_host.ShowSystemError(error);
      answer = kAnswerCancel;
      walk.result = 0;
      m_host.StepProgress(SizeOf(data));
      return EntryDone::kStop;
    }
  }
  // Skipped files advance the progress as well, since their sizes are part of the total.
  m_host.StepProgress(SizeOf(data));
  return EntryDone::kChecked;
}

int CFileOperationEngine::CopyMoveTree(const std::string& sourceIn, const std::string& targetIn, BOOL move,
                                       int& answer, int totalFiles, int64_t totalBytes, BOOL lastSource,
                                       std::string* finalTarget) {
  std::string target = targetIn;
  // The slash is dropped so that the comparisons and joins below see one form of the path; "/"
  // alone stays.
  if (target.size() > 1 && target.back() == '/') target.pop_back();
  if (sourceIn == target) {
    // Onto itself: nothing to do, unless it is gone.
    if (NamesOneItem(sourceIn) && m_vfs.GetFileAttributes(sourceIn) == INVALID_FILE_ATTRIBUTES) ReportGone(m_host, answer);
    return 0;
  }
  if (m_depth == 0) {
    m_storeFolders.clear();  // stores may have come or gone since
    m_diskFolders.clear();
    m_umask = platform::CurrentUmask();
  }
  TreeWalk walk{sourceIn, target, move, answer, totalFiles, totalBytes, lastSource, finalTarget};
  const std::string folder = EntryFolder(sourceIn);

  int targetKind = -1;  // whether the target is a folder: asked again after it was made
  bool found = false;
  for (const WIN32_FIND_DATAA& data : VfsFolderEntries(m_vfs, sourceIn)) {
    found = true;
    const std::string name = data.cFileName;
    const std::string entry = Join(folder, name);
    // Asked at the first entry and kept, so that a large folder does not need the same look at the
    // target for each file.
    if (targetKind < 0) targetKind = IsFolderPath(target) ? 1 : 0;
    const bool targetIsFolder = targetKind == 1;
    // A link to a folder and an archive file on disk are copied as single files, even where the
    // listing marks them as folders.
    const bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsNativeLink(entry) &&
                          !(IsNativeVfsPath(entry) && IsZipFile(entry));
    const EntryDone done = isFolder ? CopyMoveFolderEntry(walk, entry, name, targetIsFolder, targetKind)
                                    : CopyMoveFileEntry(walk, data, entry, name, targetIsFolder);
    if (done == EntryDone::kStop) break;
    if (done == EntryDone::kNext) continue;
    // The host's cancel state is read after finished entries, so a file is not broken off halfway
    // by this check.
    if (m_progress && m_host.IsCancelled()) {
      walk.result = 0;
      answer = kAnswerCancel;
      break;
    }
  }
  // A pattern that matches nothing is just an empty folder; a source named directly must have
  // existed, so its absence is reported.
  if (!found && answer != kAnswerCancel && NamesOneItem(sourceIn)) ReportGone(m_host, answer);
  if (answer == kAnswerCancel) walk.result = 0;
  // The progress outlives a call that is not for the last source, so one display spans all items
  // of an operation. A cancel closes it early.
  if (m_depth == 0 && m_progress && (answer == kAnswerCancel || lastSource)) {
    m_host.EndProgress();
    m_progress = false;
  }
  return walk.result;
}

// A native path that no other source (an archive) claims.
bool CFileOperationEngine::OnDisk(const std::string& path) {
  if (!IsNativeVfsPath(path)) return false;
  // The answer is stored by parent folder, because entries of one folder share their source. The
  // manager is asked once per folder until the next outermost walk clears the map.
  const std::string parent = VfsParentFolder(path);
  auto known = m_diskFolders.find(parent);
  if (known == m_diskFolders.end())
    known = m_diskFolders.emplace(parent, m_vfs.FindSourceIndex(parent) == VFS_SOURCE_DISK).first;
  return known->second;
}

DWORD CFileOperationEngine::AttributesOf(const std::string& path) {
  if (!OnDisk(path)) return m_vfs.GetFileAttributes(path);
  // One look for the common case of a free name.
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
  // A link whose destination is missing still occupies the name, so it is reported as a file and
  // leads to the clash question. For other links st now describes the destination.
  if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) return FILE_ATTRIBUTE_NORMAL;
  return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

BOOL CFileOperationEngine::CopyOne(const std::string& source, const std::string& target, BOOL replace) {
  if (Interrupted()) return platform::FailWith(ERROR_CANCELLED);
  BOOL ok = FALSE;
  // Holds the old attributes just when a read-only flag was lifted, so it also tells the failure
  // path whether there is something to put back.
  DWORD restore = INVALID_FILE_ATTRIBUTES;
  if (replace && OnDisk(target)) {
    // A read-only target is replaced too; it keeps its state if the copy fails.
    restore = GetFileAttributesA(target.c_str());
    if (restore != INVALID_FILE_ATTRIBUTES && (restore & FILE_ATTRIBUTE_READONLY))
      SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    else
      restore = INVALID_FILE_ATTRIBUTES;
  }
  // Both callers' error display depends on this: a failure that sets no code must not show one
  // from an earlier call.
  SetLastError(0);
  // A link is copied as a link between native paths. A free target on disk takes the direct copy
  // through a temporary name, and archives and replacements go through the manager.
  if (IsNativeLink(source) && IsNativeVfsPath(target)) ok = CopyLink(source, target, replace);
  else if (!replace && OnDisk(source) && OnDisk(target)) ok = CopyToNewFile(source, target, m_umask, m_copyRange);
  else ok = m_vfs.CopyFile(source, target, replace ? FALSE : TRUE);
  if (!ok) {
    // Restoring the attributes can change the last error, so the copy's own error is kept and set
    // again afterwards.
    const DWORD error = GetLastError();
    if (restore != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(target.c_str(), restore);
    SetLastError(error);
    return FALSE;
  }
  Carry(source, target);
  return TRUE;
}

BOOL CFileOperationEngine::Carry(const std::string& source, const std::string& target, bool removeSource) {
  const std::string folder(platform::PathFolder(source));
  // The look into the source folder is remembered, so copying many files from a folder without a
  // store costs one listing.
  auto known = m_storeFolders.find(folder);
  if (known == m_storeFolders.end()) known = m_storeFolders.emplace(folder, files::FolderHasDescriptions(folder)).first;
  if (!known->second) return TRUE;
  const BOOL carried = CarryDescriptions(source, target);
  m_storeFolders.erase(std::string(platform::PathFolder(target)));  // its store may be new now
  // The old entry goes once the new one has been saved; a failed save leaves the text with the
  // source folder.
  if (carried && removeSource) RemoveDescription(source);
  return carried;
}

BOOL CFileOperationEngine::MoveOne(const std::string& source, const std::string& target, BOOL replace) {
  if (replace && OnDisk(target)) {
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  SetLastError(0);
  BOOL ok = FALSE;
  // Both ends must be on disk for a rename; a path inside an archive has no file of its own to
  // rename.
  const bool native = OnDisk(source) && OnDisk(target);
  if (native && !m_moveByCopy) {
    // A rename over the target replaces it in one step; between file
    // systems the file is copied whole before its source goes.
    ok = MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_COPY_ALLOWED | (replace ? MOVEFILE_REPLACE_EXISTING : 0));
    if (!ok && GetLastError() == ERROR_NOT_SAME_DEVICE) ok = MoveFileByCopy(source, target, replace);
  } else if (native || replace) {
    // Also reached when an end lies off the disk and a file must be replaced, because the
    // manager's MoveFile is given no replace flag.
    ok = MoveFileByCopy(source, target, replace);
  } else {
    ok = m_vfs.MoveFile(source, target);
  }
  if (!ok) return FALSE;
  SetLastError(0);
  // Runs after the move has succeeded, so a failed move leaves the description where the file
  // still is.
  Carry(source, target, true);
  return TRUE;
}

BOOL CFileOperationEngine::MoveFileByCopy(const std::string& source, const std::string& target, BOOL replace) {
  const DWORD attributes = m_vfs.GetFileAttributes(source);
  if (attributes == INVALID_FILE_ATTRIBUTES) return platform::FailWith(ERROR_FILE_NOT_FOUND);
  // Refused before anything is copied, so no second file is made for a source that may not be
  // removed. A link passes, since removing it does not touch the item it points to.
  if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) {
    if (!IsNativeLink(source)) return platform::FailWith(ERROR_ACCESS_DENIED);
  }
  if (Interrupted()) return platform::FailWith(ERROR_CANCELLED);
  BOOL copied = FALSE;
  if (IsNativeLink(source) && IsNativeVfsPath(target)) copied = CopyLink(source, target, replace);
  else copied = m_vfs.CopyFile(source, target, replace ? FALSE : TRUE);
  if (!copied) return FALSE;
  // The hook stops here: the copy is whole and the source still there.
  if (m_stopAfter == 0) return platform::FailWith(ERROR_CANCELLED);
  // unlink takes away the link itself and leaves its destination in place.
  const bool removed = IsNativeLink(source) ? ::unlink(source.c_str()) == 0 : m_vfs.DeleteFile(source, FALSE) != FALSE;
  if (!removed) {
    const DWORD error = GetLastError();
    // With the source still there, the fresh copy is taken back so that the file does not exist
    // twice. After a replacement it stays, because the old target is already gone.
    if (!replace) m_vfs.DeleteFile(target, FALSE);
    return platform::FailWith(error ? error : ERROR_ACCESS_DENIED);
  }
  return TRUE;
}

BOOL CFileOperationEngine::DeleteFolderPermanently(const std::string& path) {
  const std::string list = MakeFileOpList({path});
  // Goes straight to the manager instead of through DoFileOperation, which would clear the undo
  // history for a folder emptied by a move.
  SHFILEOPSTRUCTA op;
  op.wFunc = FO_DELETE;
  op.pFrom = list.c_str();
  op.fFlags = FOF_NOCONFIRMATION;
  return m_vfs.FileOperationDelete(op) == 0 ? TRUE : FALSE;
}

BOOL CFileOperationEngine::IsFolderPath(const std::string& path) {
  if (path == "/") return TRUE;
  // A link to a folder is no folder to copy into; a path inside an archive
  // is asked of the file system manager.
  struct stat st{};
  if (IsNativeVfsPath(path) && !IsZipFile(path) && ::lstat(path.c_str(), &st) == 0)
    return S_ISDIR(st.st_mode) ? TRUE : FALSE;
  return m_vfs.IsFolder(path);
}

BOOL CFileOperationEngine::CreateFolderPath(const std::string& path) {
  // For "/a/b/c" this tries "/a" and "/a/b", starting at 1 to pass over the root's slash. Parents
  // that already exist are expected, so the last call alone decides the result.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    m_vfs.CreateDirectory(path.substr(0, slash));
  return m_vfs.CreateDirectory(path);
}
