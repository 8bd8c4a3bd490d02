// The block cache: how items split into blocks of memory and file, how the
// oldest unlocked items are cached out, and the refusals.

#include "kkMgr/kkMgr.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <vector>

#include "k32Comm/ErrorRecord.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD kBlock = 65536;

// Records of every callback call, by command.
struct Calls {
  std::vector<int> cachedOut;  // item indexes of command 4
  int released = 0;            // command 2
  int enumerated = 0;          // command 3
  int previews = 0;            // command 6
  int keepIndex = -1;          // command 5 keeps this item
};
Calls g_calls;

struct Key {
  int id;
  int pad;
};

void RecordCallback(int command, void* record, intptr_t value, int* out) {
  switch (command) {
    case KK_CMD_COMPARE:
      *out = static_cast<const Key*>(record)->id == static_cast<const Key*>(reinterpret_cast<const void*>(value))->id;
      break;
    case KK_CMD_RELEASE: ++g_calls.released; break;
    case KK_CMD_ENUM: ++g_calls.enumerated; break;
    case KK_CMD_CACHEOUT: g_calls.cachedOut.push_back(static_cast<int>(value)); break;
    case KK_CMD_KEEP:
      if (*static_cast<int*>(record) == g_calls.keepIndex) *out = 1;
      break;
    case KK_CMD_PREVIEW: ++g_calls.previews; break;
  }
}

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 31 + seed);
  return v;
}

class KkMgrTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls = Calls{}; }
  void TearDown() override {
    if (cache_) {
      EXPECT_EQ(kkEnd(cache_), 1);
    }
  }
  void Begin(DWORD memory, DWORD disk, DWORD aging = KK_AGE_ON_INSERT) {
    path_ = (vmbtest::TempDir() / "blocks.cache").string();
    const DSCACHE s{memory, disk, kBlock, path_.c_str(), aging};
    ASSERT_EQ(kkBegin(&cache_, &s), 1);
    const DSCACHETYPE records{1, KK_KIND_RECORD, sizeof(Key), RecordCallback};
    const DSCACHETYPE pointers{2, 0, 0, RecordCallback};
    ASSERT_EQ(kkAddCacheType(cache_, &records), 1);
    ASSERT_EQ(kkAddCacheType(cache_, &pointers), 1);
  }
  int Store(DWORD type, const void* key, const std::vector<uint8_t>& data, DWORD age = 0) {
    const DSCACHEITEM item{type, key, data.data(), static_cast<DWORD>(data.size()), age};
    int index = -1;
    return kkSetData(cache_, &item, &index) ? index : -1;
  }
  std::vector<uint8_t> Fetch(DWORD type, const void* key) {
    DWORD size = 0;
    int index = -1;
    EXPECT_EQ(kkGetDataSize(cache_, type, key, &size, &index), 1);
    std::vector<uint8_t> out(size);
    index = -1;
    EXPECT_EQ(kkGetData(cache_, type, key, out.data(), &size, &index), 1);
    out.resize(size);
    return out;
  }
  int Free() {
    int bytes = -1;
    EXPECT_EQ(kkGetFreeSpace(cache_, &bytes), 1);
    return bytes;
  }
  HKKCACHE cache_ = nullptr;
  std::string path_;
};

TEST_F(KkMgrTest, ItemsSplitIntoBlocksOfMemoryThenFile) {
  // 1 MB of memory only: 16 blocks and no file; 100000 bytes take two.
  Begin(1 << 20, 0);
  EXPECT_FALSE(fs::exists(path_));
  EXPECT_EQ(Free(), 16 * 65536);
  const Key k{7, 0};
  const auto data = Pattern(100000, 1);
  ASSERT_GE(Store(1, &k, data), 0);
  EXPECT_EQ(Free(), 14 * 65536);
  EXPECT_EQ(Fetch(1, &k), data);
  ASSERT_EQ(kkEnd(cache_), 1);
  cache_ = nullptr;

  // Two memory blocks and four in the file: an item of three and a half
  // blocks runs from memory into the file and reads back whole.
  Begin(2 * kBlock, 4 * kBlock);
  ASSERT_TRUE(fs::exists(path_));
  EXPECT_EQ(fs::file_size(path_), 4u * kBlock);
  const auto big = Pattern(3 * kBlock + kBlock / 2, 9);
  const Key k2{8, 0};
  ASSERT_GE(Store(1, &k2, big), 0);
  EXPECT_EQ(Free(), 2 * 65536);
  EXPECT_EQ(Fetch(1, &k2), big);
  ASSERT_EQ(kkEnd(cache_), 1);
  cache_ = nullptr;
  EXPECT_FALSE(fs::exists(path_));  // the file lives only with the cache
}

