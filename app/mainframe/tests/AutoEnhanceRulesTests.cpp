/*
 * Checks two rules of the enhance command without a window: which chosen files are enhanced and
 * which messages the others leave, and for which selections the command is enabled. Both tests
 * feed in hand-made facts and compare the whole result.
 */
#include <gtest/gtest.h>

#include "mainframe/AutoEnhanceRules.h"

namespace {

using autoenhcmd::Candidate;
using autoenhcmd::Skipped;

// The third value marks a RAW file. The entry with an empty path is dropped without a message, and
// the kept files stay in the order chosen.
TEST(AutoEnhanceRules, FilesPassedOverWithTheirMessages) {
  std::vector<Skipped> skipped;
  const std::vector<std::string> files = autoenhcmd::FilesToEnhance(
      {{"a.jpg", "/p/a.jpg"}, {"b.KFO", "/p/b.KFO"}, {"c.nef", "/p/c.nef", true}, {"d.tpx", "/p/d.tpx"},
       {"e.kpx", "/p/e.kpx"}, {"f.TPL", "/p/f.TPL"}, {"gone.jpg", ""}, {"g.png", "/q/g.png"}},
      &skipped);
  EXPECT_EQ(files, (std::vector<std::string>{"/p/a.jpg", "/q/g.png"}));
  // A RAW file among others goes silently; one chosen alone is named.
  EXPECT_EQ(skipped, (std::vector<Skipped>{{autoenhcmd::kIdsEditorObjectSkipped, "/p/b.KFO"},
                                           {autoenhcmd::kIdsProjectSkipped, "/p/d.tpx"},
                                           {autoenhcmd::kIdsProjectSkipped, "/p/e.kpx"},
                                           {autoenhcmd::kIdsProjectSkipped, "/p/f.TPL"}}));
  // Emptied so that the next check sees the messages of its own call alone.
  skipped.clear();
  EXPECT_TRUE(autoenhcmd::FilesToEnhance({{"c.nef", "/p/c.nef", true}}, &skipped).empty());
  EXPECT_EQ(skipped, (std::vector<Skipped>{{autoenhcmd::kIdsRawSkipped, ""}}));
  skipped.clear();
  // Two RAW files with nothing else still give no message, so it is the number chosen that
  // decides, not whether all are RAW.
  EXPECT_TRUE(autoenhcmd::FilesToEnhance({{"c.nef", "/p/c.nef", true}, {"d.cr2", "/p/d.cr2", true}}, &skipped).empty());
  EXPECT_TRUE(skipped.empty());
}

TEST(AutoEnhanceRules, EnabledForSingleFramePicturesInAFolderThatCanChange) {
  auto facts = [](std::vector<browsecmd::ItemFacts> items, bool readOnly = false) {
    browsecmd::CommandFacts f;
    f.selected = std::move(items);
    f.folderReadOnly = readOnly;
    return f;
  };
  const browsecmd::ItemFacts picture{"a.jpg", browsecmd::kKindImage, 0};
  const browsecmd::ItemFacts video{"a.avi", 2, 0};
  const browsecmd::ItemFacts pages{"a.tif", browsecmd::kKindImage, 0x4};
  // This and the next item share kind, flags and fourth value; the fifth differs. The first leaves
  // the command enabled beside a plain picture, the second disables it alone.
  const browsecmd::ItemFacts rawMismatch{"a.nef", browsecmd::kKindImage, 0x40, true, true};
  const browsecmd::ItemFacts mismatch{"a.jpg", browsecmd::kKindImage, 0x40, true, false};
  struct Case {
    browsecmd::CommandFacts facts;
    bool enabled;
  } cases[] = {
      {facts({picture}), true},
      {facts({picture, rawMismatch}), true},
      {facts({}), false},
      {facts({picture}, true), false},
      {facts({picture, video}), false},
      {facts({pages}), false},
      {facts({mismatch}), false},
  };
  // The index is printed on failure and counts the rows from 0.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(autoenhcmd::IsEnabled(cases[i].facts), cases[i].enabled) << i;
}

}  // namespace
