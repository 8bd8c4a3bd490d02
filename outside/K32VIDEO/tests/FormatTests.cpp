/*
 * Walks the library's table of file formats from index 0 up to the reported count and keeps each
 * record under its main extension, so that AVI, WAV and MPG can be examined by name afterwards. A
 * helper unpacks a record's further extensions, stored as texts laid end to end. Indexes on either
 * side of the table and a null record must give 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "K32VIDEO/K32Video.h"

namespace {

// Every extension a format record names: the main one, then the further ones.
std::vector<std::string> Extensions(const KVIDEOFORMATINFO& f) {
  std::vector<std::string> out{f.szExt};
  if (!f.bMoreExts) return out;
  const char* p = f.szMoreExts;
  const char* end = f.szMoreExts + sizeof f.szMoreExts;
  while (p < end && *p) {
    out.emplace_back(p);
    p += std::strlen(p) + 1;
  }
  // Stopping at the end of the array instead of at an empty text would mean the list has no
  // terminator.
  EXPECT_LT(p, end) << "the further extensions end with an empty text";
  return out;
}

}  // namespace

TEST(K32VIDEOFormats, RecordsByIndexWithAudioMarksAndFurtherExtensions) {
  ASSERT_TRUE(kVideoInit());
  const int count = kVideoGetFileFmtNum();
  ASSERT_GT(count, 4);
  std::map<std::string, KVIDEOFORMATINFO> byExt;
  for (int i = 0; i < count; ++i) {
    KVIDEOFORMATINFO f;
    // A field the call leaves unset keeps 0xCC bytes instead of a plausible zero.
    std::memset(&f, 0xCC, sizeof f);
    ASSERT_EQ(kVideoGetFormatInfo(i, &f), 1) << i;
    EXPECT_EQ(f.dwFormatBit, 1u << i);
    EXPECT_TRUE(f.dwFlags & KVF_READ);
    // Comparing two bools with != is an exclusive or: a format is marked as sound or as video, not
    // both and not neither.
    EXPECT_TRUE(((f.dwFlags & KVF_AUDIO_MASK) != 0) != ((f.dwFlags & KVF_VIDEO) != 0)) << f.szExt;
    byExt[f.szExt] = f;
  }
  ASSERT_TRUE(byExt.count("AVI"));
  EXPECT_EQ(byExt["AVI"].dwFlags & 0x900, 0u);
  ASSERT_TRUE(byExt.count("WAV"));
  EXPECT_NE(byExt["WAV"].dwFlags & 0x900, 0u);
  ASSERT_TRUE(byExt.count("MPG"));
  EXPECT_EQ(Extensions(byExt["MPG"]), (std::vector<std::string>{"MPG", "MPEG", "MPE", "M1V", "M2V", "VOB"}));
  EXPECT_EQ(Extensions(byExt["AVI"]), std::vector<std::string>{"AVI"});
  EXPECT_EQ(byExt["AVI"].bMoreExts, 0u);

  KVIDEOFORMATINFO f;
  EXPECT_EQ(kVideoGetFormatInfo(count, &f), 0);
  EXPECT_EQ(kVideoGetFormatInfo(-1, &f), 0);
  EXPECT_EQ(kVideoGetFormatInfo(0, nullptr), 0);
  EXPECT_TRUE(kVideoExit());
}
