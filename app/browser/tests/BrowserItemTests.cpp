#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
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
  std::snprintf(item.szTarget, sizeof(item.szTarget), "/target/%d", n);
  item.nSizeLow = 0x11223344u + n;
  item.nSizeHigh = 2;
  item.ftModified = {0x01020304u, 0x05060708u};
  item.ftTargetModified = {9, 10};
  item.ftTaken = {0xAABBCCDDu, 0x01D00000u};
  item.nKind = BI_KIND_IMAGE;
  item.dwFlags = BI_FLAG_EXIF | BI_FLAG_TAKEN_VALID;
  item.nThumbBytes = 4000 + n;
  item.nWidth = 4000;
  item.nHeight = 3000;
  item.nBitCount = 24;
  item.nBlobOffset = 12 + n;
  item.nBlobLength = 99;
  item.nCacheSlot = n;
  SetBrowserItemCheck(&item);
  item.nRank = 3;
  std::snprintf(item.szVoiceNote, sizeof(item.szVoiceNote), "note%d.wav", n);
  item.bExifRead = 1;
  return item;
}

}  // namespace

TEST(BrowserItem, FreshRecordHasItsInitialValuesAtTheirOffsets) {
  BROWSERITEM item;
  std::memset(&item, 0x5A, sizeof(item));
  InitBrowserItem(&item);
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
  uint8_t dib[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  item.pThumb = dib;
  const auto bytes = Encoded(item);
  EXPECT_EQ(platform::LoadLE32(&bytes[br::kThumbPointer]), 0u);
  EXPECT_EQ(platform::LoadLE32(&bytes[564]), 4007u);
  EXPECT_EQ(platform::LoadLE32(&bytes[600]), static_cast<uint32_t>(19 + 99 + 1989));
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[624]), "note7.wav");
  EXPECT_EQ(platform::LoadLE32(&bytes[884]), 1u);

  BROWSERITEM back;
  DecodeBrowserItem(bytes, &back);
  EXPECT_EQ(back.pThumb, nullptr);
  EXPECT_EQ(Encoded(back), bytes);

  // Names without their NUL never run past the field.
  auto damaged = bytes;
  std::memset(damaged.data(), 'x', 260);
  DecodeBrowserItem(damaged, &back);
  EXPECT_EQ(std::strlen(back.szName), 259u);
}

TEST(BrowserItem, CopyOwnsItsThumbnailOnlyWhenThereIsOne) {
  struct Case {
    int thumbBytes;
    bool withBuffer;
    bool copyHasThumb;
    int copyBytes;
  };
  const Case cases[] = {{16, true, true, 16}, {0, true, false, 0}, {-1, false, false, 0}, {16, false, false, 0}};
  for (const auto& c : cases) {
    BROWSERITEM from = FilledItem(1);
    from.pThumb = c.withBuffer ? AllocBrowserItemThumb(16) : nullptr;
    if (from.pThumb) std::memset(from.pThumb, 0x42, 16);
    from.nThumbBytes = c.thumbBytes;
    BROWSERITEM to;
    CopyBrowserItem(&to, &from);
    EXPECT_EQ(to.pThumb != nullptr, c.copyHasThumb) << c.thumbBytes;
    EXPECT_EQ(to.nThumbBytes, c.copyBytes);
    if (to.pThumb) {
      EXPECT_NE(to.pThumb, from.pThumb);
      EXPECT_EQ(to.pThumb[15], 0x42);
    }
    EXPECT_STREQ(to.szName, from.szName);
    EXPECT_EQ(FreeBrowserItemThumb(&to), c.copyHasThumb ? 1 : 0);
    EXPECT_EQ(to.nThumbBytes, c.copyBytes);  // freeing leaves the size alone
    FreeBrowserItemThumb(&from);
  }
}

TEST(BrowserItem, ThumbnailStateFollowsSetsClearsAndTheStoredSentinel) {
  const std::vector<uint8_t> dib(40, 0x17);
  BROWSERITEM item;
  InitBrowserItem(&item);
  EXPECT_EQ(GetBrowserItemThumbState(item), BrowserThumbState::kNone);

  ASSERT_TRUE(SetBrowserItemThumb(&item, dib));
  EXPECT_EQ(GetBrowserItemThumbState(item), BrowserThumbState::kHeld);
  EXPECT_EQ(item.nThumbBytes, 40);
  EXPECT_EQ(item.pThumb[39], 0x17);
  // Setting again replaces the buffer (the sanitizer sees a leak otherwise).
  ASSERT_TRUE(SetBrowserItemThumb(&item, std::vector<uint8_t>(8, 1)));
  EXPECT_EQ(item.nThumbBytes, 8);

  ClearBrowserItemThumb(&item, BrowserThumbState::kUnavailable);
  EXPECT_EQ(item.pThumb, nullptr);
  EXPECT_EQ(GetBrowserItemThumbState(item), BrowserThumbState::kUnavailable);
  // The stored record keeps -1 for it, and reads back the same.
  std::array<uint8_t, br::kSize> bytes{};
  EncodeBrowserItem(item, bytes);
  EXPECT_EQ(static_cast<int32_t>(platform::LoadLE32(bytes.data() + br::kThumbBytes)), -1);
  BROWSERITEM back;
  DecodeBrowserItem(bytes, &back);
  EXPECT_EQ(GetBrowserItemThumbState(back), BrowserThumbState::kUnavailable);

  // An empty picture is no thumbnail: the item is left with none yet.
  EXPECT_FALSE(SetBrowserItemThumb(&item, {}));
  EXPECT_EQ(GetBrowserItemThumbState(item), BrowserThumbState::kNone);
  EXPECT_EQ(item.nThumbBytes, 0);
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

TEST(BrowserItemArray, SeventyThousandRecordsRoundTrip) {
  constexpr int32_t kCount = 70000;
  CBrowserItemArray items;
  ASSERT_TRUE(items.SetSize(kCount));
  for (int i = 0; i < kCount; ++i) *items.GetItem(i) = FilledItem(i);
  ASSERT_EQ(items.GetSize(), kCount);
  items.GetItem(5)->pThumb = AllocBrowserItemThumb(10);  // owned by the array from here

  std::vector<uint8_t> stored;
  items.Store(stored);
  ASSERT_EQ(stored.size(), 6u + 67'480'000u);
  EXPECT_EQ(platform::LoadLE16(stored.data()), 0xFFFF);
  EXPECT_EQ(platform::LoadLE32(stored.data() + 2), 70000u);
  EXPECT_EQ(platform::LoadLE32(stored.data() + 6 + 5 * br::kSize + br::kThumbPointer), 0u);

  CBrowserItemArray back;
  platform::ByteReader in(stored);
  ASSERT_TRUE(back.Load(in));
  ASSERT_EQ(back.GetSize(), kCount);
  for (int i : {0, 5, 65534, 65535, 65536, kCount - 1}) {
    EXPECT_STREQ(back.GetItem(i)->szName, items.GetItem(i)->szName);
    EXPECT_EQ(back.GetItem(i)->pThumb, nullptr);
    EXPECT_EQ(back.GetItem(i)->nCacheSlot, i);
  }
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
  EXPECT_EQ(items.GetItem(2)->pThumb, nullptr);
  EXPECT_EQ(items.GetItem(2)->nKind, BI_KIND_OTHER);
}
