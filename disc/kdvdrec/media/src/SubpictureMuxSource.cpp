/*
 * Gives a muxer one subpicture stream as packs, whichever kind of source the units come from. One
 * of the Open methods creates the source, which loads its first unit at once, and Adopt takes it
 * over. The start and end times kept here belong to the unit that the next TakeUnit will
 * packetize, so a caller can look at them first.
 */
#include "kdvdrec/media/SubpictureMuxSource.h"

#include <new>

#include "kdvdrec/media/KdvdResult.h"

namespace kdvdrec {

// S_FALSE is a success here: the source is kept but marked exhausted. m_source is set after the
// packetizer exists, so a failure leaves it null and another Open is still accepted.
HRESULT CSubpictureMuxSource::Adopt(std::unique_ptr<ISpuSource> source, HRESULT opened, int streamNumber) {
  if (FAILED(opened)) return opened;
  m_packetizer.reset(new (std::nothrow) CSpuPacketizer(streamNumber));
  if (!m_packetizer) return E_OUTOFMEMORY;
  m_source = std::move(source);
  m_startPts = m_source->StartPts();
  m_endPts = m_source->EndPts();
  m_exhausted = opened == S_FALSE || m_source->Unit().empty();
  return opened;
}

HRESULT CSubpictureMuxSource::OpenBitmaps(IKdvdSpuBitmapProvider* provider, std::int64_t startPts, int tvSystem,
                                          int streamNumber) {
  if (m_source) return E_INVALIDARG;
  std::unique_ptr<CSpuBitmapSource> source(new (std::nothrow) CSpuBitmapSource);
  if (!source) return E_OUTOFMEMORY;
  const HRESULT hr = source->Open(provider, startPts, tvSystem);
  return Adopt(std::move(source), hr, streamNumber);
}

HRESULT CSubpictureMuxSource::OpenStream(const char* pathList, int selector, int fileCount, std::int64_t startPts,
                                         int streamNumber) {
  if (m_source) return E_INVALIDARG;
  std::unique_ptr<CSpuStreamSource> source(new (std::nothrow) CSpuStreamSource);
  if (!source) return E_OUTOFMEMORY;
  const HRESULT hr = source->Open(pathList, selector, fileCount, startPts);
  return Adopt(std::move(source), hr, streamNumber);
}

HRESULT CSubpictureMuxSource::OpenMask(const char* maskPath, std::int64_t startPts, int tvSystem,
                                       std::uint8_t* highlight) {
  if (m_source) return E_INVALIDARG;
  std::unique_ptr<CSpuMaskSource> source(new (std::nothrow) CSpuMaskSource);
  if (!source) return E_OUTOFMEMORY;
  const HRESULT hr = source->Open(maskPath, startPts, tvSystem, highlight);
  return Adopt(std::move(source), hr, 0);  // a menu's highlight is its stream 0
}

HRESULT CSubpictureMuxSource::TakeUnit(std::vector<CSpuPacketizer::Pack>& packs) {
  if (!m_source) return KDVD_E_NOTOPEN;
  if (m_exhausted) return S_FALSE;
  // Must run before LoadNext, which replaces the source's current unit. If LoadNext then fails,
  // this unit's packs are already in the vector.
  m_packetizer->Packetize(m_source->Unit(), m_startPts, packs);
  const HRESULT hr = m_source->LoadNext();
  if (FAILED(hr)) return hr;
  m_exhausted = hr == S_FALSE;
  m_startPts = m_exhausted ? -1 : m_source->StartPts();
  m_endPts = m_exhausted ? -1 : m_source->EndPts();
  return S_OK;
}

}  // namespace kdvdrec
