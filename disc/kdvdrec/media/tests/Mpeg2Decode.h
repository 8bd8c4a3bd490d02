#pragma once
// Decodes a coded MPEG-2 still with libavcodec, for checking the encoder's
// output against an independent decoder.

#include <cstdint>
#include <span>
#include <vector>

namespace kdvdrec_test {

struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> y, cb, cr;  // 4:2:0 planes without padding
};

// False when libavcodec reports an error or gives no picture.
bool DecodeMpeg2(std::span<const std::uint8_t> stream, DecodedPicture& out);

// Peak signal-to-noise ratio in dB of two planes of equal size.
double Psnr(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace kdvdrec_test

namespace kdvdrec_test {

// The same with libmpeg2, a decoder written apart from libavcodec.
bool DecodeMpeg2WithLibmpeg2(std::span<const std::uint8_t> stream, DecodedPicture& out);

}  // namespace kdvdrec_test
