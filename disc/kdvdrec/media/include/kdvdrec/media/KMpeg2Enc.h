#pragma once
// The engine's MPEG-2 video encoder. It codes exactly one kind of stream: a
// complete Main Profile / Main Level sequence holding one intra picture of
// 720 x 480 (NTSC) or 720 x 576 (PAL), for menu backgrounds and photo slides.
//
// Life of an encoder: an input frame is prepared (LoadBitmap, or
// GetInputBuffer + rendering + PlaceImage), then Setup and Encode, possibly
// again with other quantiser codes on the same frame; the coded sequence is
// read from Output(). Coding never allocates: the buffers are made once per
// frame size.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Com.h"

namespace kdvdrec {

class CKMpeg2Enc {
 public:
  static constexpr std::size_t kOutputCapacity = 0x38000;  // 229,376 bytes
  static constexpr int kWidth = 720;
  static constexpr int kMacroblockCols = kWidth / 16;

  CKMpeg2Enc() { Create(); }

  // Back to the first state: no input frame, no buffers; rate control 0 and
  // the sequence end code requested.
  void Create();

  // Writes the fixed configuration with quantiser_scale_code `quantCode`
  // (linear scale, q = 2 * code), the GOP time code start (in frames) and the
  // sequence end code (written when `endFlag` is 0). 0x8004139E without an
  // input frame.
  HRESULT Setup(int quantCode, int timeCodeStart, int endFlag);
  // Codes the sequence into the output buffer.
  HRESULT Encode();

  // Reads a 24-bit 720 x 480/576 BMP into the input frame (filter mode as for
  // PlaceImage).
  HRESULT LoadBitmap(const char* path, int filterMode);
  // Makes both input frames 720 x (576 or 480) x 3 bytes, clears the one that
  // is rendered into (the second with a filter) and returns it.
  HRESULT GetInputBuffer(bool pal, int filterMode, std::uint8_t** buffer);
  // Centres the image rendered into the buffer of GetInputBuffer (rows of
  // width * 3 bytes padded to 4, bottom row first) in the input frame.
  HRESULT PlaceImage(int width, int height, int filterMode);

  // Bytes of the last encode; above kOutputCapacity the picture did not fit
  // and only the first kOutputCapacity bytes were stored.
  std::size_t OutputSize() const { return static_cast<std::size_t>(m_byteCount); }
  const std::uint8_t* Output() const { return m_output.data(); }
  bool IsPal() const { return m_pal; }
  int Height() const { return m_height; }
  // The first input frame: B, G, R bytes, top row first.
  const std::vector<std::uint8_t>& InputFrame() const { return m_frame[0]; }

  // The 4:2:0 planes of the last encode (luminance, then the two half-size
  // chrominance planes).
  const std::vector<std::uint8_t>& PlaneY() const { return m_y; }
  const std::vector<std::uint8_t>& PlaneCb() const { return m_cb420; }
  const std::vector<std::uint8_t>& PlaneCr() const { return m_cr420; }

  // Bit writer: appends the n low bits of `value`, most significant first;
  // pads the current byte with zeros; bits written so far.
  void PutBits(std::uint32_t value, int n);
  void AlignBits();
  std::uint64_t BitCount() const { return m_byteCount * 8 + static_cast<std::uint64_t>(8 - m_freeBits); }

  // Writes the picture header, the picture coding extension and all slices.
  void CodePicture();

  // Block-level steps, exposed for checking against hand-worked values.
  static void ForwardDct(const std::int16_t in[64], std::int16_t out[64]);
  static int QuantiseIntraAc(int coefficient, int weight, int q);
  static int QuantiseIntraDc(int coefficient);
  // The colour matrix's scaling: (s * 219 / 255000) for luminance and
  // (s * 224 / 255000) for chrominance, in integer arithmetic.
  // Both by the rounded-up reciprocal of the reduced divisor, exact over
  // the whole range (0 ... 255000, and -127500 ... 127500).
  static int ScaleLuma(int s) {
    constexpr std::uint64_t kReciprocal = ((std::uint64_t{1} << 42) + 85000 - 1) / 85000;  // 219/255000 = 73/85000
    return static_cast<int>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(s) * 73u) * kReciprocal) >> 42);
  }
  static int ScaleChroma(int s) {
    constexpr std::uint64_t kReciprocal = ((std::uint64_t{1} << 40) + 31875 - 1) / 31875;  // 224/255000 = 28/31875
    const std::uint32_t magnitude = static_cast<std::uint32_t>(s < 0 ? -s : s) * 28u;
    const int q = static_cast<int>((static_cast<std::uint64_t>(magnitude) * kReciprocal) >> 40);
    return s < 0 ? -q : q;
  }
  // The same quantisation through reciprocals (what the coder runs).
  static std::uint32_t Reciprocal(int divisor);
  static int QuantiseIntraAcFast(int coefficient, int weight, std::uint32_t weightReciprocal, int q,
                                 std::uint32_t twoQReciprocal);

 private:
  void StartCode(std::uint32_t code);
  void ConvertInput();
  void TransformBlocks();
  void CodeBlock(const std::int16_t* coefficients, int component);
  void PutHeaders();
  void FilterRows(const std::vector<std::uint8_t>& from, std::vector<std::uint8_t>& to, int filterMode) const;

  // Output and bit writer.
  std::vector<std::uint8_t> m_output;
  std::uint64_t m_byteCount = 0;
  std::uint32_t m_curByte = 0;
  int m_freeBits = 8;

  // Input.
  bool m_pal = false;
  int m_height = 0;
  std::array<std::vector<std::uint8_t>, 2> m_frame;
  std::vector<std::uint8_t> m_placing;  // the rendered image while PlaceImage moves it
  bool m_inputChanged = true;

  // Configuration written by Setup.
  bool m_configured = false;
  int m_rateControl = 0;
  int m_quantCode = 1;
  int m_timeCodeStart = 0;
  bool m_sequenceEnd = true;
  int m_frameRateCode = 4;
  int m_videoFormat = 2;
  int m_colourCode = 6;

  // Work areas, sized once per frame size.
  std::vector<std::uint8_t> m_y, m_cb444, m_cr444, m_cb420, m_cr420;
  std::vector<std::uint8_t> m_half;                 // 4:2:2 chroma work plane
  std::vector<std::int16_t> m_blocks;               // 6 x 64 coefficients per macroblock
  int m_dcPred[3] = {0, 0, 0};
  std::array<std::uint32_t, 64> m_weightReciprocal{};
  std::array<int, 64> m_zeroBelow{};  // coefficients of smaller magnitude quantise to 0
};

// Codes the encoder's input frame with the finest quantiser_scale_code of
// 1 ... 31 whose picture fits the output buffer; 0x800413A0 when none does.
HRESULT EncodeStillWithRetries(CKMpeg2Enc& encoder, int timeCodeStart);

}  // namespace kdvdrec
