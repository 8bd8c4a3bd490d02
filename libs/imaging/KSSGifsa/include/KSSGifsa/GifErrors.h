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

}  // extern "C"
