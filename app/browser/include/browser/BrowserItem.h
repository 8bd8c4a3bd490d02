#pragma once
// One entry of a browsed folder: a file, a folder, the parent entry ".." or a
// shell item. In memory the record holds its thumbnail as a BrowserThumb (none
// yet, none can be made, or the packed DIB it owns); copying a record copies
// the thumbnail, moving it hands the thumbnail over. On disk it is the
// 964-byte little-endian record of the thumbnail cache and the disc catalog,
// written field by field: the thumbnail is its byte count (-1 when none can be
// made) beside a pointer field written as 0.
//
// A folder holds one record per file, 100,000 for a large card: the texts
// that few items have (a shortcut's target, a voice note's name) and the
// reserved bytes are kept in memory only as long as they are, not in the
// stored record's fixed fields, which the encoding writes NUL-padded.

#include <cstdint>
#include <span>

#include "browser/BrowserThumb.h"
#include "browser/ItemText.h"
#include "platform/WinTypes.h"

// Kinds of entry; a set of kinds is a mask of these bits.
enum : int32_t {
  BI_KIND_IMAGE = 1,
  BI_KIND_VIDEO = 2,
  BI_KIND_AUDIO = 4,
  BI_KIND_FOLDER = 8,
  BI_KIND_OTHER = 16,
  BI_KIND_SHELL = 32,
};

// Flag bits of dwFlags.
enum : DWORD {
  BI_FLAG_AUDIO_NOTE = 0x0001,
  BI_FLAG_MULTI_FRAME = 0x0004,
  BI_FLAG_SHORTCUT = 0x0008,
  BI_FLAG_EXIF = 0x0010,
  BI_FLAG_SLIDESHOW = 0x0020,
  BI_FLAG_TYPE_MISMATCH = 0x0040,
  BI_FLAG_TAKEN_VALID = 0x0080,
  BI_FLAG_ZIP = 0x0200,
  BI_FLAG_DOCUMENT = 0x0400,
  BI_FLAG_VOICE_NOTE = 0x0800,
  // Set by the list on an album item whose file is gone; never stored.
  BI_FLAG_MISSING = 0x1000,
};

// The cache's check value is blob offset + blob length + this.
constexpr int32_t kBrowserItemCheckBase = 1989;
// Icon index of every entry found by enumeration.
constexpr int32_t kBrowserItemEnumeratedIcon = -999;

struct BROWSERITEM {
  char szName[260];
  BrowserItemText szTarget;
  DWORD nSizeLow;
  DWORD nSizeHigh;
  FILETIME ftModified;
  FILETIME ftTargetModified;
  FILETIME ftTaken;
  int32_t nKind;
  DWORD dwFlags;
  BrowserThumb thumb;  // stored as its byte count only
  int32_t nWidth;
  int32_t nHeight;
  int32_t nBitCount;
  int32_t nIconIndex;
  int32_t nReserved584;
  int32_t nBlobOffset;
  int32_t nBlobLength;
  int32_t nCacheSlot;
  int32_t nCheck;
  int32_t nDescIndex;
  int32_t bVanished;
  int32_t bCounted;
  int32_t nSourceIndex;
  int32_t nRank;
  BrowserItemText szVoiceNote;
  int32_t bExifRead;
  // Set while a file listed by name only (a folder opened over its records)
  // has its record's size and time believed, until the loader compares them
  // with the file. Held in memory only, never stored.
  int32_t bListedUnchecked;
  BrowserItemBytes<76> reserved;  // stored as they were read
};
static_assert(sizeof(BROWSERITEM) % alignof(BROWSERITEM) == 0);

// Size of the stored record and the offsets of its fields.
namespace browser_record {
constexpr size_t kSize = 964;
constexpr size_t kName = 0;
constexpr size_t kTarget = 260;
constexpr size_t kSizeLow = 520;
constexpr size_t kSizeHigh = 524;
constexpr size_t kModified = 528;
constexpr size_t kTargetModified = 536;
constexpr size_t kTaken = 544;
constexpr size_t kKind = 552;
constexpr size_t kFlags = 556;
constexpr size_t kThumbPointer = 560;
constexpr size_t kThumbBytes = 564;
constexpr size_t kWidth = 568;
constexpr size_t kBlobOffset = 588;
constexpr size_t kBlobLength = 592;
constexpr size_t kCacheSlot = 596;
constexpr size_t kCheck = 600;
constexpr size_t kVoiceNote = 624;
constexpr size_t kExifRead = 884;
constexpr size_t kReserved = 888;
}  // namespace browser_record

// Writes the initial values: kind "other", every index and offset -1, the
// rest zero.
void InitBrowserItem(BROWSERITEM* item);
// A copy of every field of `from` with its thumbnail's state and count but
// not its bytes, for a look at an item outside the items' lock; `from` ends
// as it was (its bytes are set aside while the rest is copied).
BROWSERITEM CopyBrowserItemFacts(BROWSERITEM* from);
// What an item holds of its thumbnail (the record's `thumb`).
BrowserThumbState GetBrowserItemThumbState(const BROWSERITEM& item);
// Whether the item's thumbnail is made from its file (a picture, a video, a
// document) rather than drawn as an icon.
bool BrowserItemShowsPicture(const BROWSERITEM& item);
// Frees any thumbnail and leaves the item in `state` (kNone or kUnavailable),
// its byte count 0 or -1.
void ClearBrowserItemThumb(BROWSERITEM* item, BrowserThumbState state = BrowserThumbState::kNone);
// Replaces the thumbnail with a copy of `dib`; false, with none held, when
// the dib is empty or no buffer can be had.
bool SetBrowserItemThumb(BROWSERITEM* item, std::span<const uint8_t> dib);
// Sets nCheck from the blob offset and length.
void SetBrowserItemCheck(BROWSERITEM* item);
bool BrowserItemCheckValid(const BROWSERITEM& item);

// The stored form. Encoding writes all 964 bytes (pointer field 0, the
// thumbnail's byte count beside it); decoding takes every field and leaves the
// item holding no thumbnail: -1 reads as none can be made, any other count as
// none yet with that count. Names are NUL-terminated on decoding whatever the
// bytes hold.
void EncodeBrowserItem(const BROWSERITEM& item, std::span<uint8_t, browser_record::kSize> out);
void DecodeBrowserItem(std::span<const uint8_t, browser_record::kSize> in, BROWSERITEM* item);
