#pragma once
// The thumbnail an item record holds in memory: none yet, none can be made,
// or a packed DIB whose bytes it owns. Copying copies the bytes; moving hands
// them over and leaves the source with none.
//
// Beside the state it keeps the byte count the record stores: the held
// bytes' size, or, with none held, the size last held or read back with the
// record (0 when never made). Dropping the bytes of an item far from the view
// keeps that count, so that the preview can still tell a new thumbnail by it.

#include <cstdint>
#include <memory>
#include <span>

enum class BrowserThumbState {
  kNone,         // none yet: read back or made when the view comes near
  kUnavailable,  // none can be made; never tried again
  kHeld,         // a packed DIB in memory
};

class BrowserThumb {
 public:
  BrowserThumb() = default;
  BrowserThumb(const BrowserThumb& other);
  BrowserThumb& operator=(const BrowserThumb& other);
  BrowserThumb(BrowserThumb&& other) noexcept;
  BrowserThumb& operator=(BrowserThumb&& other) noexcept;
  ~BrowserThumb() = default;

  BrowserThumbState State() const;
  bool Held() const { return bytes_ != nullptr; }
  // The held bytes; empty unless held.
  std::span<const uint8_t> Bytes() const;
  // The count the stored record carries: -1 when none can be made, else the
  // size described above.
  int32_t ByteCount() const { return count_; }

  // Replaces the thumbnail with a copy of `dib`; false, with none held (count
  // 0), when the dib is empty or too large, or no buffer can be had.
  bool Set(std::span<const uint8_t> dib);
  // None yet, count 0.
  void Clear();
  // None can be made.
  void SetUnavailable();
  // Frees the bytes and keeps the count: the cache still has the thumbnail.
  void Release();

  // What a stored record's count says: -1 none can be made; any other value
  // is kept as the count of a thumbnail not held.
  static BrowserThumb FromStored(int32_t count);

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  int32_t count_ = 0;  // -1: none can be made; the held size when bytes_ is set
};
