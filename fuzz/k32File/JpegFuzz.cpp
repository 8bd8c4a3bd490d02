// The JPEG decoder of the file-format library over arbitrary bytes held in
// memory (as RAW previews reach it), whole and reduced; the walk that drops
// the AC scans of a reduced read, for every component, and the decoder over
// what it leaves; then the JPEG module over the same bytes as a memory
// file: its description and its read.

#include <vector>

#include "CodecFuzz.h"
#include "JpegCodec.h"
#include "JpegScanFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  int width = 0, height = 0;
  if (k32file::JpegMemorySize(bytes, width, height) && width > 0 && height > 0 &&
      int64_t{width} * height <= k32fuzz::kMostPixels) {
    IMAGEFILEINFO info{};
    for (LONG box : {0, 16}) {
      k32file::ReadJob job;
      job.info = &info;
      job.boxWidth = box;
      job.boxHeight = box;
      HBUF32 buffer = nullptr;
      KFREADRESULT result{};
      if (!k32file::DecodeJpegMemory(bytes, job, &buffer, result)) buffer = nullptr;
      k32fuzz::Release(buffer, result);
    }
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    const size_t kept = k32file::DropAcOnlyScans(copy, k32file::JpegComponentSet().set());
    if (kept > 0) {
      k32file::ReadJob job;
      job.info = &info;
      job.boxWidth = 16;
      job.boxHeight = 16;
      HBUF32 buffer = nullptr;
      KFREADRESULT result{};
      if (!k32file::DecodeJpegMemory({copy.data(), kept}, job, &buffer, result)) buffer = nullptr;
      k32fuzz::Release(buffer, result);
    }
  }
  k32fuzz::RunCodec(k32file::kJpegCodec, k32fuzz::WriteInput(data, size));
  return 0;
}
