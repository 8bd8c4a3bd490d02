/*
 * Sets up browser item records, answers small questions about them and converts them to and from a
 * stored record of fixed size. EncodeBrowserItem and DecodeBrowserItem use the same offsets and
 * the same field table, so a layout change must be made for both, and the static asserts catch
 * gaps between neighbouring fields. A thumbnail is stored as its byte count alone, so a decoded
 * item has no picture bytes until they are set again.
 */
#include "browser/BrowserItem.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "platform/ByteOrder.h"

namespace br = browser_record;

// Assigning a fresh record also frees a thumbnail the item held, so the item must already be a
// constructed object. Index fields then get -1, because 0 is a valid index.
void InitBrowserItem(BROWSERITEM* item) {
  *item = BROWSERITEM{};
  item->nKind = BI_KIND_OTHER;
  item->nIconIndex = -1;
  item->nReserved584 = -1;
  item->nBlobOffset = -1;
  item->nCacheSlot = -1;
  item->nDescIndex = -1;
  item->nSourceIndex = -1;
  item->nRank = -1;
}

BROWSERITEM CopyBrowserItemFacts(BROWSERITEM* from) {
  BrowserThumb held = std::move(from->thumb);
  from->thumb = BrowserThumb::FromStored(held.ByteCount());
  BROWSERITEM copy = *from;
  from->thumb = std::move(held);
  return copy;
}

BrowserThumbState GetBrowserItemThumbState(const BROWSERITEM& item) { return item.thumb.State(); }

bool BrowserItemShowsPicture(const BROWSERITEM& item) {
  return item.nKind == BI_KIND_IMAGE || item.nKind == BI_KIND_VIDEO || (item.dwFlags & BI_FLAG_DOCUMENT) != 0;
}

void ClearBrowserItemThumb(BROWSERITEM* item, BrowserThumbState state) {
  if (state == BrowserThumbState::kUnavailable) item->thumb.SetUnavailable();
  else item->thumb.Clear();
}

bool SetBrowserItemThumb(BROWSERITEM* item, std::span<const uint8_t> dib) { return item->thumb.Set(dib); }

void SetBrowserItemCheck(BROWSERITEM* item) {
  // Added as unsigned so that a large sum wraps, where signed overflow would be undefined. An
  // offset of -1 and a length of 0 give kBrowserItemCheckBase minus 1.
  item->nCheck = static_cast<int32_t>(static_cast<uint32_t>(item->nBlobOffset) +
                                      static_cast<uint32_t>(item->nBlobLength) +
                                      static_cast<uint32_t>(kBrowserItemCheckBase));
}

bool BrowserItemCheckValid(const BROWSERITEM& item) {
  // The sum is worked out on a scratch record, which leaves the item's own check untouched for the
  // comparison.
  BROWSERITEM copy;
  copy.nBlobOffset = item.nBlobOffset;
  copy.nBlobLength = item.nBlobLength;
  SetBrowserItemCheck(&copy);
  return copy.nCheck == item.nCheck;
}

namespace {

void PutFileTime(uint8_t* p, const FILETIME& t) {
  platform::StoreLE32(p, t.dwLowDateTime);
  platform::StoreLE32(p + 4, t.dwHighDateTime);
}

FILETIME GetFileTime(const uint8_t* p) {
  return FILETIME{platform::LoadLE32(p), platform::LoadLE32(p + 4)};
}

// The 32-bit fields from nWidth to nRank, in stored order.
int32_t BROWSERITEM::*const kIntFields[] = {
    &BROWSERITEM::nWidth,       &BROWSERITEM::nHeight,     &BROWSERITEM::nBitCount,
    &BROWSERITEM::nIconIndex,   &BROWSERITEM::nReserved584, &BROWSERITEM::nBlobOffset,
    &BROWSERITEM::nBlobLength,  &BROWSERITEM::nCacheSlot,  &BROWSERITEM::nCheck,
    &BROWSERITEM::nDescIndex,   &BROWSERITEM::bVanished,   &BROWSERITEM::bCounted,
    &BROWSERITEM::nSourceIndex, &BROWSERITEM::nRank,
};
static_assert(br::kThumbBytes + 4 == br::kWidth);

// The stored text fields: 260 bytes, the text NUL-padded.
constexpr size_t kTextField = 260;
static_assert(br::kTarget + kTextField == br::kSizeLow && br::kVoiceNote + kTextField == br::kExifRead);
constexpr size_t kReservedBytes = decltype(BROWSERITEM::reserved)::size();
static_assert(br::kReserved + kReservedBytes == br::kSize);

// The text must not be longer than the field, as the fill length is an unsigned subtraction. A
// 10-byte text is followed by 250 zero bytes.
void PutText(uint8_t* p, const BrowserItemText& text) {
  const std::string_view view = text.View();
  std::memcpy(p, view.data(), view.size());
  std::memset(p + view.size(), 0, kTextField - view.size());
}

// Up to the first NUL, at most 259 bytes.
std::string_view GetText(const uint8_t* p) {
  // The view points into the stored bytes, so it is good only as long as they are.
  const char* text = reinterpret_cast<const char*>(p);
  return std::string_view(text, strnlen(text, kTextField - 1));
}
// The 14 table entries take 56 bytes and must end exactly where the voice note starts. A field
// added to the table alone fails here.
static_assert(br::kWidth + 4 * std::size(kIntFields) == br::kVoiceNote);

}  // namespace

