// What the main window answers the task wizard about the chosen items.

#include <gtest/gtest.h>

#include <vector>

#include "mainframe/TaskWizardRules.h"

namespace {

using taskwizard::ChosenItem;

const ChosenItem kPicture{1, 0, false};
const ChosenItem kPages{1, taskwizard::kFlagMultiFrame, false};
const ChosenItem kPictureLink{1, taskwizard::kFlagShortcut, false};
const ChosenItem kMislabelled{1, taskwizard::kFlagTypeMismatch, false};
// Differs from kMislabelled only in the last member, which makes the type mismatch acceptable:
// code 1 refuses kMislabelled but takes this one.
const ChosenItem kRaw{1, taskwizard::kFlagTypeMismatch, true};
const ChosenItem kVideo{2, 0, false};
const ChosenItem kVideoMislabelled{2, taskwizard::kFlagTypeMismatch, false};
const ChosenItem kSound{4, 0, false};
const ChosenItem kFolder{8, 0, false};

}  // namespace

// Code 1 needs at least one item and refuses the whole choice for a single unsuitable one, whereas
// code 3 is content with one video beside a folder. Codes 5 and 517 take exactly one item, so two
// suitable ones answer 0. Code 8 needs something besides folders and also depends on the mail
// argument.
TEST(TaskWizardRules, SelectionCodesAnswerFromKindsAndFlags) {
  struct Case {
    int query;
    std::vector<ChosenItem> chosen;
    bool mail;
    BOOL answer;
  } cases[] = {
      {1, {}, true, 0},
      {1, {kPicture, kPicture}, true, 1},
      {1, {kPicture, kPages}, true, 0},
      {1, {kPictureLink}, true, 0},
      {1, {kPicture, kVideo}, true, 0},
      {1, {kMislabelled}, true, 0},
      {1, {kRaw, kPicture}, true, 1},
      {3, {kFolder, kSound}, true, 0},
      {3, {kFolder, kVideo}, true, 1},
      {5, {kPicture}, true, 1},
      {5, {kPicture, kPicture}, true, 0},
      {5, {kPages}, true, 0},
      {5, {kVideo}, true, 0},
      {6, {kVideo}, true, 1},
      {6, {kVideoMislabelled}, true, 0},
      {6, {ChosenItem{2, taskwizard::kFlagShortcut, false}}, true, 0},
      {8, {kFolder}, true, 0},
      {8, {kFolder, kPicture}, true, 1},
      {8, {kFolder, kPicture}, false, 0},
      {8, {kSound}, true, 1},
      {8, {}, true, 0},
      {517, {kRaw}, true, 1},
      {517, {kRaw, kRaw}, true, 0},
      {517, {kPicture}, true, 0},
      {32, {kPicture}, true, 0},
      {64, {kPicture}, true, 0},
  };
  // Many rows share a query code, so the failure message needs the row number to tell them apart.
  int row = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(taskwizard::AnswerForSelection(c.query, c.chosen, c.mail), c.answer) << "row " << row << " code " << c.query;
    ++row;
  }
}
