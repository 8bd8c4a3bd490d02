// The engine's entry points: checking the call, reading the source (and
// mask) out of its buffer, running the effect, blending it through the mask
// and handing back the result buffer.

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Effects.h"
#include "k32Base/k32Base.h"
#include "k32Comm/ErrorRecord.h"

namespace k32fe {

// ---- progress ---------------------------------------------------------------------

namespace {

// The callback's zero return is the host's request to stop. Without a record or a callback nobody
// can ask, so the work goes on.
bool Report(DSAIK32PCB* record, int code, int percent) {
  if (!record || !record->pProcessCBFct) return true;
  return record->pProcessCBFct(code, percent, 0, record->pData) != 0;
}

// Maps the effect's own 0..1 onto the host's share of the bar: with a start of 20 and an end of
// 60, a fraction of 0.5 reports 40.
int Percent(const DSAIK32PCB* record, double fraction) {
  const double start = record->lStartPercent, end = record->lEndPercent;
  return static_cast<int>(std::lround(start + (end - start) * std::clamp(fraction, 0.0, 1.0)));
}

}  // namespace

bool Progress::Start() {
  if (m_record && !Report(m_record, K32FE_PROGRESS_START, m_record->lStartPercent)) m_stopped = true;
  return !m_stopped;
}

bool Progress::Step(double fraction) {
  // A stop is final: later calls answer false without asking the host again.
  if (m_stopped) return false;
  if (!m_record || !m_record->pProcessCBFct) return true;
  const int p = Percent(m_record, fraction);
  // The host is called only when the whole percent changes, so effects may call Step often. m_last
  // starts at -1, which lets a first 0 percent through.
  if (p == m_last) return true;
  m_last = p;
  if (!Report(m_record, K32FE_PROGRESS_POSITION, p)) m_stopped = true;
  return !m_stopped;
}

void Progress::End() {
  if (m_record) Report(m_record, K32FE_PROGRESS_END, m_record->lEndPercent);
}

cv::Scalar ColourOf(int32_t colour, const cv::Mat& like) {
  const double r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  // Grey pictures get the colour's luminance: 0x000000FF, pure red, becomes round(0.299 * 255) =
  // 76.
  if (like.channels() == 1) return cv::Scalar(std::round(0.299 * r + 0.587 * g + 0.114 * b));
  return cv::Scalar(r, g, b);
}

namespace {

// ---- buffers ----------------------------------------------------------------------

void Fail(int code, int place) { c32SetDLLErrInfo(nullptr, code, 0, 2360, place, place); }

// The buffer's pixels as a matrix of `channels` 8-bit channels; empty when
// the buffer is not of that depth.
cv::Mat Read(HBUF32 buffer, int channels) {
  int w = 0, h = 0, bpp = 0;
  // The depth reported here is compared with the channel count, so 3 stands for colour and 1 for
  // grey; ReadBits tests the bit depth through buf32GetInfo instead.
  if (!buf32GetWHU(buffer, &w, &h, &bpp) || bpp != channels || w <= 0 || h <= 0) return {};
  // A newly created matrix has no gaps between rows, so a single transfer can fill it.
  cv::Mat m(h, w, CV_8UC(channels));
  if (!buf32GetMem(buffer, 0, 0, w, h, m.data)) return {};
  return m;
}

// A 1-bit buffer as one byte a pixel, 0 or 255 (rows packed most
// significant bit first).
cv::Mat ReadBits(HBUF32 buffer) {
  BUFINFO info{};
  int w = 0, h = 0, bpp = 0;
  if (!buf32GetInfo(buffer, &info) || info.bitsPerPixel != 1 || !buf32GetWHU(buffer, &w, &h, &bpp) || w <= 0 ||
      h <= 0)
    return {};
  // Rows are rounded up to whole bytes: 10 pixels take 2 bytes.
  const size_t stride = (size_t(w) + 7) / 8;
  std::vector<uint8_t> packed(stride * size_t(h));
  if (!buf32GetMem(buffer, 0, 0, w, h, packed.data())) return {};
  cv::Mat m(h, w, CV_8UC1);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = &packed[size_t(y) * stride];
    uint8_t* out = m.ptr<uint8_t>(y);
    // Pixel 10 is read from byte 1 with the mask 0x80 >> 2 = 0x20.
    for (int x = 0; x < w; ++x) out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
  }
  return m;
}

HBUF32 WriteBits(const cv::Mat& m) {
  const size_t stride = (size_t(m.cols) + 7) / 8;
  // Starting from zero means only set pixels need writing, and the unused bits at the end of each
  // row stay 0.
  std::vector<uint8_t> packed(stride * size_t(m.rows), 0);
  for (int y = 0; y < m.rows; ++y) {
    const uint8_t* in = m.ptr<uint8_t>(y);
    uint8_t* row = &packed[size_t(y) * stride];
    for (int x = 0; x < m.cols; ++x)
      if (in[x] >= 128) row[x >> 3] = uint8_t(row[x >> 3] | (0x80 >> (x & 7)));
  }
  HBUF32 out = nullptr;
  // The buffer may start with arbitrary contents because the merge below covers all of it.
  if (!buf32AllocUncleared(&out, 1, m.cols, m.rows)) return nullptr;
  if (!buf32MergeMem(out, 0, 0, packed.data(), m.cols, m.rows)) {
    buf32Free(out);
    return nullptr;
  }
  return out;
}

HBUF32 Write(const cv::Mat& m) {
  HBUF32 out = nullptr;
  if (!buf32AllocUncleared(&out, 8 * m.channels(), m.cols, m.rows)) return nullptr;
  // A matrix with gaps between its rows is cloned into a gapless one, since the merge gets only a
  // pointer and a size. The header keeps the clone alive until the merge is done.
  cv::Mat packed = m.isContinuous() ? m : m.clone();
  if (!buf32MergeMem(out, 0, 0, packed.data, m.cols, m.rows)) {
    buf32Free(out);
    return nullptr;
  }
  return out;
}

// result = effect where mask is 255, source where 0, blended between;
// palette indexes and bits are not blended but taken from the effect where
// the mask is at least half set.
void BlendThrough(const cv::Mat& source, cv::Mat& result, const cv::Mat& mask, bool nearest) {
  const int ch = source.channels();
  if (nearest) {
    cv::Mat keep;
    // compare writes 255 where the mask is below 128, and the source is copied back over the
    // effect at just those pixels.
    cv::compare(mask, 128, keep, cv::CMP_LT);
    source.copyTo(result, keep);
    return;
  }
  for (int y = 0; y < source.rows; ++y) {
    const uint8_t* s = source.ptr<uint8_t>(y);
    const uint8_t* m = mask.ptr<uint8_t>(y);
    uint8_t* r = result.ptr<uint8_t>(y);
    for (int x = 0; x < source.cols; ++x) {
      const int a = m[x];
      if (a == 255) continue;
      for (int c = 0; c < ch; ++c) {
        const int i = x * ch + c;
        // The 127 rounds the division to nearest: effect 200, source 100 and mask 128 give (25600
        // + 12700 + 127) / 255 = 150.
        r[i] = static_cast<uint8_t>((r[i] * a + s[i] * (255 - a) + 127) / 255);
      }
    }
  }
}

int Apply(int index, int actionParam, void* options, int imageType, void* source, void* mask,
          void** result, void** resultMask, DSAIK32PCB* progressRecord) {
  if (index < 0 || index >= K32FE_EFFECT_COUNT || !source || !result) {
    Fail(3200, 100);
    return 0;
  }
  *result = nullptr;
  if (resultMask) *resultMask = nullptr;
  const EffectInfo& info = InfoOf(index);
  // Exactly one type bit must be set, and it must be one the effect supports. A value of 6 fails
  // the last test, since 6 & 5 is 4.
  if (imageType <= 0 || (imageType & ~info.typeMask) != 0 || (imageType & (imageType - 1)) != 0) {
    Fail(3200, 200);
    return 0;
  }
  const int channels = imageType == IMGTYPE_RGB24 ? 3 : 1;
  const bool bits = imageType == IMGTYPE_BILEVEL;
  const bool nearest = bits || imageType == IMGTYPE_INDEX8 || imageType == IMGTYPE_INDEX4;
  // Declared out here because options may point into it until the effect and SpreadMask have run.
  std::vector<unsigned char> defaults;
  if (!options && index == K32FE_WARPING) {  // takes a mesh; there is no default one
    Fail(3200, 250);
    return 0;
  }
  if (!options) {
    defaults.resize(static_cast<size_t>(info.optionSize));
    WriteDefaults(index, defaults.data());
    options = defaults.data();
  }
  cv::Mat src, maskMat;
  try {
    src = bits ? ReadBits(static_cast<HBUF32>(source)) : Read(static_cast<HBUF32>(source), channels);
    if (src.empty()) {
      Fail(3200, 300);
      return 0;
    }
    if (mask) {
      maskMat = Read(static_cast<HBUF32>(mask), 1);
      // BlendThrough walks the mask with the source's coordinates, so the sizes must agree.
      if (maskMat.empty() || maskMat.size() != src.size()) {
        Fail(3200, 400);
        return 0;
      }
    }
    Progress progress(progressRecord);
    if (!progress.Start()) {
      Fail(5200, 500);
      return 0;
    }
    cv::Mat out;
    const EffectCall call{options, actionParam, &progress, nearest};
    // Stopped is asked as well because some effects return true after a stop halfway through
    // SharpenAgainst, with rows left unwritten. The error code tells a stop (5200) from a refusal
    // (3200).
    if (!info.apply(src, out, call) || progress.Stopped()) {
      Fail(progress.Stopped() ? 5200 : 3200, 600);
      return 0;
    }
    // The blend and the writers below rely on the result having the source's size and type.
    if (out.size() != src.size() || out.type() != src.type()) {
      Fail(3200, 700);
      return 0;
    }
    cv::Mat spread;
    if (!maskMat.empty()) {
      // The widened mask is used only when the caller can receive it; otherwise the blend would
      // reach beyond the mask the caller knows.
      if (resultMask && (info.engineFlags & K32FE_FLAG_ACTION_EX) &&
          SpreadMask(index, maskMat, spread, options)) {
        BlendThrough(src, out, spread, nearest);
      } else {
        // An empty spread tells the code below that there is no mask to hand back.
        spread.release();
        BlendThrough(src, out, maskMat, nearest);
      }
    }
    HBUF32 outBuf = bits ? WriteBits(out) : Write(out);
    if (!outBuf) {
      Fail(1001, 800);
      return 0;
    }
    // spread is filled only when resultMask was given, so the pointer can be written here. Both
    // outputs are set only after both buffers exist; a failure leaves them null.
    if (!spread.empty()) {
      HBUF32 maskBuf = Write(spread);
      if (!maskBuf) {
        buf32Free(outBuf);
        Fail(1001, 900);
        return 0;
      }
      *resultMask = maskBuf;
    }
    *result = outBuf;
    progress.End();
    return 1;
  } catch (const cv::Exception&) {
    // OpenCV and allocation exceptions become error records here, so they do not leave through the
    // C entry points.
    Fail(1001, 1000);
    return 0;
  } catch (const std::bad_alloc&) {
    Fail(1001, 1100);
    return 0;
  }
}

}  // namespace
}  // namespace k32fe

