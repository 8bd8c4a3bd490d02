/*
 * Keeps one thumbnail item: its name, its identifier and two pictures, the full-size m_source and
 * the m_display fitted to the cell. SetBuffer fills both, and ResetCacheBuf makes the display
 * picture again when the cell size changes. The pictures belong to the item, while the identifier
 * and application data are plain pointers that copies share.
 */
#include "klcutcf/ViewItemEx.h"

CViewItemEx::~CViewItemEx() {
  m_display.Free();
  m_source.Free();
}

CViewItemEx& CViewItemEx::operator=(const CViewItemEx& other) {
  if (this == &other) return *this;
  m_bSelected = other.m_bSelected;
  m_pAPData = other.m_pAPData;
  m_pDataID = other.m_pDataID;
  m_dwBufferType = other.m_dwBufferType;
  std::memcpy(m_szName, other.m_szName, sizeof m_szName);
  // Each item owns its buffers: the other's pictures are duplicated, so that
  // each buffer is freed exactly once.
  m_display.Free();
  m_source.Free();
  CBuf display(other.m_display.GetBuffer());
  CBuf source(other.m_source.GetBuffer());
  if (display.GetBuffer()) display.DupBuf(&m_display);
  if (source.GetBuffer()) source.DupBuf(&m_source);
  // The wrappers only borrowed the other item's buffers and must let go of them before they are
  // destroyed.
  display = nullptr;
  source = nullptr;
  return *this;
}

int CViewItemEx::IsEqualDataID(const GUID* id) const {
  if (!m_pDataID || !id) return 0;
  return IsEqualGUID(*m_pDataID, *id) ? 1 : 0;
}

// The old pictures are freed first, so the buffer passed in must not be one of this item's own.
int CViewItemEx::SetBuffer(void* buffer, SIZE size) {
  m_display.Free();
  m_source.Free();
  if (!buffer) return 0;
  CBuf caller(buffer);
  const int ok = caller.DupBuf(&m_source) && caller.DupBuf(&m_display);
  caller = nullptr;  // the caller's buffer stays the caller's
  if (!ok) return 0;
  return m_display.ResizeFit(size.cx, size.cy, 2, 0);
}

int CViewItemEx::ResetCacheBuf(SIZE size) {
  if (m_dwBufferType != VI_BUFFER_RESIZED) return static_cast<int>(m_dwBufferType);
  if (!m_source.GetBuffer()) return 0;
  m_display.Free();
  // Fits from the full-size source, so repeated size changes do not add up their losses.
  return m_source.ResizeFit(size.cx, size.cy, &m_display, 2, 0);
}

void CViewItemEx::SetName(const char* name) {
  if (!name) return;
  std::strncpy(m_szName, name, VI_NAME_SIZE - 1);
  m_szName[VI_NAME_SIZE - 1] = '\0';
}

// Hands out the item's own pointers; the picture is not duplicated and the caller must not free
// it.
void CViewItemEx::GetItemInfo(vitag_* info) const {
  if (!info) return;
  info->pDataID = m_pDataID;
  info->hBuffer = m_display.GetBuffer();
  info->pAPData = m_pAPData;
  info->dwBufferType = m_dwBufferType;
  std::memcpy(info->szName, m_szName, sizeof info->szName);
}