TEST_F(KkMgrTest, SameKeyReplacesInItsEntryAndMissingKeysAnswerEmpty) {
  Begin(8 * kBlock, 0);
  const Key a{1, 0}, b{2, 0}, none{3, 0};
  const int ia = Store(1, &a, Pattern(10, 1));
  const int ib = Store(1, &b, Pattern(10, 2));
  ASSERT_GE(ia, 0);
  ASSERT_NE(ia, ib);
  const auto replaced = Pattern(70000, 3);
  EXPECT_EQ(Store(1, &a, replaced), ia);
  EXPECT_EQ(Fetch(1, &a), replaced);
  EXPECT_EQ(g_calls.released, 1);  // the old key record

  DWORD size = 99;
  int index = -1;
  EXPECT_EQ(kkGetData(cache_, 1, &none, nullptr, &size, &index), 1);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(index, -1);

  // Pointer keys compare by value; by index reads the same item.
  int p1 = 0;
  const int ip = Store(2, &p1, Pattern(5, 4));
  std::vector<uint8_t> out(5);
  index = ip;
  ASSERT_EQ(kkGetData(cache_, 2, nullptr, out.data(), &size, &index), 1);
  EXPECT_EQ(out, Pattern(5, 4));

  // Removing every item of a type leaves the other.
  EXPECT_EQ(kkRemoveData(cache_, 1, nullptr, nullptr), 1);
  EXPECT_TRUE(Fetch(1, &b).empty());
  EXPECT_EQ(Fetch(2, &p1).size(), 5u);
  EXPECT_EQ(kkEnumData(cache_, 1), 1);
  EXPECT_EQ(g_calls.enumerated, 10);  // every slot, empty ones too
  EXPECT_EQ(kkEnumData(cache_, 9), 0);
}

TEST_F(KkMgrTest, CachingOutTakesTheOldestUnlockedItem) {
  // Four blocks; type 1 locked, type 2 not.
  Begin(4 * kBlock, 0);
  ASSERT_EQ(kkLockCache(cache_, 1), 1);
  const Key locked{1, 0};
  int p[3] = {};
  ASSERT_GE(Store(1, &locked, Pattern(kBlock, 1)), 0);  // oldest of all, but locked
  const int oldest = Store(2, &p[0], Pattern(kBlock, 2));
  const int middle = Store(2, &p[1], Pattern(kBlock, 3));
  ASSERT_GE(Store(2, &p[2], Pattern(kBlock, 4)), 0);
  EXPECT_EQ(Free(), 0);

  ASSERT_GE(Store(2, &p[0] + 100, Pattern(kBlock, 5)), 0);
  EXPECT_EQ(g_calls.cachedOut, std::vector<int>{oldest});
  EXPECT_EQ(Fetch(1, &locked), Pattern(kBlock, 1));

  // The owner keeps the next oldest; the one after it goes instead.
  g_calls.keepIndex = middle;
  ASSERT_GE(Store(2, &p[0] + 101, Pattern(kBlock, 6)), 0);
  EXPECT_EQ(g_calls.cachedOut.size(), 2u);
  EXPECT_NE(g_calls.cachedOut[1], middle);
  EXPECT_EQ(Fetch(2, &p[1]), Pattern(kBlock, 3));

  // Only locked items may make room: the store fails and nothing changes.
  ASSERT_EQ(kkLockCache(cache_, 2), 1);
  const Key big{2, 0};
  EXPECT_EQ(Store(1, &big, Pattern(2 * kBlock, 7)), -1);
  EXPECT_EQ(kkDoCacheOut(cache_, kBlock), 0);
  EXPECT_EQ(Free(), 0);
  EXPECT_TRUE(Fetch(1, &big).empty());
  ASSERT_EQ(kkUnlockCache(cache_, 2), 1);
  EXPECT_EQ(kkUnlockCache(cache_, 42), 0);
  EXPECT_EQ(kkDoCacheOut(cache_, 2 * kBlock), 1);
  EXPECT_EQ(Free(), 2 * 65536);
}

