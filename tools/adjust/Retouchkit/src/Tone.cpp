/*
 * Turns the tone panel's slider positions into lookup tables and maps pictures through them. The
 * data goes from ToneLevels (0 to 255) through ToneParams (percentages) and k32TuAction (a table
 * of curves) to MapThroughTable, which ApplyToneStep runs for the working image and, if given, the
 * preview. Couple keeps the three sliders of a channel in order while one is dragged, and the
 * payload functions convert the levels to and from the bytes of a history record.
 */
#include "Retouchkit/Tone.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "Retouchkit/AdjustCore.h"
#include "Retouchkit/AdjustSession.h"

namespace retouch {

bool ToneLevels::IsDefault(int c) const {
  return highlight[size_t(c)] == kDefaultHighlight && midtone[size_t(c)] == kDefaultMidtone &&
         shadow[size_t(c)] == kDefaultShadow;
}

// Integer division cuts towards zero: highlight 200 gives 21, midtone 100 gives 10, shadow 40
// gives -15. Levels within 0 to 255 always land in the ranges LevelsTable accepts.
TONEPARAMS ToneParams(const ToneLevels& l) {
  TONEPARAMS p{};
  for (size_t c = 0; c < kToneChannels; ++c) {
    p.highlight[c] = (255 - l.highlight[c]) * 100 / 255;
    p.midtone[c] = (128 - l.midtone[c]) * 100 / 255;
    p.shadow[c] = l.shadow[c] * -100 / 255;
  }
  return p;
}

bool Couple(ToneLevels& l, int channel, int control, int position) {
  if (channel < 0 || channel >= kToneChannels) return false;
  int32_t& hi = l.highlight[size_t(channel)];
  int32_t& mid = l.midtone[size_t(channel)];
  int32_t& lo = l.shadow[size_t(channel)];
  // The midtone's relative place between the end points is taken before anything moves. Where it
  // is undefined or outside 0 to 1, the middle is used.
  float ratio = 0.5f;
  if (hi != lo) {
    ratio = float(hi - mid) / float(hi - lo);
    if (!(ratio >= 0.0f && ratio < 1.0f)) ratio = 0.5f;
  }
  switch (control) {
    case kMidtoneSliderId:
      // Moving the midtone pushes an end point along when it would pass it, and leaves the other
      // alone.
      if (hi < position) hi = position;
      if (lo > position) lo = position;
      mid = position;
      return true;
    case kShadowSliderId:
      if (hi < position) hi = position;
      lo = position;
      break;
    case kHighlightSliderId:
      if (lo > position) lo = position;
      hi = position;
      break;
    default:
      return false;
  }
  // Puts the midtone back at its old ratio. With 255, 128 and 0, moving the shadow to 100 gives
  // 127 / 255 * 155 = 77 after truncation, so the midtone becomes 178.
  mid = hi - int32_t(std::trunc(ratio * float(hi - lo)));
  return true;
}

std::array<uint8_t, kToneLevelsSize> TonePayload(const ToneLevels& l) {
  std::array<uint8_t, kToneLevelsSize> out{};
  // The record holds four 32-bit values each for highlight, midtone and shadow, in this order and
  // in the machine's byte order; ToneLevelsFromPayload must read the same layout.
  std::memcpy(out.data(), l.highlight.data(), 16);
  std::memcpy(out.data() + 16, l.midtone.data(), 16);
  std::memcpy(out.data() + 32, l.shadow.data(), 16);
  return out;
}

std::optional<ToneLevels> ToneLevelsFromPayload(const uint8_t* payload) {
  if (!payload) return std::nullopt;
  ToneLevels l;
  std::memcpy(l.highlight.data(), payload, 16);
  std::memcpy(l.midtone.data(), payload + 16, 16);
  std::memcpy(l.shadow.data(), payload + 32, 16);
  // One value out of range rejects the whole record, nothing is clamped.
  for (size_t c = 0; c < kToneChannels; ++c)
    for (int32_t v : {l.highlight[c], l.midtone[c], l.shadow[c]})
      if (v < 0 || v > 255) return std::nullopt;
  return l;
}

namespace {

// One channel's curve: levels below the shadow point go black, above the
// highlight point white, and a power curve between them puts the midtone
// point on the middle grey. Percentages of 0 give the identity.
std::array<uint8_t, 256> Curve(int highlightPct, int midtonePct, int shadowPct) {
  // Back from percentages to levels: highlight 20 and shadow -20 give 204 and 51, and level 102
  // then maps to 255 / 3 = 85 with the midtone at 0.
  const double lo = -shadowPct * 255.0 / 100.0;
  const double hi = 255.0 - highlightPct * 255.0 / 100.0;
  const double mid = 127.5 - midtonePct * 255.0 / 100.0;
  std::array<uint8_t, 256> curve{};
  // End points that meet or cross leave no span to divide by, so the curve becomes a step at the
  // shadow point.
  if (hi <= lo) {
    for (int v = 0; v < 256; ++v) curve[size_t(v)] = v < lo ? 0 : 255;
    return curve;
  }
  // The clamp keeps the logarithm below away from 0, where it is infinite, and from 1, where it is
  // zero and would be divided by.
  const double t = std::clamp((mid - lo) / (hi - lo), 0.02, 0.98);
  // Solves t to the power of exponent = 0.5, which sends the midtone point to half of full scale.
  const double exponent = std::log(0.5) / std::log(t);
  for (int v = 0; v < 256; ++v) {
    const double x = std::clamp((v - lo) / (hi - lo), 0.0, 1.0);
    curve[size_t(v)] = uint8_t(std::lround(255.0 * std::pow(x, exponent)));
  }
  return curve;
}

bool LevelsTable(const TONEPARAMS& p, ToneTable& table) {
  for (int c = 0; c < kToneChannels; ++c)
    if (p.highlight[c] < 0 || p.highlight[c] > 100 || p.midtone[c] < -50 || p.midtone[c] > 50 || p.shadow[c] < -100 ||
        p.shadow[c] > 0)
      return false;
  const auto composite = Curve(p.highlight[0], p.midtone[0], p.shadow[0]);
  std::memcpy(table.bytes.data(), composite.data(), 256);
  for (int c = 1; c < kToneChannels; ++c) {
    const auto own = Curve(p.highlight[c], p.midtone[c], p.shadow[c]);
    // A colour goes through its own curve first and through the composite second; swapping the two
    // changes the result.
    for (int v = 0; v < 256; ++v) table.bytes[size_t(c * 256 + v)] = composite[own[size_t(v)]];
  }
  return true;
}

}  // namespace

// The type behind out depends on the action: a ToneTable for levels, an HBUF32 for hue and
// saturation. Only the latter uses source and mask, so the levels action may get null for both.
int k32TuAction(int action, int, const void* params, int, HBUF32 source, HBUF32 mask, void* out, int) {
  if (!params || !out) return 0;
  if (action == kToneActionLevels) return LevelsTable(*static_cast<const TONEPARAMS*>(params), *static_cast<ToneTable*>(out));
  if (action == kToneActionHueSat) {
    auto h = HueSatFromState(static_cast<const uint8_t*>(params));
    auto* result = static_cast<HBUF32*>(out);
    *result = nullptr;
    return h && ApplyHueSat(source, mask, *h, result) && *result ? 1 : 0;
  }
  return 0;
}

// A null *destination gets a new buffer, which then belongs to the caller. An existing one must
// match the source in size and depth and may be the source itself. A new buffer is handed over
// only at the end, so a failure leaves *destination as it was.
bool MapThroughTable(HBUF32 source, HBUF32* destination, const ToneTable& table) {
  int w = 0, h = 0, bpp = 0;
  if (!destination || !buf32GetWHU(source, &w, &h, &bpp) || (bpp != 3 && bpp != 1) || w < 1 || h < 1) return false;
  HBUF32 made = nullptr;
  if (*destination) {
    int dw = 0, dh = 0, dbpp = 0;
    if (!buf32GetWHU(*destination, &dw, &dh, &dbpp) || dw != w || dh != h || dbpp != bpp) return false;
  } else if (!buf32AllocUncleared(&made, bpp * 8, w, h)) {
    return false;
  }
  HBUF32 target = made ? made : *destination;
  BYTE* in = nullptr;
  BYTE* outData = nullptr;
  if (!buf32Lock(source, BUF32_LOCK_READ, &in)) {
    if (made) buf32Free(made);
    return false;
  }
  if (!buf32Lock(target, target == source ? BUF32_LOCK_READWRITE : BUF32_LOCK_WRITE, &outData)) {
    buf32Unlock(source);
    if (made) buf32Free(made);
    return false;
  }
  // Rows are addressed as packed, without padding between them.
  const size_t rowBytes = size_t(w) * size_t(bpp);
  const uint8_t* map = bpp == 3 ? table.Colour() : table.Grey();
  auto rows = [&](int from, int to) {
    for (int y = from; y < to; ++y) {
      const BYTE* s = in + size_t(y) * rowBytes;
      BYTE* d = outData + size_t(y) * rowBytes;
      if (bpp == 1) {
        for (size_t i = 0; i < rowBytes; ++i) d[i] = map[s[i]];
      } else {
        for (size_t i = 0; i < rowBytes; i += 3) {
          d[i] = map[s[i]];
          d[i + 1] = map[256 + s[i + 1]];
          d[i + 2] = map[512 + s[i + 2]];
        }
      }
    }
  };
  // A picture of a megapixel or more is cut into bands, one a thread.
  const size_t pixels = size_t(w) * size_t(h);
  // hardware_concurrency may return 0 when the count is unknown; the clamp makes that one thread.
  const int threads = pixels < (size_t{1} << 20) ? 1 : int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  if (threads == 1) {
    rows(0, h);
  } else {
    std::vector<std::thread> pool;
    // Rounded up so that the bands cover every row: 1001 rows on 8 threads make bands of 126, the
    // last one 119 rows long. Bands share no rows, so no locking is needed.
    const int band = (h + threads - 1) / threads;
    for (int t = 1; t < threads; ++t) {
      const int from = t * band, to = std::min(h, from + band);
      if (from < to) pool.emplace_back(rows, from, to);
    }
    rows(0, std::min(h, band));
    // All threads must be done before the buffers are unlocked below.
    for (auto& th : pool) th.join();
  }
  buf32Unlock(target);
  buf32Unlock(source);
  if (made) *destination = made;
  return true;
}

bool ApplyToneStep(AdjustSession& s, HBUF32 source, HBUF32 previewSource, const ToneLevels& levels) {
  const TONEPARAMS params = ToneParams(levels);
  ToneTable table;
  if (!k32TuAction(kToneActionLevels, 1, &params, 2, nullptr, nullptr, &table, 0)) return false;
  // A working image made by an earlier step takes the new one in place: no
  // new picture-sized buffer at every step.
  HBUF32 target = s.WorkingImage();
  // Writing in place is ruled out when the working image is itself the source, as the next step
  // would then start from an already changed picture. A size or depth that differs also leads to a
  // new buffer.
  if (!target || target == source || !MapThroughTable(source, &target, table)) {
    HBUF32 out = nullptr;
    if (!MapThroughTable(source, &out, table)) return false;
    s.SetWorkingImage(out);
  }
  HBUF32 preview = nullptr;
  // The preview is optional: if mapping it fails, the old one stays and the step still succeeds.
  if (previewSource && MapThroughTable(previewSource, &preview, table)) s.SetPreview(preview);
  return true;
}

}  // namespace retouch
