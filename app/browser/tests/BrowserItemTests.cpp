#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "browser/BSFixedStringArray.h"
#include "browser/BrowserItem.h"
#include "browser/BrowserItemArray.h"
#include "platform/ByteOrder.h"

namespace br = browser_record;

namespace {

std::array<uint8_t, br::kSize> Encoded(const BROWSERITEM& item) {
  std::array<uint8_t, br::kSize> out;
  out.fill(0xCC);
  EncodeBrowserItem(item, out);
  return out;
}

BROWSERITEM FilledItem(int n) {
  BROWSERITEM item;
  InitBrowserItem(&item);
  std::snprintf(item.szName, sizeof(item.szName), "picture %05d.jpg", n);
  item.szTarget = "/target/" + std::to_string(n);
  item.nSizeLow = 0x11223344u + n;
  item.nSizeHigh = 2;
  item.ftModified = {0x01020304u, 0x05060708u};
  item.ftTargetModified = {9, 10};
  item.ftTaken = {0xAABBCCDDu, 0x01D00000u};
  item.nKind = BI_KIND_IMAGE;
  item.dwFlags = BI_FLAG_EXIF | BI_FLAG_TAKEN_VALID;
  item.thumb = BrowserThumb::FromStored(4000 + n);  // made once, read back from the cache
  item.nWidth = 4000;
  item.nHeight = 3000;
  item.nBitCount = 24;
  item.nBlobOffset = 12 + n;
  item.nBlobLength = 99;
  item.nCacheSlot = n;
  SetBrowserItemCheck(&item);
  item.nRank = 3;
  item.szVoiceNote = "note" + std::to_string(n) + ".wav";
  item.bExifRead = 1;
  return item;
}

}  // namespace

TEST(BrowserItem, FreshRecordHasItsInitialValuesAtTheirOffsets) {
  // Every field is written, and a thumbnail held before is freed.
  BROWSERITEM item = FilledItem(3);
  std::array<uint8_t, 76> reserved;
  reserved.fill(0x5A);
  item.reserved.Assign(reserved);
  ASSERT_TRUE(item.thumb.Set(std::vector<uint8_t>(64, 9)));
  InitBrowserItem(&item);
  EXPECT_EQ(item.thumb.State(), BrowserThumbState::kNone);
  const auto bytes = Encoded(item);
  const std::set<size_t> minusOne = {580, 584, 588, 596, 604, 616, 620};
  for (size_t at = 0; at < br::kSize;) {
    if (at == br::kKind) {
      EXPECT_EQ(platform::LoadLE32(&bytes[at]), 16u);
      at += 4;
    } else if (minusOne.count(at)) {
      EXPECT_EQ(platform::LoadLE32(&bytes[at]), 0xFFFFFFFFu) << "offset " << at;
      at += 4;
    } else {
      EXPECT_EQ(bytes[at], 0) << "offset " << at;
      ++at;
    }
  }
}

