/*
 * Keeps the buffers of one adjusting run (working image, mask, reduced preview, mask preview)
 * together with the history of applied steps. The preview is made from the working image, and the
 * mask preview and a checkerboard are then made at the preview's size, so that the three can be
 * blended pixel by pixel. The session owns the buffers it is given, while the free functions at
 * the end hand new buffers to a caller who must free them.
 */
#include "Retouchkit/AdjustSession.h"

#include <cstring>

#include "k32Base/k32Image.h"

namespace retouch {

namespace {

// Takes `buffer` in place of the one `owner` holds; the old one is freed
// only with freeOld (otherwise its caller still owns it).
void Replace(k32base::OwnedBuffer& owner, HBUF32 buffer, bool freeOld) {
  // Setting the buffer that is already held must change nothing, or it would be freed while still
  // in use.
  if (owner.get() == buffer) return;
  if (!freeOld) (void)owner.release();
  owner.reset(buffer);
}

}  // namespace

void AdjustSession::SetWorkingImage(HBUF32 buffer, bool freeOld) { Replace(m_working, buffer, freeOld); }

void AdjustSession::SetMask(HBUF32 buffer, bool freeOld) { Replace(m_mask, buffer, freeOld); }

void AdjustSession::SetPreview(HBUF32 buffer, bool freeOld) { Replace(m_preview, buffer, freeOld); }

void AdjustSession::FreePreview() { SetPreview(nullptr); }

void AdjustSession::SetMaskPreview(HBUF32 buffer, bool freeOld) { Replace(m_maskPreview, buffer, freeOld); }

void AdjustSession::BuildMaskPreview() {
  // Both are dropped first, so an early return leaves no stale pair and ShowableImage falls back
  // to a plain copy.
  m_maskPreview.reset();
  m_overlay.reset();
  int pw = 0, ph = 0, mw = 0, mh = 0;
  if (!m_mask || !m_preview || !buf32GetWHU(m_preview.get(), &pw, &ph, nullptr) ||
      !buf32GetWHU(m_mask.get(), &mw, &mh, nullptr))
    return;
  // The mask takes the preview's own size, so the two always merge.
  HBUF32 fitted = nullptr;
  const int size[2] = {pw, ph};
  const bool made = mw == pw && mh == ph
                        ? buf32DupBuf(m_mask.get(), &fitted)
                        : k32BufferResampleEx(size, m_mask.get(), &fitted, nullptr, nullptr, K32_RESAMPLE_AREA);
  // Owned from here on, so the fitted mask is freed if the checkerboard cannot be made.
  k32base::OwnedBuffer fittedOwner(fitted);
  if (!made || !fitted) return;
  HBUF32 overlay = nullptr;
  if (!MakeOverlay(pw, ph, &overlay)) return;
  m_maskPreview = std::move(fittedOwner);
  m_overlay.reset(overlay);
}

bool AdjustSession::MakePreview(int maxWidth, int maxHeight) {
  FreePreview();
  int w = 0, h = 0;
  if (!m_working || maxWidth < 1 || maxHeight < 1 || !buf32GetWHU(m_working.get(), &w, &h, nullptr)) return false;
  const PreviewFit fit = FitPreview(w, h, maxWidth, maxHeight);
  HBUF32 out = nullptr;
  bool ok;
  // A picture that already fits is still copied, because the preview is owned and replaced
  // separately from the working image.
  if (fit.width == w && fit.height == h) {
    ok = buf32DupBuf(m_working.get(), &out) != 0;
  } else {
    const int size[2] = {fit.width, fit.height};
    ok = k32BufferResampleEx(size, m_working.get(), &out, nullptr, nullptr, K32_RESAMPLE_AREA) != 0;
  }
  if (!ok || !out) return false;
  m_preview.reset(out);
  // The scales change only together with a new preview; a failed attempt leaves the earlier ones.
  m_scaleX = fit.scaleX;
  m_scaleY = fit.scaleY;
  BuildMaskPreview();
  return true;
}

HBUF32 AdjustSession::GetPreview(int width, int height) {
  if (width > 0 && height > 0) {
    int pw = 0, ph = 0;
    // A preview that matches the box in one direction is kept: 356 by 200 serves a request for 356
    // by 266. One that matches in neither is rebuilt, so a pointer from an earlier call may no
    // longer be valid.
    if (!m_preview || (buf32GetWHU(m_preview.get(), &pw, &ph, nullptr) && pw != width && ph != height))
      MakePreview(width, height);
  }
  return m_preview.get();
}

void AdjustSession::AppendRecord(int tab, const uint8_t* state, size_t size) {
  HistoryRecord r;
  r.tab = tab;
  // A longer state is cut to the record's fixed size, and a shorter one fills only its beginning.
  std::memcpy(r.state.data(), state, std::min(size, r.state.size()));
  m_history.push_back(r);
}

void AdjustSession::RemoveLastRecord() {
  if (!m_history.empty()) m_history.pop_back();
}

bool AdjustSession::LoadHistory(const std::filesystem::path& path, const std::vector<Replayer>& replayers) {
  return retouch::LoadHistory(path, [this, &replayers](const HistoryRecord& r) {
    // The tab number is the index into the replayers. A negative tab becomes a huge unsigned value
    // and so fails the range check; a record without a replayer counts as done.
    const size_t tab = static_cast<size_t>(r.tab);
    return tab >= replayers.size() || !replayers[tab] || replayers[tab](*this, r.state.data());
  });
}

bool AdjustSession::SaveHistory(const std::filesystem::path& path) const {
  return retouch::SaveHistory(path, m_history, currentTab);
}

bool AdjustSession::MergeMaskOnOk() {
  // With no mask there is nothing to merge, which counts as success.
  if (!m_mask || !m_working) return true;
  int w = 0, h = 0, bpp = 0, mw = 0, mh = 0, mb = 0;
  if (!buf32GetWHU(m_working.get(), &w, &h, &bpp) || bpp != 3 || !buf32GetWHU(m_mask.get(), &mw, &mh, &mb) || mw != w ||
      mh != h || mb != 1)
    return false;
  const LONG key = transparentColor;
  // The lowest byte of the key goes to the first byte of a pixel: 0x332211 is written as 0x11,
  // 0x22, 0x33.
  const uint8_t kr = uint8_t(key & 0xFF), kg = uint8_t((key >> 8) & 0xFF), kb = uint8_t((key >> 16) & 0xFF);
  for (int y = 0; y < h; ++y) {
    BYTE* row = buf32PointAddr(m_working.get(), 0, y);
    const BYTE* m = buf32PointAddr(m_mask.get(), 0, y);
    if (!row || !m) return false;
    for (int x = 0; x < w; ++x) {
      BYTE* p = row + 3 * x;
      if (m[x] == 0) {
        p[0] = kr;
        p[1] = kg;
        p[2] = kb;
      } else if (p[0] == kr && p[1] == kg && p[2] == kb) {
        // A painted pixel that happens to have the key colour would read as transparent, so its
        // first byte moves by one: 255 becomes 254, and 0 becomes 1.
        p[0] = p[0] > 1 ? BYTE(p[0] - 1) : BYTE(p[0] + 1);
      }
    }
  }
  return true;
}

bool MakeOverlay(int width, int height, HBUF32* out) {
  *out = nullptr;
  if (width < 1 || height < 1 || !buf32AllocUncleared(out, 24, width, height)) return false;
  for (int y = 0; y < height; ++y) {
    BYTE* row = buf32PointAddr(*out, 0, y);
    // The squares are 8 pixels wide: (8, 0) gives 1 and is grey, (8, 8) gives 2 and is white.
    for (int x = 0; x < width; ++x) std::memset(row + 3 * x, ((x / 8 + y / 8) & 1) ? 0xCC : 0xFF, 3);
  }
  return true;
}

bool MergeByMask(HBUF32* target, HBUF32 image, HBUF32 mask, HBUF32 background) {
  int w = 0, h = 0, bpp = 0;
  if (!target || !buf32GetWHU(image, &w, &h, &bpp) || bpp != 3) return false;
  auto sameSize = [w, h](HBUF32 b, int depth) {
    int bw = 0, bh = 0, bb = 0;
    return buf32GetWHU(b, &bw, &bh, &bb) && bw == w && bh == h && bb == depth;
  };
  if (!sameSize(mask, 1) || !sameSize(background, 3) || (*target && !sameSize(*target, 3))) return false;
  // Set only when this call allocates the target, so a failure frees that buffer and never the
  // caller's.
  HBUF32 made = nullptr;
  if (!*target && !buf32AllocUncleared(&made, 24, w, h)) return false;
  HBUF32 out = made ? made : *target;
  for (int y = 0; y < h; ++y) {
    const BYTE* p = buf32PointAddr(image, 0, y);
    const BYTE* m = buf32PointAddr(mask, 0, y);
    const BYTE* b = buf32PointAddr(background, 0, y);
    BYTE* d = buf32PointAddr(out, 0, y);
    if (!p || !m || !b || !d) {
      if (made) buf32Free(made);
      return false;
    }
    // Adding 127 rounds to the nearest value: image 200, background 204 and mask 128 give 51635 /
    // 255 = 202, where plain division would give 201.
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        d[3 * x + c] = BYTE((p[3 * x + c] * m[x] + b[3 * x + c] * (255 - m[x]) + 127) / 255);
  }
  if (made) *target = made;
  return true;
}

bool ShowableImage(const AdjustSession& s, HBUF32 image, HBUF32* out) {
  *out = nullptr;
  if (!image) return false;
  if (s.Mask() && s.MaskPreview() && s.Overlay()) return MergeByMask(out, image, s.MaskPreview(), s.Overlay());
  return buf32DupBuf(image, out) && *out;
}

bool DupBuffer(HBUF32 source, HBUF32* out) {
  *out = nullptr;
  // No source is a success with a null copy, so an absent mask is no error; callers that need a
  // buffer test the copy too.
  if (!source) return true;
  return buf32DupBuf(source, out) != 0 && *out;
}

}  // namespace retouch
