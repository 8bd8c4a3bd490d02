// When batch resize and convert of the chosen items is enabled, without a
// display.
#include <gtest/gtest.h>

#include "mainframe/BrowseCommandRules.h"

using namespace browsecmd;

// One unfit item disables the command for the whole selection, as the rows pairing a picture with
// a RAW item or a folder show. The shortcut and multi-frame flags do no harm.
TEST(BatchConvertRule, EveryChosenItemAPictureInAWritableFolder) {
  auto item = [](int kind, DWORD flags = 0) {
    ItemFacts i;
    i.name = "x";
    i.kind = kind;
    i.flags = flags;
    return i;
  };
  const ItemFacts jpeg = item(kKindImage), link = item(kKindImage, kFlagShortcut), multi = item(kKindImage, kFlagMultiFrame);
  const ItemFacts raw = item(kKindImage, kFlagRaw), folder = item(kKindFolder), video = item(2);
  const struct {
    const char* name;
    bool readOnly;
    std::vector<ItemFacts> selected;
    bool enabled;
  } rows[] = {
      {"nothing chosen", false, {}, false},
      {"one picture", false, {jpeg}, true},
      {"pictures, a shortcut and a multi-frame file", false, {jpeg, link, multi}, true},
      {"read-only folder", true, {jpeg}, false},
      {"a camera RAW item", false, {jpeg, raw}, false},
      {"a folder among them", false, {jpeg, folder}, false},
      {"a video", false, {video}, false},
  };
  for (const auto& r : rows) {
    // Facts not set here keep their defaults, so a row varies only in its folder and selection.
    CommandFacts f;
    f.folderReadOnly = r.readOnly;
    f.selected = r.selected;
    const auto state = CommandStateOf(kBatchConvert, f);
    // The state is optional and must be there before it is read. A missing one ends the test,
    // while a wrong one lets the remaining rows run.
    ASSERT_TRUE(state) << r.name;
    EXPECT_EQ(state->enabled, r.enabled) << r.name;
  }
}
