// Feeds arbitrary bytes to the hive reader; whatever it accepts must write
// back into a hive that it accepts again. Inputs that do not start like a
// hive get a valid header (magic, version, length, checksum) put in front, so
// that the fuzzer reaches the key records instead of stopping at the
// checksum.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <zlib.h>

#include "platform/HiveFile.h"

namespace {

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.rfind("VMBHIVE", 0) != 0) {
    std::string framed("VMBHIVE\x1A", 8);
    PutU32(framed, platform::hive::kFormatVersion);
    PutU32(framed, static_cast<uint32_t>(size));
    PutU32(framed, static_cast<uint32_t>(crc32(0L, data, static_cast<uInt>(size))));
    bytes = framed + bytes;
  }
  platform::hive::Key root;
  std::string error;
  if (!platform::hive::ParseHive(bytes, root, error)) return 0;
  const std::string again = platform::hive::SerializeHive(root);
  platform::hive::Key back;
  if (!platform::hive::ParseHive(again, back, error)) std::abort();
  if (platform::hive::SerializeHive(back) != again) std::abort();
  return 0;
}