TEST(BrowserItem, StoredFormRoundTripsAndNeverCarriesThePointer) {
  BROWSERITEM item = FilledItem(7);
  const auto bytes = Encoded(item);
  EXPECT_EQ(platform::LoadLE32(&bytes[br::kThumbPointer]), 0u);
  EXPECT_EQ(platform::LoadLE32(&bytes[564]), 4007u);
  EXPECT_EQ(platform::LoadLE32(&bytes[568]), 4000u);
  EXPECT_EQ(platform::LoadLE32(&bytes[600]), static_cast<uint32_t>(19 + 99 + 1989));
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[624]), "note7.wav");
  EXPECT_EQ(platform::LoadLE32(&bytes[884]), 1u);

  BROWSERITEM back;
  DecodeBrowserItem(bytes, &back);
  EXPECT_EQ(back.thumb.State(), BrowserThumbState::kNone);
  EXPECT_EQ(Encoded(back), bytes);

  // Texts of the field's full length and reserved bytes, held in memory
  // only as long as they are, come back as they were read, in a copy too.
  auto full = bytes;
  std::memset(full.data() + br::kTarget, 't', 259);
  std::memset(full.data() + br::kVoiceNote, 'v', 259);
  for (size_t i = br::kReserved; i < br::kSize; ++i) full[i] = static_cast<uint8_t>(i);
  DecodeBrowserItem(full, &back);
  EXPECT_EQ(Encoded(back), full);
  const BROWSERITEM copy = back;
  EXPECT_EQ(Encoded(copy), full);
  // Emptied again, they are written as zeros.
  back.szTarget = "";
  EXPECT_EQ(Encoded(back)[br::kTarget], 0);

  // Names without their NUL never run past the field.
  auto damaged = bytes;
  std::memset(damaged.data(), 'x', 260);
  std::memset(damaged.data() + br::kTarget, 'y', 260);
  DecodeBrowserItem(damaged, &back);
  EXPECT_EQ(std::strlen(back.szName), 259u);
  EXPECT_EQ(std::strlen(back.szTarget), 259u);
}

TEST(BrowserItem, ThumbnailStatesAndTheirStoredCount) {
  // The stored count at 564 for each state, and what reads back from it.
  static const std::vector<uint8_t> kDib(40, 0x17);
  struct Case {
    const char* what;
    void (*make)(BrowserThumb&);
    BrowserThumbState state;
    int32_t stored;
    BrowserThumbState readBack;
  };
  const Case cases[] = {
      {"none yet", [](BrowserThumb& t) { t.Clear(); }, BrowserThumbState::kNone, 0, BrowserThumbState::kNone},
      {"none can be made", [](BrowserThumb& t) { t.SetUnavailable(); }, BrowserThumbState::kUnavailable, -1,
       BrowserThumbState::kUnavailable},
      {"held", [](BrowserThumb& t) { EXPECT_TRUE(t.Set(kDib)); }, BrowserThumbState::kHeld, 40,
       BrowserThumbState::kNone},
      {"bytes dropped, count kept",
       [](BrowserThumb& t) {
         EXPECT_TRUE(t.Set(kDib));
         t.Release();
       },
       BrowserThumbState::kNone, 40, BrowserThumbState::kNone},
      {"empty picture", [](BrowserThumb& t) { EXPECT_FALSE(t.Set({})); }, BrowserThumbState::kNone, 0,
       BrowserThumbState::kNone},
  };
  for (const Case& c : cases) {
    BROWSERITEM item = FilledItem(2);
    ASSERT_TRUE(item.thumb.Set(std::vector<uint8_t>(8, 1)));  // replaced: the sanitizer sees a leak otherwise
    c.make(item.thumb);
    EXPECT_EQ(item.thumb.State(), c.state) << c.what;
    EXPECT_EQ(item.thumb.Held(), !item.thumb.Bytes().empty()) << c.what;
    const auto bytes = Encoded(item);
    EXPECT_EQ(static_cast<int32_t>(platform::LoadLE32(&bytes[564])), c.stored) << c.what;
    EXPECT_EQ(platform::LoadLE32(&bytes[br::kThumbPointer]), 0u) << c.what;
    BROWSERITEM back;
    InitBrowserItem(&back);
    ASSERT_TRUE(back.thumb.Set(kDib));  // decoding drops what was held
    DecodeBrowserItem(bytes, &back);
    EXPECT_EQ(back.thumb.State(), c.readBack) << c.what;
    EXPECT_EQ(back.thumb.ByteCount(), c.stored) << c.what;
    EXPECT_EQ(Encoded(back), bytes) << c.what;
  }
  // A stored count of any other value is kept as it is, as none yet.
  BROWSERITEM odd = FilledItem(1);
  odd.thumb = BrowserThumb::FromStored(-7);
  EXPECT_EQ(odd.thumb.State(), BrowserThumbState::kNone);
  EXPECT_EQ(static_cast<int32_t>(platform::LoadLE32(&Encoded(odd)[564])), -7);
}

