// The units of an existing subpicture stream, with their times moved to the
// new title's start.

#include <algorithm>
#include <new>

#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/media/MediaStream.h"
#include "kdvdrec/media/SpuSources.h"

namespace kdvdrec {

CSpuStreamSource::CSpuStreamSource() = default;
CSpuStreamSource::~CSpuStreamSource() = default;

HRESULT CSpuStreamSource::Open(const char* pathList, int selector, int fileCount, std::int64_t startPts) {
  if (selector != kSelectFirstSubpicture && (selector < kSelectSubpicture0 || selector > kSelectSubpicture0 + 31))
    return E_INVALIDARG;
  m_stream.reset(new (std::nothrow) CMediaStream);
  if (!m_stream) return E_OUTOFMEMORY;
  if (const HRESULT hr = m_stream->Open(pathList, selector, fileCount); FAILED(hr)) return hr;
  const std::int64_t firstVobu = m_stream->FirstVobuStart();
  m_shift = startPts - (firstVobu >= 0 ? firstVobu : 0);
  m_lastStart = -1;
  return LoadNext();
}

HRESULT CSpuStreamSource::LoadNext() {
  if (!m_stream) return KDVD_E_NOTOPEN;
  std::size_t pending = 0;
  if (const HRESULT hr = m_stream->PacketRemaining(&pending); FAILED(hr)) return hr;
  if (pending == 0) {
    m_unit.clear();
    m_start = m_end = -1;
    return S_FALSE;
  }
  // The unit starts in the current packet: its time is the packet's.
  std::int64_t pts = -1, dts = -1;
  m_stream->Times(&pts, &dts);
  if (pts < 0) pts = m_stream->VobuStart();
  std::uint8_t head[2];
  std::size_t got = 0;
  if (const HRESULT hr = m_stream->Read(head, 2, &got); FAILED(hr)) return hr;
  if (got == 0) {
    m_unit.clear();
    m_start = m_end = -1;
    return S_FALSE;
  }
  const std::size_t size = got == 2 ? static_cast<std::size_t>(head[0] << 8 | head[1]) : 0;
  if (size < 4) return KDVD_E_SOURCE;
  m_unit.assign(size, 0);
  m_unit[0] = head[0];
  m_unit[1] = head[1];
  if (const HRESULT hr = m_stream->Read(m_unit.data() + 2, size - 2, &got); FAILED(hr)) return hr;
  if (got < size - 2) return KDVD_E_SOURCE;  // the stream ends inside the unit
  const std::int64_t start = pts + m_shift;
  if (start <= m_lastStart) return KDVD_E_SOURCE;
  m_lastStart = start;
  m_start = start;
  m_end = -1;
  // The first control sequence after the start whose first command stops
  // the display gives the end time.
  std::size_t at = static_cast<std::size_t>(m_unit[2] << 8 | m_unit[3]);
  for (int guard = 0; guard < 64 && at + 5 <= size; ++guard) {
    const int delay = m_unit[at] << 8 | m_unit[at + 1];
    const std::size_t next = static_cast<std::size_t>(m_unit[at + 2] << 8 | m_unit[at + 3]);
    if (m_unit[at + 4] == 0x02) {
      m_end = start + 1024LL * delay;
      break;
    }
    if (next == at || next >= size) break;
    at = next;
  }
  return S_OK;
}

}  // namespace kdvdrec
