// The output formats offered for writing pictures.

#include <gtest/gtest.h>

#include "k32File/k32File.h"
#include "metadata/SaveFormats.h"

using namespace metadata;

TEST(SaveFormats, KeepComesFirstThenTheWritableFormats) {
  const std::vector<SaveFormatChoice> list = ListSaveFormats("Keep the format");
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[0].text, "Keep the format");
  EXPECT_EQ(list[0].format, kKeepFormat);
  EXPECT_FALSE(list[0].hasOptions);
  std::vector<int> ids;
  for (size_t i = 1; i < list.size(); ++i) ids.push_back(list[i].format);
  // Camera RAW files are only read: never offered.
  EXPECT_EQ(ids, (std::vector<int>{KF_FORMAT_JPG, KF_FORMAT_TIF, KF_FORMAT_PNG, KF_FORMAT_BMP, KF_FORMAT_GIF}));
  EXPECT_EQ(list[1].text, "JPG (JPEG picture)");
}
