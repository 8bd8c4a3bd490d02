/*
 * Shows the folder model in a tree control and turns the user's actions there into model calls,
 * file operations and browsing in the main window. The model holds the folders; its change
 * callback runs Sync, which adjusts the control, and m_ids and ItemData link the two in both
 * directions. m_syncing marks changes that come from the model, and m_selectionHandling is off
 * while a selection must not browse. A selection reaches Browse, which keeps the last folder that
 * opened as the place to return to. Rename, delete, paste and drop change the disk first, then
 * refresh the model, then post to the main window.
 */
#include "browsertreeui/DirTree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <wx/artprov.h>
#include <wx/dnd.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "browsertreeui/TreeTexts.h"
#include "browser/FolderWatcher.h"
#include "browsertree/TreeRules.h"
#include "browsertree/TreeState.h"
#include "browserui/FileClipboard.h"
#include "browserui/ListDropSelection.h"
#include "browserlist/FileTransfer.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ResourceBlob.h"
#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"
#include "platform/TextCodec.h"
#include "platform/Volumes.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WinMessages.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsPath.h"

using namespace browsertree;

namespace {

// Set by the constructor and cleared by the destructor, so Instance answers null while there is no
// tree.
CDirTree* g_tree = nullptr;

// The disc catalog's commands of the main window.
constexpr UINT kCmdAddDisc = 15030, kCmdAddDriveDisc = 15031, kCmdDiscProperties = 15032;
// The thumbnail commands of the main window on a folder and those below it.
constexpr UINT kCmdMakeTreeThumbs = 10238, kCmdClearTreeThumbs = 10239;

// The values are indexes into the image list, so their order must match the order in which the
// constructor adds the pictures: twelve stock ones, 0 to 11, then the four of cached folders, 12
// to 15.
enum Image { kImgFolder, kImgFolderOpen, kImgDrive, kImgRemovable, kImgDisc, kImgHome,
             kImgSearch, kImgCatalog, kImgArchive, kImgAlbum, kImgDesktop, kImgCamera,
             kImgCached, kImgCachedOpen, kImgCachedBelow, kImgCachedBelowOpen };

// The resource library's pictures of folders with cached thumbnails, in
// the order of the images above.
constexpr UINT kCacheMarkIcons[] = {15131, 15130, 15133, 15132};

// Carries the model's item number inside the control's item, which is the way back from a
// wxTreeItemId to the model. The control owns the object and deletes it together with its item.
class ItemData : public wxTreeItemData {
 public:
  explicit ItemData(TreeItem item) : item(item) {}
  TreeItem item;
};

std::vector<std::string> ToPaths(const wxArrayString& files) {
  std::vector<std::string> out;
  for (const wxString& f : files) out.push_back(f.utf8_string());
  return out;
}

// The tree as a drop target: the feedback and the drop are the tree's.
class CDirTreeDropTarget : public wxFileDropTarget {
 public:
  explicit CDirTreeDropTarget(CDirTree* tree) : m_tree(tree) {}
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override {
    std::vector<std::string> files;
    // The names are fetched during the drag already, because the choice between move and copy
    // depends on the drive they come from.
    if (GetData() && m_data) files = ToPaths(m_data->GetFilenames());
    // Kept for OnDropFiles, which is not told the effect. The drop then does what the last
    // feedback showed.
    m_effect = m_tree->DragOver(wxPoint(x, y), def, files);
    return m_effect;
  }
  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override { return OnDragOver(x, y, def); }
  void OnLeave() override { m_tree->DragLeave(); }
  bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override {
    // Items dragged out of the thumbnail list go from where the list shows
    // them (the drag's data holds their real files).
    if (const std::vector<std::string>* listed = browserui::RunningListDragFiles())
      return m_tree->DropAt(wxPoint(x, y), *listed, m_effect);
    return m_tree->DropAt(wxPoint(x, y), ToPaths(names), m_effect);
  }
  bool OnDrop(wxCoord, wxCoord) override { return true; }
  void Attach(wxFileDataObject* data) { m_data = data; }

