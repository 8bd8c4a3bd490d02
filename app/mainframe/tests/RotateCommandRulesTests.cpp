// What each turn command does, and when the commands on the chosen pictures
// are enabled, without a display.
#include <gtest/gtest.h>

#include "mainframe/BrowseCommandRules.h"

using namespace browsecmd;

// A left turn is stored as 270 and a right turn as 90, so angles count clockwise. Flip and mirror
// carry angle 0 and differ from each other in the third field. The preview ids share the angles of
// the main commands but have the last field false.
TEST(TurnCommands, OperationOfEachId) {
  const struct {
    UINT id;
    TurnOperation op;
  } rows[] = {
      {kRotateLeft, {false, 270, false, true}},       {kRotateRight, {false, 90, false, true}},
      {kRotateHalf, {false, 180, false, true}},       {kPreviewRotateLeft, {false, 270, false, false}},
      {kPreviewRotateRight, {false, 90, false, false}}, {kPreviewRotateHalf, {false, 180, false, false}},
      {kFlipVertical, {true, 0, true, true}},         {kMirror, {true, 0, false, true}},
  };
  for (const auto& r : rows) {
    // The result is optional, so it must hold a value before the next line dereferences it; ids
    // that are no turn command give an empty one.
    ASSERT_TRUE(TurnOperationOf(r.id)) << r.id;
    EXPECT_EQ(*TurnOperationOf(r.id), r.op) << r.id;
  }
  EXPECT_FALSE(TurnOperationOf(10407));
  EXPECT_FALSE(TurnOperationOf(10431));
  // The preview's ids have no enable rule of their own.
  EXPECT_FALSE(CommandStateOf(kPreviewRotateLeft, CommandFacts{}));
}

// Every chosen item has to qualify, so one multi-frame picture, folder or video beside a good JPEG
// disables the command, as does an empty selection.
TEST(TurnCommands, EnabledForSingleFramePicturesInAWritablePlace) {
  auto item = [](const char* name, int kind, DWORD flags = 0, bool raw = false) {
    ItemFacts i;
    i.name = name;
    i.kind = kind;
    i.flags = flags;
    i.rawExtension = raw;
    return i;
  };
  const ItemFacts jpeg = item("a.jpg", kKindImage);
  const ItemFacts link = item("l.lnk", kKindImage, kFlagShortcut);
  const ItemFacts multi = item("m.tif", kKindImage, kFlagMultiFrame);
  const ItemFacts raw = item("r.nef", kKindImage, kFlagRaw, true);
  // Here the raw flag is set without a raw extension, and that combination is refused, while the
  // item above with both is accepted.
  const ItemFacts rawFlagOnly = item("r.jpg", kKindImage, kFlagRaw, false);
  const ItemFacts folder = item("sub", kKindFolder);
  const ItemFacts video = item("v.mp4", 2);
  auto with = [](std::vector<ItemFacts> items, bool folderReadOnly = false, bool firstReadOnly = false) {
    CommandFacts f;
    f.selected = std::move(items);
    f.folderReadOnly = folderReadOnly;
    f.firstSelectedReadOnly = firstReadOnly;
    return f;
  };
  const struct {
    CommandFacts facts;
    bool enabled;
  } rows[] = {
      {with({jpeg}), true},
      {with({jpeg, link, raw}), true},
      {with({}), false},
      {with({jpeg}, true), false},
      {with({jpeg}, false, true), false},
      {with({jpeg, multi}), false},
      {with({jpeg, folder}), false},
      {with({jpeg, video}), false},
      {with({rawFlagOnly}), false},
  };
  // The five commands share one rule, so the whole table must hold for each of them.
  for (UINT id : {kRotateLeft, kRotateRight, kRotateHalf, kFlipVertical, kMirror}) {
    for (size_t i = 0; i < std::size(rows); ++i) {
      const std::optional<CommandState> s = CommandStateOf(id, rows[i].facts);
      ASSERT_TRUE(s) << id;
      EXPECT_EQ(s->enabled, rows[i].enabled) << "command " << id << " row " << i;
    }
  }
}