TEST(BrowserItem, CopiesOwnTheirThumbnailAndMovesHandItOver) {
  BROWSERITEM from = FilledItem(4);
  ASSERT_TRUE(SetBrowserItemThumb(&from, std::vector<uint8_t>(16, 0x42)));
  const uint8_t* bytes = from.thumb.Bytes().data();

  BROWSERITEM copy = from;
  ASSERT_EQ(copy.thumb.State(), BrowserThumbState::kHeld);
  EXPECT_NE(copy.thumb.Bytes().data(), bytes);
  EXPECT_EQ(std::vector<uint8_t>(copy.thumb.Bytes().begin(), copy.thumb.Bytes().end()),
            std::vector<uint8_t>(16, 0x42));
  EXPECT_STREQ(copy.szName, from.szName);
  // Each goes its own way.
  ClearBrowserItemThumb(&from, BrowserThumbState::kUnavailable);
  ASSERT_EQ(copy.thumb.Bytes().size(), 16u);
  EXPECT_EQ(copy.thumb.Bytes()[15], 0x42);
  copy = from;  // assignment frees the copy's own bytes
  EXPECT_EQ(copy.thumb.State(), BrowserThumbState::kUnavailable);
  ASSERT_TRUE(SetBrowserItemThumb(&from, std::vector<uint8_t>(16, 0x42)));
  const BROWSERITEM& same = from;
  from = same;  // assigning a record to itself keeps its bytes
  ASSERT_EQ(from.thumb.Bytes().size(), 16u);

  // A move takes the very bytes and leaves the source with none.
  bytes = from.thumb.Bytes().data();
  BROWSERITEM moved = std::move(from);
  EXPECT_EQ(moved.thumb.Bytes().data(), bytes);
  EXPECT_EQ(from.thumb.State(), BrowserThumbState::kNone);
  EXPECT_EQ(from.thumb.ByteCount(), 0);
  copy = std::move(moved);
  EXPECT_EQ(copy.thumb.Bytes().data(), bytes);
  EXPECT_EQ(moved.thumb.State(), BrowserThumbState::kNone);

  // The facts copy takes the count but not the bytes; the source keeps them.
  const BROWSERITEM facts = CopyBrowserItemFacts(&copy);
  EXPECT_EQ(facts.thumb.State(), BrowserThumbState::kNone);
  EXPECT_EQ(facts.thumb.ByteCount(), 16);
  EXPECT_STREQ(facts.szVoiceNote, copy.szVoiceNote);
  EXPECT_EQ(copy.thumb.Bytes().data(), bytes);
}

TEST(BSFixedStringArray, GrowsByAnEighthBetweenFourAnd1024Slots) {
  CBSFixedStringArray a;
  a.SetElementSize(964);
  EXPECT_EQ(a.Add("one"), 1);
  EXPECT_EQ(a.GetCapacity(), 1);
  EXPECT_EQ(a.Add("two"), 2);
  EXPECT_EQ(a.GetCapacity(), 5);

  CBSFixedStringArray b;
  b.SetElementSize(8);
  ASSERT_TRUE(b.SetSize(80));
  EXPECT_EQ(b.Add("x"), 81);
  EXPECT_EQ(b.GetCapacity(), 90);

  CBSFixedStringArray c;
  c.SetElementSize(4);
  ASSERT_TRUE(c.SetSize(20000));
  c.Add("y");
  EXPECT_EQ(c.GetCapacity(), 20000 + 1024);

  // SetSize never shrinks.
  ASSERT_TRUE(b.SetSize(3));
  EXPECT_EQ(b.GetSize(), 81);
  EXPECT_FALSE(b.SetSize(-1));
}

