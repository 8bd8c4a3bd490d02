// The encoder object: its configuration, the conversion of the BGR input
// frame to 4:2:0 Y'CbCr, the sequence-level headers, and the input frame
// helpers (bitmap loading, placing a rendered image, the anti-flicker filter).

#include "kdvdrec/media/KMpeg2Enc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Bitmap24File.h"
#include "kdvdrec/media/KdvdResult.h"

namespace kdvdrec {

namespace {

constexpr int kBitRateValue = 20000;  // 8,000,000 bit/s in units of 400
constexpr int kVbvBufferSize = 112;
constexpr int kProfileLevel = 0x48;   // Main profile, Main level

std::uint8_t Clip255(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

void CKMpeg2Enc::Create() {
  m_output.clear();
  m_byteCount = 0;
  m_curByte = 0;
  m_freeBits = 8;
  m_pal = false;
  m_height = 0;
  for (auto& f : m_frame) f.clear();
  m_placing.clear();
  m_inputChanged = true;
  m_configured = false;
  m_rateControl = 0;
  m_quantCode = 1;
  m_timeCodeStart = 0;
  m_sequenceEnd = true;
}

HRESULT CKMpeg2Enc::Setup(int quantCode, int timeCodeStart, int endFlag) {
  if (m_frame[0].empty() || m_height == 0) return KDVD_E_ENCODERSETUP;
  m_quantCode = std::clamp(quantCode, 1, 31);
  m_timeCodeStart = std::max(timeCodeStart, 0);
  m_sequenceEnd = endFlag == 0;
  m_rateControl = 1;  // fixed quantiser
  m_frameRateCode = m_pal ? 3 : 4;
  m_videoFormat = m_pal ? 1 : 2;
  m_colourCode = m_pal ? 5 : 6;
  m_configured = true;
  return S_OK;
}

HRESULT CKMpeg2Enc::Encode() {
  if (!m_configured) return KDVD_E_ENCODERSETUP;
  const std::size_t lumaSize = static_cast<std::size_t>(kWidth) * m_height;
  try {
    if (m_output.size() != kOutputCapacity) m_output.assign(kOutputCapacity, 0);
    if (m_y.size() != lumaSize) {
      m_y.assign(lumaSize, 0);
      m_cb444.assign(lumaSize, 0);
      m_cr444.assign(lumaSize, 0);
      m_half.assign(lumaSize / 2, 0);
      m_cb420.assign(lumaSize / 4, 0);
      m_cr420.assign(lumaSize / 4, 0);
      m_blocks.assign(static_cast<std::size_t>(kMacroblockCols) * (m_height / 16) * 6 * 64, 0);
      m_inputChanged = true;
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The planes and the transform depend only on the input frame; tries with
  // other quantisers on the same frame reuse them.
  if (m_inputChanged) {
    ConvertInput();
    TransformBlocks();
    m_inputChanged = false;
  }
  m_byteCount = 0;
  m_curByte = 0;
  m_freeBits = 8;
  PutHeaders();
  CodePicture();
  if (m_sequenceEnd) StartCode(0x000001B7);
  AlignBits();
  return S_OK;
}

void CKMpeg2Enc::PutBits(std::uint32_t value, int n) {
  while (n > 0) {
    const int take = std::min(n, m_freeBits);
    const std::uint32_t bits = (value >> (n - take)) & ((1u << take) - 1);
    m_curByte |= bits << (m_freeBits - take);
    m_freeBits -= take;
    n -= take;
    if (m_freeBits == 0) {
      if (m_byteCount < kOutputCapacity && m_byteCount < m_output.size())
        m_output[static_cast<std::size_t>(m_byteCount)] = static_cast<std::uint8_t>(m_curByte);
      ++m_byteCount;
      m_curByte = 0;
      m_freeBits = 8;
    }
  }
}

void CKMpeg2Enc::AlignBits() {
  if (m_freeBits != 8) PutBits(0, m_freeBits);
}

void CKMpeg2Enc::StartCode(std::uint32_t code) {
  AlignBits();
  PutBits(code, 32);
}

void CKMpeg2Enc::PutHeaders() {
  const int height = m_height;
  // Sequence header.
  StartCode(0x000001B3);
  PutBits(kWidth, 12);
  PutBits(static_cast<std::uint32_t>(height), 12);
  PutBits(2, 4);  // aspect_ratio_information 4:3
  PutBits(static_cast<std::uint32_t>(m_frameRateCode), 4);
  PutBits(kBitRateValue, 18);
  PutBits(1, 1);  // marker
  PutBits(kVbvBufferSize, 10);
  PutBits(0, 1);  // constrained_parameters_flag
  PutBits(0, 1);  // load_intra_quantiser_matrix
  PutBits(0, 1);  // load_non_intra_quantiser_matrix
  // Sequence extension.
  StartCode(0x000001B5);
  PutBits(1, 4);
  PutBits(kProfileLevel, 8);
  PutBits(0, 1);  // progressive_sequence
  PutBits(1, 2);  // chroma_format 4:2:0
  PutBits(0, 2);  // horizontal_size_extension
  PutBits(0, 2);  // vertical_size_extension
  PutBits(0, 12); // bit_rate_extension
  PutBits(1, 1);  // marker
  PutBits(0, 8);  // vbv_buffer_size_extension
  PutBits(0, 1);  // low_delay
  PutBits(0, 2);  // frame_rate_extension_n
  PutBits(0, 5);  // frame_rate_extension_d
  // Sequence display extension.
  StartCode(0x000001B5);
  PutBits(2, 4);
  PutBits(static_cast<std::uint32_t>(m_videoFormat), 3);
  PutBits(1, 1);  // colour_description
  PutBits(static_cast<std::uint32_t>(m_colourCode), 8);
  PutBits(static_cast<std::uint32_t>(m_colourCode), 8);
  PutBits(static_cast<std::uint32_t>(m_colourCode), 8);
  PutBits(kWidth, 14);
  PutBits(1, 1);
  PutBits(static_cast<std::uint32_t>(height), 14);
  // GOP header: the time code of the picture at the rounded frame rate.
  const int rate = m_pal ? 25 : 30;
  const int frame = m_timeCodeStart;  // the single picture is frame 0 of the sequence
  const int pictures = frame % rate;
  const int seconds = (frame / rate) % 60;
  const int minutes = (frame / rate / 60) % 60;
  const int hours = (frame / rate / 3600) % 24;
  StartCode(0x000001B8);
  PutBits(0, 1);  // drop_frame_flag
  PutBits(static_cast<std::uint32_t>(hours), 5);
  PutBits(static_cast<std::uint32_t>(minutes), 6);
  PutBits(1, 1);
  PutBits(static_cast<std::uint32_t>(seconds), 6);
  PutBits(static_cast<std::uint32_t>(pictures), 6);
  PutBits(1, 1);  // closed_gop
  PutBits(0, 1);  // broken_link
}

void CKMpeg2Enc::ConvertInput() {
  const int h = m_height;
  // Plain pointers and comparisons in the loops over the frame: an
  // unoptimised build (the tests') makes a call of every vector index and
  // every std::clamp, several per sample.
  const std::uint8_t* bgr = m_frame[0].data();
  std::uint8_t* const planeY = m_y.data();
  std::uint8_t* const planeCb = m_cb444.data();
  std::uint8_t* const planeCr = m_cr444.data();
  // Y'CbCr of each pixel, integer arithmetic in thousandths (ITU-R BT.601
  // rows, the same for colour codes 5 and 6).
  for (std::size_t i = 0, n = static_cast<std::size_t>(kWidth) * h; i < n; ++i, bgr += 3) {
    const int b = bgr[0], g = bgr[1], r = bgr[2];
    const int y = 16 + ScaleLuma(299 * r + 587 * g + 114 * b);
    const int cb = 128 + ScaleChroma(-169 * r - 331 * g + 500 * b);
    const int cr = 128 + ScaleChroma(500 * r - 419 * g - 81 * b);
    planeY[i] = static_cast<std::uint8_t>(y < 16 ? 16 : y > 235 ? 235 : y);
    planeCb[i] = static_cast<std::uint8_t>(cb < 16 ? 16 : cb > 240 ? 240 : cb);
    planeCr[i] = static_cast<std::uint8_t>(cr < 16 ? 16 : cr > 240 ? 240 : cr);
  }
  // 720 x 480 and 720 x 576 are already multiples of 16 x 32: no edge extension.
  // The filters clamp their taps to the row or column; only the samples
  // near the edges need the clamping. Each filter's taps add up to 512, so
  // flat chroma stays what it was.
  const int w = kWidth, w2 = kWidth / 2;
  std::uint8_t* const half = m_half.data();
  auto horizontal = [&](const std::vector<std::uint8_t>& src) {
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* p = src.data() + static_cast<std::size_t>(y) * w;
      std::uint8_t* out = half + static_cast<std::size_t>(y) * w2;
      auto tap = [&](int x) { return static_cast<int>(p[std::clamp(x, 0, w - 1)]); };
      auto filter = [](int m5, int m3, int m1, int c, int p1, int p3, int p5) {
        return Clip255((21 * (m5 + p5) - 52 * (m3 + p3) + 159 * (m1 + p1) + 256 * c + 256) >> 9);
      };
      for (int x = 0; x < w; x += 2) {
        if (x >= 5 && x + 5 < w) {
          const int v = (21 * (p[x - 5] + p[x + 5]) - 52 * (p[x - 3] + p[x + 3]) + 159 * (p[x - 1] + p[x + 1]) +
                         256 * p[x] + 256) >> 9;
          out[x / 2] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        } else {
          out[x / 2] = filter(tap(x - 5), tap(x - 3), tap(x - 1), tap(x), tap(x + 1), tap(x + 3), tap(x + 5));
        }
      }
    }
  };
  auto vertical = [&](std::vector<std::uint8_t>& dst) {
    const std::uint8_t* rows[12];
    for (int y = 0; y < h; y += 2) {
      for (int k = 0; k < 12; ++k) rows[k] = half + static_cast<std::size_t>(std::clamp(y - 5 + k, 0, h - 1)) * w2;
      const std::uint8_t *r0 = rows[0], *r1 = rows[1], *r2 = rows[2], *r3 = rows[3], *r4 = rows[4], *r5 = rows[5];
      const std::uint8_t *r6 = rows[6], *r7 = rows[7], *r8 = rows[8], *r9 = rows[9], *r10 = rows[10], *r11 = rows[11];
      std::uint8_t* out = dst.data() + static_cast<std::size_t>(y / 2) * w2;
      for (int x = 0; x < w2; ++x) {
        const int v = (228 * (r5[x] + r6[x]) + 70 * (r4[x] + r7[x]) - 37 * (r3[x] + r8[x]) - 21 * (r2[x] + r9[x]) +
                       11 * (r1[x] + r10[x]) + 5 * (r0[x] + r11[x]) + 256) >> 9;
        out[x] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  };
  horizontal(m_cb444);
  vertical(m_cb420);
  horizontal(m_cr444);
  vertical(m_cr420);
}

void CKMpeg2Enc::FilterRows(const std::vector<std::uint8_t>& from, std::vector<std::uint8_t>& to,
                            int filterMode) const {
  const std::size_t row = static_cast<std::size_t>(kWidth) * 3;
  const int h = m_height;
  std::memcpy(to.data(), from.data(), row);
  std::memcpy(to.data() + (h - 1) * row, from.data() + (h - 1) * row, row);
  for (int k = 1; k < h - 1; ++k) {
    const std::uint8_t* a = from.data() + (k - 1) * row;
    const std::uint8_t* b = a + row;
    const std::uint8_t* c = b + row;
    std::uint8_t* o = to.data() + k * row;
    if (filterMode == 1) {
      for (std::size_t i = 0; i < row; ++i) o[i] = static_cast<std::uint8_t>((a[i] + 6 * b[i] + c[i]) >> 3);
    } else {
      for (std::size_t i = 0; i < row; ++i) o[i] = static_cast<std::uint8_t>((a[i] + 2 * b[i] + c[i]) >> 2);
    }
  }
}

HRESULT CKMpeg2Enc::GetInputBuffer(bool pal, int filterMode, std::uint8_t** buffer) {
  if (!buffer) return E_INVALIDARG;
  const int h = pal ? 576 : 480;
  const std::size_t size = static_cast<std::size_t>(kWidth) * h * 3;
  try {
    for (auto& f : m_frame) f.resize(size);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  m_height = h;
  m_pal = pal;
  m_inputChanged = true;
  auto& target = m_frame[filterMode ? 1 : 0];
  std::memset(target.data(), 0, target.size());
  *buffer = target.data();
  return S_OK;
}

HRESULT CKMpeg2Enc::PlaceImage(int width, int height, int filterMode) {
  const int h = m_height;
  if (h == 0 || m_frame[0].empty()) return KDVD_E_ENCODERSETUP;
  if (width < 1 || height < 1 || width > kWidth || height > h) return E_INVALIDARG;
  auto& rendered = m_frame[filterMode ? 1 : 0];
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  const std::size_t row = static_cast<std::size_t>(kWidth) * 3;
  // The image sits at the start of the buffer it was rendered into; the
  // frame is made in the same buffer, so the image is copied out first.
  // The copy is kept for the next frame, so that placing allocates nothing
  // once the encoder has placed an image as large.
  std::vector<std::uint8_t>& image = m_placing;
  try {
    image.assign(rendered.begin(), rendered.begin() + static_cast<std::ptrdiff_t>(stride * height));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  std::memset(rendered.data(), 0, rendered.size());
  const int x0 = (kWidth - width) / 2;
  const int bottom = h - (h - height) / 2 - 1;
  for (int r = 0; r < height; ++r)
    std::memcpy(rendered.data() + static_cast<std::size_t>(bottom - r) * row + static_cast<std::size_t>(x0) * 3,
                image.data() + r * stride, static_cast<std::size_t>(width) * 3);
  if (filterMode) FilterRows(m_frame[1], m_frame[0], filterMode);
  m_pal = h == 576;
  m_inputChanged = true;
  return S_OK;
}

HRESULT CKMpeg2Enc::LoadBitmap(const char* path, int filterMode) {
  Bitmap24File file;
  if (const HRESULT hr = file.Open(path); FAILED(hr)) return hr;
  const int height = file.Height();
  if (file.Width() != kWidth || (height != 480 && height != 576)) return KDVD_E_BITMAPFORMAT;
  std::uint8_t* target = nullptr;
  if (const HRESULT hr = GetInputBuffer(height == 576, filterMode, &target); FAILED(hr)) return hr;
  const std::size_t row = static_cast<std::size_t>(kWidth) * 3;
  for (int r = 0; r < height; ++r)
    if (const HRESULT hr = file.ReadRow(target + (height - 1 - r) * row); FAILED(hr)) return hr;
  if (filterMode) FilterRows(m_frame[1], m_frame[0], filterMode);
  m_inputChanged = true;
  return S_OK;
}

HRESULT EncodeStillWithRetries(CKMpeg2Enc& encoder, int timeCodeStart) {
  for (int code = 1; code <= 31; ++code) {
    if (const HRESULT hr = encoder.Setup(code, timeCodeStart, 0); FAILED(hr)) return hr;
    if (const HRESULT hr = encoder.Encode(); FAILED(hr)) return hr;
    if (encoder.OutputSize() <= CKMpeg2Enc::kOutputCapacity) return S_OK;
  }
  return KDVD_E_TOOLARGE;
}

}  // namespace kdvdrec
