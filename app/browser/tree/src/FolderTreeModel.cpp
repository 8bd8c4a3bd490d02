/*
 * Keeps a folder tree in memory, with nodes addressed by numeric ids where 0 stands for no item.
 * Build creates the root and its top-level items from m_world; deeper levels are loaded when an
 * item is expanded or a search passes through it. RefreshChildren is the central step: it compares
 * the wanted children with the present ones, keeps matching nodes with their ids and subtrees, and
 * drops or adds the rest. FindItem picks a top-level item to start from, and Descend then walks
 * the remaining path by name. Searches give 0 while there is no root, so Build has to come first.
 */
#include "browsertree/FolderTreeModel.h"

#include <algorithm>

#include "platform/Paths.h"
#include "platform/TextCodec.h"

namespace browsertree {

namespace {

// The rank orders siblings and, together with the text, identifies a child during a refresh. A
// folder and an archive of the same name therefore stay two different items.
int Group(NodeKind kind) {
  switch (kind) {
    case NodeKind::VirtualRoot: return 0;
    case NodeKind::Place: return 1;
    case NodeKind::Drive: return 2;
    case NodeKind::Folder: return 3;
    case NodeKind::Archive: return 4;
    default: return 5;
  }
}

// Items of a namespace below a top-level item: what a path's components
// name.
bool IsNamedChild(NodeKind kind) {
  // Places, drives and virtual roots are left out so that a place with the text "Pictures" cannot
  // answer for a desktop folder of that name.
  return kind == NodeKind::Folder || kind == NodeKind::Archive || kind == NodeKind::Virtual;
}

// Empty parts are dropped, so "/2024//May/" gives "2024" and "May". Callers can pass the rest of a
// path with its leading slash still on.
std::vector<std::string> SplitComponents(std::string_view rest) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    const size_t slash = rest.find('/', start);
    const size_t end = slash == std::string_view::npos ? rest.size() : slash;
    if (end > start) parts.emplace_back(rest.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

}  // namespace

CFolderTreeModel::CFolderTreeModel(TreeWorld world) : m_world(std::move(world)) {}

const TreeNode* CFolderTreeModel::Node(TreeItem item) const {
  auto it = m_nodes.find(item);
  return it == m_nodes.end() ? nullptr : &it->second;
}

TreeItem CFolderTreeModel::Parent(TreeItem item) const {
  const TreeNode* node = Node(item);
  return node ? node->parent : 0;
}

std::string CFolderTreeModel::GetItemPath(TreeItem item) const {
  const TreeNode* node = Node(item);
  return node ? node->path : std::string();
}

// Parent must be 0, for the root, or an existing id. The child goes to the end of the parent's
// list; sorting is left to the caller.
TreeItem CFolderTreeModel::NewNode(TreeItem parent, NodeKind kind, std::string text, std::string path) {
  const TreeItem id = m_next++;
  TreeNode& node = m_nodes[id];
  node.id = id;
  node.parent = parent;
  node.kind = kind;
  node.text = std::move(text);
  node.path = std::move(path);
  if (parent) m_nodes[parent].children.push_back(id);
  return id;
}

void CFolderTreeModel::DeleteNode(TreeItem item) {
  auto it = m_nodes.find(item);
  if (it == m_nodes.end()) return;
  // A copy, because each recursive call removes its child from this node's own list.
  const std::vector<TreeItem> children = it->second.children;
  for (TreeItem child : children) DeleteNode(child);
  // Read before the erase, which ends the life of the node.
  const TreeItem parent = it->second.parent;
  m_nodes.erase(item);
  if (auto p = m_nodes.find(parent); p != m_nodes.end()) {
    auto& list = p->second.children;
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
  }
}

// Clearing expandedOnce along with the children makes the next refresh count as a first listing
// again, so cache marks are asked for anew.
void CFolderTreeModel::DeleteChildren(TreeItem item) {
  TreeNode* node = item ? &m_nodes[item] : nullptr;
  if (!node) return;
  const std::vector<TreeItem> children = node->children;
  for (TreeItem child : children) DeleteNode(child);
  node->expandedOnce = false;
  node->expanded = false;
  Changed(item);
}

// Ids go on counting across a rebuild, so an id held from before it finds no node instead of a
// wrong one.
void CFolderTreeModel::Build() {
  m_nodes.clear();
  m_root = NewNode(0, NodeKind::Root, m_world.desktopText, m_world.desktopPath);
  Changed(0);
  RefreshChildren(m_root, true);
}

bool CFolderTreeModel::HasSubfolders(const std::string& path) {
  if (!m_world.ns || path.empty()) return false;
  return m_world.ns->HasSubfolders(path);
}

// Sets ok to false when a listing fails, which lets the caller tell an unreadable folder from an
// empty one.
std::vector<CFolderTreeModel::Wanted> CFolderTreeModel::WantedChildren(const TreeNode& node, bool& ok) {
  std::vector<Wanted> wanted;
  ok = true;
  auto addListing = [&](const std::string& folder, bool asVirtual) {
    std::vector<FolderEntry> entries;
    if (!m_world.ns || !m_world.ns->ListFolders(folder, entries)) {
      ok = false;
      return;
    }
    for (FolderEntry& e : entries) {
      const NodeKind kind = asVirtual ? NodeKind::Virtual : (e.archive ? NodeKind::Archive : NodeKind::Folder);
      // The path is joined before the name is moved out of the entry in the next line.
      std::string path = platform::JoinPath(folder, e.name);
      wanted.push_back({kind, std::move(e.name), std::move(path)});
    }
  };
  switch (node.kind) {
    case NodeKind::Root:
      if (m_world.virtualRoots)
        for (std::string& name : m_world.virtualRoots()) wanted.push_back({NodeKind::VirtualRoot, name, name});
      for (const auto& [text, path] : m_world.places)
        if (!path.empty()) wanted.push_back({NodeKind::Place, text, path});
      if (m_world.drives)
        for (std::string& root : m_world.drives()) wanted.push_back({NodeKind::Drive, root, root});
      if (!node.path.empty()) addListing(node.path, false);
      ok = true;  // the top-level items stand without the desktop folder
      break;
    case NodeKind::VirtualRoot:
    case NodeKind::Virtual:
    case NodeKind::Archive:
      // Below virtual roots and archives every entry becomes Virtual, even one flagged as an
      // archive. Such items keep the order they were listed in and get no cache mark.
      addListing(node.path, true);
      break;
    default:
      addListing(node.path, false);
      break;
  }
  return wanted;
}

void CFolderTreeModel::SortChildren(TreeNode& node) {
  // The sort must be stable: the comparison treats items of one group other than folders and
  // archives as equal, and they have to stay in their given order.
  std::stable_sort(node.children.begin(), node.children.end(), [&](TreeItem a, TreeItem b) {
    const TreeNode& x = m_nodes[a];
    const TreeNode& y = m_nodes[b];
    const int gx = Group(x.kind), gy = Group(y.kind);
    if (gx != gy) return gx < gy;
    if (x.kind != NodeKind::Folder && x.kind != NodeKind::Archive) return false;
    const int c = platform::CompareNoCase(x.text, y.text);
    // Names that differ only in case are ordered by their bytes, so "Docs" comes before "docs" and
    // the order does not depend on the listing.
    return c != 0 ? c < 0 : x.text < y.text;
  });
}

// Returns false, with the tree untouched, when the item is unknown or cannot be listed. With
// expand false the item's own expansion flags stay as they are.
bool CFolderTreeModel::RefreshChildren(TreeItem item, bool expand) {
  if (!Node(item)) return false;
  bool ok = true;
  const std::vector<Wanted> wanted = WantedChildren(m_nodes[item], ok);
  if (!ok) return false;
  // The cache marks come with the first listing of the children; folders
  // that appear later get none.
  const bool firstListing = !m_nodes[item].expandedOnce && m_nodes[item].children.empty();

  // Kept children: the first one of each kind and text; the rest go.
  std::vector<TreeItem> keep;
  // True means that the entry needs no new node, either because it repeats an earlier entry or
  // because a current child has matched it. For Trips, 2024, 2025, 2024 the last entry is marked
  // from the start.
  std::vector<bool> present(wanted.size(), false);
  // A name listed twice makes one child.
  for (size_t i = 1; i < wanted.size(); ++i)
    for (size_t j = 0; j < i && !present[i]; ++j)
      present[i] = Group(wanted[i].kind) == Group(wanted[j].kind) && wanted[i].text == wanted[j].text;
  // Iterates over a copy, since DeleteNode shortens the real list.
  const std::vector<TreeItem> current = m_nodes[item].children;
  for (TreeItem child : current) {
    const TreeNode& c = m_nodes[child];
    bool kept = false;
    for (size_t i = 0; i < wanted.size(); ++i) {
      if (!present[i] && Group(wanted[i].kind) == Group(c.kind) && wanted[i].text == c.text) {
        present[i] = true;
        kept = true;
        TreeNode& k = m_nodes[child];
        // A place can keep its text while its path changes, so the path is taken over even for a
        // kept node.
        k.path = wanted[i].path;
        break;
      }
    }
    if (!kept) DeleteNode(child);
  }
  // Only kept children are in the list here; new ones are added below. One that has lost its last
  // subfolder also loses the subtree loaded under it.
  for (TreeItem child : m_nodes[item].children) {
    TreeNode& c = m_nodes[child];
    c.hasChildren = HasSubfolders(c.path);
    if (!c.hasChildren && !c.children.empty()) {
      const std::vector<TreeItem> grand = c.children;
      for (TreeItem g : grand) DeleteNode(g);
      c.expanded = false;
    }
  }
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (present[i]) continue;
    const TreeItem child = NewNode(item, wanted[i].kind, wanted[i].text, wanted[i].path);
    TreeNode& c = m_nodes[child];
    c.hasChildren = HasSubfolders(c.path);
    if (firstListing && c.kind == NodeKind::Folder && m_world.cachedThumbnails)
      c.cacheMark = m_world.cachedThumbnails(c.path);
  }
  TreeNode& node = m_nodes[item];
  node.hasChildren = !node.children.empty();
  if (expand) {
    node.expandedOnce = true;
    // An item without children never counts as expanded, so the next Expand lists it again and can
    // find folders made since.
    node.expanded = node.hasChildren;
  }
  // Sorting comes before the notification so that a listener sees the final order.
  SortChildren(node);
  Changed(item);
  return true;
}

// Lists the children again unless the item is already open, so reopening after Collapse picks up
// changes on the disk. The result tells whether there are children. The id must be 0 or exist,
// since at() throws otherwise.
bool CFolderTreeModel::Expand(TreeItem item) {
  TreeNode* node = item ? &m_nodes.at(item) : nullptr;
  if (!node) return false;
  if (!node->expandedOnce || !node->expanded) {
    if (!RefreshChildren(item, true)) return false;
  }
  return !m_nodes[item].children.empty();
}

void CFolderTreeModel::Collapse(TreeItem item) {
  if (auto it = m_nodes.find(item); it != m_nodes.end()) it->second.expanded = false;
}

// FindItem may return an ancestor when the path itself has no item; the refresh then applies to
// that deepest known folder.
void CFolderTreeModel::RefreshPath(const std::string& path, bool expand) {
  if (path.empty()) return;
  if (TreeItem item = FindItem(path, expand)) RefreshChildren(item, expand);
}

void CFolderTreeModel::RefreshParentOf(const std::string& path, bool expand) {
  const TreeItem item = FindItem(path, false);
  // Without this comparison, a path that is not in the tree would refresh the parent of some
  // ancestor.
  if (item && GetItemPath(item) == platform::RemoveTrailingSeparator(path)) {
    if (TreeItem parent = Parent(item)) RefreshChildren(parent, expand);
  }
}

TreeItem CFolderTreeModel::FindChild(TreeItem item, const std::string& text) const {
  const TreeNode* node = Node(item);
  if (!node) return 0;
  for (TreeItem child : node->children) {
    const TreeNode* c = Node(child);
    if (IsNamedChild(c->kind) && c->text == text) return child;
  }
  return 0;
}

// Follows the components as far as they exist and returns the deepest item reached, which is from
// itself when the first one is missing.
TreeItem CFolderTreeModel::Descend(TreeItem from, const std::string& rest, bool expand) {
  TreeItem current = from;
  for (const std::string& part : SplitComponents(rest)) {
    if (expand) Expand(current);
    TreeItem child = FindChild(current, part);
    if (!child) {
      // The name may have appeared since the last listing, or nothing has been listed yet when
      // expand is false, so one refresh is tried before giving up.
      RefreshChildren(current, expand);
      child = FindChild(current, part);
    }
    if (!child) break;
    current = child;
  }
  if (expand && current != from) Expand(current);
  return current;
}

TreeItem CFolderTreeModel::FindVirtual(const std::string& path, bool expand) {
  // "Catalog/Disc1/Photos" splits into the root name "Catalog" and the rest "Disc1/Photos".
  // Without a slash the whole path is the root name.
  const size_t slash = path.find('/');
  const std::string rootName = path.substr(0, slash);
  const TreeNode* root = Node(m_root);
  if (!root) return 0;
  for (TreeItem child : root->children) {
    const TreeNode* c = Node(child);
    if (c->kind == NodeKind::VirtualRoot && c->text == rootName) {
      return slash == std::string::npos ? child : Descend(child, path.substr(slash + 1), expand);
    }
  }
  return 0;
}

TreeItem CFolderTreeModel::FindItem(const std::string& path, bool expand) {
  if (path.empty() || !m_root) return 0;
  if (m_world.ns && m_world.ns->IsVirtualPath(path)) return FindVirtual(path, expand);
  const std::string target = platform::NormalizePath(path);
  if (!platform::IsAbsolutePath(target)) return 0;
  // The top-level item with the longest path that holds the target.
  TreeItem anchor = 0;
  size_t anchorLength = 0;
  auto consider = [&](TreeItem item) {
    const std::string& p = m_nodes[item].path;
    if (p.empty() || !platform::IsPathInside(target, p)) return;
    const size_t length = platform::RemoveTrailingSeparator(p).size();
    // Only a strictly longer path replaces the anchor. The root is considered first, so it wins
    // over a place with the same path.
    if (!anchor || length > anchorLength) {
      anchor = item;
      anchorLength = length;
    }
  };
  consider(m_root);
  for (TreeItem child : m_nodes[m_root].children) {
    const NodeKind kind = m_nodes[child].kind;
    if (kind == NodeKind::Place || kind == NodeKind::Drive) consider(child);
  }
  if (!anchor) return 0;
  const std::string anchorPath = platform::RemoveTrailingSeparator(m_nodes[anchor].path);
  // For "/home/u/Pictures/2024" and the anchor "/home/u/Pictures" the first 16 characters are cut,
  // which leaves "/2024".
  std::string rest = target.size() > anchorPath.size() ? target.substr(anchorPath.size()) : std::string();
  return Descend(anchor, rest, expand);
}

// Matches whole paths level by level, unlike Descend, which matches names. It returns the last
// item matched, or 0 when even the first path has no item.
TreeItem CFolderTreeModel::FollowPaths(const std::vector<std::string>& chain) {
  if (!m_root) return 0;
  TreeItem current = m_root;
  TreeItem found = 0;
  for (const std::string& path : chain) {
    if (path.empty()) break;
    Expand(current);
    TreeItem match = 0;
    // An exact match goes first because two siblings may differ only in case; the looser
    // comparison is a fallback.
    for (TreeItem child : m_nodes[current].children)
      if (m_nodes[child].path == path) {
        match = child;
        break;
      }
    if (!match) {
      for (TreeItem child : m_nodes[current].children)
        if (platform::EqualsNoCase(m_nodes[child].path, path)) {
          match = child;
          break;
        }
    }
    if (!match) break;
    current = found = match;
  }
  if (found) Expand(found);
  return found;
}

// Collects from the item upwards and then reverses. The root is left out because FollowPaths
// starts there by itself.
std::vector<std::string> CFolderTreeModel::PathChain(TreeItem item) const {
  std::vector<std::string> chain;
  for (TreeItem i = item; i && i != m_root; i = Parent(i)) chain.push_back(GetItemPath(i));
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// True from the third level below the root on: for Pictures/2024/May only May is deep, since the
// parent of 2024 is a top-level item.
bool CFolderTreeModel::IsDeepItem(TreeItem item) const {
  if (!item || item == m_root) return false;
  const TreeItem parent = Parent(item);
  if (!parent || parent == m_root) return false;
  return Parent(parent) != m_root;
}

TreeItem CFolderTreeModel::NextSibling(TreeItem item) const {
  const TreeNode* parent = Node(Parent(item));
  if (!parent) return 0;
  auto it = std::find(parent->children.begin(), parent->children.end(), item);
  // The increment happens only after the first test has ruled out end(), and its result is then
  // tested for the last sibling.
  if (it == parent->children.end() || ++it == parent->children.end()) return 0;
  return *it;
}

TreeItem CFolderTreeModel::PrevSibling(TreeItem item) const {
  const TreeNode* parent = Node(Parent(item));
  if (!parent) return 0;
  auto it = std::find(parent->children.begin(), parent->children.end(), item);
  if (it == parent->children.end() || it == parent->children.begin()) return 0;
  return *(it - 1);
}

bool CFolderTreeModel::IsDriveItem(TreeItem item) const {
  const TreeNode* node = Node(item);
  return node && node->kind == NodeKind::Drive;
}

}  // namespace browsertree
