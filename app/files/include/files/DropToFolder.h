#pragma once
// Files dropped on a folder or pasted into it become one copy or move into
// that folder through the file operation engine, so that descriptions and
// ranks travel with each file. Copies into the folder a file already lies in
// get new names ("Copy of ...", "Copy (2) of ...").

#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

class CFileOperationEngine;
class CVfsManager;
class IFileOpHost;

constexpr UINT kIdsCopyPrefix = res::Vmb_Res::text::CopyPrefix;          // "Copy of "
constexpr UINT kIdsNumberedCopyPrefix = res::Vmb_Res::text::NumberedCopyPrefix;  // "Copy (%d) of "
constexpr UINT kIdsDropParentFolder = res::Vmb_Res::text::DropParentFolder;    // a ".." entry cannot be dropped
constexpr UINT kIdsDropOntoItself = res::Vmb_Res::text::DropOntoItself;      // a folder dropped onto itself

// What the program does around a drop: `begin` before the files are touched
// (busy, folder watch off), `end` afterwards (descriptions re-read, watch
// on, the folder refreshed). Either may be empty.
struct DropBracket {
  std::function<void()> begin;
  std::function<void()> end;
};

// 1 success, 0 failure. `move` moves instead of copying; `nameCopies` gives
// every copy made into its own folder a new name (the paste commands).
int DropFilesToFolder(CFileOperationEngine& engine, CVfsManager& vfs, IFileOpHost& host,
                      const std::vector<std::string>& paths, const std::string& targetFolder, BOOL move,
                      BOOL nameCopies, const DropBracket& bracket = {});

// The path under which `source` is copied into `targetFolder` (ending with
// '/'): its own name while that is free, else the copy names.
std::string MakeCopyName(CVfsManager& vfs, IFileOpHost& host, const std::string& source,
                         const std::string& targetFolder);
