#pragma once
// What the folder tree asks of the world: the sub-folders of a folder (and
// the zip archives in it), whether a folder has any, and which paths belong
// to a source of the virtual file system rather than to the disk. The disk
// form never walks through a symbolic link.

#include <string>
#include <vector>

namespace browsertree {

struct FolderEntry {
  std::string name;
  bool archive = false;  // a zip archive shown as a folder
  bool operator==(const FolderEntry&) const = default;
};

class IFolderNamespace {
 public:
  virtual ~IFolderNamespace() = default;
  // The folders below `path`, then its zip archives. False when the folder
  // cannot be listed (gone, no access, a drive without a medium).
  virtual bool ListFolders(const std::string& path, std::vector<FolderEntry>& out) = 0;
  // True as soon as one sub-folder is found.
  virtual bool HasSubfolders(const std::string& path) = 0;
  // True for a path of a source other than the disk and the zip archives
  // (search, disc catalog, album, camera): such paths are made of the
  // texts of the tree's items, the root's name first.
  virtual bool IsVirtualPath(const std::string& path) = 0;
};

// The disk through the file system manager: local folders are read
// directly (symbolic links are never taken as folders), everything else
// through the manager's sources. Hidden folders (a leading dot) are left
// out unless the user asked to browse them; the choice is the program's one
// preference, so it is kept for every tree at once.
class CDiskNamespace : public IFolderNamespace {
 public:
  static void SetShowHidden(bool show);
  static bool ShowHidden();

  bool ListFolders(const std::string& path, std::vector<FolderEntry>& out) override;
  bool HasSubfolders(const std::string& path) override;
  bool IsVirtualPath(const std::string& path) override;
};

}  // namespace browsertree
