/*
 * Owns a thumbnail's bytes together with a count that keeps its meaning without them. With no
 * bytes held, a count of -1 means unavailable, and other values read as no thumbnail even when
 * they record a stored size.
 */
#include "browser/BrowserThumb.h"

#include <cstring>
#include <limits>
#include <new>
#include <utility>

BrowserThumb::BrowserThumb(const BrowserThumb& other) : count_(other.count_) {
  if (!other.bytes_) return;
  bytes_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(other.count_)]);
  // A count without bytes is copied as it is; only a failed allocation resets it.
  if (bytes_) std::memcpy(bytes_.get(), other.bytes_.get(), static_cast<size_t>(other.count_));
  else count_ = 0;  // no memory for the copy: it has none
}

BrowserThumb& BrowserThumb::operator=(const BrowserThumb& other) {
  // The copy is complete before the old bytes are replaced.
  if (this != &other) *this = BrowserThumb(other);
  return *this;
}

BrowserThumb::BrowserThumb(BrowserThumb&& other) noexcept
    : bytes_(std::move(other.bytes_)), count_(std::exchange(other.count_, 0)) {}

BrowserThumb& BrowserThumb::operator=(BrowserThumb&& other) noexcept {
  if (this != &other) {
    bytes_ = std::move(other.bytes_);
    count_ = std::exchange(other.count_, 0);
  }
  return *this;
}

BrowserThumbState BrowserThumb::State() const {
  if (bytes_) return BrowserThumbState::kHeld;
  return count_ == -1 ? BrowserThumbState::kUnavailable : BrowserThumbState::kNone;
}

std::span<const uint8_t> BrowserThumb::Bytes() const {
  if (!bytes_) return {};
  return {bytes_.get(), static_cast<size_t>(count_)};
}

// The old bytes go first, so a failure leaves no thumbnail, and `dib` must not point into this
// object's own bytes.
bool BrowserThumb::Set(std::span<const uint8_t> dib) {
  Clear();
  if (dib.empty() || dib.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
  bytes_.reset(new (std::nothrow) uint8_t[dib.size()]);
  if (!bytes_) return false;
  std::memcpy(bytes_.get(), dib.data(), dib.size());
  count_ = static_cast<int32_t>(dib.size());
  return true;
}

void BrowserThumb::Clear() {
  bytes_.reset();
  count_ = 0;
}

void BrowserThumb::SetUnavailable() {
  bytes_.reset();
  count_ = -1;
}

// Unlike Clear, this keeps the count: after releasing 5000 bytes the state is kNone but the count
// is still 5000.
void BrowserThumb::Release() { bytes_.reset(); }

BrowserThumb BrowserThumb::FromStored(int32_t count) {
  BrowserThumb thumb;
  thumb.count_ = count;
  return thumb;
}
