#pragma once
// The quality a JPEG file was written at, estimated from its quantisation
// tables the way libjpeg's own tools estimate it: the tables are compared
// with the standard tables scaled for each quality 1..100 (libjpeg's
// jpeg_set_quality scaling), and the closest wins. A camera's own tables
// are not scaled standard ones; the estimate is then the quality whose
// tables compress about as hard, which a writer given that quality
// reproduces in size and fidelity.

#include <cstdint>
#include <span>

namespace k32file {

// `luminance` and, for a colour picture, `chrominance` (empty for a grey
// one) hold 64 quantisation steps in natural (row by row) order, as a
// decoder's tables hold them. 1..100, or 0 when the luminance table is not
// 64 steps.
int EstimateJpegQuality(std::span<const uint16_t> luminance, std::span<const uint16_t> chrominance);

// The estimate for a JPEG file's tables (its header read through libjpeg);
// 0 when the file is not a JPEG that can be read.
int JpegFileQuality(const char* path);

}  // namespace k32file
