/*
 * Reads or swaps one option by its code; a setting code answers the value from before.
 */
#include "ViewOptions.h"

namespace inview {

int ViewOptions::Pop(int code, int value) {
  if (code == 1) return zoom_;
  if (code == 2) return zoom_.exchange(value);
  if (code >= 3 && code <= 12) {
    // Codes 3 and 4 share bit 0, 11 and 12 bit 4; the even code sets.
    const int bit = (code - 3) / 2;
    const int was = Bit(bit) ? 1 : 0;
    if (code % 2 == 0) SetBit(bit, value & 1);
    return was;
  }
  if (code == 13) return gamma_;
  if (code == 14) return gamma_.exchange(value);
  return 0;
}

}  // namespace inview
