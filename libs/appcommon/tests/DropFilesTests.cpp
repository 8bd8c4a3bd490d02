/*
 * Builds drop-file blocks from a fake selection and reads them back with the parser, so writer and
 * reader are checked against each other. A block is a list of zero-ended paths closed by an empty
 * string, either bare or behind a 20-byte header. Hand-made malformed and wide blocks then
 * exercise the parser alone.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "appcommon/DropFiles.h"

namespace {

struct Item {
  std::string name;
  bool folder;
  std::string real;
};

// Stands in for the browser's selection. `all` is what the user selected and `chosen` is what the
// last Refill let through; the count and the lookups by index see only `chosen`, so Refill has to
// run before them unless a test fills `chosen` itself.
class FakeSelection : public IDropFileSelection {
 public:
  std::vector<Item> all;
  std::vector<Item> chosen;
  int released = 0;
  void Refill(bool noFolders) override {
    chosen.clear();
    for (const auto& i : all)
      if (!(noFolders && i.folder)) chosen.push_back(i);
  }
  int GetCount() const override { return static_cast<int>(chosen.size()); }
  std::string GetName(int i) const override { return chosen[i].name; }
  std::string GetRealPath(int i, bool) override { return chosen[i].real; }
  std::string GetFolderPath() const override { return "/pics"; }
  void ReleaseRealPaths() override { ++released; }
};

// Copies the block, so the bytes outlive FreeDropFiles. `size` must be the one reported by the
// creating call.
std::vector<uint8_t> Bytes(HGLOBAL block, size_t size) {
  const auto* p = static_cast<const uint8_t*>(block);
  return {p, p + size};
}

}  // namespace

TEST(DropFiles, BareAndHeadedBlocksHoldTheSamePathList) {
  FakeSelection sel;
  sel.all = {{"a.jpg", false, "/tmp/a.jpg"}, {"b.jpg", false, "/tmp/b.jpg"}, {"sub", true, "/tmp/sub"}};
  // The explicit length keeps the embedded zeros: 12 + 12 + 10 = 34 bytes, without the closing
  // empty string.
  const std::string list("/pics/a.jpg\0/pics/b.jpg\0/pics/sub\0\0", 34);
  size_t size = 0;
  HGLOBAL bare = CreateSelectionDropFiles(sel, GHND, kDropListBare, 0, 0, nullptr, &size);
  ASSERT_NE(bare, nullptr);
  // The 34 bytes of paths are followed by 5 more, which include the closing empty string.
  EXPECT_EQ(size, 5 + 12 + 12 + 10u);
  EXPECT_EQ(std::memcmp(bare, list.data(), list.size()), 0);
  std::vector<std::string> paths;
  EXPECT_TRUE(ParseDropFiles(Bytes(bare, size), false, paths));
  EXPECT_EQ(paths.size(), 3u);
  FreeDropFiles(bare);

  for (UINT flags : {kDropListHeader, kDropListHeaderAlt}) {
    HGLOBAL headed = CreateSelectionDropFiles(sel, GHND, flags, 0, 1, nullptr, &size);
    ASSERT_NE(headed, nullptr);
    const auto bytes = Bytes(headed, size);
    // The first field is the list's offset, 20, right behind the header; the remaining bytes are
    // zero, including the wide flag at byte 16.
    const uint8_t header[20] = {20};
    EXPECT_EQ(std::memcmp(bytes.data(), header, 20), 0);
    EXPECT_TRUE(ParseDropFiles(bytes, true, paths));
    EXPECT_EQ(paths, (std::vector<std::string>{"/pics/a.jpg", "/pics/b.jpg"}));  // no folders
    FreeDropFiles(headed);
  }
}

TEST(DropFiles, RealPathsSinglePathsAndRefusals) {
  FakeSelection sel;
  sel.all = {{"a.jpg", false, "/tmp/a.jpg"}};
  size_t size = 0;
  // An explicit path replaces the selection: a.jpg does not appear in the result.
  HGLOBAL one = CreateSelectionDropFiles(sel, GHND, kDropListBare, 0, 0, "/other/x.png", &size);
  std::vector<std::string> paths;
  ASSERT_TRUE(ParseDropFiles(Bytes(one, size), false, paths));
  EXPECT_EQ(paths, std::vector<std::string>{"/other/x.png"});
  FreeDropFiles(one);
  // The 1 after the flags asks for real paths instead of folder plus name.
  HGLOBAL real = CreateSelectionDropFiles(sel, GHND, kDropListHeader, 1, 0, nullptr, &size);
  ASSERT_TRUE(ParseDropFiles(Bytes(real, size), true, paths));
  EXPECT_EQ(paths, std::vector<std::string>{"/tmp/a.jpg"});
  FreeDropFiles(real);
  ReleaseSelectionFiles(sel);
  EXPECT_EQ(sel.released, 1);

  sel.all[0].real.clear();  // a real path that cannot be produced
  // One missing real path fails the whole call, whereas CreateDropFiles keeps the entries before
  // the gap.
  EXPECT_EQ(CreateSelectionDropFiles(sel, GHND, kDropListHeader, 1, 0, nullptr), nullptr);
  sel.all.clear();          // nothing selected
  EXPECT_EQ(CreateSelectionDropFiles(sel, GHND, kDropListHeader, 0, 0, nullptr), nullptr);
}

TEST(DropFiles, CreateDropFilesSizesFromTheEntriesAndStopsAtAnEmptyOne) {
  FakeSelection sel;
  const std::string longName(400, 'n');  // longer than a fixed 262-byte slot
  // Filled directly because `all` is empty: a Refill would wipe these entries.
  sel.chosen = {{longName, false, "/r/1"}, {"b", false, ""}, {"c", false, "/r/3"}};
  size_t size = 0;
  HGLOBAL names = CreateDropFiles("/f", sel, 0, &size);
  std::vector<std::string> paths;
  ASSERT_TRUE(ParseDropFiles(Bytes(names, size), true, paths));
  EXPECT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0], "/f/" + longName);
  FreeDropFiles(names);
  HGLOBAL real = CreateDropFiles("/f", sel, 1, &size);
  ASSERT_TRUE(ParseDropFiles(Bytes(real, size), true, paths));
  // The second entry has no real path, so the list ends there and "/r/3" is not reached.
  EXPECT_EQ(paths, std::vector<std::string>{"/r/1"});
  FreeDropFiles(real);
}

TEST(DropFiles, MalformedBlocksAreRefused) {
  std::vector<std::string> paths;
  const std::vector<std::vector<uint8_t>> bad = {
      {},                                              // nothing
      {'a', 'b'},                                      // no end
      {'a', 0},                                        // no closing empty string
  };
  for (const auto& b : bad) EXPECT_FALSE(ParseDropFiles(b, false, paths));
  std::vector<uint8_t> headed(24, 0);
  headed[0] = 200;  // list offset outside the block
  EXPECT_FALSE(ParseDropFiles(headed, true, paths));
  headed[0] = 4;    // inside the header
  EXPECT_FALSE(ParseDropFiles(headed, true, paths));
  EXPECT_FALSE(ParseDropFiles(std::vector<uint8_t>(10, 0), true, paths));  // short header
  // Wide lists from other programs.
  std::vector<uint8_t> wide(20, 0);
  // Offset 20 puts the list right after the header, and the non-zero value at byte 16 marks it as
  // wide.
  wide[0] = 20;
  wide[16] = 1;
  // Five UTF-16 units, low byte first: three characters, the terminator and the closing empty
  // string. The parser returns UTF-8, so U+00E9 becomes C3 A9.
  for (char16_t c : std::u16string(u"/x\u00e9\0\0", 5)) {
    wide.push_back(static_cast<uint8_t>(c));
    wide.push_back(static_cast<uint8_t>(c >> 8));
  }
  ASSERT_TRUE(ParseDropFiles(wide, true, paths));
  EXPECT_EQ(paths, std::vector<std::string>{"/x\xc3\xa9"});
  wide.pop_back();  // the closing unit cut in half
  EXPECT_FALSE(ParseDropFiles(wide, true, paths));
  // A refusal also clears the result of the earlier successful parse.
  EXPECT_TRUE(paths.empty());
}