 private:
  CDirTree* m_tree;
  // Borrowed: the drop target owns the data object through SetDataObject, and this is only a typed
  // pointer to it.
  wxFileDataObject* m_data = nullptr;
  wxDragResult m_effect = wxDragNone;
};

// lstat looks at a link itself, so a symbolic link to a folder does not count as a folder here.
bool IsLocalFolder(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDirTree, platform::ui::MessageTarget)
  ON_MESSAGE(WM_VMB_TREE_EDITAGAIN, OnEditAgain)
  ON_MESSAGE(WM_VMB_TREE_EDITNEWFOLDER, OnEditNewFolder)
END_MESSAGE_MAP()

wxBEGIN_EVENT_TABLE(CDirTree, wxTreeCtrl)
  EVT_TREE_ITEM_EXPANDING(wxID_ANY, CDirTree::OnExpanding)
  EVT_TREE_ITEM_COLLAPSED(wxID_ANY, CDirTree::OnCollapsed)
  EVT_TREE_SEL_CHANGED(wxID_ANY, CDirTree::OnSelChanged)
  EVT_TREE_BEGIN_LABEL_EDIT(wxID_ANY, CDirTree::OnBeginLabel)
  EVT_TREE_END_LABEL_EDIT(wxID_ANY, CDirTree::OnEndLabel)
  EVT_TREE_ITEM_RIGHT_CLICK(wxID_ANY, CDirTree::OnRightClick)
  EVT_TREE_BEGIN_DRAG(wxID_ANY, CDirTree::OnBeginDrag)
  EVT_MENU(wxID_ANY, CDirTree::OnMenu)
  EVT_CHAR(CDirTree::OnChar)
wxEND_EVENT_TABLE()

CDirTree::CDirTree(wxWindow* parent, TreeWorld world, DirTreeHost host)
    // The page's sizer gives the real size; until then the tree must hold
    // its scroll bars, or the toolkit lays them out in a negative space.
    : wxTreeCtrl(parent, kControlId, wxDefaultPosition, wxSize(100, 100),
                 wxTR_HAS_BUTTONS | wxTR_EDIT_LABELS | wxTR_SINGLE | wxBORDER_NONE),
      m_model(world),
      m_host(std::move(host)) {
  AttachWindow(this);
  g_tree = this;
  const wxSize side(16, 16);
  m_images = new wxImageList(side.x, side.y, true);
  for (const char* art : {wxART_FOLDER, wxART_FOLDER_OPEN, wxART_HARDDISK, wxART_REMOVABLE, wxART_CDROM,
                             wxART_GO_HOME, wxART_FIND, wxART_CDROM, wxART_EXECUTABLE_FILE, wxART_TIP,
                             wxART_GO_HOME, wxART_REMOVABLE})
    m_images->Add(wxArtProvider::GetBitmap(art, wxART_OTHER, side));
  // Each round adds exactly one picture, even when the library has none, or the indexes after it
  // would shift. Even rounds are closed folders and odd ones open, as in the enum.
  for (size_t i = 0; i < std::size(kCacheMarkIcons); ++i) {
    wxImage image = platform::LoadResourceImage(AfxGetResourceHandle(), platform::res::kTypeIcon, kCacheMarkIcons[i]);
    if (image.IsOk() && image.GetSize() != side) image.Rescale(side.x, side.y, wxIMAGE_QUALITY_BICUBIC);
    m_images->Add(image.IsOk() ? wxBitmap(image)
                               : wxArtProvider::GetBitmap(i % 2 ? wxART_FOLDER_OPEN : wxART_FOLDER, wxART_OTHER, side));
  }
  // The control takes the list over and deletes it, so the destructor does not.
  AssignImageList(m_images);
  auto* target = new CDirTreeDropTarget(this);
  auto* data = new wxFileDataObject;
  // Ownership passes along here: the target owns the data object, and the window owns the target
  // after SetDropTarget.
  target->SetDataObject(data);
  target->Attach(data);
  SetDropTarget(target);
  // Set before anything is built, so the first Build already fills the control through Sync.
  m_model.SetChangeCallback([this](TreeItem parent) { Sync(parent); });
  // The desktop changes: the main window refreshes the tree's top.
  const HWND main = m_host.mainWnd;
  // The callback holds a copy of the window handle and not the tree, so it touches no member of
  // this object when it runs.
  m_watcher = std::make_unique<CFolderWatcher>([main] {
    if (main) platform::ui::PostMessageCollapsed(main, WM_VMB_TREE_CHANGED, 0, 0);
  });
  if (m_watcher->Start()) m_watcher->Arm(world.desktopPath);
}

CDirTree::~CDirTree() {
  // The state is saved first, while the control still has its selection and the model its items.
  // Then the watcher stops and the callback is emptied, so neither calls on a tree that is going
  // away.
  if (TreeItem selected = GetSelectedTreeItem()) SaveTreeState(selected);
  if (m_watcher) m_watcher->Stop();
  m_model.SetChangeCallback({});
  // Another tree may have taken the pointer since; only its own entry is cleared.
  if (g_tree == this) g_tree = nullptr;
}

CDirTree* CDirTree::Instance() { return g_tree; }

// --- Mirroring the model ------------------------------------------------------

wxTreeItemId CDirTree::IdOf(TreeItem item) const {
  // An item the control does not show gives an invalid id, so callers test IsOk before they use
  // it.
  auto it = m_ids.find(item);
  return it == m_ids.end() ? wxTreeItemId() : it->second;
}

// Answers 0, the number for "no item", for an invalid id or one without data. Calls with the
// result of HitTest or GetSelection therefore need no check of their own.
TreeItem CDirTree::ItemOf(const wxTreeItemId& id) const {
  if (!id.IsOk()) return 0;
  auto* data = static_cast<ItemData*>(GetItemData(id));
  return data ? data->item : 0;
}

int CDirTree::ImageFor(const TreeNode& node, bool open) const {
  switch (node.kind) {
    case NodeKind::Root: return kImgDesktop;
    case NodeKind::Place: return kImgHome;
    case NodeKind::Drive: {
      const UINT type = GetDriveTypeA(node.path.c_str());
      return type == DRIVE_CDROM ? kImgDisc : type == DRIVE_REMOVABLE ? kImgRemovable : kImgDrive;
    }
    case NodeKind::Archive: return kImgArchive;
    // The text of a virtual root names its source, and the source picks the picture. A source
    // without a picture of its own shows as a plain folder.
    case NodeKind::VirtualRoot: {
      const int source = CVfsManager::Instance().FindSourceIndex(node.text);
      if (source == VFS_SOURCE_SEARCH) return kImgSearch;
      if (source == VFS_SOURCE_CATALOG) return kImgCatalog;
      if (source == VFS_SOURCE_ALBUM) return kImgAlbum;
      if (source == VFS_SOURCE_CAMERA) return kImgCamera;
      return open ? kImgFolderOpen : kImgFolder;
    }
    default:
      // Mark 1 picks the cached pictures and mark 2 the cached-below ones; with another value the
      // folder looks plain. Kinds without a case of their own, such as Virtual, come here too.
      if (node.cacheMark == 1) return open ? kImgCachedOpen : kImgCached;
      if (node.cacheMark == 2) return open ? kImgCachedBelowOpen : kImgCachedBelow;
      return open ? kImgFolderOpen : kImgFolder;
  }
}

int CDirTree::ImageOf(TreeItem item, bool open) const {
  const TreeNode* node = m_model.Node(item);
  return node ? ImageFor(*node, open) : -1;
}

std::string CDirTree::DisplayText(const TreeNode& node) const {
  // A drive shows by its mount point's name; the root file system by "/".
  // A name that is not UTF-8 shows as Windows-1252 text instead of nothing.
  if (node.kind != NodeKind::Drive) return platform::ToUtf8Lenient(node.text);
  const std::string name(platform::PathName(platform::RemoveTrailingSeparator(node.path)));
  return platform::ToUtf8Lenient(name.empty() ? node.path : name);
}

// SortChildren calls this to order siblings. The order is the place of each item in the parent's
// child list, so the control follows the model's sorting and not the alphabet. Both items must
// have the same parent, as only the parent of the first is looked up.
int CDirTree::OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b) {
  const TreeItem x = ItemOf(a), y = ItemOf(b);
  const TreeNode* parent = m_model.Node(m_model.Parent(x));
  if (!parent) return 0;
  const auto& list = parent->children;
  const auto px = std::find(list.begin(), list.end(), x) - list.begin();
  const auto py = std::find(list.begin(), list.end(), y) - list.begin();
  return px < py ? -1 : px > py ? 1 : 0;
}

