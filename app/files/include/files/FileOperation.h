#pragma once
// The one entry through which the program copies, moves, renames and
// deletes the user's files. Copies and moves go through the program's own
// copier, which counts the work, reports progress, asks about name clashes
// and folder merges, never copies a folder's description store files and
// carries each file's description and rank to its new place instead.
// Renames and deletes go to the file system manager; a delete to the trash
// is recorded for undo, a permanent one forgets the record.
//
// No file is ever lost on the way: a replaced file is written beside the
// old one and renamed over it, a move never removes its target first, and
// a move between file systems copies each file whole before its source
// goes. Walks never follow symbolic links.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "files/FileOpHost.h"
#include "platform/FileData.h"
#include "platform/Files.h"
#include "platform/WinTypes.h"
#include "vfs/VfsTypes.h"

class CVfsManager;
class CFileUndoHistory;

class CFileOperationEngine {
 public:
  // `undo` may be null (nothing is recorded).
  CFileOperationEngine(CVfsManager& vfs, IFileOpHost& host, CFileUndoHistory* undo);

  // 0 success, -1 failure or cancel. `plain` hands copies and moves to the
  // file system manager's own operation instead of the copier.
  int DoFileOperation(SHFILEOPSTRUCTA& op, BOOL plain, BOOL recordUndo);

  // The copier over every source of the record: 0 done, -1 when sources or
  // target are missing or the operation was cancelled.
  int CopyMoveWithProgress(SHFILEOPSTRUCTA& op);

  // One source (a file, a folder, or "<folder>/*" for its contents) into
  // `target` (a folder, or the full path of the one item). `answer` is the
  // operation's clash answer. 1 when every entry was done; 0 when anything
  // was skipped, failed or cancelled, or when source and target are equal.
  // `finalTarget` receives the target path when the user renamed a file.
  int CopyMoveTree(const std::string& source, const std::string& target, BOOL move, int& answer, int totalFiles,
                   int64_t totalBytes, BOOL lastSource, std::string* finalTarget = nullptr);

  // A root, or a path the file system manager reports as a folder.
  BOOL IsFolderPath(const std::string& path);
  // Makes every missing folder of the path; the result of the last one.
  BOOL CreateFolderPath(const std::string& path);
  // Moves a plain file by copying it and then deleting the source; when the
  // source cannot be deleted a new copy is removed again. With `replace`
  // the copy goes over an existing target (written beside it and renamed).
  BOOL MoveFileByCopy(const std::string& source, const std::string& target, BOOL replace = FALSE);

  // Files and bytes below the sources (files only; symbolic links count as
  // files of their own length).
  void CountFiles(const std::string& path, int& files, int64_t& bytes);

  // Moves of this engine go by copy and delete, as between two file systems
  // (off: a move within one file system renames).
  void SetMoveByCopy(bool on) { m_moveByCopy = on; }
  // When `afterFiles` is not negative, an operation of this engine stops
  // after that many files were copied, before the last of them has lost its
  // source, as a crash or a pulled cable would stop it (-1, the default:
  // never).
  void SetStopAfterFiles(int afterFiles) { m_stopAfter = afterFiles; }
  // Stands in for the kernel's range copy in this engine's copies of plain
  // files (null: copy_file_range).
  void SetCopyRange(platform::CopyRangeFn range) { m_copyRange = range; }

 private:
  // One call of CopyMoveTree: what its entries share, and its result so far.
  struct TreeWalk {
    const std::string& source;
    const std::string& target;
    BOOL move;
    int& answer;
    int totalFiles;
    int64_t totalBytes;
    BOOL lastSource;
    std::string* finalTarget;
    int result = 1;
  };
  // After an entry the walk goes on to the next one (kNext), goes on unless
  // the user cancelled in the progress (kChecked), or ends (kStop).
  enum class EntryDone { kNext, kChecked, kStop };
  // A folder: merged into its target, moved whole, or made there and walked.
  // `targetKind` is reset when the folder target was made.
  EntryDone CopyMoveFolderEntry(TreeWalk& walk, const std::string& entry, const std::string& name,
                                bool targetIsFolder, int& targetKind);
  EntryDone CopyMoveFileEntry(TreeWalk& walk, const WIN32_FIND_DATAA& data, const std::string& entry,
                              const std::string& name, bool targetIsFolder);
  // Whether a file is in the way of `fileTarget`; the user's answer when
  // asked (a rename changes `fileTarget` and asks again).
  bool AskOnClash(TreeWalk& walk, const std::string& entry, std::string& fileTarget, const std::string& renameFolder);
  bool OnDisk(const std::string& path);
  DWORD AttributesOf(const std::string& path);
  // Carries the description after a whole copy or move; folders known to
  // hold no store are not read again within one operation.
  BOOL Carry(const std::string& source, const std::string& target, bool removeSource = false);
  BOOL CopyOne(const std::string& source, const std::string& target, BOOL replace);
  BOOL MoveOne(const std::string& source, const std::string& target, BOOL replace);
  BOOL DeleteFolderPermanently(const std::string& path);
  bool Interrupted();

  CVfsManager& m_vfs;
  IFileOpHost& m_host;
  CFileUndoHistory* m_undo;
  std::map<std::string, bool> m_storeFolders;
  std::map<std::string, bool> m_diskFolders;
  bool m_progress = false;
  int m_depth = 0;
  mode_t m_umask = 022;  // read once per operation: new copies get the source's mode less it
  bool m_moveByCopy = false;
  int m_stopAfter = -1;
  platform::CopyRangeFn m_copyRange = nullptr;
};

// The names of a NUL-separated list ended by an empty name.
std::vector<std::string> SplitFileOpList(LPCSTR list);
// The list form of names: each followed by NUL, then one more NUL.
std::string MakeFileOpList(const std::vector<std::string>& names);
