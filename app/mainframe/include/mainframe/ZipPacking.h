#pragma once
// Packing files and folders into a zip archive through the program's
// archive cache, without windows: the archive's name from the save dialog's
// choice, the default name of a new empty archive, counting what a packing
// adds, and the walk that adds it with progress and Cancel.
//
// The walk reads folders on disk. It never enters the archive it writes,
// never follows a link to a folder that lies above it on the way down (a
// link cycle), and stores each folder as a folder entry of its own.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

class CZipArchiveCache;
struct ZIPARCHIVE;

namespace zippack {

// Commands and their texts and windows.
constexpr UINT kCmdPackZip = 10090;
constexpr UINT kCmdNewZip = 10092;
constexpr UINT kTextPackCaption = res::Vmb_Res::text::PackCaption;
constexpr UINT kTextCannotOpen = res::Vmb_Res::text::CannotOpen;  // "%s": the archive
constexpr UINT kTextSaveFilter = res::Vmb_Res::text::SaveFilter;  // pairs separated by '|'
constexpr UINT kTextNewArchiveBase = res::Vmb_Res::text::NewFolder2;
constexpr UINT kProgressDialog = res::Vmb_Res::dialog::CopyingDialog;
constexpr int kProgressBar = res::Vmb_Res::CopyingDialog::ProgressBar;
constexpr int kPercentText = res::Vmb_Res::CopyingDialog::PercentText;
constexpr int kItemText = res::Vmb_Res::CopyingDialog::ItemText;

// The archive for a name chosen in the save dialog: ".zip" is appended
// unless the name already ends in ".zip" in any letter case.
std::string ZipTargetName(const std::string& chosen);

// The name the save dialog proposes for packing `path`: a file's name
// without its extension, a folder's whole name, then ".zip".
std::string ProposedArchiveName(const std::string& path, bool folder);

// "<folder><base>.zip", or the first free "<folder><base> (n).zip" for
// n = 2, 3, ... while `taken` says a name is in use. `folder` ends with '/'.
std::string NewArchiveName(const std::string& folder, const std::string& base,
                           const std::function<bool(const std::string&)>& taken);

// What the two commands' update handlers look at: with the left pane
// active its context folder, otherwise the shown folder and the selected
// names (".." left out).
struct ZipCommandState {
  bool leftPane = false;
  bool inZip = false;         // the folder lies in a zip archive
  bool online = false;
  bool folderExists = false;  // the shown folder (list case)
  std::vector<std::string> selected;
};
// Packing: a folder of the disk that is online, and (list case) at least
// one selected item that is not a ".zip" file.
bool CanPackZip(const ZipCommandState& state);
// A new archive: not inside an archive, the shown folder exists (list
// case), online.
bool CanMakeNewZip(const ZipCommandState& state);

// What a packing of some paths adds: one step per folder entry and file.
struct PackCounts {
  int64_t folders = 0;
  int64_t files = 0;
  int64_t bytes = 0;
  int64_t Steps() const { return folders + files; }
};
// Adds what packing `path` into `target` adds to `counts` (the walk's own
// rules: the target left out, link cycles not followed).
void CountPackItems(const std::string& path, const std::string& target, PackCounts& counts);

class IZipPackProgress {
 public:
  virtual ~IZipPackProgress() = default;
  virtual void SetItemText(const std::string& text) = 0;
  virtual void Step(int64_t steps) = 0;
  virtual bool IsCancelled() = 0;
};

// How much the packer gathers before it writes. Every write copies the
// whole archive, so a batch is at least as large as what the archive holds
// already: the archive is copied about twice in all, however many files.
struct PackBatchLimits {
  int64_t minEntries = 512;
  int64_t minBytes = int64_t{64} << 20;
};

class CZipPacker {
 public:
  // `archive` is open in `cache`; `targetPath` is its file.
  CZipPacker(CZipArchiveCache& cache, ZIPARCHIVE* archive, std::string targetPath, IZipPackProgress& progress,
             PackBatchLimits limits = {});
  // Writes what is still waiting (see Finish): the archive must still be
  // open in the cache, so a packer ends before its archive is closed.
  ~CZipPacker();
  CZipPacker(const CZipPacker&) = delete;
  CZipPacker& operator=(const CZipPacker&) = delete;

  // Stores the file or folder `sourcePath` (a path on disk) under
  // `entryName` ('/' separated); a folder with an empty entry name puts
  // its contents at the archive's root. Entries are gathered and written
  // in batches; a file that cannot be read stops its folder's walk after
  // what was gathered before it is written. False after a failure or
  // Cancel; what was written stays in the archive, and a Cancel drops only
  // the batch not yet written.
  bool Add(const std::string& entryName, const std::string& sourcePath);
  // Writes the entries still gathered; false after a failure or Cancel.
  bool Finish();
  bool Cancelled() const { return m_cancelled; }
  // Entries written so far.
  int64_t Added() const { return m_added; }

 private:
  struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId&) const = default;
  };
  struct Pending {
    std::string entryName;
    std::string sourcePath;
    std::string shown;  // the progress window's item text
  };
  bool AddPath(const std::string& entryName, const std::string& sourcePath, std::vector<FolderId>& above);
  bool AddFolder(const std::string& entryName, const std::string& sourcePath, std::vector<FolderId>& above);
  bool AddFile(const std::string& entryName, const std::string& sourcePath);
  bool Queue(Pending entry, int64_t bytes);
  bool Flush();
  bool CheckCancel();

  CZipArchiveCache& m_cache;
  ZIPARCHIVE* m_archive;
  std::string m_target;
  IZipPackProgress& m_progress;
  PackBatchLimits m_limits;
  std::vector<Pending> m_pending;
  int64_t m_pendingBytes = 0;
  int64_t m_archiveEntries = 0;  // what a write copies, in entries and bytes
  int64_t m_archiveBytes = 0;
  bool m_cancelled = false;
  int64_t m_added = 0;
};

}  // namespace zippack
