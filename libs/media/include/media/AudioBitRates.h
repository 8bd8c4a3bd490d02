#pragma once
// Bit rates of the compressed sound a video or disc carries, by the codes
// in their frame headers: MPEG-1 audio by layer and bit-rate index, AC-3
// by frame size code / 2. One table for the MPEG driver and the disc engine.

namespace media {

// AC-3 bit rates in kbit/s by frmsizecod / 2.
inline constexpr int kAc3Kbps[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160,
                                     192, 224, 256, 320, 384, 448, 512, 576, 640};

// MPEG-1 audio bit rate in kbit/s of layer 1-3 and header index 0-15; 0 for
// the free-format index 0, the forbidden index 15 and anything outside.
constexpr int MpegAudioKbps(int layer, int index) {
  constexpr int kTable[3][16] = {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
                                 {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
                                 {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}};
  if (layer < 1 || layer > 3 || index < 0 || index > 15) return 0;
  return kTable[layer - 1][index];
}

}  // namespace media
