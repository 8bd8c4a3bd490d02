/*
 * Reads arbitrary bytes as a serialized clip list; a std::exception counts as an ordinary refusal.
 */
#include <cstddef>
#include <cstdint>
#include <span>

#include "klcutcf/Clip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  klcutcf::CesClips clips;
  klcutcf::CArchive archive(std::span<const uint8_t>(data, size));
  try {
    clips.Serialize(archive);
  } catch (const std::exception&) {
  }
  return 0;
}