TEST_F(KkMgrTest, AgesFollowTheModeOnReads) {
  // Reads make an item young in mode 2 only.
  for (DWORD mode : {KK_AGE_ON_INSERT, KK_AGE_ON_ACCESS}) {
    g_calls = Calls{};
    Begin(2 * kBlock, 0, mode);
    int p[3] = {};
    const int first = Store(2, &p[0], Pattern(kBlock, 1));
    const int second = Store(2, &p[1], Pattern(kBlock, 2));
    Fetch(2, &p[0]);
    ASSERT_GE(Store(2, &p[2], Pattern(kBlock, 3)), 0);
    EXPECT_EQ(g_calls.cachedOut, std::vector<int>{mode == KK_AGE_ON_ACCESS ? second : first}) << mode;
    ASSERT_EQ(kkEnd(cache_), 1);
    cache_ = nullptr;
  }
  // Mode 3: the given ages decide.
  g_calls = Calls{};
  Begin(2 * kBlock, 0, KK_AGE_GIVEN);
  int p[3] = {};
  Store(2, &p[0], Pattern(kBlock, 1), 5);
  const int old = Store(2, &p[1], Pattern(kBlock, 2), 90);
  ASSERT_GE(Store(2, &p[2], Pattern(kBlock, 3), 1), 0);
  EXPECT_EQ(g_calls.cachedOut, std::vector<int>{old});
}

TEST_F(KkMgrTest, RefusesWhatIsOutsideTheContract) {
  HKKCACHE c = reinterpret_cast<HKKCACHE>(1);
  const DSCACHE zero{1 << 20, 0, 0, nullptr, 1};
  EXPECT_EQ(kkBegin(&c, &zero), 0);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), 3200);
  const DSCACHE tiny{100, 0, kBlock, nullptr, 1};  // no whole block
  EXPECT_EQ(kkBegin(&c, &tiny), 0);

  int bytes = 0;
  EXPECT_EQ(kkGetFreeSpace(nullptr, &bytes), 0);
  EXPECT_EQ(kkSetData(nullptr, nullptr, nullptr), 0);

  Begin(4 * kBlock, 0);
  const DSCACHETYPE noCallback{5, KK_KIND_RECORD, 8, nullptr};
  const DSCACHETYPE noSize{6, KK_KIND_RECORD, 0, RecordCallback};
  const DSCACHETYPE idZero{0, 0, 0, nullptr};
  EXPECT_EQ(kkAddCacheType(cache_, &noCallback), 0);
  EXPECT_EQ(kkAddCacheType(cache_, &noSize), 0);
  EXPECT_EQ(kkAddCacheType(cache_, &idZero), 0);
  int p = 0;
  EXPECT_EQ(Store(9, &p, Pattern(4, 1)), -1);  // type not registered

  // Indexes that name no item.
  const int at = Store(2, &p, Pattern(4, 1));
  ASSERT_GE(at, 0);
  DWORD size = 0;
  for (int bad : {at + 1, 10, 1000}) {
    int index = bad;
    EXPECT_EQ(kkGetDataSize(cache_, 2, nullptr, &size, &index), 0) << bad;
    index = bad;
    EXPECT_EQ(kkRemoveData(cache_, 2, nullptr, &index), 0) << bad;
    EXPECT_EQ(kkClearPreviewData(cache_, bad), 0) << bad;
  }
  EXPECT_EQ(kkClearPreviewData(cache_, at), 1);
  EXPECT_EQ(g_calls.previews, 1);
}

TEST_F(KkMgrTest, AStoreWhoseFileBlockCannotBeWrittenFails) {
  // One memory block and three in the file; writes past the first file
  // block are refused by a file size limit.
  Begin(kBlock, 3 * kBlock);
  const Key k{1, 0};
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_IGN);
  rlimit low = old;
  low.rlim_cur = kBlock;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
  const int at = Store(1, &k, Pattern(3 * kBlock, 1));
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(at, -1);
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), 2000);
  EXPECT_EQ(Free(), 4 * 65536);  // every block taken was given back
  EXPECT_TRUE(Fetch(1, &k).empty());
  // The cache goes on working.
  ASSERT_GE(Store(1, &k, Pattern(3 * kBlock, 2)), 0);
  EXPECT_EQ(Fetch(1, &k), Pattern(3 * kBlock, 2));
}

}  // namespace
