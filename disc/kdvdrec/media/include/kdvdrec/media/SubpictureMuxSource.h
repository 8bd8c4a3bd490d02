#pragma once
// One subpicture slot of the multiplexer: it holds exactly one of the three
// subpicture sources, the unit that is loaded and its times. The
// multiplexer's own bookkeeping of the slot (what was sent in which VOBU)
// lives with the multiplexer.

#include <cstdint>
#include <memory>

#include "kdvdrec/media/SpuPacketizer.h"
#include "kdvdrec/media/SpuSources.h"

namespace kdvdrec {

class CSubpictureMuxSource {
 public:
  // Each fails with E_INVALIDARG when the slot already holds a source and
  // E_OUTOFMEMORY when the source cannot be made; otherwise the source's
  // result of loading its first unit.
  HRESULT OpenBitmaps(IKdvdSpuBitmapProvider* provider, std::int64_t startPts, int tvSystem, int streamNumber);
  HRESULT OpenStream(const char* pathList, int selector, int fileCount, std::int64_t startPts, int streamNumber);
  HRESULT OpenMask(const char* maskPath, std::int64_t startPts, int tvSystem, std::uint8_t* highlight);

  bool IsOpen() const { return m_source != nullptr; }
  ISpuSource* Source() const { return m_source.get(); }
  // Times of the loaded unit (-1: none, or no end).
  std::int64_t StartPts() const { return m_startPts; }
  std::int64_t EndPts() const { return m_endPts; }
  bool Exhausted() const { return m_exhausted; }

  // Cuts the loaded unit into packs and loads the next one.
  HRESULT TakeUnit(std::vector<CSpuPacketizer::Pack>& packs);

 private:
  HRESULT Adopt(std::unique_ptr<ISpuSource> source, HRESULT opened, int streamNumber);
  std::unique_ptr<ISpuSource> m_source;
  std::unique_ptr<CSpuPacketizer> m_packetizer;
  std::int64_t m_startPts = -1;
  std::int64_t m_endPts = -1;
  bool m_exhausted = false;
};

}  // namespace kdvdrec
