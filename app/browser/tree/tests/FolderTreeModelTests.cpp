// The folder tree's items over a namespace made up in memory.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "browsertree/FolderNamespace.h"
#include "browsertree/FolderTreeModel.h"
#include "browsertree/TreeState.h"
#include "testing/TestEnvironment.h"

using namespace browsertree;

namespace {

// Folders by path; a path is virtual when it does not start with '/'.
class FakeNamespace : public IFolderNamespace {
 public:
  std::map<std::string, std::vector<FolderEntry>> folders;
  // Paths in here fail to list even if they have an entry in folders.
  std::set<std::string> unreadable;
  // Counts the listings per path, so a test can prove that a folder was never read.
  std::map<std::string, int> listings;

  bool ListFolders(const std::string& path, std::vector<FolderEntry>& out) override {
    ++listings[path];
    out.clear();
    if (unreadable.count(path)) return false;
    auto it = folders.find(path);
    // An unknown path without a slash lists as empty, which lets virtual roots such as "Album"
    // exist without an entry. Any other unknown path fails.
    if (it == folders.end()) return path.find('/') == std::string::npos && !path.empty() ? true : false;
    out = it->second;
    return true;
  }
  // Answers from the map without counting a listing, so asking for expanders does not disturb the
  // counters.
  bool HasSubfolders(const std::string& path) override {
    auto it = folders.find(path);
    return it != folders.end() && !it->second.empty();
  }
  bool IsVirtualPath(const std::string& path) override { return !path.empty() && path[0] != '/'; }
};

class FolderTreeModelTest : public ::testing::Test {
 protected:
  // The paths overlap on purpose: Pictures is both a place and a folder in the home place, and the
  // usb drive also lies below "/". This shows which top-level item a search starts from.
  void SetUp() override {
    ns.folders["/home/u/Desktop"] = {{"Work", false}, {"pack.zip", true}};
    ns.folders["/home/u/Desktop/Work"] = {};
    ns.folders["/home/u/Desktop/pack.zip"] = {{"inner", false}};
    ns.folders["/home/u/Desktop/pack.zip/inner"] = {};
    ns.folders["/home/u"] = {{"Desktop", false}, {"Pictures", false}, {"docs", false}};
    ns.folders["/home/u/Pictures"] = {{"2024", false}, {"Trips", false}};
    ns.folders["/home/u/Pictures/2024"] = {{"May", false}};
    ns.folders["/home/u/Pictures/2024/May"] = {};
    ns.folders["/home/u/Pictures/Trips"] = {};
    ns.folders["/home/u/docs"] = {};
    ns.folders["/"] = {{"home", false}, {"mnt", false}};
    ns.folders["/home"] = {{"u", false}};
    ns.folders["/mnt"] = {{"usb", false}};
    ns.folders["/mnt/usb"] = {{"DCIM", false}};
    ns.folders["/mnt/usb/DCIM"] = {};
    ns.folders["Catalog"] = {{"Disc1", false}};
    ns.folders["Catalog/Disc1"] = {{"Photos", false}};
    ns.folders["Catalog/Disc1/Photos"] = {};

    TreeWorld world;
    world.ns = &ns;
    world.desktopPath = "/home/u/Desktop";
    world.places = {{"Home", "/home/u"}, {"Pictures", "/home/u/Pictures"}};
    // The drives are read from the member at each refresh, so a test can change them later and
    // refresh the root.
    world.drives = [this] { return drives; };
    world.virtualRoots = [] { return std::vector<std::string>{"Search Results", "Catalog", "Album"}; };
    model = std::make_unique<CFolderTreeModel>(world);
    // Set before Build, so the counter already includes the build; tests that count changes reset
    // it first.
    model->SetChangeCallback([this](TreeItem) { ++changes; });
    model->Build();
  }

  std::string PathOf(TreeItem item) { return model->GetItemPath(item); }
  std::vector<std::string> Texts(TreeItem item) {
    std::vector<std::string> out;
    for (TreeItem c : model->Node(item)->children) out.push_back(model->Node(c)->text);
    return out;
  }