// Brings the control in line with the model below `parent`; 0 means the whole tree anew. m_syncing
// stays set meanwhile, so the events that deleting, expanding and collapsing raise are not taken
// for the user's actions. The old value is put back because a call can come inside another one.
void CDirTree::Sync(TreeItem parent) {
  const bool was = m_syncing;
  m_syncing = true;
  if (parent == 0) {
    DeleteAllItems();
    m_ids.clear();
    if (const TreeNode* root = m_model.Node(m_model.Root())) {
      const wxTreeItemId id = AddRoot(wxString::FromUTF8(root->text), kImgDesktop, kImgDesktop, new ItemData(root->id));
      m_ids[root->id] = id;
    }
  } else if (const wxTreeItemId id = IdOf(parent); id.IsOk()) {
    SyncNode(parent, id);
  }
  m_syncing = was;
}

// Works in a fixed order: items that are gone leave, new ones are appended and known ones get
// their text, each child is handled the same way, the children are sorted, and the item opens or
// closes last.
void CDirTree::SyncNode(TreeItem item, const wxTreeItemId& id) {
  const TreeNode* node = m_model.Node(item);
  if (!node) return;
  // Children the model no longer has.
  std::vector<wxTreeItemId> gone;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = GetFirstChild(id, cookie); c.IsOk(); c = GetNextChild(id, cookie)) {
    const TreeItem ci = ItemOf(c);
    // An item that now has another parent counts as gone here too. The ids are only collected,
    // because deleting while GetNextChild walks the list would spoil the walk.
    if (!m_model.Node(ci) || m_model.Parent(ci) != item) gone.push_back(c);
  }
  for (const wxTreeItemId& c : gone) {
    // Deleting an item takes everything below it along, so the whole branch leaves m_ids first. It
    // must happen before Delete, as ItemOf reads the number from data that goes with the item;
    // otherwise IdOf would later hand out dead ids.
    std::vector<wxTreeItemId> stack{c};
    while (!stack.empty()) {
      const wxTreeItemId top = stack.back();
      stack.pop_back();
      m_ids.erase(ItemOf(top));
      wxTreeItemIdValue k;
      for (wxTreeItemId g = GetFirstChild(top, k); g.IsOk(); g = GetNextChild(top, k)) stack.push_back(g);
    }
    if (m_dropHighlight && !m_model.Node(m_dropHighlight)) m_dropHighlight = 0;
    Delete(c);
  }
  // New items are appended at the end and sorted afterwards. With a, c in the control and a, b, c
  // in the model, b first lands after c, and SortChildren then gives a, b, c.
  bool ordered = true;
  size_t position = 0;
  for (TreeItem child : node->children) {
    const TreeNode* cn = m_model.Node(child);
    wxTreeItemId cid = IdOf(child);
    const wxString text = wxString::FromUTF8(DisplayText(*cn));
    if (!cid.IsOk()) {
      cid = AppendItem(id, text, ImageFor(*cn, false), ImageFor(*cn, true), new ItemData(child));
      m_ids[child] = cid;
      ordered = false;
    } else if (GetItemText(cid) != text) {
      SetItemText(cid, text);
    }
    // Gives a folder its expand button before its children have been read.
    SetItemHasChildren(cid, cn->hasChildren);
    SyncNode(child, cid);
    ++position;
  }
  if (!ordered || gone.size()) {
    // Appended items go to their place.
    SortChildren(id);
  }
  SetItemHasChildren(id, node->hasChildren);
  // Comes after the loop because an item can open only once it has children. The root is exempt
  // from closing.
  if (node->expanded && !IsExpanded(id) && !node->children.empty()) {
    Expand(id);
  } else if (!node->expanded && IsExpanded(id) && id != GetRootItem()) {
    Collapse(id);
  }
}

// --- Building and selection -------------------------------------------------

bool CDirTree::BuildFromDesktop() {
  m_model.Build();
  // These three hold item numbers from before the build and must not point into the new tree.
  m_context = 0;
  m_lastSelected = 0;
  m_cut = 0;
  return m_model.Root() != 0;
}

void CDirTree::ResetToRoot() {
  BuildFromDesktop();
  // m_lastSelected is 0 after the build, so the root is browsed even if the control already has it
  // selected.
  SelectItem(m_model.Root());
}

// A path that is not found leads to the root. Only without a path do the saved state and then the
// pictures or home folder get their turn.
void CDirTree::SelectStartFolder(const std::string& path) {
  BuildFromDesktop();
  TreeItem start = 0;
  if (!path.empty()) {
    start = m_model.FindItem(path, true);
  } else {
    start = RestoreTreeState();
  }
  if (!start && path.empty()) {
    // The pictures folder, else the home folder: the last place of the top
    // first.
    const TreeNode* root = m_model.Node(m_model.Root());
    for (auto it = root->children.rbegin(); it != root->children.rend() && !start; ++it)
      if (m_model.Node(*it)->kind == NodeKind::Place) start = *it;
  }
  // Set before the selection on purpose: if the start folder does not open, Browse finds no other
  // folder to return to and goes to the root.
  m_lastSelected = start ? start : m_model.Root();
  SelectItem(m_lastSelected);
}

// Selects an item that may not be in the control yet. Its ancestors below the root are collected
// upwards and opened from the top down: for c in a/b/c the chain is b, a, and a is expanded before
// b.
void CDirTree::SelectItem(TreeItem item) {
  if (!m_model.Node(item)) return;
  std::vector<TreeItem> chain;
  for (TreeItem p = m_model.Parent(item); p && p != m_model.Root(); p = m_model.Parent(p)) chain.push_back(p);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) m_model.Expand(*it);
  // Looked up only after the expansion, because Sync may have added the item just now.
  const wxTreeItemId id = IdOf(item);
  if (!id.IsOk()) return;
  if (GetSelection() == id) {
    // Nothing changes in the control, so nothing would browse.
    if (ItemOf(GetSelection()) != m_lastSelected && m_selectionHandling) Browse(item);
  } else {
    // The control answers with a selection event, and OnSelChanged then browses the folder.
    wxTreeCtrl::SelectItem(id);
  }
  EnsureVisible(id);
}

