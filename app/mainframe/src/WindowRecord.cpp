/*
 * Builds the fixed-size block of bytes that describes one window and its process. The block starts
 * as zeros and each value is stored at its own offset, so a text that is too long or a value the
 * product information is too short to hold leaves zeros there.
 */
#include "mainframe/WindowRecord.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteOrder.h"

namespace {
constexpr size_t kTextAt = 4, kTextSize = 32;
constexpr size_t kClassAt = 36, kClassSize = 32;
constexpr size_t kPathAt = 68, kPathSize = 260;
constexpr size_t kMarkAt = 328;
constexpr size_t kInfoByte350At = 329, kInfoByte348At = 330;
constexpr size_t kEntriesAt = 332;
constexpr size_t kInfoValueAt = 460;

// A zero-ended text that fits its field whole, else nothing.
void PutText(uint8_t* field, size_t size, const std::string& text) {
  // The strict comparison leaves room for the closing zero, which the zeroed block supplies: 31
  // characters fit a 32-byte field, while 32 leave it empty.
  if (text.size() < size) std::memcpy(field, text.data(), text.size());
}
}  // namespace

std::array<uint8_t, kWindowRecordSize> MakeWindowRecord(uint32_t processId, std::span<const uint8_t> info,
                                                        const std::string& windowClass,
                                                        const std::string& programPath, uint32_t window) {
  std::array<uint8_t, kWindowRecordSize> r{};
  platform::StoreLE32(&r[0], processId);
  // The product information starts with a text; take it up to its end or
  // the field's last byte.
  const size_t textEnd = std::find(info.begin(), info.begin() + std::min(info.size(), kTextSize - 1), uint8_t{0}) - info.begin();
  std::copy_n(info.begin(), textEnd, r.begin() + kTextAt);
  PutText(&r[kClassAt], kClassSize, windowClass);
  PutText(&r[kPathAt], kPathSize, programPath);
  r[kMarkAt] = 1;
  if (info.size() > 350) r[kInfoByte350At] = info[350];
  if (info.size() > 348) r[kInfoByte348At] = info[348];
  platform::StoreLE32(&r[kEntriesAt], window);
  platform::StoreLE32(&r[kEntriesAt + 4], kMainWindowEntryFlags);
  // The value takes bytes 436 to 439, so at least 440 must be there.
  if (info.size() >= 440) platform::StoreLE32(&r[kInfoValueAt], platform::LoadLE32(&info[436]));
  return r;
}
