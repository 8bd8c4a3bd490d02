#pragma once
// Error codes of the GIF codec. A failure is recorded in the common error
// record of k32Comm (c32SetDLLErrInfo) as (code, 1, 5000, group, place): the
// group names the part of the codec (1 entry points, 2 header reader, 3 image
// reader, 4 writer, 5 animated-GIF code), the place the failing step.

#include <cstdint>

extern "C" {

constexpr int GIFERR_NO_MEMORY = 1001;
constexpr int GIFERR_NO_MEMORY_ENCODER = 1004;
constexpr int GIFERR_MISSING_ARGUMENT = 3200;
constexpr int GIFERR_OPEN = 4003;
constexpr int GIFERR_OPEN_ANIMATED = 4004;
constexpr int GIFERR_NOT_GIF = 4005;
constexpr int GIFERR_DEPTH = 4019;
constexpr int GIFERR_READ = 4020;
constexpr int GIFERR_WRITE = 4021;
constexpr int GIFERR_NO_IMAGE = 4024;
constexpr int GIFERR_STOPPED = 5200;
constexpr int GIFERR_PALETTE = 5600;
constexpr int GIFERR_CORRUPT = 15620;

constexpr int GIF_MODULE_NUMBER = 5000;

// The largest picture the codec reads: 2^28 pixels, a 256 MiB 8-bit buffer,
// about the most a 32-bit process could still hold in one piece. A first
// image or a frame that declares more (a 62-byte file may declare 65535 x
// 65535) is refused before any memory is taken, with GIFERR_NO_MEMORY and
// the picture's size as the recorded text.
constexpr uint64_t GIF_MAX_PIXELS = uint64_t{1} << 28;

}  // extern "C"
