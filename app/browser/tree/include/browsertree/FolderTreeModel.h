#pragma once
// The folder tree without its window: the items (the desktop at the root,
// the virtual roots of the search, catalog, album and camera sources, the
// home and pictures folders, the drives as mount points, folders and zip
// archives), their paths, lazy enumeration, refresh against the namespace,
// the item of a path, and the deepest item of a saved chain of paths.
//
// Items are numbers (0: none); the window mirrors them. Every change of an
// item's children is reported through the change callback with the parent.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "browsertree/FolderNamespace.h"

namespace browsertree {

using TreeItem = int;

enum class NodeKind {
  Root,         // the desktop
  VirtualRoot,  // a root of the search, catalog, album or camera source
  Place,        // the home or pictures folder
  Drive,        // a mount point
  Folder,       // a folder of the disk
  Archive,      // a zip archive
  Virtual,      // a folder of a virtual root or inside an archive
};

struct TreeNode {
  TreeItem id = 0;
  TreeItem parent = 0;
  NodeKind kind = NodeKind::Folder;
  std::string text;
  std::string path;  // absolute disk path, or the virtual path
  bool hasChildren = false;
  bool expandedOnce = false;
  bool expanded = false;
  // A folder of the disk met when its parent was first listed: 1 its
  // thumbnails are in the thumbnail cache, 2 a folder below it has some.
  int cacheMark = 0;
  std::vector<TreeItem> children;
};

// Where the tree's top-level items come from.
struct TreeWorld {
  IFolderNamespace* ns = nullptr;
  std::string desktopPath;
  std::string desktopText = "Desktop";
  // The home and pictures folders with their texts (an empty path leaves
  // the place out).
  std::vector<std::pair<std::string, std::string>> places;  // (text, path)
  // The drives' mount points, asked at every build and root refresh.
  std::function<std::vector<std::string>()> drives;
  // The names of the virtual roots (search, catalog, album, cameras).
  std::function<std::vector<std::string>()> virtualRoots;
  // What the thumbnail cache holds of a folder: 0 nothing, 1 its own
  // thumbnails, 2 those of a folder below it (none asked without it).
  std::function<int(const std::string& path)> cachedThumbnails;
};

class CFolderTreeModel {
 public:
  using ChangeFn = std::function<void(TreeItem parent)>;

  explicit CFolderTreeModel(TreeWorld world);

  void SetChangeCallback(ChangeFn fn) { m_onChange = std::move(fn); }

  // Deletes every item and makes the root with its top-level children.
  void Build();
  TreeItem Root() const { return m_root; }
  const TreeNode* Node(TreeItem item) const;
  TreeItem Parent(TreeItem item) const;
  std::string GetItemPath(TreeItem item) const;

  // Loads the children on the first expansion and compares them with the
  // namespace on later ones. False when the item has no children.
  bool Expand(TreeItem item);
  void Collapse(TreeItem item);
  // Compares the children with the namespace: new ones are added, gone ones
  // deleted, kept ones keep their state. With `expand` the item is
  // expanded. False when the folder cannot be listed.
  bool RefreshChildren(TreeItem item, bool expand);
  void RefreshPath(const std::string& path, bool expand);
  void RefreshParentOf(const std::string& path, bool expand);
  void DeleteChildren(TreeItem item);

  // The deepest item along `path` (0 when the path starts nowhere in the
  // tree). Children that are not loaded yet are read as needed; with
  // `expand` the items passed are expanded.
  TreeItem FindItem(const std::string& path, bool expand);
  // The child of `item` with this text (exact), 0 when none.
  TreeItem FindChild(TreeItem item, const std::string& text) const;

  // The deepest item of a chain of paths below the root (outermost first),
  // each found among the children of the one before; 0 with no match.
  TreeItem FollowPaths(const std::vector<std::string>& chain);
  // The paths from the root's first child down to `item`.
  std::vector<std::string> PathChain(TreeItem item) const;

  // Neither the root, nor a top-level item, nor one of their children.
  bool IsDeepItem(TreeItem item) const;
  TreeItem NextSibling(TreeItem item) const;
  TreeItem PrevSibling(TreeItem item) const;
  // The item holds the path of a drive (a mount point).
  bool IsDriveItem(TreeItem item) const;

 private:
  struct Wanted {
    NodeKind kind;
    std::string text;
    std::string path;
  };
  TreeItem NewNode(TreeItem parent, NodeKind kind, std::string text, std::string path);
  void DeleteNode(TreeItem item);
  std::vector<Wanted> WantedChildren(const TreeNode& node, bool& ok);
  bool HasSubfolders(const std::string& path);
  void SortChildren(TreeNode& node);
  void Changed(TreeItem parent) {
    if (m_onChange) m_onChange(parent);
  }
  TreeItem FindVirtual(const std::string& path, bool expand);
  TreeItem Descend(TreeItem from, const std::string& rest, bool expand);

  TreeWorld m_world;
  std::map<TreeItem, TreeNode> m_nodes;
  TreeItem m_root = 0;
  TreeItem m_next = 1;
  ChangeFn m_onChange;
};

}  // namespace browsertree
