#include "vmbDesc/CvmbDescItem.h"

#include <algorithm>
#include <cstring>

#include "vmbDesc/CvmbRankRecord.h"

CvmbDescItem::CvmbDescItem()
    : m_nUpdated(0), m_rank(DESCRANK_NONE), m_nExtLen(0), m_nRecVersion(1) {
  std::memset(m_szFileName, 0, sizeof m_szFileName);
}

CvmbDescItem::CvmbDescItem(const CvmbDescItem& other) : CvmbDescItem() { *this = other; }

CvmbDescItem& CvmbDescItem::operator=(const CvmbDescItem& other) {
  if (this == &other) return *this;
  m_strDesc = other.m_strDesc;
  std::memcpy(m_szFileName, other.m_szFileName, sizeof m_szFileName);
  m_nUpdated = other.m_nUpdated;
  m_strPath = other.m_strPath;
  m_rank = other.m_rank;
  fnSetRankExtendData(other.m_pExtData.get(), other.m_nExtLen, other.m_nRecVersion);
  return *this;
}

CvmbDescItem& CvmbDescItem::operator=(const CvmbRankRecord& record) {
  m_rank = record.m_rank;
  fnSetRankExtendData(record.m_extData.data(), static_cast<int>(record.m_extData.size()),
                      record.m_nVersion);
  return *this;
}

void CvmbDescItem::fnSetFileName(const char* name) {
  std::memset(m_szFileName, 0, sizeof m_szFileName);
  if (!name) return;
  size_t n = std::min(std::strlen(name), sizeof m_szFileName - 1);
  // Never cut a UTF-8 character in two.
  if (n < std::strlen(name)) {
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(m_szFileName, name, n);
}

void CvmbDescItem::fnSetRankExtendData(const BYTE* data, int length, int version) {
  m_pExtData.reset();
  m_nExtLen = 0;
  if (data && length > 0) {
    m_pExtData = std::make_unique<BYTE[]>(static_cast<size_t>(length));
    std::memcpy(m_pExtData.get(), data, static_cast<size_t>(length));
    m_nExtLen = length;
  }
  m_nRecVersion = version;
}

void CvmbDescItem::fnGetRankExtendData(BYTE* out) const {
  if (out && m_nExtLen > 0) std::memcpy(out, m_pExtData.get(), static_cast<size_t>(m_nExtLen));
}
