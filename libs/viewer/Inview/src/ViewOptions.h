#pragma once
// The options that hold for every view of the library, read and set through
// PopViewOption.

#include <atomic>

namespace inview {

constexpr int kDefaultScreenGamma = 180;

class ViewOptions {
 public:
  // The codes of PopViewOption; 0 for unknown codes.
  int Pop(int code, int value);

  int ZoomOption() const { return zoom_; }
  void SetZoomOption(int value) { zoom_ = value; }
  bool Bit(int n) const { return (bits_ >> n) & 1; }
  void SetBit(int n, bool on) {
    if (on) bits_ |= 1 << n;
    else bits_ &= ~(1 << n);
  }
  int Gamma() const { return gamma_; }

 private:
  std::atomic<int> zoom_{0};
  std::atomic<int> bits_{0x1 | 0x2 | 0x8 | 0x10};
  std::atomic<int> gamma_{kDefaultScreenGamma};
};

}  // namespace inview