  FakeNamespace ns;
  std::vector<std::string> drives{"/", "/mnt/usb"};
  // Declared after ns and drives and so destroyed before them, as it holds a pointer to one and
  // reads the other.
  std::unique_ptr<CFolderTreeModel> model;
  int changes = 0;
};

TEST_F(FolderTreeModelTest, TopLevelItemsInOrder) {
  // The order follows the groups: virtual roots, places, drives, the desktop's folder, then its
  // archive. Within the first three groups the given order stays, so "Search Results" precedes
  // "Album".
  EXPECT_EQ(Texts(model->Root()), (std::vector<std::string>{"Search Results", "Catalog", "Album", "Home",
                                                            "Pictures", "/", "/mnt/usb", "Work", "pack.zip"}));
  EXPECT_EQ(PathOf(model->Root()), "/home/u/Desktop");
  EXPECT_TRUE(model->Node(model->Root())->expanded);
  // Below the top only what has been expanded is loaded.
  const TreeItem pictures = model->Node(model->Root())->children[4];
  // The expander is known although no children are loaded, because it comes from HasSubfolders.
  EXPECT_TRUE(model->Node(pictures)->hasChildren);
  EXPECT_TRUE(model->Node(pictures)->children.empty());
  EXPECT_EQ(ns.listings.count("/home/u/Pictures/2024"), 0u);
}

TEST_F(FolderTreeModelTest, FindItemTable) {
  // The lookups share one model, so later cases run on a tree that earlier ones have partly
  // loaded. "relative/path" counts as virtual in the fake namespace and fails for lack of a root
  // called "relative".
  struct Case {
    const char* path;
    const char* expected;  // path of the item found, "" for none
  };
  const Case cases[] = {
      {"/home/u/Pictures/2024/May", "/home/u/Pictures/2024/May"},
      {"/home/u/Pictures/2024/May/", "/home/u/Pictures/2024/May"},
      {"/home/u/Pictures/2024/June/x", "/home/u/Pictures/2024"},  // deepest existing
      {"/home/u/docs", "/home/u/docs"},                          // through the home item
      {"/mnt/usb/DCIM", "/mnt/usb/DCIM"},                        // the drive, not "/" then mnt
      {"/home/u/Desktop/Work", "/home/u/Desktop/Work"},          // a desktop folder is the root's child
      {"/home/u/Desktop/pack.zip/inner", "/home/u/Desktop/pack.zip/inner"},
      {"/home/u/Desktop", "/home/u/Desktop"},
      {"/home/u/pictures", "/home/u"},                           // names are exact
      {"Catalog/Disc1/Photos", "Catalog/Disc1/Photos"},
      {"Catalog/Disc9", "Catalog"},
      {"Nowhere/a", ""},
      {"", ""},
      {"relative/path", ""},
  };
  for (const Case& c : cases) {
    const TreeItem item = model->FindItem(c.path, true);
    EXPECT_EQ(item ? PathOf(item) : "", c.expected) << c.path;
  }
  // The zip archive on the desktop is a child of the root.
  const TreeItem zip = model->FindItem("/home/u/Desktop/pack.zip", false);
  EXPECT_EQ(model->Parent(zip), model->Root());
  EXPECT_EQ(model->Node(zip)->kind, NodeKind::Archive);
}

TEST_F(FolderTreeModelTest, FindWithoutExpandLoadsButDoesNotExpand) {
  const TreeItem may = model->FindItem("/home/u/Pictures/2024/May", false);
  ASSERT_NE(may, 0);
  const TreeItem year = model->Parent(may);
  // The search had to load the children of Pictures and of 2024 to reach May, yet neither may look
  // open afterwards.
  EXPECT_FALSE(model->Node(year)->expanded);
  EXPECT_FALSE(model->Node(model->Parent(year))->expanded);
}

TEST_F(FolderTreeModelTest, RefreshKeepsStateAddsAndDropsChildren) {
  const TreeItem pictures = model->FindItem("/home/u/Pictures", true);
  const TreeItem year = model->FindItem("/home/u/Pictures/2024", true);
  ASSERT_TRUE(model->Node(year)->expanded);
  // The new listing is out of order, repeats "2024" and adds "2025", so one refresh has to sort,
  // merge and add.
  ns.folders["/home/u/Pictures"] = {{"Trips", false}, {"2024", false}, {"2025", false}, {"2024", false}};
  ns.folders["/home/u/Pictures/2025"] = {};
  changes = 0;
  ASSERT_TRUE(model->RefreshChildren(pictures, false));
  EXPECT_EQ(Texts(pictures), (std::vector<std::string>{"2024", "2025", "Trips"}));  // one "2024" only
  // The same id as before shows that the node was kept and not created again, which is what
  // preserves its expanded state.
  EXPECT_EQ(model->FindChild(pictures, "2024"), year);
  EXPECT_TRUE(model->Node(year)->expanded);
  // One refresh sends one notification, however many children come or go.
  EXPECT_EQ(changes, 1);
  ns.folders["/home/u/Pictures"] = {{"2025", false}};
  model->RefreshChildren(pictures, false);
  // The dropped folder's id no longer finds a node.
  EXPECT_EQ(model->Node(year), nullptr);
  // With 2024 gone the search ends at Pictures, the deepest item left. Comparing node pointers
  // checks that it is the same item.
  EXPECT_EQ(model->Node(model->FindItem("/home/u/Pictures/2024/May", false)), model->Node(pictures));
  // A folder that cannot be listed changes nothing.
  ns.unreadable.insert("/home/u/Pictures");
  EXPECT_FALSE(model->RefreshChildren(pictures, false));
  EXPECT_EQ(Texts(pictures), (std::vector<std::string>{"2025"}));
}

TEST_F(FolderTreeModelTest, DrivesComeAndGoWithTheRootRefresh) {
  // Starts from the usb drive, whose path is longer than that of "/", so this DCIM item belongs to
  // the drive's subtree.
  const TreeItem usb = model->FindItem("/mnt/usb/DCIM", true);
  ASSERT_NE(usb, 0);
  drives = {"/"};
  model->RefreshChildren(model->Root(), true);
  // Dropping the drive takes its loaded subtree along, not only the drive item.
  EXPECT_EQ(model->Node(usb), nullptr);
  // Without its drive the path is found through the root's drive.
  EXPECT_EQ(PathOf(model->FindItem("/mnt/usb/DCIM", true)), "/mnt/usb/DCIM");
  // Found by way of "/", the usb folder is an ordinary folder below mnt, although its path is the
  // former drive's.
  EXPECT_FALSE(model->IsDriveItem(model->Parent(model->FindItem("/mnt/usb/DCIM", true))));
  drives = {"/", "/media/u/CARD"};
  ns.folders["/media/u/CARD"] = {};
  model->RefreshChildren(model->Root(), true);
  // A new drive is an anchor of its own, so it is found without expanding anything.
  EXPECT_TRUE(model->IsDriveItem(model->FindItem("/media/u/CARD", false)));
}

TEST_F(FolderTreeModelTest, DeepItemsAndSiblings) {
  const TreeItem may = model->FindItem("/home/u/Pictures/2024/May", true);
  const TreeItem year = model->Parent(may);
  // May lies three levels below the root, by way of Pictures and 2024.
  EXPECT_TRUE(model->IsDeepItem(may));
  EXPECT_FALSE(model->IsDeepItem(year));  // a child of a top-level item
  // The usb drive sits directly under the root, however many components its path has.
  EXPECT_FALSE(model->IsDeepItem(model->FindItem("/mnt/usb", false)));
  EXPECT_FALSE(model->IsDeepItem(model->Root()));
  const TreeItem trips = model->FindItem("/home/u/Pictures/Trips", true);
  // Siblings follow the sorted order, in which "2024" comes before "Trips".
  EXPECT_EQ(model->NextSibling(year), trips);
  EXPECT_EQ(model->PrevSibling(trips), year);
  // Trips is the last child, and 0 stands for no sibling.
  EXPECT_EQ(model->NextSibling(trips), 0);
}

// The saved chain written for a deep folder and then for a shallower one
// restores the shallower one.
TEST_F(FolderTreeModelTest, SavedStateRestoresTheDeepestItem) {
  const TreeItem may = model->FindItem("/home/u/Pictures/2024/May", true);
  // This chain has three paths, so it fills keys 2 to 4 and puts the end marker at 5.
  SaveTreeState(PathOf(model->Root()), model->PathChain(may));
  const TreeItem docs = model->FindItem("/home/u/docs", true);
  // The second chain fills keys 2 and 3 and puts its end marker at 4, over the path of May.
  // Without that marker the load would run on into the old chain.
  SaveTreeState(PathOf(model->Root()), model->PathChain(docs));

  // Rebuilding throws away everything loaded, so the chain has to open the levels again by itself.
  model->Build();
  std::vector<std::string> chain;
  ASSERT_TRUE(LoadTreeState(chain));
  EXPECT_EQ(chain, (std::vector<std::string>{"/home/u", "/home/u/docs"}));
  EXPECT_EQ(PathOf(model->FollowPaths(chain)), "/home/u/docs");
  // A chain whose end is gone stops at the deepest item still there.
  EXPECT_EQ(PathOf(model->FollowPaths({"/home/u/Pictures", "/home/u/Pictures/Gone"})), "/home/u/Pictures");
  // No top-level item has this path, and the result is then 0 rather than the root.
  EXPECT_EQ(model->FollowPaths({"/elsewhere"}), 0);
}

TEST(TreeStateTest, MissingOrForeignStateIsNone) {
  std::vector<std::string> chain;
  // Needs settings without a saved tree state, so nothing may be saved before this check.
  EXPECT_FALSE(LoadTreeState(chain));
  SaveTreeState("/d", {"/a"});
  ASSERT_TRUE(LoadTreeState(chain));
  // The root path "/d" is stored but is not part of the chain that comes back.
  EXPECT_EQ(chain, std::vector<std::string>{"/a"});
}

}  // namespace

