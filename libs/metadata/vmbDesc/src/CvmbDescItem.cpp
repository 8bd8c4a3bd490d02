/*
 * Holds one file's name, folder, description and rank, with the rank's extension bytes in a heap
 * block the entry owns. Copying duplicates that block, moving hands it over. Assignments and
 * fnSetFileName raise a shared counter when the name changes, and CvmbDescList compares it to tell
 * that its name table is stale.
 */
#include "vmbDesc/CvmbDescItem.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "vmbDesc/CvmbRankRecord.h"

namespace {
std::atomic<uint64_t> g_nameChanges{0};
}  // namespace

uint64_t CvmbDescItem::NameChanges() { return g_nameChanges.load(std::memory_order_acquire); }

// The counter doesn't say which entry changed, so one rename makes every indexed list rebuild at
// its next look-up.
void CvmbDescItem::NoteNameChange(const std::string& before) const {
  if (before != m_strFileName) {
    g_nameChanges.fetch_add(1, std::memory_order_acq_rel);
  }
}

CvmbDescItem::CvmbDescItem()
    : m_nUpdated(0), m_rank(DESCRANK_NONE), m_nExtLen(0), m_nRecVersion(DESC_RANKREC_VERSION) {}

CvmbDescItem::CvmbDescItem(const CvmbDescItem& other) : CvmbDescItem() { CopyFrom(other); }

void CvmbDescItem::CopyFrom(const CvmbDescItem& other) {
  m_strDesc = other.m_strDesc;
  m_strFileName = other.m_strFileName;
  m_nUpdated = other.m_nUpdated;
  m_strPath = other.m_strPath;
  m_rank = other.m_rank;
  fnSetRankExtendData(other.m_pExtData.get(), other.m_nExtLen, other.m_nRecVersion);
}

CvmbDescItem& CvmbDescItem::operator=(const CvmbDescItem& other) {
  // fnSetRankExtendData frees the old block before copying, so self-assignment would read freed
  // bytes.
  if (this == &other) return *this;
  const std::string before = m_strFileName;
  CopyFrom(other);
  NoteNameChange(before);
  return *this;
}

CvmbDescItem& CvmbDescItem::operator=(CvmbDescItem&& other) noexcept {
  if (this == &other) return *this;
  m_strDesc = std::move(other.m_strDesc);
  // The names change places, so that nothing is allocated here: the moved
  // entry is left with the name this one had.
  m_strFileName.swap(other.m_strFileName);
  m_nUpdated = other.m_nUpdated;
  m_strPath = std::move(other.m_strPath);
  m_rank = other.m_rank;
  m_pExtData = std::move(other.m_pExtData);
  m_nExtLen = std::exchange(other.m_nExtLen, 0);
  m_nRecVersion = other.m_nRecVersion;
  // After the swap `other` holds this entry's former name.
  NoteNameChange(other.m_strFileName);
  return *this;
}

CvmbDescItem& CvmbDescItem::operator=(const CvmbRankRecord& record) {
  m_rank = record.m_rank;
  fnSetRankExtendData(record.m_extData.data(), static_cast<int>(record.m_extData.size()),
                      record.m_nVersion);
  return *this;
}

void CvmbDescItem::fnSetFileName(const char* name) {
  const std::string before = m_strFileName;
  SetNewFileName(name);
  NoteNameChange(before);
}

// Leaves the counter alone, so it suits only entries no list has indexed yet.
void CvmbDescItem::SetNewFileName(const char* name) {
  m_strFileName.clear();
  if (!name) return;
  // With MAX_PATH 260, a two-byte character at offsets 258 and 259 of a longer name goes whole: n
  // drops from 259 to 258.
  size_t n = std::min<size_t>(std::strlen(name), MAX_PATH - 1);
  // Never cut a UTF-8 character in two.
  if (n < std::strlen(name)) {
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  }
  m_strFileName.assign(name, n);
}

// Null or empty input leaves no block and length 0, but the version is still stored.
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

// `out` needs room for m_nExtLen bytes, and stays untouched when that is 0.
void CvmbDescItem::fnGetRankExtendData(BYTE* out) const {
  if (out && m_nExtLen > 0) std::memcpy(out, m_pExtData.get(), static_cast<size_t>(m_nExtLen));
}
