// The rules of the view commands without windows: which sort key, shown
// kind and ranks each command stands for, and the enabled and marked state
// of selecting, adding to the favourites, sorting and the shown kinds.
#include <gtest/gtest.h>

#include "mainframe/BrowseCommandRules.h"

TEST(ViewCommandRules, SortKeysKindsAndRanksOfTheCommands) {
  using namespace browsecmd;
  const struct {
    UINT id;
    int key;
  } keys[] = {{10205, 0}, {10206, 1}, {10207, 2}, {10208, 3}, {10209, 4}, {10210, 13}, {10211, 7}, {10212, 17},
              {1225, 0},  {1242, 17}, {1255, 30}};
  for (const auto& k : keys) EXPECT_EQ(SortKeyOfCommand(k.id), k.key) << k.id;
  for (UINT id : {10204u, 10213u, 1224u, 1256u}) EXPECT_FALSE(SortKeyOfCommand(id)) << id;

  EXPECT_EQ(ShownKindOfCommand(10222), 8u);   // folders
  EXPECT_EQ(ShownKindOfCommand(10223), 1u);   // images
  EXPECT_EQ(ShownKindOfCommand(10224), 4u);   // audio
  EXPECT_EQ(ShownKindOfCommand(10225), 2u);   // video
  EXPECT_EQ(ShownKindOfCommand(10226), 16u);  // other files
  EXPECT_EQ(ShownKindOfCommand(10227), 0u);

  EXPECT_EQ(RankChoiceOfCommand(10150), (RankChoice{true, false, false, false}));
  EXPECT_EQ(RankChoiceOfCommand(10153), (RankChoice{true, true, false, false}));
  EXPECT_EQ(RankChoiceOfCommand(10154), (RankChoice{true, true, true, false}));
  EXPECT_EQ(RankChoiceOfCommand(10155), (RankChoice{false, false, false, true}));
  EXPECT_FALSE(RankChoiceOfCommand(10156));
}

TEST(ViewCommandRules, StatesTable) {
  using namespace browsecmd;
  const ItemFacts parent{"..", kKindFolder};
  const ItemFacts folder{"sub", kKindFolder};
  const ItemFacts image{"a.jpg", kKindImage};
  auto facts = [](auto&& change) {
    CommandFacts f;
    f.contextExists = true;
    f.folderShown = true;
    change(f);
    return f;
  };
  const struct Row {
    UINT id;
    CommandFacts facts;
    CommandState expected;
  } rows[] = {
      // Select all and invert: something listed.
      {kSelectAll, facts([](CommandFacts& f) { f.itemCount = 1; }), {true}},
      {kSelectAll, facts([](CommandFacts&) {}), {false}},
      {kInvertSelection, facts([](CommandFacts& f) { f.itemCount = 3; }), {true}},
      {kInvertSelection, facts([](CommandFacts&) {}), {false}},
      // Add to the favourites: from the list the first chosen folder, not "..".
      {kAddToFavorites, facts([&](CommandFacts& f) { f.listFocused = true, f.selected = {image, folder}; }), {true}},
      {kAddToFavorites, facts([&](CommandFacts& f) { f.listFocused = true, f.selected = {parent, folder}; }), {false}},
      {kAddToFavorites, facts([&](CommandFacts& f) { f.listFocused = true, f.selected = {image}; }), {false}},
      {kAddToFavorites, facts([&](CommandFacts& f) { f.listFocused = true, f.selected = {}; }), {false}},
      {kAddToFavorites, facts([&](CommandFacts& f) { f.listFocused = true, f.selected = {folder}, f.contextExists = false; }), {false}},
      {kAddToFavorites, facts([](CommandFacts&) {}), {true}},
      {kAddToFavorites, facts([](CommandFacts& f) { f.folderShown = false; }), {false}},
      {kAddToFavorites, facts([](CommandFacts& f) { f.contextExists = false; }), {false}},
      // Sort direction and keys: marked with the model's direction and key.
      {kSortDirection, facts([](CommandFacts& f) { f.ascending = true; }), {true, 1}},
      {kSortDirection, facts([](CommandFacts& f) { f.ascending = false; }), {true, 0}},
      {10205, facts([](CommandFacts& f) { f.sortKey = 0; }), {true, 1}},
      {10206, facts([](CommandFacts& f) { f.sortKey = 0; }), {true, 0}},
      {10210, facts([](CommandFacts& f) { f.sortKey = 13; }), {true, 1}},
      {10212, facts([](CommandFacts& f) { f.sortKey = 17; }), {true, 1}},
      {10209, facts([](CommandFacts& f) { f.sortKey = 5; }), {true, 0}},  // date taken has no command
      // Shown kinds: marked with their bit.
      {10222, facts([](CommandFacts& f) { f.shownKinds = 0xFFFF; }), {true, 1}},
      {10222, facts([](CommandFacts& f) { f.shownKinds = 0xFFFF & ~8u; }), {true, 0}},
      {10225, facts([](CommandFacts& f) { f.shownKinds = 2; }), {true, 1}},
      {10226, facts([](CommandFacts& f) { f.shownKinds = 15; }), {true, 0}},
      // The thumbnails' frame style.
      {kFrameStyle, facts([](CommandFacts& f) { f.frameStyle = 1; }), {true, 1}},
      {kFrameStyle, facts([](CommandFacts& f) { f.frameStyle = 0; }), {true, 0}},
  };
  for (const Row& r : rows) {
    const std::optional<CommandState> s = CommandStateOf(r.id, r.facts);
    ASSERT_TRUE(s) << r.id;
    EXPECT_EQ(*s, r.expected) << "command " << r.id << " with " << r.facts.selected.size() << " selected";
  }
}