TEST(BSFixedStringArray, SlotsKeepTheirNulAndBlanks) {
  CBSFixedStringArray a;
  a.SetElementSize(6);
  a.Add("abcdefghij");  // cut to five bytes
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.GetAt(0))), "abcde");

  a.SetAtGrow(3, "zz", true);
  EXPECT_EQ(a.GetSize(), 4);
  // Slots never written are blanks up to their NUL.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.GetAt(2))), "     ");
  a.SetAtGrow(9, "no", false);
  EXPECT_EQ(a.GetSize(), 4);

  // InsertAt takes a whole slot, without forcing a NUL.
  const uint8_t six[6] = {'1', '2', '3', '4', '5', '6'};
  ASSERT_TRUE(a.InsertAt(1, six));
  EXPECT_EQ(a.GetSize(), 5);
  EXPECT_EQ(std::memcmp(a.GetAt(1), six, 6), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(a.GetAt(4)), "zz");

  a.RemoveAt(0, 2);
  EXPECT_EQ(a.GetSize(), 3);
  for (int i = 0; i < a.GetCapacity(); ++i) EXPECT_EQ(a.GetAt(i)[5], 0) << i;
  a.RemoveAt(2, 100);  // cut at the end
  EXPECT_EQ(a.GetSize(), 2);
  a.RemoveAt(-1, 1);
  a.RemoveAt(7, 1);
  EXPECT_EQ(a.GetSize(), 2);
}

// A large array's block outlives it for the next large array: whatever the
// last one wrote there must not show through.
TEST(BSFixedStringArray, ALargeArrayOnAnEarlierOnesBlockHoldsOnlyBlanks) {
  constexpr uint32_t kSlot = 1000;
  {
    CBSFixedStringArray first;
    first.SetElementSize(kSlot);
    ASSERT_TRUE(first.SetSize(9000));  // 9 MB
    std::memset(first.GetAt(0), 'x', size_t{9000} * kSlot);
  }
  CBSFixedStringArray next;
  next.SetElementSize(kSlot);
  ASSERT_TRUE(next.SetSize(6000));
  next.SetAtGrow(0, "kept", false);
  ASSERT_TRUE(next.SetSize(8500));  // grows within the earlier block's room
  EXPECT_STREQ(reinterpret_cast<const char*>(next.GetAt(0)), "kept");
  const std::string blanks(kSlot - 1, ' ');
  for (int32_t i = 1; i < next.GetSize(); ++i) {
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(next.GetAt(i))), blanks) << i;
  }
  ASSERT_TRUE(next.SetSize(12000));  // beyond it: moved or grown in place
  EXPECT_STREQ(reinterpret_cast<const char*>(next.GetAt(0)), "kept");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(next.GetAt(11999))), blanks);
}

TEST(BrowserItemArray, SeventyThousandRecordsRoundTrip) {
  constexpr int32_t kCount = 70000;
  CBrowserItemArray items;
  ASSERT_TRUE(items.SetSize(kCount));
  for (int i = 0; i < kCount; ++i) *items.GetItem(i) = FilledItem(i);
  ASSERT_EQ(items.GetSize(), kCount);
  ASSERT_TRUE(items.GetItem(5)->thumb.Set(std::vector<uint8_t>(10, 5)));  // freed by the array

  std::vector<uint8_t> stored;
  items.Store(stored);
  ASSERT_EQ(stored.size(), 6u + 67'480'000u);
  EXPECT_EQ(platform::LoadLE16(stored.data()), 0xFFFF);
  EXPECT_EQ(platform::LoadLE32(stored.data() + 2), 70000u);
  EXPECT_EQ(platform::LoadLE32(stored.data() + 6 + 5 * br::kSize + br::kThumbPointer), 0u);
  EXPECT_EQ(platform::LoadLE32(stored.data() + 6 + 5 * br::kSize + br::kThumbBytes), 10u);

  CBrowserItemArray back;
  platform::ByteReader in(stored);
  ASSERT_TRUE(back.Load(in));
  ASSERT_EQ(back.GetSize(), kCount);
  for (int i : {0, 5, 65534, 65535, 65536, kCount - 1}) {
    EXPECT_STREQ(back.GetItem(i)->szName, items.GetItem(i)->szName);
    EXPECT_FALSE(back.GetItem(i)->thumb.Held());
    EXPECT_EQ(back.GetItem(i)->nCacheSlot, i);
  }
  std::vector<uint8_t> again;
  back.Store(again);
  EXPECT_EQ(again, stored);
}