void EncodeBrowserItem(const BROWSERITEM& item, std::span<uint8_t, br::kSize> out) {
  uint8_t* p = out.data();
  std::memcpy(p + br::kName, item.szName, sizeof(item.szName));
  PutText(p + br::kTarget, item.szTarget);
  platform::StoreLE32(p + br::kSizeLow, item.nSizeLow);
  platform::StoreLE32(p + br::kSizeHigh, item.nSizeHigh);
  PutFileTime(p + br::kModified, item.ftModified);
  PutFileTime(p + br::kTargetModified, item.ftTargetModified);
  PutFileTime(p + br::kTaken, item.ftTaken);
  platform::StoreLE32(p + br::kKind, static_cast<uint32_t>(item.nKind));
  platform::StoreLE32(p + br::kFlags, item.dwFlags);
  platform::StoreLE32(p + br::kThumbPointer, 0);
  platform::StoreLE32(p + br::kThumbBytes, static_cast<uint32_t>(item.thumb.ByteCount()));
  size_t at = br::kWidth;
  // Offsets come from the position in the table, so reordering its entries would change the stored
  // format.
  for (auto field : kIntFields) {
    platform::StoreLE32(p + at, static_cast<uint32_t>(item.*field));
    at += 4;
  }
  PutText(p + br::kVoiceNote, item.szVoiceNote);
  platform::StoreLE32(p + br::kExifRead, static_cast<uint32_t>(item.bExifRead));
  item.reserved.CopyTo(std::span<uint8_t, kReservedBytes>(p + br::kReserved, kReservedBytes));
}

void DecodeBrowserItem(std::span<const uint8_t, br::kSize> in, BROWSERITEM* item) {
  const uint8_t* p = in.data();
  std::memcpy(item->szName, p + br::kName, sizeof(item->szName));
  // A stored name can fill the whole field, so the last byte is forced to NUL.
  item->szName[sizeof(item->szName) - 1] = 0;
  item->szTarget = GetText(p + br::kTarget);
  item->nSizeLow = platform::LoadLE32(p + br::kSizeLow);
  item->nSizeHigh = platform::LoadLE32(p + br::kSizeHigh);
  item->ftModified = GetFileTime(p + br::kModified);
  item->ftTargetModified = GetFileTime(p + br::kTargetModified);
  item->ftTaken = GetFileTime(p + br::kTaken);
  item->nKind = static_cast<int32_t>(platform::LoadLE32(p + br::kKind));
  item->dwFlags = platform::LoadLE32(p + br::kFlags);
  item->thumb = BrowserThumb::FromStored(static_cast<int32_t>(platform::LoadLE32(p + br::kThumbBytes)));
  size_t at = br::kWidth;
  for (auto field : kIntFields) {
    item->*field = static_cast<int32_t>(platform::LoadLE32(p + at));
    at += 4;
  }
  item->szVoiceNote = GetText(p + br::kVoiceNote);
  item->bExifRead = static_cast<int32_t>(platform::LoadLE32(p + br::kExifRead));
  // This field is not in the stored record. It has to be set here because LoadRecords decodes into
  // slots that never went through InitBrowserItem.
  item->bListedUnchecked = 0;
  item->reserved.Assign(std::span<const uint8_t, kReservedBytes>(p + br::kReserved, kReservedBytes));
}
