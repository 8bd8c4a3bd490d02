#pragma once
// The palette entry nearest to a colour (least squared distance in red,
// green, blue), remembered per colour because pictures repeat colours.

#include <unordered_map>
#include <vector>

#include "platform/WinTypes.h"

namespace k32common {

class NearestColour {
 public:
  explicit NearestColour(std::vector<COLORREF> colours) : colours_(std::move(colours)) {}
  const std::vector<COLORREF>& Colours() const { return colours_; }
  // 0 for an empty palette.
  BYTE Find(BYTE red, BYTE green, BYTE blue);

 private:
  std::vector<COLORREF> colours_;
  std::unordered_map<COLORREF, BYTE> seen_;
};

}  // namespace k32common