// A large load reads its parts at once: a run that cannot be read, or a
// shortage of memory, in any part leaves the array empty and usable.
TEST(BrowserItemArray, ALoadThatFailsInAnyPartLeavesTheArrayEmpty) {
  constexpr uint32_t kCount = 20000;
  CBrowserItemArray items;
  ASSERT_TRUE(items.SetSize(static_cast<int32_t>(kCount)));
  for (uint32_t i = 0; i < kCount; ++i) *items.GetItem(static_cast<int32_t>(i)) = FilledItem(static_cast<int>(i));
  std::vector<uint8_t> stored;
  items.Store(stored);
  const uint8_t* records = stored.data() + (stored.size() - size_t{kCount} * br::kSize);  // after the count
  auto reader = [&](uint32_t badFrom, bool fail, bool shortOfMemory) {
    return [=](uint8_t* bytes, size_t first, size_t count) {
      if (first + count > badFrom) {
        if (shortOfMemory) throw std::bad_alloc();
        if (fail) return false;
      }
      std::memcpy(bytes, records + first * br::kSize, count * br::kSize);
      return true;
    };
  };
  CBrowserItemArray back;
  for (uint32_t badFrom : {0u, kCount / 2, kCount - 1}) {
    ASSERT_TRUE(back.SetSize(3));
    EXPECT_FALSE(back.LoadRecords(kCount, reader(badFrom, true, false))) << badFrom;
    EXPECT_EQ(back.GetSize(), 0) << badFrom;
    ASSERT_TRUE(back.SetSize(3));
    EXPECT_THROW(back.LoadRecords(kCount, reader(badFrom, false, true)), std::bad_alloc) << badFrom;
    EXPECT_EQ(back.GetSize(), 0) << badFrom;
  }
  ASSERT_TRUE(back.LoadRecords(kCount, reader(kCount, false, false)));
  std::vector<uint8_t> again;
  back.Store(again);
  EXPECT_EQ(again, stored);
}

TEST(BrowserItemArray, CountsThatTheDataCannotHoldAreRefused) {
  std::vector<uint8_t> small = {2, 0};
  small.resize(2 + br::kSize);  // room for one record of two
  CBrowserItemArray items;
  platform::ByteReader in(small);
  EXPECT_FALSE(items.Load(in));
  EXPECT_EQ(items.GetSize(), 0);

  const std::vector<uint8_t> wide = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  platform::ByteReader in2(wide);
  EXPECT_FALSE(items.Load(in2));

  const std::vector<uint8_t> cut = {0xFF, 0xFF, 1};
  platform::ByteReader in3(cut);
  EXPECT_FALSE(items.Load(in3));

  // Slots grown by the size alone start as initial records.
  ASSERT_TRUE(items.SetSize(3));
  EXPECT_EQ(items.GetItem(2)->thumb.State(), BrowserThumbState::kNone);
  EXPECT_EQ(items.GetItem(2)->nKind, BI_KIND_OTHER);
}


