#pragma once
// JPEG decoding shared with the RAW module, whose previews are JPEG streams.

#include <cstdint>
#include <span>

#include "Codec.h"

namespace k32file {

// Decodes a JPEG held in memory, reduced as the job asks.
bool DecodeJpegMemory(std::span<const uint8_t> bytes, ReadJob& job, HBUF32* out,
                      KFREADRESULT& result);
// Width and height of a JPEG held in memory.
bool JpegMemorySize(std::span<const uint8_t> bytes, int& width, int& height);

}  // namespace k32file
