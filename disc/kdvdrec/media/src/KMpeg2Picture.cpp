// Coding of the encoder's single intra picture: picture header and coding
// extension, one slice per macroblock row, the integer 8 x 8 forward DCT,
// intra quantisation with a fixed quantiser and the variable-length codes
// of ISO/IEC 13818-2 (tables B-12, B-13 and B-14).

#include <algorithm>
#include <cstdlib>

#include "kdvdrec/media/KMpeg2Enc.h"
#include "kdvdrec/media/MediaLog.h"

namespace kdvdrec {

namespace {

// Maps scan position to raster index, 8 * row + column: kZigZag[2] is 8, the first coefficient of
// row 1. CodeBlock starts at position 1, because the DC at position 0 is coded apart.
constexpr std::uint8_t kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                      12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                      35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                      58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The default intra quantiser matrix, in raster order.
constexpr std::uint8_t kIntraMatrix[64] = {8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37,
                                           19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40,
                                           22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
                                           26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

// The code sits right-aligned in its low `length` bits, ready for PutBits. In kRuns2to31 a length
// of 0 marks a run/level pair that has no code.
struct Vlc {
  std::uint16_t code;
  std::uint8_t length;
};

// dct_dc_size_luminance and dct_dc_size_chrominance, sizes 0 ... 11.
constexpr Vlc kDcLuma[12] = {{4, 3},  {0, 2},  {1, 2},  {5, 3},   {6, 3},    {14, 4},
                             {30, 5}, {62, 6}, {126, 7}, {254, 8}, {510, 9}, {511, 9}};
// Indexed like kDcLuma by the size of the DC difference, that is the number of bits its magnitude
// needs.
constexpr Vlc kDcChroma[12] = {{0, 2},   {1, 2},   {2, 2},    {6, 3},     {14, 4},    {30, 5},
                               {62, 6},  {126, 7}, {254, 8},  {510, 9},   {1022, 10}, {1023, 10}};

// Table B-14 without the sign bit: run 0 with levels 1 ... 40, run 1 with
// levels 1 ... 18, runs 2 ... 31 with their levels up to 5.
constexpr Vlc kRun0[40] = {
    {3, 2},   {4, 4},   {5, 5},   {6, 7},   {38, 8},  {33, 8},  {10, 10}, {29, 12}, {24, 12}, {19, 12},
    {16, 12}, {26, 13}, {25, 13}, {24, 13}, {23, 13}, {31, 14}, {30, 14}, {29, 14}, {28, 14}, {27, 14},
    {26, 14}, {25, 14}, {24, 14}, {23, 14}, {22, 14}, {21, 14}, {20, 14}, {19, 14}, {18, 14}, {17, 14},
    {16, 14}, {24, 15}, {23, 15}, {22, 15}, {21, 15}, {20, 15}, {19, 15}, {18, 15}, {17, 15}, {16, 15}};
constexpr Vlc kRun1[18] = {{3, 3},   {6, 6},   {37, 8},  {12, 10}, {27, 12}, {22, 13},
                           {21, 13}, {31, 15}, {30, 15}, {29, 15}, {28, 15}, {27, 15},
                           {26, 15}, {25, 15}, {19, 16}, {18, 16}, {17, 16}, {16, 16}};
constexpr Vlc kRuns2to31[30][5] = {
    {{5, 4}, {4, 7}, {11, 10}, {20, 12}, {20, 13}},  // run 2
    {{7, 5}, {36, 8}, {28, 12}, {19, 13}, {0, 0}},   // run 3
    {{6, 5}, {15, 10}, {18, 12}, {0, 0}, {0, 0}},    // run 4
    {{7, 6}, {9, 10}, {18, 13}, {0, 0}, {0, 0}},     // run 5
    {{5, 6}, {30, 12}, {20, 16}, {0, 0}, {0, 0}},    // run 6
    {{4, 6}, {21, 12}, {0, 0}, {0, 0}, {0, 0}},      // run 7
    {{7, 7}, {17, 12}, {0, 0}, {0, 0}, {0, 0}},      // run 8
    {{5, 7}, {17, 13}, {0, 0}, {0, 0}, {0, 0}},      // run 9
    {{39, 8}, {16, 13}, {0, 0}, {0, 0}, {0, 0}},     // run 10
    {{35, 8}, {26, 16}, {0, 0}, {0, 0}, {0, 0}},     // run 11
    {{34, 8}, {25, 16}, {0, 0}, {0, 0}, {0, 0}},     // run 12
    {{32, 8}, {24, 16}, {0, 0}, {0, 0}, {0, 0}},     // run 13
    {{14, 10}, {23, 16}, {0, 0}, {0, 0}, {0, 0}},    // run 14
    {{13, 10}, {22, 16}, {0, 0}, {0, 0}, {0, 0}},    // run 15
    {{8, 10}, {21, 16}, {0, 0}, {0, 0}, {0, 0}},     // run 16
    {{31, 12}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},      // run 17
    {{26, 12}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},      // run 18
    {{25, 12}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},      // run 19
    {{23, 12}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},      // run 20
    {{22, 12}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},      // run 21
    {{31, 13}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},      // run 22
    {{30, 13}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},      // run 23
    {{29, 13}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},      // run 24
    {{28, 13}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},      // run 25
    {{27, 13}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},      // run 26
    {{31, 16}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},      // run 27
    {{30, 16}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},      // run 28
    {{29, 16}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},      // run 29
    {{28, 16}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},      // run 30
    {{27, 16}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},      // run 31
};

// Finds the code of a run/level pair, or returns nullptr when CodeBlock has to write an escape.
// The level is a magnitude of at least 1, since it indexes with level - 1. Run 2 with level 5
// gives {20, 13}; run 3 with level 5 meets a zero length and gives nullptr. The level limit is
// tested before the table is read, so that no index passes the end of a row.
const Vlc* AcCode(int run, int level) {
  if (run == 0 && level <= 40) return &kRun0[level - 1];
  if (run == 1 && level <= 18) return &kRun1[level - 1];
  if (run >= 2 && run <= 31 && level <= 5 && kRuns2to31[run - 2][level - 1].length) return &kRuns2to31[run - 2][level - 1];
  return nullptr;
}

// Fixed-point constants of the factorised DCT (13 fraction bits).
constexpr int kConstBits = 13;
// The row pass leaves its results scaled up by 4, so that its rounding errors stay small; the
// column pass takes the factor out again.
constexpr int kPass1Bits = 2;
// Each constant is the number in its name times 2^13, rounded: 0.298631336 * 8192 = 2446.4, stored
// as 2446.
constexpr int FIX_0_298631336 = 2446;
constexpr int FIX_0_390180644 = 3196;
constexpr int FIX_0_541196100 = 4433;
constexpr int FIX_0_765366865 = 6270;
constexpr int FIX_0_899976223 = 7373;
constexpr int FIX_1_175875602 = 9633;
constexpr int FIX_1_501321110 = 12299;
constexpr int FIX_1_847759065 = 15137;
constexpr int FIX_1_961570560 = 16069;
constexpr int FIX_2_053119869 = 16819;
constexpr int FIX_2_562915447 = 20995;
constexpr int FIX_3_072711026 = 25172;

// Divides by 2^n with rounding, halves upwards: Descale(6, 2) is 2 and Descale(-6, 2) is -1. It
// needs n of at least 1 and a right shift that keeps the sign.
constexpr int Descale(int x, int n) { return (x + (1 << (n - 1))) >> n; }

}  // namespace

// Transforms rows, then columns, each as an even half built from sums and an odd half built from
// differences. The two passes together give 8 times the wanted scale, which the last loop removes.
// A flat block of 100 becomes 3200 in the first column after the rows, 25600 summed and 6400
// descaled after the columns, and 800 at the end.
void CKMpeg2Enc::ForwardDct(const std::int16_t in[64], std::int16_t out[64]) {
  int data[64];
  for (int i = 0; i < 64; ++i) data[i] = in[i];
  // Rows, keeping two extra fraction bits.
  for (int r = 0; r < 8; ++r) {
    int* d = data + 8 * r;
    const int tmp0 = d[0] + d[7], tmp7 = d[0] - d[7];
    const int tmp1 = d[1] + d[6], tmp6 = d[1] - d[6];
    const int tmp2 = d[2] + d[5], tmp5 = d[2] - d[5];
    const int tmp3 = d[3] + d[4], tmp4 = d[3] - d[4];
    const int tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    const int tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    // Multiplied instead of shifted, as the sum can be negative and a left shift of a negative
    // value was undefined before C++20.
    d[0] = (tmp10 + tmp11) * (1 << kPass1Bits);
    d[4] = (tmp10 - tmp11) * (1 << kPass1Bits);
    // The shared product z1 makes this rotation cost three multiplications instead of four.
    int z1 = (tmp12 + tmp13) * FIX_0_541196100;
    d[2] = Descale(z1 + tmp13 * FIX_0_765366865, kConstBits - kPass1Bits);
    d[6] = Descale(z1 - tmp12 * FIX_1_847759065, kConstBits - kPass1Bits);
    // The odd half: z1 to z4 are products shared between two outputs each, and z5 is shared by z3
    // and z4. The negated constants must keep their sign, since the outputs below are plain sums.
    z1 = tmp4 + tmp7;
    int z2 = tmp5 + tmp6, z3 = tmp4 + tmp6, z4 = tmp5 + tmp7;
    const int z5 = (z3 + z4) * FIX_1_175875602;
    const int t4 = tmp4 * FIX_0_298631336, t5 = tmp5 * FIX_2_053119869;
    const int t6 = tmp6 * FIX_3_072711026, t7 = tmp7 * FIX_1_501321110;
    z1 *= -FIX_0_899976223;
    z2 *= -FIX_2_562915447;
    z3 = z3 * -FIX_1_961570560 + z5;
    z4 = z4 * -FIX_0_390180644 + z5;
    d[7] = Descale(t4 + z1 + z3, kConstBits - kPass1Bits);
    d[5] = Descale(t5 + z2 + z4, kConstBits - kPass1Bits);
    d[3] = Descale(t6 + z2 + z3, kConstBits - kPass1Bits);
    d[1] = Descale(t7 + z1 + z4, kConstBits - kPass1Bits);
  }
  // Columns, removing the extra bits; then the scale of the standard (a flat
  // block of v gives a DC of 8v).
  for (int c = 0; c < 8; ++c) {
    // The same butterfly as for the rows, with a stride of 8: d[8 * k] is row k of column c.
    int* d = data + c;
    const int tmp0 = d[0] + d[56], tmp7 = d[0] - d[56];
    const int tmp1 = d[8] + d[48], tmp6 = d[8] - d[48];
    const int tmp2 = d[16] + d[40], tmp5 = d[16] - d[40];
    const int tmp3 = d[24] + d[32], tmp4 = d[24] - d[32];
    const int tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    const int tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    // These two outputs were not multiplied by a constant and carry just the two extra bits; the
    // other six also carry the 13 fraction bits and are descaled by 15.
    d[0] = Descale(tmp10 + tmp11, kPass1Bits);
    d[32] = Descale(tmp10 - tmp11, kPass1Bits);
    int z1 = (tmp12 + tmp13) * FIX_0_541196100;
    d[16] = Descale(z1 + tmp13 * FIX_0_765366865, kConstBits + kPass1Bits);
    d[48] = Descale(z1 - tmp12 * FIX_1_847759065, kConstBits + kPass1Bits);
    z1 = tmp4 + tmp7;
    int z2 = tmp5 + tmp6, z3 = tmp4 + tmp6, z4 = tmp5 + tmp7;
    const int z5 = (z3 + z4) * FIX_1_175875602;
    const int t4 = tmp4 * FIX_0_298631336, t5 = tmp5 * FIX_2_053119869;
    const int t6 = tmp6 * FIX_3_072711026, t7 = tmp7 * FIX_1_501321110;
    z1 *= -FIX_0_899976223;
    z2 *= -FIX_2_562915447;
    z3 = z3 * -FIX_1_961570560 + z5;
    z4 = z4 * -FIX_0_390180644 + z5;
    d[56] = Descale(t4 + z1 + z3, kConstBits + kPass1Bits);
    d[40] = Descale(t5 + z2 + z4, kConstBits + kPass1Bits);
    d[24] = Descale(t6 + z2 + z3, kConstBits + kPass1Bits);
    d[8] = Descale(t7 + z1 + z4, kConstBits + kPass1Bits);
  }
  for (int i = 0; i < 64; ++i) out[i] = static_cast<std::int16_t>((data[i] + 4) >> 3);
}

// The result is the 10-bit DC level that the decoder multiplies by 2: 800 gives 400, 5 gives 3 and
// -5 gives -3.
int CKMpeg2Enc::QuantiseIntraDc(int coefficient) {
  // intra_dc_precision 2: divide by 8 >> 2 = 2, halves away from zero.
  return coefficient >= 0 ? (coefficient + 1) / 2 : -((-coefficient + 1) / 2);
}

// The reference form of the AC quantiser, with true divisions; CodePicture derives its zero
// thresholds from it. q is the quantiser scale, twice the slice's code. The magnitude is scaled by
// 32 / weight, then divided by 2q with a rounding offset of about 3q/4. A coefficient of 100 with
// weight 16 and q 2 gives x = 200 and level (200 + 2) / 4 = 50. The cap of 2047 keeps the level
// within the 12-bit escape field.
int CKMpeg2Enc::QuantiseIntraAc(int coefficient, int weight, int q) {
  const int magnitude = std::abs(coefficient);
  const int x = (magnitude * 32 + weight / 2) / weight;
  const int y = std::min((x + ((3 * q + 2) >> 2)) / (2 * q), 2047);
  return coefficient < 0 ? -y : y;
}

// 2^32 / divisor rounded up; 19 gives 226050911. The divisor must be at least 2, as 1 would give
// 2^32, which wraps to 0. The matrix weights start at 8 and 2q at 4.
std::uint32_t CKMpeg2Enc::Reciprocal(int divisor) {
  return static_cast<std::uint32_t>(((std::uint64_t{1} << 32) + static_cast<std::uint64_t>(divisor) - 1) /
                                    static_cast<std::uint64_t>(divisor));
}

// Has to return the same levels as QuantiseIntraAc, because the thresholds in m_zeroBelow come
// from that one. The reciprocals must belong to the weight and to 2 * q passed beside them.
int CKMpeg2Enc::QuantiseIntraAcFast(int coefficient, int weight, std::uint32_t weightReciprocal, int q,
                                    std::uint32_t twoQReciprocal) {
  // Division by multiplication with the rounded-up reciprocal is exact for
  // dividends below 2^32 / divisor^2; the coefficients here stay below 2^19.
  const auto magnitude = static_cast<std::uint64_t>(std::abs(coefficient));
  // The product with a 32-bit reciprocal needs 64 bits; the upper half is the quotient.
  const std::uint64_t x = ((magnitude * 32 + static_cast<std::uint64_t>(weight / 2)) * weightReciprocal) >> 32;
  const auto y = static_cast<int>(std::min<std::uint64_t>(
      ((x + static_cast<std::uint64_t>((3 * q + 2) >> 2)) * twoQReciprocal) >> 32, 2047));
  return coefficient < 0 ? -y : y;
}

// Fills m_blocks in coding order: per macroblock four luma blocks, then Cb, then Cr, 64
// coefficients each. CodePicture walks the array straight through, so both loops must keep the
// same order. Nothing here depends on the quantiser, which lets Encode reuse the result for
// another try. Encode sizes the planes and m_blocks beforehand.
void CKMpeg2Enc::TransformBlocks() {
  const int rows = m_height / 16;
  const int w = kWidth, w2 = kWidth / 2;
  std::int16_t samples[64];
  std::int16_t* out = m_blocks.data();
  auto load = [&](const std::uint8_t* plane, int stride, int x, int y) {
    // Taking 128 off each sample lowers the DC by 8 * 128 = 1024, or 512 after quantisation. That
    // is the predictor reset value of the standard at 10-bit precision, so CodePicture can start
    // its predictors at 0.
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 8; ++i)
        samples[8 * j + i] = static_cast<std::int16_t>(plane[static_cast<std::size_t>(y + j) * stride + x + i] - 128);
    ForwardDct(samples, out);
    out += 64;
  };
  for (int my = 0; my < rows; ++my) {
    for (int mx = 0; mx < kMacroblockCols; ++mx) {
      load(m_y.data(), w, 16 * mx, 16 * my);
      load(m_y.data(), w, 16 * mx + 8, 16 * my);
      load(m_y.data(), w, 16 * mx, 16 * my + 8);
      load(m_y.data(), w, 16 * mx + 8, 16 * my + 8);
      // The chroma planes have half the width and height, so one 8 x 8 block covers the whole
      // macroblock.
      load(m_cb420.data(), w2, 8 * mx, 8 * my);
      load(m_cr420.data(), w2, 8 * mx, 8 * my);
    }
  }
}

// Writes one block: the DC difference, the AC run/level codes and the end mark. CodePicture must
// have reset m_dcPred for the slice and filled m_zeroBelow and m_weightReciprocal for the current
// quantiser.
void CKMpeg2Enc::CodeBlock(const std::int16_t* f, int component) {
  // DC: difference to the component's predictor.
  const int dc = QuantiseIntraDc(f[0]);
  // The predictor holds the quantised DC, the value a decoder also has, so rounding errors do not
  // add up along the slice.
  const int diff = dc - m_dcPred[component];
  m_dcPred[component] = dc;
  if (std::abs(diff) >= 2048) MediaLogTimed("CKMpeg2Enc: DC value out of range (%d)\n", diff);
  int magnitude = std::abs(diff);
  int size = 0;
  while (magnitude) {
    ++size;
    magnitude >>= 1;
  }
  size = std::min(size, 11);
  const Vlc& sizeCode = component == 0 ? kDcLuma[size] : kDcChroma[size];
  PutBits(sizeCode.code, sizeCode.length);
  // A negative difference is sent as diff + 2^size - 1, which clears the top bit: 5 has size 3 and
  // goes out as 101, -5 as 2, that is 010.
  if (size > 0) PutBits(static_cast<std::uint32_t>(diff < 0 ? diff + (1 << size) - 1 : diff), size);
  // AC: run/level pairs in zig-zag order.
  const int q = 2 * m_quantCode;
  const std::uint32_t twoQReciprocal = Reciprocal(2 * q);
  int run = 0;
  for (int k = 1; k < 64; ++k) {
    const int pos = kZigZag[k];
    // A shortcut that spares the quantiser for coefficients known to give 0; the run grows just as
    // it does for a level of 0 below.
    if (std::abs(f[pos]) < m_zeroBelow[pos]) {
      ++run;
      continue;
    }
    const int level = QuantiseIntraAcFast(f[pos], kIntraMatrix[pos], m_weightReciprocal[pos], q, twoQReciprocal);
    if (level == 0) {
      ++run;
      continue;
    }
    const int absLevel = std::abs(level);
    if (const Vlc* code = AcCode(run, absLevel)) {
      PutBits(code->code, code->length);
      PutBits(level < 0 ? 1 : 0, 1);
    } else {
      if (run > 63 || absLevel > 2047)
        MediaLogTimed("CKMpeg2Enc: AC value out of range (run=%d, signed_level=%d)\n", run, level);
      // An escape takes 24 bits: the prefix, the run, and the level in 12-bit two's complement,
      // where -3 is 0xFFD. The sign is inside the level, so no sign bit follows.
      PutBits(1, 6);  // escape
      PutBits(static_cast<std::uint32_t>(run), 6);
      PutBits(static_cast<std::uint32_t>(level) & 0xFFF, 12);
    }
    run = 0;
  }
  // Zeros after the last coded level are not written; the end mark implies them.
  PutBits(2, 2);  // end of block
}

// Writes the picture header, its extension and the slices from the coefficients TransformBlocks
// left in m_blocks. The flags written here promise the decoder what the coding functions do, so
// the two must change together.
void CKMpeg2Enc::CodePicture() {
  // Picture header.
  StartCode(0x00000100);
  PutBits(0, 10);      // temporal_reference
  PutBits(1, 3);       // I picture
  PutBits(0xFFFF, 16); // vbv_delay: fixed quantiser, no rate model
  PutBits(0, 1);       // extra_bit_picture
  // Picture coding extension.
  StartCode(0x000001B5);
  PutBits(8, 4);
  PutBits(0xFFFF, 16); // the four f_codes, 15 each
  // Must agree with the division by 2 in QuantiseIntraDc.
  PutBits(2, 2);       // intra_dc_precision: 10 bits
  PutBits(3, 2);       // frame picture
  PutBits(1, 1);       // top_field_first
  // With this flag set, no macroblock carries a dct_type bit, so two bits of macroblock header are
  // enough below.
  PutBits(1, 1);       // frame_pred_frame_dct
  PutBits(0, 1);       // concealment_motion_vectors
  // On the linear scale the quantiser is twice the code, as CodeBlock assumes; the next two zeros
  // select table B-14 and the zig-zag scan.
  PutBits(0, 1);       // q_scale_type: linear
  PutBits(0, 1);       // intra_vlc_format
  PutBits(0, 1);       // alternate_scan
  PutBits(0, 1);       // repeat_first_field
  // For 4:2:0 the standard wants this equal to progressive_frame.
  PutBits(1, 1);       // chroma_420_type
  PutBits(1, 1);       // progressive_frame
  PutBits(0, 1);       // composite_display_flag
  for (int k = 0; k < 64; ++k) {
    m_weightReciprocal[k] = Reciprocal(kIntraMatrix[k]);
    // The smallest magnitude that quantises to a level of 1 or more.
    int lo = 0, hi = 1 << 16;
    // Binary search, valid because the level never falls as the magnitude grows. The upper bound
    // always quantises above 0. Weight 83 with code 31 ends at 199: 198 gives (76 + 47) / 124 = 0,
    // while 199 gives (77 + 47) / 124 = 1. It is repeated for each picture, as the quantiser may
    // have changed.
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (QuantiseIntraAc(mid, kIntraMatrix[k], 2 * m_quantCode) > 0)
        hi = mid;
      else
        lo = mid + 1;
    }
    m_zeroBelow[k] = lo;
  }
  const int rows = m_height / 16;
  const std::int16_t* block = m_blocks.data();
  for (int my = 0; my < rows; ++my) {
    // The last byte of the slice start code is the macroblock row counted from 1: 30 rows run from
    // 0x101 to 0x11E.
    StartCode(0x00000101 + static_cast<std::uint32_t>(my));
    PutBits(static_cast<std::uint32_t>(m_quantCode), 5);
    PutBits(0, 1);  // extra_bit_slice
    m_dcPred[0] = m_dcPred[1] = m_dcPred[2] = 0;
    for (int mx = 0; mx < kMacroblockCols; ++mx) {
      PutBits(1, 1);  // macroblock_address_increment 1
      PutBits(1, 1);  // macroblock_type: intra
      // Blocks 0 to 3 share the luma predictor; block 4 maps to component 1 (Cb) and block 5 to
      // component 2 (Cr).
      for (int b = 0; b < 6; ++b, block += 64) CodeBlock(block, b < 4 ? 0 : b - 3);
    }
  }
}

}  // namespace kdvdrec
