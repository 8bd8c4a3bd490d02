#pragma once
// Fields of an item record in memory that most items leave empty, held
// only when set: a folder keeps one record per file.
//
// BrowserItemText (a shortcut's target, a voice note's name) is as long as
// its text, where the stored record keeps a 260-byte field for it; an empty
// text owns nothing and reads as "". A text holds at most kMaxLength bytes,
// as the stored field does with its NUL; a longer one is cut there.
// BrowserItemBytes keeps a run of stored bytes only when one is not zero.
// Copying copies what is held; moving hands it over and leaves the source
// empty.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

class BrowserItemText {
 public:
  static constexpr size_t kMaxLength = 259;

  BrowserItemText() = default;
  BrowserItemText(const BrowserItemText& other) { Assign(other.View()); }
  BrowserItemText& operator=(const BrowserItemText& other) {
    if (this != &other) Assign(other.View());
    return *this;
  }
  BrowserItemText(BrowserItemText&&) noexcept = default;
  BrowserItemText& operator=(BrowserItemText&&) noexcept = default;
  ~BrowserItemText() = default;

  // The text up to its first NUL, cut at kMaxLength.
  BrowserItemText& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  BrowserItemText& operator=(const char* text) { return *this = std::string_view(text ? text : ""); }

  const char* c_str() const { return text_ ? text_.get() : ""; }
  operator const char*() const { return c_str(); }
  std::string_view View() const { return c_str(); }
  bool empty() const { return !text_; }

 private:
  void Assign(std::string_view text) {
    text = text.substr(0, std::min({text.find('\0'), text.size(), kMaxLength}));
    if (text.empty()) {
      text_.reset();
      return;
    }
    auto held = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(held.get(), text.data(), text.size());
    held[text.size()] = '\0';
    text_ = std::move(held);
  }

  std::unique_ptr<char[]> text_;  // NUL-terminated, never empty when set
};

template <size_t N>
class BrowserItemBytes {
 public:
  BrowserItemBytes() = default;
  BrowserItemBytes(const BrowserItemBytes& other) { Assign(other.Bytes()); }
  BrowserItemBytes& operator=(const BrowserItemBytes& other) {
    if (this != &other) Assign(other.Bytes());
    return *this;
  }
  BrowserItemBytes(BrowserItemBytes&&) noexcept = default;
  BrowserItemBytes& operator=(BrowserItemBytes&&) noexcept = default;
  ~BrowserItemBytes() = default;

  static constexpr size_t size() { return N; }
  // Copies the N bytes out (zeros when none are held).
  void CopyTo(std::span<uint8_t, N> out) const {
    if (bytes_) std::memcpy(out.data(), bytes_.get(), N);
    else std::memset(out.data(), 0, N);
  }
  // Keeps the N bytes when any is not zero.
  void Assign(std::span<const uint8_t, N> in) {
    if (std::all_of(in.begin(), in.end(), [](uint8_t b) { return b == 0; })) {
      bytes_.reset();
      return;
    }
    if (!bytes_) bytes_ = std::make_unique<uint8_t[]>(N);
    std::memcpy(bytes_.get(), in.data(), N);
  }

 private:
  std::span<const uint8_t, N> Bytes() const {
    static constexpr uint8_t kZeros[N] = {};
    return std::span<const uint8_t, N>(bytes_ ? bytes_.get() : kZeros, N);
  }

  std::unique_ptr<uint8_t[]> bytes_;  // null: all zero
};
