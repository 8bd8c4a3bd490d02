// The PNG module of the file-format library over arbitrary bytes in a memory file.

#include "CodecFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  k32fuzz::RunCodec(k32file::kPngCodec, k32fuzz::WriteInput(data, size));
  return 0;
}