extern "C" {

// Each output pointer may be null. A caller can ask for optionSize first, then call again with a
// block of that many bytes for the defaults.
int k32FeGetInfo(int index, int* optionSize, void* defaults, int* typeMask, int* actionParam,
                 int* engineFlags) {
  if (index < 0 || index >= K32FE_EFFECT_COUNT) {
    c32SetDLLErrInfo(nullptr, 3200, 0, 2360, 10, 10);
    return 0;
  }
  const k32fe::EffectInfo& info = k32fe::InfoOf(index);
  if (optionSize) *optionSize = info.optionSize;
  if (defaults) k32fe::WriteDefaults(index, defaults);
  if (typeMask) *typeMask = info.typeMask;
  if (actionParam) *actionParam = info.actionParam;
  if (engineFlags) *engineFlags = info.engineFlags;
  return 1;
}

// Passing no resultMask means the blend uses the caller's mask as given, even for an expanding
// effect.
int k32FeAction(int index, int actionParam, void* options, int imageType, void* source, void* mask,
                void** result, DSAIK32PCB* progress) {
  return k32fe::Apply(index, actionParam, options, imageType, source, mask, result, nullptr,
                      progress);
}

int k32FeActionEx(int index, int actionParam, void* options, int imageType, void* source,
                  void* mask, void** result, void** resultMask, int*, int*, DSAIK32PCB* progress) {
  return k32fe::Apply(index, actionParam, options, imageType, source, mask, result, resultMask,
                      progress);
}

}  // extern "C"
