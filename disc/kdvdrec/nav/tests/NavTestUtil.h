#pragma once
// Helpers of the navigation tests: bytes from hex text, and the media log
// captured for the length of a scope.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kdvdrec/media/MediaLog.h"

namespace navtest {

inline std::vector<std::uint8_t> Hex(const std::string& text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

struct LogCapture {
  std::string lines;
  kdvdrec::MediaLogSink previous;
  LogCapture() { previous = kdvdrec::SetMediaLogSink([this](std::string_view l) { lines += l; }); }
  ~LogCapture() { kdvdrec::SetMediaLogSink(previous); }
};

}  // namespace navtest