void CDirTree::OnSelChanged(wxTreeEvent& e) {
  if (m_syncing || !m_selectionHandling) return;
  Browse(ItemOf(e.GetItem()));
}

// Opens the item's folder in the main window. On success the item becomes m_lastSelected; on
// failure the tree goes back to the last folder that opened, or to the root when there is none to
// go back to.
void CDirTree::Browse(TreeItem item) {
  const TreeNode* node = m_model.Node(item);
  if (!node) return;
  wxBusyCursor wait;
  const std::string path = node->path;
  bool ok = !path.empty();
  // A disk folder that cannot be listed (gone, no medium) is not browsed.
  if (ok && node->kind != NodeKind::VirtualRoot && node->kind != NodeKind::Virtual && node->kind != NodeKind::Archive)
    ok = IsLocalFolder(path) && access(path.c_str(), R_OK | X_OK) == 0;
  if (ok && m_host.browse) ok = m_host.browse(path, item == m_model.Root());
  if (ok) {
    m_lastSelected = item;
    // A folder standing open is read again, so its children are current; a closed one is left as
    // it is.
    if (node->expanded) RefreshItem(item, false);
  } else if (m_lastSelected && item != m_model.Root() && m_model.Node(m_lastSelected) && m_lastSelected != item) {
    // This comes back to Browse with the earlier folder. If that one fails as well, it equals
    // m_lastSelected and the root branch ends the chain, so there is no endless back and forth.
    SelectItem(m_lastSelected);
  } else {
    if (m_host.browse) m_host.browse(m_model.GetItemPath(m_model.Root()), true);
    m_lastSelected = m_model.Root();
    // The root has just been browsed directly, so its selection must not browse it a second time.
    const bool was = m_selectionHandling;
    m_selectionHandling = false;
    wxTreeCtrl::SelectItem(IdOf(m_model.Root()));
    m_selectionHandling = was;
  }
  if (m_dropHighlight) DragLeave();
}

bool CDirTree::BrowseTo(const std::string& path) {
  const TreeItem item = m_model.FindItem(path, true);
  if (!item) return false;
  SelectItem(item);
  // While selection handling is off the item gets selected but nothing is browsed, and the answer
  // is false.
  return m_selectionHandling;
}

TreeItem CDirTree::GetSelectedTreeItem() const { return ItemOf(GetSelection()); }

bool CDirTree::IsRootSelected() const { return GetSelectedTreeItem() == m_model.Root(); }

bool CDirTree::IsDeepItemSelected() const { return m_model.IsDeepItem(GetSelectedTreeItem()); }

// Moves only among deep items. With no next sibling the selection stays and the answer is false;
// SelectPrevSibling works the same way.
bool CDirTree::SelectNextSibling() {
  if (!IsDeepItemSelected()) return false;
  const TreeItem next = m_model.NextSibling(GetSelectedTreeItem());
  if (next) SelectItem(next);
  return next != 0;
}

bool CDirTree::SelectPrevSibling() {
  if (!IsDeepItemSelected()) return false;
  const TreeItem prev = m_model.PrevSibling(GetSelectedTreeItem());
  if (prev) SelectItem(prev);
  return prev != 0;
}

void CDirTree::SelectParent() {
  if (const TreeItem parent = m_model.Parent(GetSelectedTreeItem())) SelectItem(parent);
}

// Looks at the context item without using it up, unlike ActionItem, so a menu can ask several
// questions before its command runs.
bool CDirTree::GetContextPath(std::string& out) const {
  const TreeItem item = m_context ? m_context : GetSelectedTreeItem();
  out = m_model.GetItemPath(item);
  return !out.empty();
}

// Hands out the item a command works on and forgets the context item, so the next command without
// a right click applies to the selection. A context item that the model has dropped meanwhile is
// passed over.
TreeItem CDirTree::ActionItem() {
  const TreeItem item = m_context && m_model.Node(m_context) ? m_context : GetSelectedTreeItem();
  m_context = 0;
  return item;
}

// Freeze and Thaw hold back the painting, so the many small changes Sync makes show at once.
void CDirTree::RefreshItem(TreeItem item, bool expand) {
  Freeze();
  m_model.RefreshChildren(item, expand);
  Thaw();
}

void CDirTree::RefreshPath(const std::string& path, bool expand) {
  Freeze();
  m_model.RefreshPath(path, expand);
  Thaw();
}

// Builds the tree anew and returns to the same folder. The way there is saved as paths before the
// build, since item numbers belong to the old tree. Selection handling is off during the build, so
// items leaving the control browse nothing; the SelectItem at the end does.
void CDirTree::Rebuild(TreeItem item, bool update) {
  if (!item) item = GetSelectedTreeItem();
  if (item) SaveTreeState(item);
  m_selectionHandling = false;
  BuildFromDesktop();
  m_selectionHandling = true;
  (void)update;
  const TreeItem restored = RestoreTreeState();
  SelectItem(restored ? restored : m_model.Root());
}

void CDirTree::OnExpanding(wxTreeEvent& e) {
  if (m_syncing) return;
  const TreeItem item = ItemOf(e.GetItem());
  const bool was = m_syncing;
  m_syncing = true;  // the control expands the item itself
  // The children come in while m_syncing is set, so an Expand from Sync does not enter this
  // handler's work again. If the model answers false the veto keeps the item closed.
  const bool any = m_model.Expand(item);
  m_syncing = was;
  if (!any) e.Veto();
}

void CDirTree::OnCollapsed(wxTreeEvent& e) {
  // A collapse made by Sync comes from the model itself and is not reported back.
  if (!m_syncing) m_model.Collapse(ItemOf(e.GetItem()));
}

