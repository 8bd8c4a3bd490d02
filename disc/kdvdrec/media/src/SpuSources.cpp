/*
 * Turns bitmaps from a provider, or the button mask file of a menu, into subpicture units with
 * start and end times. Open and LoadNext leave the current unit in m_unit and its times in m_start
 * and m_end, and CSpuBuilder does the encoding in both sources. At the end LoadNext returns
 * S_FALSE with an empty unit and both times at -1. An end time of -1 beside a filled unit means
 * that no stop time is known.
 */
#include "kdvdrec/media/SpuSources.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "Bitmap24File.h"
#include "kdvdrec/media/KdvdResult.h"

namespace kdvdrec {

namespace {

int FrameTicks(bool pal) { return pal ? kFramePal90k : kFrameNtsc90k; }

}  // namespace

// Splits at 128 and ignores green: white gives 0, black 1, pure red 2 and pure blue 3.
int MaskPixelClass(std::uint8_t blue, std::uint8_t, std::uint8_t red) {
  if (red >= 128 && blue >= 128) return 0;
  if (red >= 128) return 2;
  if (blue >= 128) return 3;
  return 1;
}

// --- bitmaps from a provider ----------------------------------------------

CSpuBitmapSource::~CSpuBitmapSource() {
  if (m_provider) m_provider->Release();
}

HRESULT CSpuBitmapSource::Open(IKdvdSpuBitmapProvider* provider, std::int64_t startPts, int tvSystem) {
  if (!provider) return E_INVALIDARG;
  try {
    m_pixels.assign(kSpuPixelMapSize, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // AddRef comes before Release, so opening again with the same provider can't drop its last
  // reference in between.
  provider->AddRef();
  if (m_provider) m_provider->Release();
  m_provider = provider;
  m_startPts = startPts;
  m_pal = tvSystem == kTvPal;
  m_lastFrame = -1;
  return LoadNext();
}

HRESULT CSpuBitmapSource::LoadNext() {
  if (!m_provider) return KDVD_E_NOTOPEN;
  int width = 0, height = 0;
  SpuBitmapDescription d{};
  const HRESULT hr = m_provider->NextBitmap(&width, &height, m_pixels.data(), &d);
  if (hr == 1) {
    m_unit.clear();
    m_start = m_end = -1;
    return S_FALSE;
  }
  if (hr != S_OK) return hr;
  // Frame numbers may repeat but not fall, since the start times are derived from them.
  if (width < 1 || width > 720 || height < 1 || height > 576 || d.frameNumber < m_lastFrame || d.reserved != 0)
    return E_INVALIDARG;
  m_lastFrame = d.frameNumber;
  const int f = FrameTicks(m_pal);
  SpuPicture picture;
  picture.pixels = {m_pixels.data(), static_cast<std::size_t>(width) * height};
  picture.width = width;
  picture.height = height;
  picture.x = d.x;
  picture.y = d.y;
  picture.colours = {d.colours[0], d.colours[1]};
  picture.contrasts = {d.contrasts[0], d.contrasts[1]};
  picture.forced = d.forced != 0;
  // An end frame at or before the start frame means no set duration: 0 here, and -1 as the end
  // time below.
  picture.durationFrames = d.endFrame > d.frameNumber ? d.endFrame - d.frameNumber : 0;
  if (const HRESULT built = CSpuBuilder::Build(picture, m_pal, m_unit); FAILED(built)) return built;
  m_start = static_cast<std::int64_t>(d.frameNumber) * f + m_startPts;
  // The duration is rounded down to whole steps of 1024 ticks, the unit of the delays in a
  // subpicture's control sequences. With 3600 ticks a frame, 10 frames are 36000 ticks, or 35
  // steps, so the end is 35840 after the start.
  m_end = picture.durationFrames > 0
              ? m_start + ((static_cast<std::int64_t>(f) * picture.durationFrames) >> 10) * 1024
              : -1;
  return S_OK;
}

// --- the button mask of a menu --------------------------------------------

HRESULT CSpuMaskSource::Open(const char* maskPath, std::int64_t startPts, int tvSystem, std::uint8_t* highlight) {
  const bool pal = tvSystem == kTvPal;
  const int frameHeight = pal ? 576 : 480;
  Bitmap24File file;
  if (const HRESULT hr = file.Open(maskPath); FAILED(hr)) return hr;
  if (file.Width() != 720 || file.Height() != frameHeight) return KDVD_E_BITMAPFORMAT;
  // The file's top two rows are not used: the map starts on display line 2.
  const int mapHeight = frameHeight - 2;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> row(720 * 3);
  try {
    pixels.assign(static_cast<std::size_t>(720) * mapHeight, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (int r = 0; r < frameHeight; ++r) {  // bottom row first
    if (const HRESULT hr = file.ReadRow(row.data()); FAILED(hr)) return hr;
    const int line = frameHeight - 1 - r;
    if (line < 2) continue;
    std::uint8_t* out = pixels.data() + static_cast<std::size_t>(line - 2) * 720;
    for (int x = 0; x < 720; ++x)
      out[x] = static_cast<std::uint8_t>(MaskPixelClass(row[3 * x], row[3 * x + 1], row[3 * x + 2]));
  }
  SpuPicture picture;
  picture.pixels = pixels;
  picture.width = 720;
  picture.height = mapHeight;
  picture.x = 0;
  picture.y = 2;
  picture.colours = {0x50, 0x71};
  picture.contrasts = {0, 0};
  picture.forced = true;
  if (const HRESULT hr = CSpuBuilder::Build(picture, pal, m_unit); FAILED(hr)) return hr;
  m_start = startPts;
  m_end = -1;
  m_open = true;
  // The low 32 bits of the start time go into bytes 2 to 5, high byte first. The caller's own
  // buffer is changed, and m_highlight gets the copy made after that.
  if (highlight) {
    highlight[2] = static_cast<std::uint8_t>(startPts >> 24);
    highlight[3] = static_cast<std::uint8_t>(startPts >> 16);
    highlight[4] = static_cast<std::uint8_t>(startPts >> 8);
    highlight[5] = static_cast<std::uint8_t>(startPts);
    std::memcpy(m_highlight.data(), highlight, kHighlightInfoSize);
  }
  return S_OK;
}

HRESULT CSpuMaskSource::LoadNext() {
  // The mask is one unit that stays on screen: nothing follows it.
  if (!m_open) return KDVD_E_NOTOPEN;
  m_unit.clear();
  m_start = m_end = -1;
  return S_FALSE;
}

}  // namespace kdvdrec