// Hidden folders of the disk (a leading dot) stay out of the tree, and do
// not give their parent an expander, until the user asks for them.
TEST(DiskNamespaceTest, HiddenFoldersOnlyWhenAsked) {
  namespace fs = std::filesystem;
  const fs::path home = vmbtest::MakeScratchDir("home");
  fs::create_directories(home / ".cache" / "x");
  fs::create_directories(home / "Pictures");
  fs::create_directories(home / "only-hidden" / ".git");
  // A file rather than a folder: archives are listed beside folders, so the hidden rule has to
  // cover them too.
  std::ofstream(home / ".backup.zip") << "PK";
  CDiskNamespace ns;
  auto names = [&](const fs::path& p) {
    std::vector<FolderEntry> out;
    EXPECT_TRUE(ns.ListFolders(p.string(), out));
    // A set, because the order of a disk listing is not what is tested here.
    std::set<std::string> n;
    for (const FolderEntry& e : out) n.insert(e.name);
    return n;
  };
  ASSERT_FALSE(CDiskNamespace::ShowHidden());
  EXPECT_EQ(names(home), (std::set<std::string>{"Pictures", "only-hidden"}));
  // Its only subfolder is hidden, so an expander would open onto nothing.
  EXPECT_FALSE(ns.HasSubfolders((home / "only-hidden").string()));

  CDiskNamespace::SetShowHidden(true);
  EXPECT_EQ(names(home), (std::set<std::string>{".cache", "Pictures", "only-hidden", ".backup.zip"}));
  // The same folder gets its expander as soon as hidden folders are shown.
  EXPECT_TRUE(ns.HasSubfolders((home / "only-hidden").string()));
  // The setting belongs to the class and not to this instance, so it must be put back for the
  // tests that follow.
  CDiskNamespace::SetShowHidden(false);
}

