/*
 * Checks the item counter on real folder trees, from start to finished totals and with an early
 * stop, and then how the attributes of several files are merged into three-state boxes and written
 * back, with the paths that failed returned.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "files/PropertyCounts.h"
#include "platform/Files.h"
#include "testing/TestEnvironment.h"
#include "vfs/VfsManager.h"

namespace fs = std::filesystem;

TEST(PropertyCounts, CountsBelowItemsWithoutFollowingLinksAndStopsAtOnce) {
  CVfsManager vfs;
  const fs::path dir = vmbtest::MakeScratchDir("props");
  vmbtest::WriteFile(dir / "album/a.jpg", std::string(1000, 'a'));
  vmbtest::WriteFile(dir / "album/deep/b.jpg", std::string(24, 'b'));
  vmbtest::WriteFile(dir / "single.jpg", "12345");
  // The link points back to a folder above it, so a count that followed it would go round in
  // circles. It is counted as a file, not as a folder.
  fs::create_directory_symlink(dir / "album", dir / "album/deep/loop");
  int updates = 0;
  CItemCounter counter(vfs, {(dir / "album").string(), (dir / "single.jpg").string()},
                       [&](const ItemCounts&) { ++updates; });
  counter.Start();
  counter.Wait();
  // Read after Wait, when the totals and the update count no longer change.
  const ItemCounts counts = counter.Counts();
  EXPECT_EQ(counts.folders, 2);
  EXPECT_EQ(counts.files, 4);  // a.jpg, b.jpg, the link, single.jpg
  // The three files hold 1000 + 24 + 5 = 1029 bytes; the link may add a size of its own.
  EXPECT_GE(counts.bytes, 1029);
  EXPECT_GE(updates, 2);

  // A large tree: stopping right after the start returns promptly.
  for (int i = 0; i < 200; ++i) fs::create_directories(dir / "big" / std::to_string(i) / "x");
  CItemCounter big(vfs, {(dir / "big").string()}, {});
  big.Start();
  big.Stop();
  // Stop must not return before the count has really ended.
  EXPECT_FALSE(big.Running());
}

TEST(PropertyCounts, AttributesSummariseAndApplyWithFailuresReported) {
  using T = TriState;
  // One of the two files is read-only, which gives Mixed; both have the archive bit, which gives
  // On.
  const AttributeStates s = SummariseAttributes({FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE});
  EXPECT_EQ(s.readOnly, T::Mixed);
  EXPECT_EQ(s.hidden, T::Off);
  EXPECT_EQ(s.archive, T::On);

  const fs::path dir = vmbtest::MakeScratchDir("attr");
  const std::string a = (dir / "a.jpg").string(), b = (dir / "b.jpg").string();
  vmbtest::WriteFile(a, "a");
  vmbtest::WriteFile(b, "b");
  // Only the first file becomes read-only, so the mixed setting has two different states to
  // preserve.
  SetFileAttributesA(a.c_str(), FILE_ATTRIBUTE_READONLY);
  // A mixed box keeps each file's own setting.
  EXPECT_TRUE(ApplyAttributes({a, b}, {T::Mixed, T::Off, T::On}).empty());
  EXPECT_TRUE(GetFileAttributesA(a.c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(GetFileAttributesA(b.c_str()) & FILE_ATTRIBUTE_READONLY);
  // Cleared for all.
  EXPECT_TRUE(ApplyAttributes({a, b}, {T::Off, T::Off, T::On}).empty());
  EXPECT_FALSE(GetFileAttributesA(a.c_str()) & FILE_ATTRIBUTE_READONLY);
  // Hidden cannot be given to a name without a leading dot: reported.
  EXPECT_EQ(ApplyAttributes({a}, {T::Off, T::On, T::On}), std::vector<std::string>{a});
  // A missing file is returned as a failure like any other.
  EXPECT_EQ(ApplyAttributes({(dir / "none.jpg").string()}, {T::On, T::Off, T::On}).size(), 1u);
}