void CDirTree::OnChar(wxKeyEvent& e) {
  // Typed letters with Ctrl or Shift start no search.
  if ((e.ControlDown() || e.ShiftDown()) && e.GetUnicodeKey() > 32) return;
  e.Skip();
}

// --- Drives ------------------------------------------------------------------

void CDirTree::OnDeviceChange(const std::string& driveRoot) {
  const std::string current = m_host.currentFolder ? m_host.currentFolder() : std::string();
  // Remembers whether the folder shown was on the drive that left: with /media/card/x shown and
  // /media/card gone it is true. OnDriveArrived reads it later.
  m_removedDrive = !current.empty() && platform::IsPathInside(current, driveRoot);
  // The selection moves to the root before the refresh takes the drive's item away.
  if (m_removedDrive) SelectItem(m_model.Root());
  RefreshItem(m_model.Root(), true);
}

void CDirTree::OnDriveArrived(const std::string& driveRoot) {
  RefreshItem(m_model.Root(), true);
  // Goes back to the drive only if its loss sent the tree to the root and the user has stayed
  // there.
  if (IsRootSelected() && m_removedDrive) BrowseTo(driveRoot);
}

// --- State ------------------------------------------------------------------

void CDirTree::SaveTreeState(TreeItem item) {
  // The state is the root's path and the chain of paths down to the item, because item numbers
  // mean nothing in the next run.
  browsertree::SaveTreeState(m_model.GetItemPath(m_model.Root()), m_model.PathChain(item));
}

TreeItem CDirTree::RestoreTreeState() {
  std::vector<std::string> chain;
  // Answers 0 when nothing is saved, and the callers choose their own fallback.
  if (!LoadTreeState(chain)) return 0;
  return m_model.FollowPaths(chain);
}

// --- Editing -------------------------------------------------------------------

void CDirTree::PostToMain(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (m_host.mainWnd) platform::ui::PostMessageCollapsed(m_host.mainWnd, msg, wParam, lParam);
}

// Creates the folder under a free name, shows it and starts editing its label. It works below the
// context item, else the selected one, and does nothing for an item without a path.
void CDirTree::CreateNewFolder() {
  const TreeItem item = ActionItem();
  const TreeNode* node = m_model.Node(item);
  if (!node || node->path.empty()) return;
  CVfsManager& vfs = CVfsManager::Instance();
  const std::string base = TreeText(kNewFolderBaseText);
  const std::string parentPath = node->path;
  const std::string candidate =
      NewFolderPath(parentPath, base, [&](const std::string& p) { return vfs.IsFolder(p) != FALSE; });
  if (!vfs.CreateDirectory(candidate)) {
    ShowTreeText(GetSafeHwnd(), kNewFolderFailedText, MB_ICONEXCLAMATION, {candidate});
    return;
  }
  // The parent is read again and opened, so the new folder has an item that can be selected and
  // edited.
  RefreshItem(item, true);
  const TreeItem created = m_model.FindItem(candidate, true);
  if (!created) return;
  SelectItem(created);
  if (GetParent()) GetParent()->SetFocus();
  EnsureVisible(IdOf(created));
  // Posted, so the label opens only after this command has returned and the selection has settled.
  PostMessage(WM_VMB_TREE_EDITNEWFOLDER, static_cast<WPARAM>(created), GetSelectedTreeItem() == created);
}

LRESULT CDirTree::OnEditNewFolder(WPARAM wParam, LPARAM) {
  const wxTreeItemId id = IdOf(static_cast<TreeItem>(wParam));
  if (id.IsOk()) EditLabel(id);
  return 0;
}

LRESULT CDirTree::OnEditAgain(WPARAM wParam, LPARAM) {
  const wxTreeItemId id = IdOf(static_cast<TreeItem>(wParam));
  if (id.IsOk()) EditLabel(id);
  return 0;
}

// Null when there is no item to edit. Whether the label may be edited is decided in OnBeginLabel,
// which can veto.
wxTextCtrl* CDirTree::StartRename() {
  const TreeItem item = ActionItem();
  const wxTreeItemId id = IdOf(item);
  if (!id.IsOk()) return nullptr;
  return EditLabel(id);
}

// The root and an item without any path are refused; otherwise bit 0x10 of the attributes decides.
// They start at 0, so a lookup that fills in nothing means no.
bool CDirTree::CanRenameContext() const {
  std::string path;
  if (!GetContextPath(path) && m_host.currentFolder) path = m_host.currentFolder();
  path = platform::RemoveTrailingSeparator(path);
  const TreeItem item = m_context ? m_context : GetSelectedTreeItem();
  if (path.empty() || !item || item == m_model.Root()) return false;
  DWORD attributes = 0;
  CVfsManager::Instance().GetShellAttributes(path, attributes);
  return (attributes & 0x10) != 0;
}

bool CDirTree::CanDeleteContext() const {
  std::string path;
  if (!GetContextPath(path) && m_host.currentFolder) path = m_host.currentFolder();
  path = platform::RemoveTrailingSeparator(path);
  const TreeItem item = m_context ? m_context : GetSelectedTreeItem();
  if (path.empty() || !item || item == m_model.Root()) return false;
  return CVfsManager::Instance().CanDelete(path) != FALSE;
}

void CDirTree::OnBeginLabel(wxTreeEvent& e) {
  const TreeItem item = ItemOf(e.GetItem());
  const TreeNode* node = m_model.Node(item);
  // Places such as the home folder keep their label although they have a path.
  bool allowed = node && !node->path.empty() && item != m_model.Root() && node->kind != NodeKind::Place;
  if (allowed) {
    // CanRenameContext asks about the context item, so the edited item is lent to it for the call.
    // The former one is put back, as a menu command may still need it.
    const TreeItem saved = m_context;
    m_context = item;
    allowed = CanRenameContext();
    m_context = saved;
  }
  if (!allowed) {
    e.Veto();
    return;
  }
  // The room for a name depends on the length of the parent's path and on the present label, which
  // must fit whole.
  if (wxTextCtrl* edit = GetEditControl())
    edit->SetMaxLength(FolderLabelLimit(m_model.GetItemPath(m_model.Parent(item)), edit->GetValue().utf8_string()));
}

