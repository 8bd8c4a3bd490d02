// When the commands on the chosen item are enabled, without a display:
// copying one picture to the clipboard, deleting, renaming and the shot
// information, in the list and with the focus in the left pane.
#include <gtest/gtest.h>

#include "mainframe/BrowseCommandRules.h"

using namespace browsecmd;

namespace {

ItemFacts ChosenItem(const char* name, int kind, bool canDelete = true) {
  return ItemFacts{name, kind, 0, canDelete};
}

}  // namespace

TEST(ItemCommandStates, Table) {
  const ItemFacts image = ChosenItem("a.jpg", kKindImage);
  const ItemFacts image2 = ChosenItem("b.png", kKindImage);
  const ItemFacts video = ChosenItem("v.mp4", 2);
  const ItemFacts folder = ChosenItem("sub", kKindFolder);
  const ItemFacts parent = ChosenItem("..", kKindFolder);
  const ItemFacts locked = ChosenItem("c.jpg", kKindImage, false);
  auto with = [](std::vector<ItemFacts> items, auto&& change) {
    CommandFacts f;
    f.selected = std::move(items);
    change(f);
    return f;
  };
  auto plain = [](CommandFacts&) {};
  auto readOnly = [](CommandFacts& f) { f.folderReadOnly = true; };
  auto leftPane = [](CommandFacts& f) { f.leftPaneActive = true; };
  const struct Row {
    UINT id;
    CommandFacts facts;
    bool enabled;
  } rows[] = {
      // One picture to the clipboard: exactly one image, in a folder that
      // can change, with the list active.
      {kCopyImage, with({image}, plain), true},
      {kCopyImage, with({image, folder}, plain), true},
      {kCopyImage, with({image, image2}, plain), false},
      {kCopyImage, with({video}, plain), false},
      {kCopyImage, with({}, plain), false},
      {kCopyImage, with({image}, readOnly), false},
      {kCopyImage, with({image}, leftPane), false},
      {kCopyImage, with({image}, [](CommandFacts& f) { f.hasActiveView = false; }), false},
      // Delete: something that may go, never "..", never in a folder that
      // cannot change; the left pane answers for itself.
      {kDelete, with({image}, plain), true},
      {kDelete, with({locked, folder}, plain), true},
      {kDelete, with({locked}, plain), false},
      {kDelete, with({image, parent}, plain), false},
      {kDelete, with({}, plain), false},
      {kDelete, with({image}, readOnly), false},
      {kDelete, with({image}, leftPane), false},
      {kDelete, with({}, [](CommandFacts& f) { f.leftPaneActive = true, f.leftPaneCanDelete = true; }), true},
      {kDelete, with({}, [](CommandFacts& f) { f.leftPaneActive = f.leftPaneCanDelete = f.folderReadOnly = true; }), true},
      // Rename: anything chosen but ".."; never where the context cannot change.
      {kRename, with({locked}, plain), true},
      {kRename, with({image, image2}, plain), true},
      {kRename, with({parent}, plain), false},
      {kRename, with({}, plain), false},
      {kRename, with({image}, [](CommandFacts& f) { f.contextReadOnly = true; }), false},
      {kRename, with({}, [](CommandFacts& f) { f.leftPaneActive = f.leftPaneCanRename = true; }), true},
      {kRename, with({image}, leftPane), false},
      {kRename, with({}, [](CommandFacts& f) { f.leftPaneActive = f.leftPaneCanRename = f.contextReadOnly = true; }), false},
      // Shot information: some image in a folder that is online.
      {kShotInfo, with({folder, image}, plain), true},
      {kShotInfo, with({video}, plain), false},
      {kShotInfo, with({image}, [](CommandFacts& f) { f.folderOnline = false; }), false},
  };
  for (const Row& r : rows) {
    const std::optional<CommandState> s = CommandStateOf(r.id, r.facts);
    ASSERT_TRUE(s) << r.id;
    EXPECT_EQ(s->enabled, r.enabled) << "command " << r.id << " with " << r.facts.selected.size() << " chosen";
    EXPECT_EQ(s->check, -1) << r.id;
  }
}