TEST(BrowserItemArray, RecordsKeepTheirOwnThumbnailsAsTheArrayGrowsAndCloses) {
  // Each record holds a thumbnail of its own number. Growing the block,
  // inserting, replacing and removing must leave every record with its own
  // bytes, without copying them, and free the dropped ones once (the
  // sanitizer sees leaks and double frees).
  auto numbered = [](int n) {
    BROWSERITEM item = FilledItem(n);
    EXPECT_TRUE(item.thumb.Set(std::vector<uint8_t>(32 + n % 7, static_cast<uint8_t>(n))));
    return item;
  };
  CBrowserItemArray items;
  std::vector<const uint8_t*> held;
  for (int n = 0; n < 300; ++n) {
    BROWSERITEM item = numbered(n);
    held.push_back(item.thumb.Bytes().data());
    ASSERT_EQ(items.AddItem(std::move(item)), n + 1);
    EXPECT_EQ(item.thumb.State(), BrowserThumbState::kNone);
  }
  for (int n = 0; n < 300; ++n) ASSERT_EQ(items.GetItem(n)->thumb.Bytes().data(), held[n]) << n;

  ASSERT_TRUE(items.InsertItem(10, numbered(1000)));
  ASSERT_TRUE(items.InsertItem(305, numbered(1001)));  // past the end: initial records between
  items.SetItem(11, numbered(1002), false);            // replaces the old record 10
  items.RemoveAt(100, 50);
  items.SetItem(400, numbered(1003), false);  // past the end without growing: nothing
  std::vector<int> expect;
  for (int n = 0; n < 300; ++n) expect.push_back(n);
  expect.insert(expect.begin() + 10, 1000);
  expect[11] = 1002;
  expect.erase(expect.begin() + 100, expect.begin() + 150);
  ASSERT_EQ(items.GetSize(), 306 - 50);
  for (int i = 0; i < static_cast<int>(expect.size()); ++i) {
    const BROWSERITEM& item = *items.GetItem(i);
    char name[32];
    std::snprintf(name, sizeof(name), "picture %05d.jpg", expect[i]);
    ASSERT_STREQ(item.szName, name) << i;
    ASSERT_EQ(item.thumb.Bytes().size(), 32u + expect[i] % 7) << i;
    EXPECT_EQ(item.thumb.Bytes()[0], static_cast<uint8_t>(expect[i])) << i;
  }
  for (int i = static_cast<int>(expect.size()); i < items.GetSize() - 1; ++i) {
    EXPECT_EQ(items.GetItem(i)->thumb.State(), BrowserThumbState::kNone) << i;
  }
  EXPECT_EQ(items.GetItem(items.GetSize() - 1)->thumb.Bytes()[0], static_cast<uint8_t>(1001));
  ASSERT_TRUE(items.SetSize(0));  // emptying frees every thumbnail
  EXPECT_EQ(items.GetSize(), 0);
}


// A large array takes an earlier large array's kept block, which may be
// larger than asked for: growing into that room keeps the records where
// they are, with their thumbnails, and the slots it adds start as initial
// records whatever the earlier array left there.
TEST(BrowserItemArray, GrowingIntoAKeptBlocksRoomKeepsTheRecords) {
  {
    CBrowserItemArray first;
    ASSERT_TRUE(first.SetSize(9000));  // about 9 MB
    for (int i = 0; i < first.GetSize(); ++i) *first.GetItem(i) = FilledItem(i);
  }
  CBrowserItemArray next;
  ASSERT_TRUE(next.SetSize(6000));
  ASSERT_TRUE(next.GetItem(0)->thumb.Set(std::vector<uint8_t>(24, 7)));
  const uint8_t* bytes = next.GetItem(0)->thumb.Bytes().data();
  ASSERT_TRUE(next.SetSize(8500));
  EXPECT_EQ(next.GetItem(0)->thumb.Bytes().data(), bytes);
  for (int32_t i = 1; i < next.GetSize(); ++i) {
    ASSERT_EQ(next.GetItem(i)->szName[0], '\0') << i;
    ASSERT_EQ(next.GetItem(i)->thumb.State(), BrowserThumbState::kNone) << i;
  }
  ASSERT_TRUE(next.SetSize(12000));  // beyond it: the records move to a new block
  EXPECT_EQ(next.GetItem(0)->thumb.Bytes().data(), bytes);
  EXPECT_EQ(next.GetItem(11999)->nKind, BI_KIND_OTHER);
}