void CDirTree::OnEndLabel(wxTreeEvent& e) {
  const TreeItem item = ItemOf(e.GetItem());
  // The label follows the folder through the refresh.
  e.Veto();
  if (e.IsEditCancelled()) {
    m_context = 0;
    return;
  }
  const std::string typed = e.GetLabel().utf8_string();
  // Runs after the control has finished the edit, because ApplyLabel can refresh the tree or start
  // another edit. The number and text are copied; if the item is gone by then, ApplyLabel finds no
  // node and stops.
  CallAfter([this, item, typed] { ApplyLabel(item, typed); });
}

// Carries out what DecideFolderRename says: "Trips" typed for /p/old moves it to /p/Trips, while a
// drive gets a volume label instead. An unchanged or bad name ends early and tells the main window
// nothing.
bool CDirTree::ApplyLabel(TreeItem item, const std::string& typed) {
  const TreeNode* node = m_model.Node(item);
  m_context = 0;
  if (!node) return false;
  // Path and parent are copied before the refresh further down, which may replace the node.
  const std::string oldPath = node->path;
  const TreeItem parent = node->parent;
  const bool drive = node->kind == NodeKind::Drive || platform::IsDriveRoot(oldPath);
  const FolderRenameDecision d = DecideFolderRename(typed, oldPath, m_model.GetItemPath(parent), drive);
  bool done = false;
  switch (d.verdict) {
    case FolderRenameVerdict::Unchanged:
      return false;
    case FolderRenameVerdict::BadName:
      ShowTreeText(GetSafeHwnd(), kBadNameText, MB_ICONEXCLAMATION);
      // Posted, so the label opens again with the item after this call has returned.
      PostMessage(WM_VMB_TREE_EDITAGAIN, static_cast<WPARAM>(item), 0);
      return false;
    case FolderRenameVerdict::VolumeLabel:
    case FolderRenameVerdict::Rename: {
      // Watching and the busy state are switched here and back at the end of the case, after a
      // failure as well. A return in between would leave them switched.
      if (m_host.enableWatch) m_host.enableWatch(false);
      if (m_host.beginBusy) m_host.beginBusy();
      CVfsManager& vfs = CVfsManager::Instance();
      done = d.verdict == FolderRenameVerdict::Rename ? vfs.MoveFile(oldPath, d.newPath) != FALSE
                                                      : vfs.SetVolumeLabel(oldPath, d.label) != FALSE;
      if (!done) {
        PostMessage(WM_VMB_TREE_EDITAGAIN, static_cast<WPARAM>(item), 0);
      } else {
        // Asked before the refresh, since the renamed folder gets found again by its new path and
        // no longer by this item.
        const bool selected = GetSelectedTreeItem() == item;
        // Off while the tree refreshes and finds the new path, so these steps browse nothing. The
        // folder is browsed once, directly, below.
        m_selectionHandling = false;
        RefreshItem(parent, true);
        if (selected && d.verdict == FolderRenameVerdict::Rename) {
          RefreshPath(d.newPath, true);
          BrowseTo(d.newPath);
        }
        m_selectionHandling = true;
        if (selected && d.verdict == FolderRenameVerdict::Rename && m_host.browse) {
          // Set by hand because Browse, which normally does it, was held off. Without it a later
          // failure would return to the old item.
          m_lastSelected = GetSelectedTreeItem();
          m_host.browse(d.newPath, false);
        }
      }
      if (m_host.endBusy) m_host.endBusy();
      if (m_host.enableWatch) m_host.enableWatch(true);
      break;
    }
  }
  PostToMain(WM_VMB_TREE_REFRESH, 0, 0);
  return done;
}

// Deletes the folder of the context item, else the selected one. The root, places and drives are
// refused. If the deletion fails, tree and selection stay as they are.
void CDirTree::DeleteFolder(bool permanent) {
  const TreeItem item = ActionItem();
  const TreeNode* node = m_model.Node(item);
  if (!node || item == m_model.Root() || node->kind == NodeKind::Place || node->kind == NodeKind::Drive) return;
  const std::string target = node->path;
  const std::string current =
      platform::RemoveTrailingSeparator(m_host.currentFolder ? m_host.currentFolder() : std::string());
  const bool selected = GetSelectedTreeItem() == item;
  // The list shows the folder or something inside it: it moves away first.
  const bool browsedInside = !current.empty() && platform::IsPathInside(current, target);
  const TreeItem parent = node->parent;
  // Chosen while the item still has its place in the model: deleting b from a, b, c leads to c,
  // and deleting the last child leads to the parent.
  const TreeItem next = m_model.NextSibling(item) ? m_model.NextSibling(item) : parent;
  const std::string nextPath = m_model.GetItemPath(next);
  BOOL ok = FALSE;
  // A registered handler goes first. Without one, a permanent deletion goes through the file
  // system layer and any other to the trash.
  if (browserui::HasDeleteHandler()) {
    // The program's file operations: the trash with an undo record.
    ok = browserui::DeleteThroughHandler({target}, permanent) ? TRUE : FALSE;
  } else if (permanent) {
    ok = CVfsManager::Instance().DeleteFolderTree(target, FALSE, nullptr);
  } else {
    platform::TrashEntry entry;
    ok = platform::MoveToTrash(target.c_str(), &entry);
  }
  if (!ok) return;
  Freeze();
  // Selection and list leave the folder before the refresh removes its item.
  if (selected || browsedInside) BrowseTo(nextPath);
  m_model.RefreshChildren(parent, true);
  Thaw();
  if (GetParent()) GetParent()->SetFocus();
  PostToMain(WM_VMB_TREE_REFRESH, 0, 0);
}