TEST_F(FolderTreeModelTest, CacheMarksComeWithTheFirstListingOfAFolder) {
  // "/home/u/Pictures/New" has a count before the folder exists, so a mark of 0 later on cannot
  // come from a missing count.
  std::map<std::string, int> cached{{"/home/u", 2},
                                    {"/home/u/Pictures/2024", 2},
                                    {"/home/u/Pictures/Trips", 1},
                                    {"/home/u/Pictures/New", 1},
                                    {"Catalog/Disc1/Photos", 1}};
  TreeWorld world;
  world.ns = &ns;
  world.desktopPath = "/home/u/Desktop";
  world.places = {{"Home", "/home/u"}, {"Pictures", "/home/u/Pictures"}};
  world.drives = [this] { return drives; };
  world.virtualRoots = [] { return std::vector<std::string>{"Catalog"}; };
  world.cachedThumbnails = [&](const std::string& path) {
    auto it = cached.find(path);
    return it == cached.end() ? 0 : it->second;
  };
  // A model of its own, since the fixture's world has no cachedThumbnails callback.
  CFolderTreeModel m(world);
  m.Build();
  // The lookup expands on the way, so the first call lists Pictures and fixes the marks of all its
  // children at once.
  auto mark = [&](const std::string& path) { return m.Node(m.FindItem(path, true))->cacheMark; };
  EXPECT_EQ(mark("/home/u/Pictures/2024"), 2);
  EXPECT_EQ(mark("/home/u/Pictures/Trips"), 1);
  EXPECT_EQ(mark("/home/u/Pictures/2024/May"), 0);
  // Places at the top and folders of virtual roots carry none.
  EXPECT_EQ(mark("/home/u"), 0);
  // Both have counts in the map, but their kinds are Place and Virtual, and only the kind Folder
  // is asked for a mark.
  EXPECT_EQ(mark("Catalog/Disc1/Photos"), 0);

  // A later listing keeps the marks it found and gives new folders none.
  cached["/home/u/Pictures/Trips"] = 0;
  ns.folders["/home/u/Pictures"].push_back({"New", false});
  ns.folders["/home/u/Pictures/New"] = {};
  const TreeItem pictures = m.FindItem("/home/u/Pictures", true);
  // Pictures has been expanded before and has children, so this is no first listing and the
  // callback is not used.
  ASSERT_TRUE(m.RefreshChildren(pictures, true));
  EXPECT_EQ(mark("/home/u/Pictures/New"), 0);
  // The count is now 0, but the kept node still carries the 1 from the first listing.
  EXPECT_EQ(mark("/home/u/Pictures/Trips"), 1);
}
