#pragma once
// The one place that turns bytes into numbers and back. Stored formats are
// little-endian unless they say otherwise (TIFF and JPEG markers may be
// big-endian), so both orders are here, as loads and stores on raw pointers
// and as a reader that checks every length before it trusts it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

inline uint16_t LoadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadLE32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline uint64_t LoadLE64(const uint8_t* p) { return uint64_t{LoadLE32(p)} | (uint64_t{LoadLE32(p + 4)} << 32); }
inline uint16_t LoadBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t LoadBE32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
// Loads in the order a file declares: big-endian when `bigEndian`.
inline uint16_t Load16(const uint8_t* p, bool bigEndian) { return bigEndian ? LoadBE16(p) : LoadLE16(p); }
inline uint32_t Load32(const uint8_t* p, bool bigEndian) { return bigEndian ? LoadBE32(p) : LoadLE32(p); }

inline void StoreLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreLE64(uint8_t* p, uint64_t v) {
  StoreLE32(p, static_cast<uint32_t>(v));
  StoreLE32(p + 4, static_cast<uint32_t>(v >> 32));
}
inline void StoreBE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void StoreBE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

inline void AppendLE16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void AppendLE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void AppendBE16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
inline void AppendBE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads numbers and byte runs from a span front to back. A read past the end
// returns zeros (or an empty span), reads nothing and leaves the reader
// failed, so a parser may read a whole record and check Ok() once.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> data, bool bigEndian = false)
      : data_(data), bigEndian_(bigEndian) {}

  bool Ok() const { return ok_; }
  size_t Position() const { return pos_; }
  size_t Size() const { return data_.size(); }
  size_t Remaining() const { return data_.size() - pos_; }
  bool Has(size_t n) const { return ok_ && n <= Remaining(); }

  uint8_t U8() { return Take(1) ? data_[pos_ - 1] : 0; }
  uint16_t U16() { return Take(2) ? Load16(&data_[pos_ - 2], bigEndian_) : 0; }
  uint32_t U32() { return Take(4) ? Load32(&data_[pos_ - 4], bigEndian_) : 0; }
  uint64_t U64() {
    if (!Take(8)) return 0;
    const uint8_t* p = &data_[pos_ - 8];
    return bigEndian_ ? (uint64_t{LoadBE32(p)} << 32) | LoadBE32(p + 4) : LoadLE64(p);
  }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  int32_t I32() { return static_cast<int32_t>(U32()); }

  // The next `n` bytes, or an empty span (and a failed reader) when fewer remain.
  std::span<const uint8_t> Bytes(size_t n) {
    if (!Take(n)) return {};
    return data_.subspan(pos_ - n, n);
  }
  bool Skip(size_t n) { return Take(n); }
  // Moves to an absolute offset; an offset past the end fails the reader.
  bool Seek(size_t offset) {
    if (!ok_ || offset > data_.size()) return ok_ = false;
    pos_ = offset;
    return true;
  }

 private:
  bool Take(size_t n) {
    if (!ok_ || n > data_.size() - pos_) return ok_ = false;
    pos_ += n;
    return true;
  }

  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool bigEndian_ = false;
  bool ok_ = true;
};

}  // namespace platform