// There is one cut item at a time: the former one gets its normal colour back and the new one
// turns grey. With 0 the mark is only taken away.
void CDirTree::MarkCutItem(TreeItem item) {
  if (const wxTreeItemId old = IdOf(m_cut); old.IsOk()) SetItemTextColour(old, wxNullColour);
  m_cut = item;
  if (const wxTreeItemId id = IdOf(item); id.IsOk())
    SetItemTextColour(id, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
}

void CDirTree::CutFolder() {
  const TreeItem item = ActionItem();
  const std::string path = m_model.GetItemPath(item);
  if (path.empty() || item == m_model.Root()) return;
  // Greyed only once the clipboard has taken the path, so the mark does not promise a paste that
  // cannot come.
  if (SetClipboardFileList({path}, true)) MarkCutItem(item);
}

void CDirTree::CopyFolder() {
  const TreeItem item = ActionItem();
  const std::string path = m_model.GetItemPath(item);
  if (path.empty()) return;
  SetClipboardFileList({path}, false);
}

void CDirTree::PasteFiles() {
  const TreeItem target = ActionItem();
  const std::string folder = m_model.GetItemPath(target);
  std::vector<std::string> files;
  bool cut = false;
  if (folder.empty() || !GetClipboardFileList(&files, &cut) || files.empty()) return;
  // The two flags are opposites: files that were cut are moved, others are copied.
  const bool ok = browserui::DropIntoFolder(files, folder, cut, !cut);
  if (cut && ok) ClearClipboardFileList();  // a cut pastes once
  Freeze();
  m_model.RefreshChildren(target, true);
  // The folder the cut item came from has lost a child, so it is read again too. The check is
  // needed because the refresh of the target may already have dropped the item.
  if (m_cut && m_model.Node(m_cut)) {
    if (const TreeItem cutParent = m_model.Parent(m_cut)) m_model.RefreshChildren(cutParent, true);
  }
  Thaw();
  // The grey mark goes whether the paste succeeded or not.
  MarkCutItem(0);
  PostToMain(WM_VMB_TREE_REFRESH, 0, 0);
}

bool CDirTree::DropFiles(const std::vector<std::string>& files, TreeItem target, bool move) {
  const std::string folder = m_model.GetItemPath(target);
  if (folder.empty() || files.empty()) return false;
  const bool ok = browserui::DropIntoFolder(files, folder, move, !move);
  // m_dragSource is set only while a drag that began in this tree runs, so it tells such drags
  // from those of other windows.
  const bool fromTree = m_dragSource != 0;
  Freeze();
  if (move && fromTree && m_model.Node(m_dragSource)) {
    if (const TreeItem parent = m_model.Parent(m_dragSource)) m_model.RefreshChildren(parent, false);
  }
  // Checked again, because refreshing the source's parent may have removed the target's item. The
  // target opens only for a move within the tree, which then also selects it.
  if (m_model.Node(target)) m_model.RefreshChildren(target, move && fromTree);
  Thaw();
  if (move && fromTree && m_model.Node(target)) SelectItem(target);
  PostToMain(WM_VMB_TREE_REFRESH, 0, 0);
  return ok;
}

// --- Dragging ------------------------------------------------------------------

void CDirTree::OnBeginDrag(wxTreeEvent& e) {
  const TreeItem item = ItemOf(e.GetItem());
  const TreeNode* node = m_model.Node(item);
  if (!node || item == m_model.Root() || node->path.empty()) return;
  wxFileDataObject data;
  data.AddFile(wxString::FromUTF8(node->path));
  wxDropSource source(data, this);
  m_dragging = true;
  m_dragSource = item;
  // Returns only when the drag has ended, so m_dragging and m_dragSource hold for its whole
  // length, including a drop onto this same tree.
  source.DoDragDrop(wxDrag_AllowMove);
  m_dragging = false;
  m_dragSource = 0;
}

// Gives the feedback for one position: moves the highlight, counts how long the pointer rests on
// an item and answers the effect a drop would have there.
wxDragResult CDirTree::DragOver(const wxPoint& point, wxDragResult, const std::vector<std::string>& files) {
  int flags = 0;
  const wxTreeItemId id = HitTest(point, flags);
  const TreeItem item = ItemOf(id);
  if (m_dropHighlight != item) {
    if (const wxTreeItemId old = IdOf(m_dropHighlight); old.IsOk()) SetItemDropHighlight(old, false);
    if (id.IsOk()) SetItemDropHighlight(id, true);
    m_dropHighlight = item;
  }
  // Held over a folder, it opens.
  if (item && item == m_hoverItem) {
    // Counts calls, not time: the first call over an item sets 0, and the 26th repeat opens it.
    // Moving to another item starts again.
    if (++m_hoverCount > 25 && !IsExpanded(id)) Expand(id);
  } else {
    m_hoverItem = item;
    m_hoverCount = 0;
  }
  const TreeNode* node = m_model.Node(item);
  // Nothing can be dropped on the dragged item itself, on an item without a path or on the trash.
  if (!node || item == m_dragSource || node->path.empty() || IsTrashFolder(node->path)) return wxDragNone;
  // The drive to compare comes from the tree item dragged, else the first file, else the selected
  // folder. Further files are not looked at.
  std::string source = m_model.GetItemPath(m_dragSource);
  if (source.empty() && !files.empty()) source = files.front();
  if (source.empty()) source = m_model.GetItemPath(GetSelectedTreeItem());
  const bool same = !source.empty() && SameDrive(source, node->path);
  // Without keys, a drop on the same drive moves and one on another drive copies; Ctrl asks for a
  // copy and Shift for a move.
  const DWORD effect = TreeDropEffect(same, wxGetKeyState(WXK_CONTROL), wxGetKeyState(WXK_SHIFT),
                                     kDropEffectCopy | kDropEffectMove);
  return effect == kDropEffectMove ? wxDragMove : effect == kDropEffectCopy ? wxDragCopy : wxDragNone;
}

// Also runs after a drop and after the context menu, which borrows the same highlight.
void CDirTree::DragLeave() {
  if (const wxTreeItemId old = IdOf(m_dropHighlight); old.IsOk()) SetItemDropHighlight(old, false);
  m_dropHighlight = 0;
  m_hoverItem = 0;
  m_hoverCount = 0;
}

bool CDirTree::DropAt(const wxPoint& point, const std::vector<std::string>& files, wxDragResult effect) {
  int flags = 0;
  const TreeItem target = ItemOf(HitTest(point, flags));
  DragLeave();
  // Without a target, or when the last feedback allowed nothing, the drop is refused before a file
  // is touched.
  if (!target || (effect != wxDragMove && effect != wxDragCopy)) return false;
  return DropFiles(files, target, effect == wxDragMove);
}

// --- Context menu -------------------------------------------------------------

void CDirTree::OnRightClick(wxTreeEvent& e) {
  const TreeItem item = ItemOf(e.GetItem());
  if (!item) return;
  // The commands of the menu apply to the item clicked, which need not be the selected one.
  m_context = item;
  ShowContextMenu(item, e.GetPoint());
}

void CDirTree::ShowContextMenu(TreeItem item, const wxPoint& at) {
  const std::string path = m_model.GetItemPath(item);
  DWORD attributes = 0;
  if (!path.empty()) CVfsManager::Instance().GetShellAttributes(path, attributes);
  const bool readOnly = (attributes & 0x40000) != 0;
  // The wording beside each number is not read; the text comes from TreeText by number alone.
  auto text = [](UINT id, const char*) { return wxString::FromUTF8(TreeText(id)); };
  wxMenu menu;
  // The disc catalog's commands, which the main window runs: adding a disc
  // above every virtual folder, a catalogued disc's properties, and adding
  // the disc of an optical drive.
  const TreeNode* node = m_model.Node(item);
  if (node && (node->kind == NodeKind::VirtualRoot || node->kind == NodeKind::Virtual)) {
    menu.Append(kCmdAddDisc, text(24543, "Add a Disc to the Catalog..."));
    std::string root, rest;
    SplitVfsPath(path, &root, &rest);
    // Only a direct child of the catalog has disc properties: a rest of "Disc1" passes, while an
    // empty one or "Disc1/a" does not.
    if (CVfsManager::Instance().FindSourceIndex(path) == VFS_SOURCE_CATALOG && !rest.empty() &&
        rest.find('/') == std::string::npos)
      menu.Append(kCmdDiscProperties, text(15032, "Disc Properties"));
    menu.AppendSeparator();
  }
  menu.Append(tree_cmd::kRefresh, text(25081, "Refresh"));
  if (!path.empty()) {
    menu.AppendSeparator();
    menu.Append(tree_cmd::kAddFavorite, text(25078, "Add to Favorites"));
  }
  const bool root = item == m_model.Root();
  // Bit 2 allows Cut and bit 1 allows Copy. The root can be copied but not cut.
  if (!root && (attributes & 2)) {
    menu.AppendSeparator();
    menu.Append(tree_cmd::kCut, text(25077, "Cut"));
  }
  if (attributes & 1) menu.Append(tree_cmd::kCopy, text(25076, "Copy"));
  std::vector<std::string> files;
  bool cut = false;
  if (!readOnly && GetClipboardFileList(&files, &cut)) menu.Append(tree_cmd::kPaste, text(25075, "Paste"));
  if (!readOnly) {
    menu.AppendSeparator();
    menu.Append(tree_cmd::kNewFolder, text(25074, "New Folder"));
  }
  if (!root) {
    menu.AppendSeparator();
    if (CanDeleteContext()) menu.Append(tree_cmd::kDelete, text(25073, "Delete"));
    if (CanRenameContext()) menu.Append(tree_cmd::kRename, text(25072, "Rename"));
  }
  // Climbs from the item to the nearest drive and stops there, whatever its type, so the command
  // also shows for folders deep inside an optical disc.
  for (TreeItem up = item; up; up = m_model.Parent(up)) {
    const TreeNode* n = m_model.Node(up);
    if (!n || n->kind != NodeKind::Drive) continue;
    if (GetDriveTypeA(n->path.c_str()) == DRIVE_CDROM) {
      menu.AppendSeparator();
      menu.Append(kCmdAddDriveDisc, text(15031, "Add This Disc to the Catalog"));
    }
    break;
  }
  if (!root) {
    menu.AppendSeparator();
    menu.Append(kCmdMakeTreeThumbs, text(25446, "Make Thumbnails of Folder and Sub-folders"));
    menu.Append(kCmdClearTreeThumbs, text(25447, "Clear Cached Thumbnails..."));
  }
  // Marks the item the menu belongs to while it is open; DragLeave takes the mark away.
  if (const wxTreeItemId id = IdOf(item); id.IsOk()) SetItemDropHighlight(id, true);
  m_dropHighlight = item;
  const int chosen = GetPopupMenuSelectionFromUser(menu, at);
  DragLeave();
  if (chosen == wxID_NONE) {
    // A cancelled menu must not leave its item behind, or the next command would work on it
    // instead of the selection.
    m_context = 0;
    return;
  }
  RunCommand(static_cast<UINT>(chosen));
}

void CDirTree::OnMenu(wxCommandEvent& e) { RunCommand(static_cast<UINT>(e.GetId())); }

// Every branch ends with no context item: the editing commands use it up through ActionItem, a
// refresh clears it in the build, and the others reset it here.
void CDirTree::RunCommand(UINT id) {
  switch (id) {
    case tree_cmd::kRefresh: Rebuild(0, true); break;
    case tree_cmd::kNewFolder: CreateNewFolder(); break;
    // Shift held at this moment makes the deletion permanent.
    case tree_cmd::kDelete: DeleteFolder(wxGetKeyState(WXK_SHIFT)); break;
    case tree_cmd::kRename: StartRename(); break;
    case tree_cmd::kCut: CutFolder(); break;
    // The new clipboard content replaces an earlier cut, so its grey mark goes as well.
    case tree_cmd::kCopy: CopyFolder(); MarkCutItem(0); break;
    case tree_cmd::kPaste: PasteFiles(); break;
    case kCmdAddDisc:
    case kCmdAddDriveDisc:
    case kCmdDiscProperties:
    case kCmdMakeTreeThumbs:
    case kCmdClearTreeThumbs:
      // Sent, not posted: the main window reads the context item.
      if (m_host.mainWnd) ::SendMessage(m_host.mainWnd, WM_COMMAND, id, 0);
      m_context = 0;
      break;
    default:
      // The context item is cleared only after the call, so the main window can still ask for its
      // path.
      if (m_host.command) m_host.command(id);
      m_context = 0;
      break;
  }
}
